// The privacy policy.
#pragma once

#include "app/modules/settings/profile/privacy/legal_document_page.h"

class PrivacyScreen : public LegalDocumentPage {
  Q_OBJECT
 public:
  explicit PrivacyScreen(QWidget* parent = nullptr);
  // The document with the brand name and the support address filled in.
  static QString document();
};
