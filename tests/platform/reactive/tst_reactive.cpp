// The observable values, the dependency container and the navigator.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/rx.h"
#include "tests/support/test_support.h"

using namespace reactive;

namespace {
QStringList events;

class Probe : public Controller {
  Q_OBJECT
 public:
  explicit Probe(QString name) : name(std::move(name)) {}
  void onInit() override { events << name + ":init"; }
  void onReady() override { events << name + ":ready"; }
  void onClose() override { events << name + ":close"; }
  QString name;
};

class Plain {
 public:
  int value = 7;
};
}  // namespace

class TestReactive : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    Deps::reset();
    events.clear();
  }

  void rxNotifiesOnlyOnChange() {
    Rx<int> v(1);
    QSignalSpy spy(v.notifier(), &RxNotifier::changed);
    v.set(1);
    v.set(2);
    v = 3;
    QCOMPARE(spy.count(), 2);
    QCOMPARE(v(), 3);
    v.mutate([](int& x) { x += 1; });
    QCOMPARE(spy.count(), 3);
    QCOMPARE(v.value(), 4);
  }

  void depsByTypeAndTag() {
    Deps::put(new Plain);
    auto* tagged = Deps::put(new Plain, "other");
    tagged->value = 9;
    QCOMPARE(Deps::find<Plain>()->value, 7);
    QCOMPARE(Deps::find<Plain>("other")->value, 9);
    QVERIFY(!Deps::isRegistered<Plain>("missing"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Deps::find<Plain>("missing"));
    // A second put keeps the living instance.
    auto* again = Deps::put(new Plain);
    QCOMPARE(again, Deps::find<Plain>());
  }

  void lazyIsCreatedAtFirstLookUpWithLifecycle() {
    int created = 0;
    Deps::lazyPut<Probe>([&created] {
      ++created;
      return new Probe("lazy");
    });
    QCOMPARE(created, 0);
    // Asking whether it was made makes nothing.
    QVERIFY(!Deps::findIfMade<Probe>());
    QVERIFY(!Deps::findIfMade<Probe>("missing"));
    QCOMPARE(created, 0);
    Probe* p = Deps::find<Probe>();
    QCOMPARE(Deps::findIfMade<Probe>(), p);
    QCOMPARE(Deps::find<Probe>(), p);
    QCOMPARE(created, 1);
    QCOMPARE(events, QStringList{"lazy:init"});
    QTRY_COMPARE(events, (QStringList{"lazy:init", "lazy:ready"}));
    QVERIFY(Deps::remove<Probe>());
    QCOMPARE(events.last(), QString("lazy:close"));
  }

  void permanentSurvivesRemovalAndScopes() {
    int scope = Deps::openScope();
    Deps::put(new Probe("perm"), {}, true);
    Deps::put(new Probe("route"), "r");
    Deps::closeScopeRegistration(scope);
    Deps::put(new Probe("outside"), "o");
    QVERIFY(!Deps::remove<Probe>());
    Deps::endScope(scope);
    QVERIFY(Deps::isRegistered<Probe>());
    QVERIFY(!Deps::isRegistered<Probe>("r"));
    QVERIFY(Deps::isRegistered<Probe>("o"));
  }

  void navigatorRunsBindingsAndReturnsResults() {
    RouteTable::set({
        {"/a", [](const RouteSettings&) -> QWidget* { return new QLabel("a"); }, {}, {}},
        {"/b",
         [](const RouteSettings& s) -> QWidget* { return new QLabel(s.arguments.toString()); },
         [](const RouteSettings&) { Deps::put(new Probe("b")); },
         {{"/child", [](const RouteSettings&) -> QWidget* { return new QLabel("child"); }, {}, {}}}},
    });
    Navigator nav;
    nav.push("/a");
    QVariant result;
    bool finished = false;
    auto waiter = [](Navigator* n, QVariant* r, bool* f) -> QCoro::Task<> {
      *r = co_await n->toNamed("/b", "hello");
      *f = true;
    };
    auto task = waiter(&nav, &result, &finished);
    QCOMPARE(nav.currentRoute(), QString("/b"));
    QCOMPARE(qobject_cast<QLabel*>(nav.currentWidget())->text(), QString("hello"));
    QVERIFY(Deps::isRegistered<Probe>());
    QVERIFY(nav.back(42));
    QTRY_VERIFY(finished);
    QCOMPARE(result.toInt(), 42);
    QVERIFY(!Deps::isRegistered<Probe>());  // the binding's registrations went with the route
    QCOMPARE(nav.currentRoute(), QString("/a"));
    QVERIFY(!nav.back());  // the last page stays

    QVERIFY(nav.push("/b/child"));
    QVERIFY(!nav.push("/nowhere"));
    nav.offAllNamed("/a");
    QCOMPARE(nav.stack(), QStringList{"/a"});
  }

  // An entry that serves the names below it opens for "/item/" + any last segment; others don't.
  void anEntryCanServeTheNamesBelowIt() {
    RouteTable::set({
        {"/item", [](const RouteSettings& s) -> QWidget* { return new QLabel(s.name); }, {}, {}, true},
        {"/plain", [](const RouteSettings&) -> QWidget* { return new QLabel("plain"); }, {}, {}},
    });
    QVERIFY(RouteTable::resolve("/item"));
    QCOMPARE(RouteTable::resolve("/item/42"), RouteTable::resolve("/item"));
    QVERIFY(!RouteTable::resolve("/item/"));
    QVERIFY(!RouteTable::resolve("/item/4/2"));
    QVERIFY(!RouteTable::resolve("/plain/42"));
    Navigator nav;
    QVERIFY(nav.push("/item/default_2025-01-05T09:30:00.000"));
    QCOMPARE(nav.currentRoute(), QString("/item/default_2025-01-05T09:30:00.000"));
    QCOMPARE(qobject_cast<QLabel*>(nav.currentWidget())->text(), nav.currentRoute());
  }

  // A closed page's views may still run (a layout pass, a signal of a child) until the page is
  // deleted: its controllers are unregistered and closed at once but deleted only with the page.
  void aClosedPagesControllersOutliveItsPage() {
    RouteTable::set({
        {"/a", [](const RouteSettings&) -> QWidget* { return new QLabel("a"); }, {}, {}},
        {"/b",
         [](const RouteSettings&) -> QWidget* { return new QLabel("b"); },
         [](const RouteSettings&) { Deps::put(new Probe("b")); },
         {}},
    });
    Navigator nav;
    nav.push("/a");
    nav.push("/b");
    QPointer<Probe> probe(Deps::find<Probe>());
    QPointer<QWidget> page(nav.currentWidget());
    QVERIFY(nav.back());
    QVERIFY(!Deps::isRegistered<Probe>());
    QVERIFY(page && probe);
    QCOMPARE(events.last(), QString("b:close"));
    QTRY_VERIFY(!page);
    QVERIFY(!probe);
    // Closed before its first frame: it never got ready.
    QVERIFY(!events.contains("b:ready"));
    // A page opened again at once gets a controller of its own.
    nav.push("/b");
    QVERIFY(Deps::find<Probe>() != nullptr);
    QCOMPARE(events.count("b:init"), 2);
  }

  // A page change on screen slides: the new page is current at once and takes input while its
  // picture moves; the next change ends a slide still running; a navigator not on screen does not
  // slide.
  void pageChangesSlideWithoutHoldingThePageBack() {
    int clicks = 0;
    RouteTable::set({
        {"/a",
         [&clicks](const RouteSettings&) -> QWidget* {
           auto* page = new QWidget;
           auto* button = new QPushButton("tap", page);
           button->setObjectName("tap");
           QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
           (new QVBoxLayout(page))->addWidget(button);
           return page;
         },
         {},
         {}},
        {"/b", [](const RouteSettings&) -> QWidget* { return new QLabel("b"); }, {}, {}},
    });
    Navigator hidden(7);
    hidden.push("/a");
    hidden.push("/b");
    QCOMPARE(hidden.slide().state(), QAbstractAnimation::Stopped);

    Navigator nav;
    nav.resize(400, 300);
    nav.show();
    QVERIFY(QTest::qWaitForWindowExposed(&nav));
    nav.push("/a");
    QCOMPARE(nav.slide().state(), QAbstractAnimation::Stopped);  // the first page has nothing to cover
    QWidget* a = nav.currentWidget();

    nav.push("/b");
    QCOMPARE(nav.currentRoute(), QString("/b"));
    QPointer<QWidget> b = nav.currentWidget();
    QCOMPARE(qobject_cast<QLabel*>(b.data())->text(), QString("b"));
    QCOMPARE(nav.slide().state(), QAbstractAnimation::Running);
    QCOMPARE(nav.slide().duration(), Navigator::kSlideMs);
    QCOMPARE(nav.slide().endValue().toReal(), 1.0);
    QVERIFY2(nav.slideOffset() > 0, "an opened page comes in from the right");

    // Back at once: the push's slide ends, the uncovered page slides in from the left and takes
    // clicks where it stands now, through the picture of the page leaving.
    QVERIFY(nav.back());
    QCOMPARE(nav.currentWidget(), a);
    QCOMPARE(nav.slide().state(), QAbstractAnimation::Running);
    QVERIFY2(nav.slideOffset() < 0, "the uncovered page comes back from the left");
    auto* button = a->findChild<QPushButton*>("tap");
    // The window hands a click to the widget under the pointer: the button, not the picture.
    QCOMPARE(nav.childAt(button->mapTo(&nav, button->rect().center())), button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);

    QTRY_COMPARE(nav.slide().state(), QAbstractAnimation::Stopped);
    QCOMPARE(nav.slideOffset(), 0);
    QCOMPARE(a->geometry(), nav.contentsRect());
    QTRY_VERIFY(!b);
  }

  // Replacing the top page and replacing the whole stack slide the new page in as well; a resize
  // while it slides keeps the page the navigator's size.
  void replacingSlidesTheNewPageIn() {
    RouteTable::set({
        {"/a", [](const RouteSettings&) -> QWidget* { return new QLabel("a"); }, {}, {}},
        {"/b", [](const RouteSettings&) -> QWidget* { return new QLabel("b"); }, {}, {}},
    });
    Navigator nav;
    nav.resize(400, 300);
    nav.show();
    QVERIFY(QTest::qWaitForWindowExposed(&nav));
    nav.push("/a");
    nav.offNamed("/b");
    QCOMPARE(nav.stack(), QStringList{"/b"});
    QCOMPARE(nav.slide().state(), QAbstractAnimation::Running);
    QVERIFY(nav.slideOffset() > 0);
    nav.resize(500, 320);
    QCOMPARE(nav.currentWidget()->size(), nav.contentsRect().size());
    nav.offAllNamed("/a");
    QCOMPARE(nav.stack(), QStringList{"/a"});
    QCOMPARE(nav.slide().state(), QAbstractAnimation::Running);
    QVERIFY(nav.slideOffset() > 0);
    nav.finishSlide();
    QCOMPARE(nav.currentWidget()->geometry(), nav.contentsRect());
  }
};

QTEST_MAIN(TestReactive)
#include "tst_reactive.moc"
