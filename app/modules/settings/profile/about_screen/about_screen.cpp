/*
 * Builds the About page as one long column of headings, pictures and themed panels, and starts a
 * mail to support when the link in the last panel is activated. Small builder functions make the
 * labels, panels, cards and bullets, and the constructor stacks them in reading order with the
 * product's name filled in. Colours are kept apart from the structure: the builders set object
 * names, and applyTheme addresses those names in one style sheet, again on theme changes. The mail
 * step is a free coroutine that uses nothing of the page.
 */
#include "app/modules/settings/profile/about_screen/about_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTimer>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/styled_label.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/common_toast.h"
#include "app/utils/link_policy.h"
#include "platform/reactive/spawn.h"

namespace {

// Read when launchEmail starts its timer, so a new value does not change a wait that is already
// running.
int launchDelayMs = 1000;

// The label comes back without a parent; it gets one when the caller adds it to the layout of a
// frame or row. Word wrap lets long paragraphs follow the width of the page.
QLabel* text(const QString& s, const TextStyle& style) {
  auto* label = new StyledLabel(s, style);
  label->setWordWrap(true);
  return label;
}

QLabel* heading(const QString& s) { return text(s, AppTextStyles::style20500Sans()); }

// Returns the frame and hands out its layout through `inner`, which must not be null. The layout
// belongs to the frame, so callers fill it but must not delete it.
QFrame* panel(QVBoxLayout** inner) {
  auto* frame = new QFrame;
  // applyTheme's style sheet selects panels by this name; renaming it in one place alone would
  // leave them without background and rounded corners. The same goes for "aboutCard" below.
  frame->setObjectName(QStringLiteral("aboutPanel"));
  *inner = new QVBoxLayout(frame);
  (*inner)->setContentsMargins(16, 16, 16, 16);
  (*inner)->setSpacing(12);
  return frame;
}

QFrame* infoBox(const QString& s) {
  QVBoxLayout* inner = nullptr;
  QFrame* frame = panel(&inner);
  inner->addWidget(text(s, AppTextStyles::style16400Sans()));
  return frame;
}

QWidget* card(const QString& icon, const QString& title, const QString& body) {
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("aboutCard"));
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  // The value cards pass an empty icon and so begin directly with their title.
  if (!icon.isEmpty()) {
    auto* picture = new AppSvgWidget(icon, AppSvgWidget::Options{32, 32, std::nullopt, BoxFit::contain, false});
    picture->setFixedSize(32, 32);
    column->addWidget(picture, 0, Qt::AlignHCenter);
  }
  QLabel* t = text(title, AppTextStyles::style18600Sans());
  // Works on a copy of the style, so the weight of 500 applies to card titles alone and the shared
  // style keeps its own.
  TextStyle titleStyle = AppTextStyles::style18600Sans();
  titleStyle.weight = 500;
  t->setFont(titleStyle.font());
  t->setAlignment(Qt::AlignCenter);
  column->addWidget(t);
  QLabel* b = text(body, AppTextStyles::style16400Sans());
  b->setAlignment(Qt::AlignCenter);
  column->addWidget(b);
  return frame;
}

QWidget* bullet(const QString& s) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  QLabel* mark = text(QStringLiteral("\u2022 "), AppTextStyles::style16700Sans());
  // Aligned to the top, the mark stays beside the first line when the text wraps. The text's
  // stretch of 1 gives it the rest of the row's width.
  layout->addWidget(mark, 0, Qt::AlignTop);
  layout->addWidget(text(s, AppTextStyles::style16400Sans()), 1);
  return row;
}

// The pictures of the page, where the build ships them.
QWidget* picture(const QString& asset) {
  // Null tells the caller that there is no picture; the constructor's add helper skips null, so a
  // missing file leaves no empty gap in the column.
  if (!QFile::exists(assetPath(asset))) return nullptr;
  auto* label = new QLabel;
  label->setPixmap(QPixmap(assetPath(asset)));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

void setLaunchEmailDelayMs(int ms) { launchDelayMs = ms; }

// The parameters are taken by value because the coroutine outlives the call: its frame must own
// the strings while it waits. The address is copied and announced before the wait, so the user has
// it even when no mail program opens.
QCoro::Task<> launchEmail(QString subject, QString address) {
  const QUrl uri = mailUri(address, subject, QStringLiteral("Hi, How I Can Help You..."));
  QApplication::clipboard()->setText(address);
  MyToast::myShowToast(QStringLiteral("Email address copied: ") + address, 3);
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  timer.start(launchDelayMs);
  // Suspends without blocking the event loop until the timer fires. The timer lives in the
  // coroutine's frame, so it stays alive across the wait.
  co_await timer;
  // An invalid link is not handed on at all, since the test stops at its first half. A failure is
  // only logged, as the address is already on the clipboard.
  if (!uri.isValid() || !openMailLink(uri)) logI(QStringLiteral("No mail program took the support address"));
}

AboutScreen::AboutScreen(QWidget* parent) : ScrollPage(QStringLiteral("About"), QStringLiteral("aboutBody"), parent) {
  const QString brand = EnvConfig::appName();
  QVBoxLayout* column = this->column();
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(16);
  // Accepts null so that the optional pictures can be passed straight in.
  auto add = [column](QWidget* w) {
    if (w) column->addWidget(w);
  };

  add(picture(QStringLiteral("assets/images/about1.png")));
  add(heading(QStringLiteral("About Us")));
  // One arg call replaces all places marked %1, so the name fills three spots in this text.
  add(infoBox(QStringLiteral("Welcome to %1, your trusted digital partner for intelligent discovery, creative "
                             "conversation and smarter solutions. %1 is more than another search engine or chatbot: "
                             "it uses artificial intelligence and language processing to help you understand, use "
                             "and act on information. At %1 we believe search should feel like a conversation.")
                  .arg(brand)));
  add(picture(QStringLiteral("assets/images/about2.png")));
  add(heading(QStringLiteral("Who We Are?")));
  add(infoBox(QStringLiteral(
      "We started with one idea: technology should make learning, creating and discovering simpler. We are AI "
      "developers, designers, researchers and authors who want to join the reach of a search engine with the "
      "responsiveness of an AI assistant.")));
  add(heading(QStringLiteral("What We Cover?")));
  add(infoBox(QStringLiteral("%1 mixes smart search with smart conversation and answers in plain language. %1 will "
                             "assist you with:")
                  .arg(brand)));
  {
    // The braces limit `inner` and `frame` to this panel, so the later panels can reuse both names
    // without touching this one.
    QVBoxLayout* inner = nullptr;
    QFrame* frame = panel(&inner);
    inner->addWidget(card(QStringLiteral("assets/svg/chat_bubble_outline.svg"), QStringLiteral("Conversational AI"),
                          QStringLiteral("An assistant that gives advice for you alone, from writing e-mails and "
                                         "code to planning events and research.")));
    inner->addWidget(card(QStringLiteral("assets/svg/explore.svg"), QStringLiteral("Smarter Search"),
                          QStringLiteral("Answers in a simple style instead of endless links, with more depth when "
                                         "you ask for it.")));
    inner->addWidget(card(QStringLiteral("assets/svg/edit_image.svg"), QStringLiteral("Creative Tools"),
                          QStringLiteral("AI tools for designers, writers and every other kind of creator.")));
    inner->addWidget(card(QStringLiteral("assets/svg/make_a_plan.svg"), QStringLiteral("Productivity Support"),
                          QStringLiteral("Help with planning, to-do lists and meeting summaries: %1 is your AI "
                                         "co-pilot.")
                              .arg(brand)));
    add(frame);
  }
  add(heading(QStringLiteral("Mission")));
  add(
      infoBox(QStringLiteral("To let anyone reach knowledge, think faster and produce better work by joining "
                             "information with conversation.")));
  add(heading(QStringLiteral("Vision")));
  add(infoBox(QStringLiteral("To become the most human-centred AI discovery tool: %1 as the place where people "
                             "search, interact, create and develop.")
                  .arg(brand)));
  add(heading(QStringLiteral("Our Values")));
  {
    QVBoxLayout* inner = nullptr;
    QFrame* frame = panel(&inner);
    const QList<QPair<QString, QString>> values = {
        {"User-Centered", "Everything we build starts with the people who use it."},
        {"Clarity Over Complexity", "Clear answers beat clever ones. We keep things simple."},
        {"Speed & Innovation", "We move fast and keep trying new ideas."},
        {"Responsibility & Ethics", "We build AI that is fair, safe and honest about what it can do."},
        {"Purpose-Driven", "We want every feature to make someone's day a little easier."},
    };
    // The empty first argument is the icon: these cards show a title and a text only.
    for (const auto& [title, body] : values) inner->addWidget(card({}, title, body));
    add(frame);
  }
  add(heading(QStringLiteral("Why Choose %1?").arg(brand)));
  {
    QVBoxLayout* inner = nullptr;
    QFrame* frame = panel(&inner);
    inner->addWidget(text(QStringLiteral("%1 is more than a search engine and more than a chatbot. Here\u2019s what "
                                         "sets us apart:")
                              .arg(brand),
                          AppTextStyles::style16400Sans()));
    // The fourth item is joined from three pieces to set the product's name in its middle; the
    // other items are fixed texts.
    for (const QString& b :
         {QStringLiteral("Unified Experience \u2013 One platform that combines smart search, conversational AI, and "
                         "productivity tools"),
          QStringLiteral("Real Conversations \u2013 Human-like responses that feel helpful, not robotic"),
          QStringLiteral("Faster Thinking \u2013 Get from idea to action in record time"),
          QStringLiteral("Designed for Everyone \u2013 Whether you're a student, professional, entrepreneur, or "
                         "explorer \u2014 ") +
              brand + QStringLiteral(" adapts to you"),
          QStringLiteral("Built on Trust \u2013 Transparent policies, secure systems, and a user-first approach")})
      inner->addWidget(bullet(b));
    inner->addWidget(text(QStringLiteral("We\u2019re not just helping people find better answers \u2014 we\u2019re "
                                         "helping them ask better questions."),
                          AppTextStyles::style16400Sans()));
    add(frame);
  }
  add(heading(QStringLiteral("Looking Ahead")));
  {
    QVBoxLayout* inner = nullptr;
    QFrame* frame = panel(&inner);
    inner->addWidget(text(QStringLiteral("Our journey is just beginning, and %1 keeps growing into a more dynamic "
                                         "space. Here\u2019s a glimpse at what\u2019s coming next:")
                              .arg(brand),
                          AppTextStyles::style16400Sans()));
    for (const char* b : {"Expert AI Modes for specialized fields like healthcare, business, education, and design",
                          "Plug-and-Play Tools for creators, developers, marketers, and startups",
                          "Multilingual Support to break down barriers to access",
                          "Interactive Learning Spaces where users can explore new skills with AI guidance",
                          "Community Features that connect people with shared interests and collaborative goals"})
      inner->addWidget(bullet(QString::fromUtf8(b)));
    inner->addWidget(text(QStringLiteral("We're building not just a tool, but a living, learning platform that "
                                         "evolves with you."),
                          AppTextStyles::style16400Sans()));
    add(frame);
  }
  add(heading(QStringLiteral("Join Us on the Journey")));
  {
    QVBoxLayout* inner = nullptr;
    QFrame* frame = panel(&inner);
    // Read once, so the address shown in the text and the one copied on a click are the same.
    const QString mail = AppSettings::supportEmail();
    // The two-argument form of arg fills both markers in one pass, so a "%2" inside the name would
    // not be replaced by the address. Both values are escaped because the label shows rich text: a
    // name such as "A&B" must enter as "A&amp;B".
    contact_ = text(QStringLiteral("Thank you for choosing %1. Join our community and help shape what comes next. "
                                   "Got ideas, feedback, or just curious to chat? Reach out to us anytime at "
                                   "<a href=\"support\"><b>%2</b></a><br>Let\u2019s redefine the search experience "
                                   "\u2014 one smart conversation at a time.")
                        .arg(brand.toHtmlEscaped(), mail.toHtmlEscaped()),
                    AppTextStyles::style16400Sans());
    contact_->setTextFormat(Qt::RichText);
    // Links answer to mouse and keyboard. The label is not told to open links itself, so
    // activating one emits linkActivated instead.
    contact_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The target "support" is just a marker and is ignored. The lambda holds its own unescaped
    // copies of name and address, as the mail and the clipboard need plain text. With `this` as
    // context the connection ends with the page.
    connect(contact_, &QLabel::linkActivated, this, [brand, mail](const QString&) {
      reactive::spawn(launchEmail(QStringLiteral("Help For ") + brand, mail), "launchEmail");
    });
    inner->addWidget(contact_);
    add(frame);
  }
  // Takes up the spare height, so a tall window does not spread the sections apart.
  column->addStretch(1);
  // Runs after contact_ is set, because it also colours that label's link. The line below repeats
  // it when the theme changes.
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

void AboutScreen::applyTheme() {
  const AppTheme& t = currentTheme();
  // The panel colour is written with its alpha, as #AARRGGBB: black at alpha 128 becomes
  // #80000000. The plain name() used for the other three drops alpha, so those are painted opaque.
  setStyleSheet(
      QStringLiteral("#aboutBody { background: %1; } #aboutBody QLabel { color: %2; } "
                     "#aboutPanel { background: %3; border-radius: 10px; } "
                     "#aboutCard { background: %4; border-radius: 10px; }")
          .arg(t.pageBackground.name(), t.textColor.name(), t.infoPanel.name(QColor::HexArgb), t.coverCard.name()));
  if (contact_) {
    // A rich-text link takes its colour from the palette's Link role, not from the style sheet's
    // label colour, so it is set separately. Changing a copy keeps the other roles.
    QPalette p = contact_->palette();
    p.setColor(QPalette::Link, t.link);
    contact_->setPalette(p);
  }
}
