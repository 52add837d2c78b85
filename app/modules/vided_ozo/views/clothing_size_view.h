// Page 9 of the style questionnaire: a size in each of five groups of the chosen gender (the
// men's shirt and waist with a "tends to run" row), as collapsible panels of which at most one is
// open; "Continue" checks the sizes and sends the questionnaire.
#pragma once

#include <QList>

#include "app/modules/vided_ozo/models/vided_ozo_model.h"
#include "app/modules/vided_ozo/views/vided_ozo_page.h"
#include "platform/widgets/tween.h"

class BackContinueRow;
class QAbstractButton;
class ChoiceChip;
class QVBoxLayout;

class ClothingSizeView : public VidedOzoPage {
  Q_OBJECT
 public:
  explicit ClothingSizeView(VidedOzoController* controller, QWidget* parent = nullptr);

  struct Group {
    QString header;
    const QList<VidedOzoModel>* sizes;
    reactive::Rx<QString>* size;
    reactive::Rx<QString>* run;  // nullptr: no run row
  };
  // The groups of `gender` in the order shown.
  static QList<Group> groupsFor(VidedOzoController* controller, const QString& gender);

  // The shown panels: the header button of each and its body (hidden while closed).
  QList<QAbstractButton*> headers() const { return headers_; }
  QList<QWidget*> bodies() const { return bodies_; }
  // The chips of group `group` (sizes first, then the run row's).
  QList<ChoiceChip*> chipsOf(int group) const;
  int openGroup() const { return open_; }
  void setOpenGroup(int group);  // -1 closes all
  // How far group `group` stands open (0 closed, 1 open); it eases over kOpenMs.
  const widgets::Tween* opening(int group) const;
  static constexpr int kOpenMs = 200;
  BackContinueRow* buttons() const { return buttons_; }
  void updateSize() override;

 private:
  void rebuild();
  QWidget* panels_ = nullptr;
  QVBoxLayout* panelLayout_ = nullptr;
  QList<QAbstractButton*> headers_;
  QList<QWidget*> bodies_;
  QList<QWidget*> reveals_;  // the part of each body shown as its group opens and closes
  int open_ = -1;
  BackContinueRow* buttons_ = nullptr;
  QWidget* topGap_ = nullptr;
};
