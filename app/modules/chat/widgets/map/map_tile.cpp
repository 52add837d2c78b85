/*
 * Lays out one place as a card of fixed height, with the photo on the left, the address top right
 * and the button row bottom right. The constructor creates the parts, adds the buttons the place
 * has data for, then colours and positions them; each resize runs layoutParts again. The row
 * reports through heightForWidth how tall it gets when wrapped, and the address receives what is
 * left. The row places its buttons in its own resizeEvent, so they have to be added before the
 * card gives it its size.
 */
#include "app/modules/chat/widgets/map/map_tile.h"

#include <QMouseEvent>

#include "app/data/config/answer_widget_colors.h"
#include "app/modules/chat/widgets/images/chat_image_widget.h"
#include "app/modules/chat/widgets/map/place_actions.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

namespace {
const TextStyle kAddressStyle{AppTextStyles::kWorkSans, 15, 500, 1.2, {}};
}

// ---- PlaceButtonRow --------------------------------------------------------------------------

PlaceButtonRow::PlaceButtonRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("placeButtons"));
  QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Fixed);
  p.setHeightForWidth(true);
  setSizePolicy(p);
}

void PlaceButtonRow::addButton(AppButton* button) {
  // A reparented widget is hidden, so the show below is needed for the button to appear.
  button->setParent(this);
  button->setFixedHeight(kButtonHeight);
  _buttons << button;
  button->show();
  updateGeometry();
}

// Counts rows by greedy wrapping without moving anything. With buttons 100, 80 and 60 wide and a
// width of 200, the second ends at 190 and fits, the third would start at 200 and wraps, giving 2
// rows.
int PlaceButtonRow::rowsForWidth(int width) const {
  int rows = _buttons.isEmpty() ? 0 : 1;
  int x = 0;
  for (AppButton* b : _buttons) {
    const int w = b->sizeHint().width();
    // The x > 0 test keeps a button wider than the whole row on the row it starts, so no empty row
    // is counted before it.
    if (x > 0 && x + w > width) {
      ++rows;
      x = 0;
    }
    x += w + kGap;
  }
  return rows;
}

int PlaceButtonRow::heightForWidth(int width) const {
  const int rows = rowsForWidth(width);
  // Gaps lie only between rows: 2 rows take 2 * 40 + 10 = 90 px, and no buttons take no height.
  return rows == 0 ? 0 : rows * kButtonHeight + (rows - 1) * kGap;
}

QSize PlaceButtonRow::sizeHint() const {
  int w = 0;
  // The gap goes before each button except the first, which is recognised by w still being 0.
  for (AppButton* b : _buttons) w += b->sizeHint().width() + (w > 0 ? kGap : 0);
  return {w, kButtonHeight};
}

// Only the widest button counts, since the others can wrap below it; MapTile builds its own
// minimum width on this value.
QSize PlaceButtonRow::minimumSizeHint() const {
  int w = 0;
  for (AppButton* b : _buttons) w = std::max(w, b->sizeHint().width());
  return {w, kButtonHeight};
}

void PlaceButtonRow::resizeEvent(QResizeEvent*) {
  // Every button at its own full width; one that does not fit starts the next row.
  int x = 0, y = 0;
  for (AppButton* b : _buttons) {
    const int w = b->sizeHint().width();
    // This is the same break test as in rowsForWidth. Change both together, or the height reserved
    // for the row will not match the rows placed here.
    if (x > 0 && x + w > width()) {
      x = 0;
      y += kButtonHeight + kGap;
    }
    b->setGeometry(x, y, w, kButtonHeight);
    x += w + kGap;
  }
}

// ---- MapTile ---------------------------------------------------------------------------------

MapTile::MapTile(MapData place, QWidget* parent) : QFrame(parent), _place(std::move(place)) {
  // The style sheet in applyTheme selects the card by this name, and the row by its own, so a
  // rename has to be made in both places.
  setObjectName(QStringLiteral("mapTile"));
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_StyledBackground);
  setCursor(Qt::PointingHandCursor);
  _photo = new ChatImageWidget(_place.photo.value_or(QString()), this);
  _photo->setCornerRadius(10);
  _address = new ClampedText(_place.address.value_or(QString()), kAddressStyle, kMaxAddressLines, true, this);
  _address->setObjectName(QStringLiteral("placeAddress"));

  _row = new PlaceButtonRow(this);
  const AnswerWidgetColors& c = answerColors();
  auto add = [&](const QString& label, QSize minimum, std::function<void()> tap) {
    AppButtonOptions o;
    o.onTap = std::move(tap);
    o.backgroundColor = c.placeButtonFill;
    o.textColor = c.placeButtonText;
    o.minimumSize = minimum;
    o.width = 0;
    o.elevation = 0;
    o.textStyle = TextStyle{AppTextStyles::kWorkSans, 13, 500, 1.0, c.placeButtonText};
    _row->addButton(new AppButton(label, o));
  };
  const QString mapUrl = _place.mapUrl.value_or(QString());
  add(QStringLiteral("Direction"), QSize(100, 40), [mapUrl] { PlaceActions::openAddress(mapUrl); });
  // An absent and an empty web site are treated alike, and passing the test means the optional
  // holds a value, so it can be dereferenced. The phone below follows the same pattern.
  if (!_place.url.value_or(QString()).isEmpty()) {
    const QString url = *_place.url;
    add(QStringLiteral("Website"), QSize(30, 40), [url] { PlaceActions::openAddress(url); });
  }
  if (!_place.phone.value_or(QString()).isEmpty()) {
    const QString phone = *_place.phone;
    add(QStringLiteral("Call"), QSize(30, 40), [phone] { PlaceActions::call(phone); });
  }
  // The card never gets narrower than the photo beside its widest button.
  setMinimumWidth(2 * kInset + kPhotoWidth + kInset + _row->minimumSizeHint().width());
  followTheme(this, [this] { applyTheme(); });
  // Runs once the address and the buttons exist, because it recolours both.
  applyTheme();
  layoutParts();
}

AppButton* MapTile::button(const QString& label) const {
  for (AppButton* b : _row->buttons())
    if (b->label() == label) return b;
  return nullptr;
}

QStringList MapTile::buttonLabels() const {
  QStringList out;
  for (AppButton* b : _row->buttons()) out << b->label();
  return out;
}

void MapTile::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  layoutParts();
}

// Divides the height from the bottom up. The card is 150 high, so the inner area is 130; one row
// of buttons takes 40 and leaves 130 - 40 - 4 = 86 for the address, two rows take 90 and leave 36.
// At a line spacing of 18 that means 4 lines or 2.
void MapTile::layoutParts() {
  const QRect inner = rect().adjusted(kInset, kInset, -kInset, -kInset);
  _photo->setGeometry(inner.x(), inner.y(), kPhotoWidth, inner.height());
  const int x = inner.x() + kPhotoWidth + kInset;
  // QRect::right() is the last pixel inside, hence the + 1; the bottom edge below is handled the
  // same way. The floor of 0 keeps a very narrow card from producing a negative width.
  const int w = std::max(0, inner.right() + 1 - x);
  // The buttons sit at the bottom; the address takes the lines left above them (at most four).
  const int rowHeight = _row->heightForWidth(w);
  _row->setGeometry(x, inner.bottom() + 1 - rowHeight, w, rowHeight);
  const int line = QFontMetrics(kAddressStyle.font()).lineSpacing();
  const int room = inner.height() - rowHeight - 4;
  // The lower bound keeps one address line even when the buttons leave less room than that, and
  // the geometry below likewise never drops under one line.
  _address->setMaxLines(std::clamp(room / line, 1, kMaxAddressLines));
  _address->setGeometry(x, inner.y(), w, std::max(line, std::min(room, _address->heightForWidth(w))));
}

void MapTile::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the card and released outside does not count as a tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
  QFrame::mouseReleaseEvent(event);
}

void MapTile::applyTheme() {
  const AnswerWidgetColors& c = answerColors();
  // HexArgb keeps the alpha channel of the theme colours, which the plain name would drop.
  setStyleSheet(QStringLiteral("#mapTile { background: %1; border: 1px solid %2; border-radius: 12px; }"
                               " #placeButtons { background: transparent; }")
                    .arg(c.placeCardBackground.name(QColor::HexArgb), c.cardBorder.name(QColor::HexArgb)));
  _address->setColor(c.text);
  for (AppButton* b : _row->buttons()) b->setColors(c.placeButtonFill, c.placeButtonText);
}
