/*
 * Parses a table of country codes once into a sorted list, searches it, and shows the current
 * choice on a tool button. A click runs openPicker(), which builds a dialog whose list is refilled
 * on each change of the search text. The clicked row carries its ISO code, which select() looks
 * up, stores, shows on the button and announces through changed(). Lookups and searches share the
 * one list held by allDialCodes().
 */
#include "app/ui/components/form/country_code_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "platform/widgets/svg_icon_button.h"

namespace {

// ISO 3166 code and calling code of each country the picker offers.
constexpr const char* kDialCodes =
    "AF:93,AL:355,DZ:213,AS:1684,AD:376,AO:244,AI:1264,AG:1268,AR:54,AM:374,AW:297,AU:61,AT:43,AZ:994,BS:1242,"
    "BH:973,BD:880,BB:1246,BY:375,BE:32,BZ:501,BJ:229,BM:1441,BT:975,BO:591,BA:387,BW:267,BR:55,BN:673,BG:359,"
    "BF:226,BI:257,KH:855,CM:237,CA:1,CV:238,KY:1345,CF:236,TD:235,CL:56,CN:86,CO:57,KM:269,CG:242,CD:243,CK:682,"
    "CR:506,CI:225,HR:385,CU:53,CW:599,CY:357,CZ:420,DK:45,DJ:253,DM:1767,DO:1809,EC:593,EG:20,SV:503,GQ:240,"
    "ER:291,EE:372,SZ:268,ET:251,FK:500,FO:298,FJ:679,FI:358,FR:33,GF:594,PF:689,GA:241,GM:220,GE:995,DE:49,"
    "GH:233,GI:350,GR:30,GL:299,GD:1473,GP:590,GU:1671,GT:502,GG:44,GN:224,GW:245,GY:592,HT:509,HN:504,HK:852,"
    "HU:36,IS:354,IN:91,ID:62,IR:98,IQ:964,IE:353,IM:44,IL:972,IT:39,JM:1876,JP:81,JE:44,JO:962,KZ:7,KE:254,"
    "KI:686,XK:383,KW:965,KG:996,LA:856,LV:371,LB:961,LS:266,LR:231,LY:218,LI:423,LT:370,LU:352,MO:853,MG:261,"
    "MW:265,MY:60,MV:960,ML:223,MT:356,MH:692,MQ:596,MR:222,MU:230,YT:262,MX:52,FM:691,MD:373,MC:377,MN:976,"
    "ME:382,MS:1664,MA:212,MZ:258,MM:95,NA:264,NR:674,NP:977,NL:31,NC:687,NZ:64,NI:505,NE:227,NG:234,NU:683,"
    "NF:672,KP:850,MK:389,MP:1670,NO:47,OM:968,PK:92,PW:680,PS:970,PA:507,PG:675,PY:595,PE:51,PH:63,PL:48,"
    "PT:351,PR:1787,QA:974,RE:262,RO:40,RU:7,RW:250,BL:590,SH:290,KN:1869,LC:1758,MF:590,PM:508,VC:1784,WS:685,"
    "SM:378,ST:239,SA:966,SN:221,RS:381,SC:248,SL:232,SG:65,SX:1721,SK:421,SI:386,SB:677,SO:252,ZA:27,KR:82,"
    "SS:211,ES:34,LK:94,SD:249,SR:597,SE:46,CH:41,SY:963,TW:886,TJ:992,TZ:255,TH:66,TL:670,TG:228,TK:690,TO:676,"
    "TT:1868,TN:216,TR:90,TM:993,TC:1649,TV:688,UG:256,UA:380,AE:971,GB:44,US:1,UY:598,UZ:998,VU:678,VA:379,"
    "VE:58,VN:84,VG:1284,VI:1340,WF:681,EH:212,YE:967,ZM:260,ZW:263";

// Splits the table at commas and each entry at its colon: "GB:44" becomes iso "GB" and code "+44",
// with the name taken from QLocale. A new country therefore needs nothing but its two codes in the
// table.
QList<DialCode> buildList() {
  QList<DialCode> out;
  for (const QString& entry : QString::fromLatin1(kDialCodes).split(QLatin1Char(','))) {
    const QString iso = entry.section(QLatin1Char(':'), 0, 0);
    const QString name = QLocale::territoryToString(QLocale::codeToTerritory(iso));
    out.append({iso, name.isEmpty() ? iso : name, QLatin1Char('+') + entry.section(QLatin1Char(':'), 1, 1)});
  }
  // The table is not in name order, so the sort has to wait until the names are known.
  std::sort(out.begin(), out.end(),
            [](const DialCode& a, const DialCode& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
  return out;
}

// Ignores letter case, so "us" finds "US"; an unknown or empty code gives nullptr. The pointer
// refers to an element of the static list.
const DialCode* findIso(const QString& iso) {
  for (const DialCode& c : allDialCodes())
    if (c.iso.compare(iso, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

QString entryText(const DialCode& c) { return c.code + QStringLiteral("  ") + c.name; }

}  // namespace

const QList<DialCode>& allDialCodes() {
  // Built on the first call and never changed afterwards, so references and pointers into it stay
  // valid for as long as the list lives.
  static const QList<DialCode> list = buildList();
  return list;
}

QList<DialCode> favouriteDialCodes() {
  QList<DialCode> out;
  // The order written here is the order shown; a code that the table lacks would be left out.
  for (const char* iso : {"US", "CA"})
    if (const DialCode* c = findIso(QString::fromLatin1(iso))) out.append(*c);
  return out;
}

// Matches anywhere in a field, not just at its start: "44" finds "+44" but also "+244" and
// "+1441". Results keep the name order of the full list, and a blank search returns all of it.
QList<DialCode> searchDialCodes(const QString& search) {
  const QString s = search.trimmed();
  QList<DialCode> out;
  for (const DialCode& c : allDialCodes())
    if (s.isEmpty() || c.name.contains(s, Qt::CaseInsensitive) || c.iso.contains(s, Qt::CaseInsensitive) ||
        c.code.contains(s))
      out.append(c);
  return out;
}

// The lookup result is dereferenced without a test, so the table must keep its "US" entry.
CountryCodePicker::CountryCodePicker(QWidget* parent) : QToolButton(parent), selected_(*findIso("US")) {
  setCursor(Qt::PointingHandCursor);
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setAccessibleName(QStringLiteral("Dial code"));
  connect(this, &QToolButton::clicked, this, &CountryCodePicker::openPicker);
  applyLook();
  followTheme(this, [this] { applyLook(); });
}

// An unknown code leaves the selection untouched and emits nothing. Choosing the current country
// again does emit changed().
bool CountryCodePicker::select(const QString& iso) {
  const DialCode* c = findIso(iso);
  if (!c) return false;
  selected_ = *c;
  // Comes before the signal, so listeners see the button with its new text, such as "+44 GB".
  applyLook();
  emit changed(selected_);
  return true;
}

void CountryCodePicker::applyLook() {
  setText(selected_.code + QStringLiteral(" ") + selected_.iso);
  TextStyle style = AppTextStyles::style10400Sans();
  style.size = 8;
  setFont(style.font());
  setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; padding: 0 2px; }")
                    .arg(appTheme().textColor.name()));
}

void CountryCodePicker::openPicker() {
  const AppTheme& t = appTheme();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("selectCountry"));
  content->setMinimumSize(320, 420);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 12, 16);
  auto* header = new QHBoxLayout;
  // The widgets here start without a parent; adding them to the layouts makes them children of
  // content, and they are deleted with it.
  auto* title = new QLabel(QStringLiteral("Select Country"));
  TextStyle heading = AppTextStyles::style18600Sans();
  heading.weight = 700;
  title->setFont(heading.font());
  header->addWidget(title, 1);
  auto* close = new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/close.svg")));
  close->setIconColor(t.textColor);
  close->setFixedButtonSize(QSize(32, 32));
  close->setAccessibleName(QStringLiteral("Close"));
  header->addWidget(close);
  column->addLayout(header);
  auto* search = new QLineEdit;
  search->setPlaceholderText(QStringLiteral("Search"));
  search->setAccessibleName(QStringLiteral("Search"));
  column->addWidget(search);
  auto* list = new QListWidget;
  list->setFrameShape(QFrame::NoFrame);
  list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: %1; }").arg(t.textColor.name()));
  column->addWidget(list, 1);

  // Rebuilds the whole list for a search text. The lambda copies the list pointer, so it stays
  // usable after openPicker() has returned.
  auto fill = [list](const QString& text) {
    list->clear();
    auto add = [list](const DialCode& c) {
      // Passing the list to the constructor appends the item, and the ISO code stored with it lets
      // the click handler do without row numbers.
      auto* item = new QListWidgetItem(entryText(c), list);
      item->setData(Qt::UserRole, c.iso);
    };
    // Without a search the favourites come first, then a gap, then the full list, so the United
    // States and Canada appear twice. A search drops the favourites block, leaving one row for
    // each match.
    if (text.trimmed().isEmpty()) {
      for (const DialCode& c : favouriteDialCodes()) add(c);
      auto* line = new QListWidgetItem(list);
      // Without flags the 8 px gap can be neither selected nor reached with the keyboard.
      line->setFlags(Qt::NoItemFlags);
      line->setSizeHint(QSize(1, 8));
    }
    for (const DialCode& c : searchDialCodes(text)) add(c);
  };
  fill({});
  // With the list as context the connection ends when the list is deleted.
  connect(search, &QLineEdit::textChanged, list, fill);
  connect(list, &QListWidget::itemClicked, this, [this, content](QListWidgetItem* item) {
    const QString iso = item->data(Qt::UserRole).toString();
    // The gap row carries no ISO code, so a click reported for it leaves the dialog open.
    if (iso.isEmpty()) return;
    select(iso);
    AppDialogs::closeDialog(content);
  });
  connect(close, &QAbstractButton::clicked, content, [content] { AppDialogs::closeDialog(content); });
  AppDialogs::openCustomDialog(content, std::nullopt, true, this);
  search->setFocus();
}
