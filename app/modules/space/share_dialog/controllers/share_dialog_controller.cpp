/*
 * Decides whether the share dialog may send its address, and words the refusal.
 */
#include "app/modules/space/share_dialog/controllers/share_dialog_controller.h"

#include "app/data/config/app_validator.h"
#include "app/ui/components/app_text_form_field.h"

bool ShareDialogController::isValid() { return formKey && formKey->validate(); }

std::optional<QString> ShareDialogController::validateEmail(const std::optional<QString>& value) {
  // Trimmed first, so blanks alone count as empty and blanks around an address don't make it
  // invalid.
  const QString trimmed = value.value_or(QString()).trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("Email address can't be empty");
  if (!AppValidator::isEmailAddress(trimmed)) return QStringLiteral("Please enter a valid email address");
  return std::nullopt;
}
