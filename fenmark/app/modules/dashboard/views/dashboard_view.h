// The design dashboard: the form (room photo, type and theme, Generate) and the result (the
// revealed picture, Redesign New Room, download, matching products), in a phone layout for
// windows from 300 to under 600 px wide and a desktop layout otherwise.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QScrollArea;
class QVBoxLayout;
namespace widgets {
class GradientSpinner;
class ScreenUtil;
class SvgIconButton;
}  // namespace widgets

namespace fenmark {

class AnimatedVisibility;
class AppButton;
class DashboardController;
class DesignLabel;
class ImageCard;
class ProductCard;
class RoomThemeCard;
class RoomTypeCard;

class DashboardView : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardView(QWidget* parent = nullptr);

  // The responsive base's breakpoints.
  static constexpr int kDesktop = 1200, kTablet = 600, kWatch = 300;
  static bool isPhoneWidth(int windowWidth) { return windowWidth >= kWatch && windowWidth < kTablet; }

  DashboardController* controller() const { return controller_; }
  widgets::ScreenUtil* screenUtil() const { return screen_; }
  bool isPhoneLayout() const { return phone_; }
  ImageCard* imageCard() const { return imageCard_; }
  AppButton* generateButton() const { return generate_; }
  AppButton* redesignButton() const { return redesign_; }
  widgets::SvgIconButton* downloadButton() const { return download_; }
  QComboBox* roomTypeField() const { return typeField_; }                   // desktop only
  const QList<RoomTypeCard*>& roomTypeCards() const { return typeCards_; }  // phone only
  const QList<RoomThemeCard*>& roomThemeCards() const { return themeCards_; }
  const QList<ProductCard*>& productCards() const { return productCards_; }
  widgets::GradientSpinner* productsProgress() const { return productsProgress_; }  // desktop only
  DesignLabel* resultTitle() const { return resultTitle_; }
  // The parts shown only in form mode and only in result mode.
  const QList<AnimatedVisibility*>& formParts() const { return formParts_; }
  const QList<AnimatedVisibility*>& resultParts() const { return resultParts_; }

 private:
  void _build();
  void _buildDesktop(QWidget* content);
  void _buildPhone(QWidget* content);
  QWidget* _resultHeading(QWidget* parent);
  AnimatedVisibility* _form(QWidget* child, QWidget* parent);
  AnimatedVisibility* _result(QWidget* child, QWidget* parent);
  QWidget* _resultButtons(QWidget* parent, int downloadSide, bool fill);
  void _refresh();
  void _refreshProducts();
  void _applyTheme();
  void _openPreview(const QString& url);

  DashboardController* controller_ = nullptr;
  widgets::ScreenUtil* screen_ = nullptr;
  bool phone_ = false;
  bool built_ = false;
  QScrollArea* scroll_ = nullptr;
  QPointer<QWidget> content_;
  ImageCard* imageCard_ = nullptr;
  AppButton* generate_ = nullptr;
  AppButton* redesign_ = nullptr;
  widgets::SvgIconButton* download_ = nullptr;
  QComboBox* typeField_ = nullptr;
  DesignLabel* resultTitle_ = nullptr;
  QList<RoomTypeCard*> typeCards_;
  QList<RoomThemeCard*> themeCards_;
  QList<ProductCard*> productCards_;
  QWidget* productsBox_ = nullptr;
  QVBoxLayout* productsColumn_ = nullptr;
  QWidget* productsList_ = nullptr;
  QWidget* productsArea_ = nullptr;
  widgets::GradientSpinner* productsProgress_ = nullptr;
  QList<AnimatedVisibility*> formParts_, resultParts_;
};

}  // namespace fenmark
