/*
 * Shows the records of the application-wide AppLog as text, narrowed by a level box and a search
 * field. Changing either control rebuilds the whole text from the log, while a new record that
 * passes the same test is usually just appended. The log is the only store: the view keeps no
 * records of its own.
 */
#include "app/ui/log_viewer/log_viewer_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
QString levelName(LogLevel l) {
  switch (l) {
    case LogLevel::debug:
      return QStringLiteral("DEBUG");
    case LogLevel::info:
      return QStringLiteral("INFO");
    case LogLevel::warning:
      return QStringLiteral("WARNING");
    case LogLevel::error:
      return QStringLiteral("ERROR");
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a level is added.
  return {};
}
}  // namespace

LogViewerView::LogViewerView(QWidget* parent)
    : QWidget(parent), level_(new QComboBox(this)), filter_(new QLineEdit(this)), text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("logViewer"));
  level_->addItems({QStringLiteral("All"), QStringLiteral("Debug"), QStringLiteral("Info"), QStringLiteral("Warning"),
                    QStringLiteral("Error")});
  filter_->setPlaceholderText(QStringLiteral("Filter"));
  filter_->setClearButtonEnabled(true);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setFont(QFont(QStringLiteral("Space Mono"), 11));
  auto* clear = new QPushButton(QStringLiteral("Clear"), this);
  auto* top = new QHBoxLayout;
  top->addWidget(level_);
  top->addWidget(filter_, 1);
  top->addWidget(clear);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(text_, 1);
  // Connected after the box is filled, since adding the items changes the index and would trigger
  // a rebuild early. The call at the end of the constructor does the first fill.
  connect(level_, &QComboBox::currentIndexChanged, this, &LogViewerView::rebuild);
  connect(filter_, &QLineEdit::textChanged, this, &LogViewerView::rebuild);
  connect(clear, &QPushButton::clicked, this, [this] {
    // Empties the shared log itself, not just this view.
    AppLog::instance().clear();
    rebuild();
  });
  // The log is shared and can outlive the view; passing this as context ends the connection with
  // the view.
  connect(&AppLog::instance(), &AppLog::recordAdded, this, [this](const LogRecord& r) {
    if (!accepts(r)) return;
    // Keep the view within the log's own capacity.
    if (text_->blockCount() >= AppLog::kCapacity)
      rebuild();
    else
      text_->appendPlainText(line(r));
  });
  rebuild();
}

bool LogViewerView::accepts(const LogRecord& r) const {
  int wanted = level_->currentIndex();
  // Index 0 is "All". The others are compared as index minus one, so "Warning" at index 3 accepts
  // the level with value 2, and the items must stay in the order of LogLevel.
  if (wanted > 0 && int(r.level) != wanted - 1) return false;
  const QString f = filter_->text();
  return f.isEmpty() || r.message.contains(f, Qt::CaseInsensitive) || r.title.contains(f, Qt::CaseInsensitive);
}

// Gives, for example, "09:05:07.012 ERROR [Sync] failed", with any stack trace on the lines below.
QString LogViewerView::line(const LogRecord& r) {
  QString out = r.time.toString(QStringLiteral("HH:mm:ss.zzz")) + " " + levelName(r.level) + " ";
  if (!r.title.isEmpty()) out += "[" + r.title + "] ";
  out += r.message;
  if (!r.stackTrace.isEmpty()) out += "\n" + r.stackTrace;
  return out;
}

void LogViewerView::rebuild() {
  QStringList lines;
  for (const auto& r : AppLog::instance().records())
    if (accepts(r)) lines << line(r);
  text_->setPlainText(lines.join('\n'));
  // Setting the text puts the view back at the top, so it is scrolled down to the newest record.
  text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

QString LogViewerView::shownText() const { return text_->toPlainText(); }
