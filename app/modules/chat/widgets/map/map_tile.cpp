#include "app/modules/chat/widgets/map/map_tile.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/answer_widget_colors.h"
#include "app/modules/chat/widgets/images/chat_image_widget.h"
#include "app/modules/chat/widgets/map/place_actions.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

MapTile::MapTile(MapData place, QWidget* parent) : QFrame(parent), _place(std::move(place)) {
  setObjectName(QStringLiteral("mapTile"));
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_StyledBackground);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);
  _photo = new ChatImageWidget(_place.photo.value_or(QString()), this);
  _photo->setFixedWidth(100);
  _photo->setCornerRadius(10);
  row->addWidget(_photo);

  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  _address = new ClampedText(_place.address.value_or(QString()), TextStyle{AppTextStyles::kWorkSans, 15, 500, 1.2, {}},
                             4, true, this);
  _address->setObjectName(QStringLiteral("placeAddress"));
  col->addWidget(_address);
  col->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("placeButtons"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(40);
  auto* strip = new QWidget(scroll);
  strip->setObjectName(QStringLiteral("placeButtonStrip"));
  auto* buttons = new QHBoxLayout(strip);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(10);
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
    auto* b = new AppButton(label, o, strip);
    b->setFixedHeight(40);
    buttons->addWidget(b);
    _buttons << b;
  };
  const QString mapUrl = _place.mapUrl.value_or(QString());
  add(QStringLiteral("Direction"), QSize(100, 40), [mapUrl] { PlaceActions::openAddress(mapUrl); });
  if (!_place.url.value_or(QString()).isEmpty()) {
    const QString url = *_place.url;
    add(QStringLiteral("Website"), QSize(30, 40), [url] { PlaceActions::openAddress(url); });
  }
  if (!_place.phone.value_or(QString()).isEmpty()) {
    const QString phone = *_place.phone;
    add(QStringLiteral("Call"), QSize(30, 40), [phone] { PlaceActions::call(phone); });
  }
  buttons->addStretch(1);
  scroll->setWidget(strip);
  scroll->setWidgetResizable(true);
  col->addWidget(scroll);
  row->addLayout(col, 1);
  followTheme(this, [this] { applyTheme(); });
  applyTheme();
}

AppButton* MapTile::button(const QString& label) const {
  for (AppButton* b : _buttons)
    if (b->label() == label) return b;
  return nullptr;
}

QStringList MapTile::buttonLabels() const {
  QStringList out;
  for (AppButton* b : _buttons) out << b->label();
  return out;
}

void MapTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
  QFrame::mouseReleaseEvent(event);
}

void MapTile::applyTheme() {
  const AnswerWidgetColors& c = answerColors();
  setStyleSheet(QStringLiteral("#mapTile { background: %1; border: 1px solid %2; border-radius: 12px; }"
                               " #placeButtons, #placeButtonStrip { background: transparent; }")
                    .arg(c.placeCardBackground.name(QColor::HexArgb), c.cardBorder.name(QColor::HexArgb)));
  _address->setColor(c.text);
  for (AppButton* b : _buttons) b->setColors(c.placeButtonFill, c.placeButtonText);
}
