#include "app/modules/vided_ozo/views/clothing_size_view.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/vided_ozo/widgets/flow_layout.h"
#include "app/modules/vided_ozo/widgets/vided_ozo_main_card.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"

namespace {

// The header of a panel: the group's name and a chevron; the whole row takes taps.
class PanelHeader : public QAbstractButton {
 public:
  PanelHeader(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTextStyles::style16400Sans().font());
    setFixedHeight(48);
  }
  bool open = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(appTheme().textColor);
    p.setFont(font());
    p.drawText(rect().adjusted(4, 0, -32, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QPixmap chevron = AppSvgWidget::pixmap(QStringLiteral("assets/svg/chevronDown.svg"), QSize(18, 18),
                                                 appTheme().textColor, devicePixelRatioF());
    p.translate(width() - 16, height() / 2);
    if (open) p.rotate(180);
    p.drawPixmap(-9, -9, chevron);
  }
};

// The bordered box that holds an open group's chips.
class ChipBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(appTheme().styleCardBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

}  // namespace

QList<ClothingSizeView::Group> ClothingSizeView::groupsFor(VidedOzoController* c, const QString& gender) {
  if (gender == QLatin1String("men"))
    return {{QStringLiteral("Shirt"), &VidedOzoConfig::sizeShirt(), &c->shirtSize, &c->shirtRun},
            {QStringLiteral("Waist"), &VidedOzoConfig::sizeWaist(), &c->waistSize, &c->waistRun},
            {QStringLiteral("Inseam"), &VidedOzoConfig::sizeInseam(), &c->inseamSize, nullptr},
            {QStringLiteral("Blazer"), &VidedOzoConfig::sizeBlazer(), &c->blazerSize, nullptr},
            {QStringLiteral("Shoe"), &VidedOzoConfig::sizeShoe(), &c->shoeSize, nullptr}};
  return {{QStringLiteral("Tops"), &VidedOzoConfig::sizeTops(), &c->topSize, nullptr},
          {QStringLiteral("Bottoms"), &VidedOzoConfig::sizeTops(), &c->bottomsSize, nullptr},
          {QStringLiteral("Dresses"), &VidedOzoConfig::sizeTops(), &c->dressesSize, nullptr},
          {QStringLiteral("Jean Waist"), &VidedOzoConfig::sizeJeanWaist(), &c->jeanWaistSize, nullptr},
          {QStringLiteral("Shoe"), &VidedOzoConfig::sizeShoeForWomen(), &c->womenShoeSize, nullptr}};
}

ClothingSizeView::ClothingSizeView(VidedOzoController* controller, QWidget* parent)
    : VidedOzoPage(controller, parent) {
  setObjectName(QStringLiteral("clothingSizeView"));
  // The whole page scrolls: a gap, the card, a gap.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 0, 16, 0);
  column->setSpacing(0);
  topGap_ = new QWidget(content);
  column->addWidget(topGap_);
  auto* card = new VidedOzoMainCard(std::nullopt, content);
  column->addWidget(card, 0, Qt::AlignHCenter);
  column->addSpacing(24);
  column->addStretch(1);
  scroll_->setWidget(content);
  outer->addWidget(scroll_);

  card->content()->addWidget(questionLabel(QStringLiteral("What sizes do you typically wear?"), card));
  card->content()->addWidget(questionGap(card));
  panels_ = new QWidget(card);
  panelLayout_ = new QVBoxLayout(panels_);
  panelLayout_->setContentsMargins(0, 0, 0, 0);
  panelLayout_->setSpacing(0);
  card->content()->addWidget(panels_);
  card->content()->addSpacing(40);
  QPointer<VidedOzoController> c = controller_;
  buttons_ = new BackContinueRow([c] { if (c) c->moveToPrevious(); }, [c] { if (c) c->continueFromSizes(); }, card);
  card->content()->addWidget(buttons_);
  rebuild();
  if (controller_) controller_->selectedGender.listen(this, [this](const QString&) { rebuild(); });
  watchContent(content);
  updateSize();
}

void ClothingSizeView::rebuild() {
  while (QLayoutItem* item = panelLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  headers_.clear();
  bodies_.clear();
  open_ = -1;
  if (!controller_) return;
  const QList<Group> groups = groupsFor(controller_, controller_->selectedGender());
  for (int g = 0; g < groups.size(); ++g) {
    const Group group = groups[g];
    auto* header = new PanelHeader(group.header, panels_);
    header->setObjectName(QStringLiteral("sizeHeader"));
    connect(header, &QAbstractButton::clicked, this, [this, g] { setOpenGroup(open_ == g ? -1 : g); });
    auto* body = new ChipBox(panels_);
    body->setObjectName(QStringLiteral("sizeGroup"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    // One row of chips for `options` that sets `text`.
    const auto chipRow = [this, body, column](const QList<VidedOzoModel>& options, reactive::Rx<QString>* text) {
      auto* box = new QWidget(body);
      auto* flow = new FlowLayout(8, 6, box);
      flow->setInset(2 * 12 + 2);
      QList<ChoiceChip*> chips;
      for (const VidedOzoModel& option : options) {
        auto* chip = new ChoiceChip(option.title, box);
        chip->setObjectName(QStringLiteral("sizeChip"));
        const QString value = option.value;
        connect(chip, &QAbstractButton::clicked, this, [text, value] { text->set(value); });
        flow->addWidget(chip);
        chips.append(chip);
      }
      const auto refresh = [chips, options, text] {
        for (int i = 0; i < chips.size(); ++i) chips[i]->setChosen(text->value() == options[i].value);
      };
      refresh();
      text->listen(box, [refresh](const QString&) { refresh(); });
      column->addWidget(box);
    };
    chipRow(*group.sizes, group.size);
    if (group.run) {
      auto* caption = new QLabel(QStringLiteral("This size tends to run"), body);
      caption->setFont(AppTextStyles::style14600DarkBlueSans().font());
      const auto paint = [caption] {
        QPalette pal = caption->palette();
        pal.setColor(QPalette::WindowText, AppTextStyles::style14600DarkBlueSans().color.value_or(appTheme().link));
        caption->setPalette(pal);
      };
      paint();
      followTheme(caption, paint);
      column->addWidget(caption);
      chipRow(VidedOzoConfig::sizeShirtRun(), group.run);
    }
    body->hide();
    panelLayout_->addWidget(header);
    panelLayout_->addWidget(body);
    headers_.append(header);
    bodies_.append(body);
  }
  updateSize();
}

QList<ChoiceChip*> ClothingSizeView::chipsOf(int group) const {
  return group >= 0 && group < bodies_.size() ? bodies_[group]->findChildren<ChoiceChip*>() : QList<ChoiceChip*>();
}

void ClothingSizeView::setOpenGroup(int group) {
  open_ = group;
  for (int i = 0; i < bodies_.size(); ++i) {
    bodies_[i]->setVisible(i == group);
    static_cast<PanelHeader*>(headers_[i])->open = i == group;
    headers_[i]->update();
  }
}

void ClothingSizeView::updateSize() {
  VidedOzoPage::updateSize();
  const double w = appWindowWidth();
  topGap_->setFixedHeight(w >= 1200 ? 56 : w >= 600 ? 36 : 24);
}
