// The "Contact Us" page: the lead form for advertisers and publishers. The page creates its own
// controller and registers it while it lives.
#pragma once

#include <QWidget>

#include "app/modules/settings/profile/contact_screen/contact_controller.h"
#include "app/ui/components/scroll_page.h"

class AppButton;
class CommonPhoneField;
class CommonTextField;
class QCheckBox;
class QRadioButton;
class QScrollArea;
template <typename T>
class MyAccountDropdown;

class ContactScreen : public ScrollPage {
  Q_OBJECT
 public:
  explicit ContactScreen(QWidget* parent = nullptr);
  ~ContactScreen() override;

  ContactController* controller() const { return controller_; }
  // The field of `field` (the text field, or the dropdown's button for the country).
  QWidget* fieldWidget(ContactController::Field field) const;
  CommonTextField* textField(ContactController::Field field) const;
  CommonPhoneField* phoneField() const { return phone_; }
  MyAccountDropdown<QString>* countryDropdown() const { return country_; }
  QRadioButton* advertiserRadio() const { return advertiser_; }
  QRadioButton* publisherRadio() const { return publisher_; }
  QCheckBox* communicationsBox() const { return communications_; }
  QCheckBox* personalDataBox() const { return personalData_; }
  AppButton* submitButton() const { return submit_; }

 private:
  void build();
  void applyTheme();
  void updateSubmit();

  ContactController* controller_;
  CommonTextField* fields_[9]{};
  CommonPhoneField* phone_{};
  MyAccountDropdown<QString>* country_{};
  QRadioButton* advertiser_{};
  QRadioButton* publisher_{};
  QCheckBox* communications_{};
  QCheckBox* personalData_{};
  AppButton* submit_{};
};
