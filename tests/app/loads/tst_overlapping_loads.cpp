// Loads of the controllers that can be asked again before their first reply (a reload after a
// change, a tab shown again, a retry): two in flight answered in the reverse order leave what the
// later one brought, and a reply that arrives after its controller has gone touches nothing.
#include <QPointer>
#include <QTest>
#include <functional>
#include <map>

#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/modules/zur_uzire/controllers/folder_controller.h"
#include "app/modules/zur_uzire/controllers/zur_uzire_controller.h"
#include "platform/reactive/spawn.h"
#include "tests/support/backend.h"
#include "tests/support/test_support.h"
#include "tests/support/time_scale.h"

using testing::runTask;

namespace {

// One controller's load: the request it sends, the reply an earlier load gets late, how the
// controller is made and loads, and what it shows of the result.
struct Load {
  // Used both to override the reply and to count the requests, so it must be the exact path that
  // `load` asks for.
  const char* path;
  // Must be a well-formed reply whose result differs from the demo's own. If both looked alike, a
  // late reply that was wrongly applied would go unnoticed.
  QByteArray stale;
  // Gives a new object that the test owns and deletes. It runs after the sign-in, so it may send
  // requests of its own.
  std::function<QObject*()> make;
  // Has to send a request on every call, even with data already loaded, because the test waits for
  // the count of requests to rise. The drive entries therefore force the load.
  std::function<QCoro::Task<>(QObject*)> load;
  // Must not be empty for the demo's data; the test checks this before it compares anything.
  std::function<QString(QObject*)> shown;
};

// Wraps functions written for one controller type so that the table can hold all of them as
// QObject functions. The casts back to C are valid because a Load's object comes from the `make`
// of the same entry.
template <typename C>
Load loadOf(const char* path, QByteArray stale, std::function<C*()> make, std::function<QCoro::Task<>(C*)> load,
            std::function<QString(C*)> shown) {
  return Load{path, std::move(stale), [make] { return static_cast<QObject*>(make()); },
              [load](QObject* c) { return load(static_cast<C*>(c)); },
              [shown](QObject* c) { return shown(static_cast<C*>(c)); }};
}

// Folder names first, then file names, joined by commas. Missing lists count as empty, so an empty
// listing gives an empty string.
QString names(const ZurUzireModel& m) {
  QStringList out;
  for (const Folder& f : m.folders.value_or(QList<Folder>())) out << f.name.value_or(QString());
  for (const FileElement& f : m.files.value_or(QList<FileElement>())) out << f.fileName.value_or(QString());
  return out.join(u',');
}

// If this late reply were applied, names() would turn from the demo's names into an empty string.
const QByteArray kEmptyListing = R"({"folders": [], "files": []})";

// The demo's Documents folder, as the root listing gives it.
Folder documents() {
  // A controller of its own, gone on return, so the one under test starts without this fetch. It
  // needs a signed-in user; if the folder is not found, a default Folder is returned.
  ZurUzireController drive;
  runTask(drive.fetchDriveData());
  for (const Folder& f : drive.myDriveData().folders.value_or(QList<Folder>()))
    if (f.name == QStringLiteral("Documents")) return f;
  return Folder();
}

const std::map<QString, Load>& loads() {
  // Built on the first call, which comes from the data function, before any sign-in. That works
  // because the entries only store their functions and call none of them. Later calls return the
  // same table, so references into it stay valid.
  static const std::map<QString, Load> table{
      {"chat history",
       loadOf<ChatHistoryController>(
           "/app/get_user_history/1",
           R"({"success": true, "status": "success", "message": "Chat history fetched", "response": {"today": [
               {"id": "stale", "name": "Stale", "created_at": "2020-01-01 00:00:00",
                "updated_at": "2020-01-01 00:00:00", "message_count": 1, "first_message": "Stale",
                "last_updated": 1}]}})",
           [] { return new ChatHistoryController; }, [](ChatHistoryController* c) { return c->fetchUserChatHistory(); },
           [](ChatHistoryController* c) {
             // Flattens the groups into one line of first messages, so a changed order shows as
             // well as a changed item.
             QStringList prompts;
             for (const ChatGroup& g : c->groupedChats())
               for (const ChatItem& item : g.items) prompts << item.firstMessage;
             return prompts.join(u',');
           })},
      {"drive root, silent refetch",
       loadOf<ZurUzireController>(
           "/varnelbox/drive/list", kEmptyListing, [] { return new ZurUzireController; },
           [](ZurUzireController* c) { return c->fetchDriveData(/*forceLoad=*/true, /*showLoader=*/false); },
           [](ZurUzireController* c) { return names(c->myDriveData()); })},
      {"drive trash, silent refetch",
       loadOf<ZurUzireController>(
           "/varnelbox/trash/list", kEmptyListing, [] { return new ZurUzireController; },
           [](ZurUzireController* c) { return c->fetchDataWithoutLoader(QJsonObject(), 3); },
           [](ZurUzireController* c) { return names(c->trashData()); })},
      {"drive folder, silent refetch",
       loadOf<FolderController>(
           "/varnelbox/drive/list", kEmptyListing,
           [] {
             auto* c = new FolderController;
             // The folder is set before the first load, which asks for the content of that folder.
             c->folder.set(documents());
             return c;
           },
           [](FolderController* c) { return c->fetchFolderData(/*forceLoad=*/true, /*showLoader=*/false); },
           [](FolderController* c) { return names(c->folderData()); })},
      {"coins balance of the dashboard",
       loadOf<CoinsHistoryController>(
           "/app/get-available-coins", R"({"success": true, "data": 7})", [] { return new CoinsHistoryController; },
           [](CoinsHistoryController* c) { return c->getCoins(); },
           [](CoinsHistoryController* c) { return QString::number(c->availableCoins()); })},
      {"coins balance of the shell",
       loadOf<CoinsRepository>(
           "/app/get-available-coins", R"({"success": true, "data": 7})", [] { return new CoinsRepository; },
           [](CoinsRepository* c) { return c->getCoins(); },
           [](CoinsRepository* c) { return QString::number(c->coins()); })},
      {"cashback history", loadOf<HistoryAndPayoutController>(
                               "/app/historyPayout",
                               R"({"status": true, "response": {"user_withdrawal_history": [], "total_withdrawal": 999,
               "all_cashback": [], "user_cashback_details": {"approved": [], "pending": []},
               "app_cashback_withdrawal": []}})",
                               [] { return new HistoryAndPayoutController; },
                               [](HistoryAndPayoutController* c) { return c->callUserHistoryApi(); },
                               [](HistoryAndPayoutController* c) {
                                 // Takes in both lists and the total, so a late reply that
                                 // replaced just one of them would show. The old reply would read
                                 // "0 purchases, 0 payouts, 999 paid out".
                                 return QStringLiteral("%1 purchases, %2 payouts, %3 paid out")
                                     .arg(c->allCashback().size())
                                     .arg(c->withdrawals().size())
                                     .arg(c->totalWithdrawal());
                               })},
      {"cashback balances",
       loadOf<WithdrawController>(
           "/app/withdrawMoney",
           R"({"status": true, "response": {"pending_cashback_value": 999, "available_cashback_value": 999,
               "all_time_cashback_value": 999}})",
           [] { return new WithdrawController; }, [](WithdrawController* c) { return c->getWithdrawData(); },
           [](WithdrawController* c) {
             return QStringList{c->pendingCashback(), c->availableCashback(), c->allTimeCashback()}.join(u'/');
           })},
  };
  return table;
}

// Awaits `task` and says so.
QCoro::Task<> finish(QCoro::Task<> task, bool* done) {
  // The task is taken by value and so lives in this coroutine until it ends. The flag belongs to
  // the caller and must still exist at that time.
  co_await task;
  *done = true;
}

}  // namespace

class TestOverlappingLoads : public testing::BackendTest {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(backend.start()); }
  void init() { backend.reset(); }
  void cleanup() { backend.clear(); }

  void theLoadStartedLastStands_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ownerGoes");  // the controller goes while the earlier load waits
    // Two rows for each entry: one where a second load overtakes the first, one where the
    // controller is deleted instead.
    for (const auto& [name, load] : loads()) {
      QTest::newRow(qPrintable(name + ", answered in reverse")) << name << false;
      QTest::newRow(qPrintable(name + ", its controller gone")) << name << true;
    }
  }
  void theLoadStartedLastStands() {
    QFETCH(QString, name);
    QFETCH(bool, ownerGoes);
    const Load& load = loads().at(name);
    // Comes before make(), since the folder's entry fetches the root listing to find its folder.
    QVERIFY(backend.signInDemo());
    // Turns null when the object is deleted, which is how the end of the test tells the two cases
    // apart.
    QPointer<QObject> owner = load.make();
    runTask(load.load(owner));
    const QString current = load.shown(owner);
    // Sets the result to hold on to. An empty one could not be told from what the empty listings
    // leave.
    QVERIFY(!current.isEmpty());

    // The earlier load reaches the server first and is answered late, with an older result.
    const int lateMs = testing::scaledMs(600);
    // Answers one request only, so the later load gets the backend's own reply, and at once.
    QVERIFY(backend.answer(load.path, load.stale, 200, 1, lateMs));
    // Read after the first load, and after any request that make() sent to the same path, so only
    // the earlier load raises it by one.
    const std::size_t before = backend.sent(load.path);
    bool earlierDone = false;
    reactive::spawn(finish(load.load(owner), &earlierDone), "test.earlierLoad");
    // Makes sure the late reply has gone to the earlier load before the later one starts or the
    // controller is deleted.
    QTRY_COMPARE(backend.sent(load.path), before + 1);
    if (ownerGoes) {
      // The load is still waiting for its reply here, so it resumes with its controller gone.
      delete owner.data();
    } else {
      runTask(load.load(owner));
      // If the late reply had already come, the two would have been answered in order and the
      // comparison would prove nothing.
      QVERIFY2(!earlierDone, "the later load must answer first");
      QCOMPARE(load.shown(owner), current);
    }
    // The earlier load must also finish when its controller is gone. The limit is the reply's
    // delay plus a margin.
    QTRY_VERIFY_WITH_TIMEOUT(earlierDone, lateMs + testing::scaledMs(5000));
    if (owner) {
      QCOMPARE(load.shown(owner), current);
      delete owner.data();
    }
    // A dropped reply is no failure for the user to hear about, so neither case may leave a toast.
    // The texts are printed if one does.
    QVERIFY2(backend.toastTexts().isEmpty(), qPrintable(backend.toastTexts().join(u'|')));
  }
};

QTEST_MAIN(TestOverlappingLoads)
#include "tst_overlapping_loads.moc"
