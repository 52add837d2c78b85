// Pages 1 to 8 of the style questionnaire: gender, first name and photo, the greeting, clothing
// preferences, clothing types, height, weight and body type. They hold no state of their own:
// every value comes from VidedOzoController and every tap goes to it.
#pragma once

#include <QList>

#include "app/modules/vided_ozo/models/vided_ozo_model.h"
#include "app/modules/vided_ozo/views/vided_ozo_page.h"

class AppButton;
class AppForm;
class AppTextField;
class BackContinueRow;
class ChoiceChip;
class FlowLayout;
class PictureCard;
class QHBoxLayout;
class QLabel;

class GenderView : public VidedOzoPage {
  Q_OBJECT
 public:
  explicit GenderView(VidedOzoController* controller, QWidget* parent = nullptr);
  const QList<PictureCard*>& cards() const { return cards_; }
  AppButton* continueButton() const { return continue_; }
  void updateSize() override;

 private:
  void refresh();
  QWidget* row_;
  QList<PictureCard*> cards_;
  AppButton* continue_;
};

class NameView : public VidedOzoPage {
  Q_OBJECT
 public:
  explicit NameView(VidedOzoController* controller, QWidget* parent = nullptr);
  AppTextField* nameField() const { return name_; }
  AppTextField* imageField() const { return image_; }
  BackContinueRow* buttons() const { return buttons_; }

 private:
  AppForm* form_;
  AppTextField* name_;
  AppTextField* image_;
  BackContinueRow* buttons_;
};

class GetStartedView : public VidedOzoPage {
  Q_OBJECT
 public:
  explicit GetStartedView(VidedOzoController* controller, QWidget* parent = nullptr);
  // The page came into view: on the first arrival it moves on by itself two seconds later; on
  // a later one it stays and shows "Back" and "Continue".
  void onShown();
  QLabel* greeting() const { return greeting_; }
  BackContinueRow* buttons() const { return buttons_; }

 private:
  QLabel* greeting_;
  BackContinueRow* buttons_;
  bool arrived_ = false;
};

// Pages 4 and 5: a question and wrapped chips of the gender's list.
class ChipsPage : public VidedOzoPage {
  Q_OBJECT
 public:
  const QList<ChoiceChip*>& chips() const { return chips_; }
  QLabel* question() const { return question_; }
  BackContinueRow* buttons() const { return buttons_; }

 protected:
  ChipsPage(VidedOzoController* controller, QWidget* parent);
  // `page`: the page's place in the questionnaire, from 0.
  void build(int page);
  virtual QString questionText() const = 0;
  virtual const QList<VidedOzoModel>& options() const = 0;
  virtual const reactive::RxList<QString>& chosen() const = 0;
  virtual void toggle(const QString& value) = 0;
  virtual void forward() = 0;

 private:
  void rebuildChips();
  void refresh();
  QLabel* question_ = nullptr;
  QWidget* chipBox_ = nullptr;
  FlowLayout* flow_ = nullptr;
  QList<ChoiceChip*> chips_;
  QStringList values_;
  BackContinueRow* buttons_ = nullptr;
};

class ClothingPreferenceView : public ChipsPage {
  Q_OBJECT
 public:
  explicit ClothingPreferenceView(VidedOzoController* controller, QWidget* parent = nullptr);

 protected:
  QString questionText() const override;
  const QList<VidedOzoModel>& options() const override;
  const reactive::RxList<QString>& chosen() const override;
  void toggle(const QString& value) override;
  void forward() override;
};

class ClothingTypeView : public ChipsPage {
  Q_OBJECT
 public:
  explicit ClothingTypeView(VidedOzoController* controller, QWidget* parent = nullptr);

 protected:
  QString questionText() const override;
  const QList<VidedOzoModel>& options() const override;
  const reactive::RxList<QString>& chosen() const override;
  void toggle(const QString& value) override;
  void forward() override;
};

class HeightView : public VidedOzoPage {
  Q_OBJECT
 public:
  explicit HeightView(VidedOzoController* controller, QWidget* parent = nullptr);
  AppTextField* feetField() const { return feet_; }
  AppTextField* inchesField() const { return inches_; }
  BackContinueRow* buttons() const { return buttons_; }

 private:
  AppTextField* feet_;
  AppTextField* inches_;
  BackContinueRow* buttons_;
};

class WeightView : public VidedOzoPage {
  Q_OBJECT
 public:
  explicit WeightView(VidedOzoController* controller, QWidget* parent = nullptr);
  AppTextField* lbsField() const { return lbs_; }
  BackContinueRow* buttons() const { return buttons_; }

 private:
  AppTextField* lbs_;
  BackContinueRow* buttons_;
};

class BodyTypeView : public VidedOzoPage {
  Q_OBJECT
 public:
  explicit BodyTypeView(VidedOzoController* controller, QWidget* parent = nullptr);
  const QList<PictureCard*>& cards() const { return cards_; }
  BackContinueRow* buttons() const { return buttons_; }
  void updateSize() override;

 private:
  QList<PictureCard*> cards_;
  BackContinueRow* buttons_;
};

// A text field's text and a controller's text kept the same both ways.
void bindText(AppTextField* field, reactive::Rx<QString>& text);
