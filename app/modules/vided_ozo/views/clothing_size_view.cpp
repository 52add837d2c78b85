/*
 * Builds the sizes page: groupsFor() lists the groups for a gender, and rebuild() turns each into
 * a header, a chip box and a Reveal that clips the box while it opens or closes. A tapped chip
 * writes to the controller's Rx value, whose listener then marks the matching chip, so the
 * selection lives in the controller and outlasts the widgets. A change of gender throws the panels
 * away and builds them anew, all closed. headers_, bodies_ and reveals_ run in parallel, one entry
 * per group.
 */
#include "app/modules/vided_ozo/views/clothing_size_view.h"

#include <QLabel>
#include <QPainter>
#include <QtMath>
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

// Shows its one child at the child's full height cut to a part of it, 0 (hidden) to 1 (all of
// it); the part eases as the group opens or closes.
class Reveal : public QWidget {
 public:
  // Takes the content over: it becomes this widget's child and dies with it. The Fixed vertical
  // policy with height-for-width makes the layout give exactly heightForWidth(), which is what
  // clips the content.
  Reveal(QWidget* content, QWidget* parent)
      : QWidget(parent), content_(content), part_(ClothingSizeView::kOpenMs, 0, this) {
    content->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    part_.setEasingCurve(widgets::Tween::fastOutSlowIn());
    connect(&part_, &widgets::Tween::changed, this, [this](qreal part) {
      // Judged by the target too: an opening group may still report 0 on its first step and must
      // not vanish, while a closing one is hidden once the part reaches 0.
      setVisible(part > 0 || part_.target() > 0);
      // The height hints depend on the part, so the layout has to be told to ask for them again at
      // every step.
      updateGeometry();
      place();
    });
    hide();
  }
  // An opening group is on screen at once (its first row shows as it grows); a closing one goes
  // when it has shrunk away.
  void setOpen(bool open) {
    part_.setTarget(open ? 1 : 0);
    if (open) show();
  }
  const widgets::Tween& part() const { return part_; }

  bool hasHeightForWidth() const override { return true; }
  // Rounded up: content 101 high at part 0.5 gets 51, and the slightest opening gets at least one
  // pixel.
  int heightForWidth(int width) const override { return qCeil(fullHeight(width) * part_.value()); }
  QSize sizeHint() const override {
    return {content_->sizeHint().width(), qCeil(content_->sizeHint().height() * part_.value())};
  }
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  int fullHeight(int width) const {
    return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
  }
  // The content keeps its full height, its foot cut off by this widget's edge.
  void place() { content_->setGeometry(0, 0, width(), qMax(height(), fullHeight(width()))); }

  QWidget* content_;
  widgets::Tween part_;
};

// The header of a panel: the group's name and a chevron that turns as the group opens; the whole
// row takes taps.
class PanelHeader : public QAbstractButton {
 public:
  PanelHeader(const QString& title, const widgets::Tween& opening, QWidget* parent)
      : QAbstractButton(parent), opening_(opening) {
    setText(title);
    setAccessibleName(title);
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTextStyles::style16400Sans().font());
    setFixedHeight(48);
    // The header repaints on the Reveal's own tween, so the chevron turns in step with the panel.
    connect(&opening, &widgets::Tween::changed, this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(appTheme().textColor);
    p.setFont(font());
    p.drawText(rect().adjusted(4, 0, -32, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QPixmap chevron = AppSvgWidget::pixmap(QStringLiteral("assets/svg/chevronDown.svg"), QSize(18, 18),
                                                 appTheme().textColor, devicePixelRatioF());
    // Moves the origin to the chevron's centre so that it turns on the spot: at 0 it is drawn as
    // in the file, at 0.5 it is turned by 90 degrees, at 1 by 180. Unturned, its 18 by 18 picture
    // reaches 25 in from the right edge, inside the 32 the title leaves free.
    p.translate(width() - 16, height() / 2);
    p.rotate(180 * opening_.value());
    p.drawPixmap(-9, -9, chevron);
  }

 private:
  const widgets::Tween& opening_;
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
    // A pen 1 wide straddles its path, so the path lies half a unit inside the edges to keep the
    // whole line within the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

}  // namespace

// Any gender other than "men", the empty one included, gets the women's groups. The returned
// pointers refer to the static lists and to the controller's own fields, so a Group must not be
// used after the controller is gone.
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

ClothingSizeView::ClothingSizeView(VidedOzoController* controller, QWidget* parent) : VidedOzoPage(controller, parent) {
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
  buttons_ = new BackContinueRow(
      [c] {
        if (c) c->moveToPrevious();
      },
      [c] {
        if (c) c->continueFromSizes();
      },
      card);
  card->content()->addWidget(buttons_);
  // Needs topGap_ and panelLayout_ in place: rebuild() fills the layout and ends in updateSize(),
  // which sets the gap's height.
  rebuild();
  if (controller_) controller_->selectedGender.listen(this, [this](const QString&) { rebuild(); });
  watchContent(content);
  updateSize();
}

void ClothingSizeView::rebuild() {
  while (QLayoutItem* item = panelLayout_->takeAt(0)) {
    // A layout item does not own its widget, so both are deleted; the Reveal takes its chip box
    // along.
    delete item->widget();
    delete item;
  }
  headers_.clear();
  bodies_.clear();
  reveals_.clear();
  open_ = -1;
  if (!controller_) return;
  const QList<Group> groups = groupsFor(controller_, controller_->selectedGender());
  for (int g = 0; g < groups.size(); ++g) {
    const Group group = groups[g];
    auto* body = new ChipBox(panels_);
    body->setObjectName(QStringLiteral("sizeGroup"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    // One row of chips for `options` that sets `text`.
    const auto chipRow = [this, body, column](const QList<VidedOzoModel>& options, reactive::Rx<QString>* text) {
      auto* box = new QWidget(body);
      auto* flow = new FlowLayout(8, 6, box);
      // The 2 * 12 repeats the column's left and right margins, so change them together.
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
      // Listens on the box, not the page: the captured chips are children of the box and are
      // deleted with it on a rebuild.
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
    auto* reveal = new Reveal(body, panels_);
    // Made after the Reveal because it holds a reference to that tween, though it is laid out
    // above it.
    auto* header = new PanelHeader(group.header, reveal->part(), panels_);
    header->setObjectName(QStringLiteral("sizeHeader"));
    // Tapping the open group's header passes -1 and closes it; with group 0 open, a tap on header
    // 2 closes 0 and opens 2.
    connect(header, &QAbstractButton::clicked, this, [this, g] { setOpenGroup(open_ == g ? -1 : g); });
    panelLayout_->addWidget(header);
    panelLayout_->addWidget(reveal);
    headers_.append(header);
    bodies_.append(body);
    reveals_.append(reveal);
  }
  updateSize();
}

QList<ChoiceChip*> ClothingSizeView::chipsOf(int group) const {
  return group >= 0 && group < bodies_.size() ? bodies_[group]->findChildren<ChoiceChip*>() : QList<ChoiceChip*>();
}

void ClothingSizeView::setOpenGroup(int group) {
  open_ = group;
  // The cast holds because rebuild() puts nothing but Reveals into reveals_.
  for (int i = 0; i < reveals_.size(); ++i) static_cast<Reveal*>(reveals_[i])->setOpen(i == group);
}

// Null for a group that is not there. The tween belongs to a Reveal, so the pointer must be
// fetched again after a rebuild.
const widgets::Tween* ClothingSizeView::opening(int group) const {
  return group >= 0 && group < reveals_.size() ? &static_cast<Reveal*>(reveals_[group])->part() : nullptr;
}

void ClothingSizeView::updateSize() {
  VidedOzoPage::updateSize();
  const double w = appWindowWidth();
  // A width of 1200 gives 56, 800 gives 36 and 599 gives 24.
  topGap_->setFixedHeight(w >= 1200 ? 56 : w >= 600 ? 36 : 24);
}
