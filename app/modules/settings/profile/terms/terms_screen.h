// The terms and conditions.
#pragma once

#include "app/modules/settings/profile/privacy/legal_document_page.h"

class TermsScreen : public LegalDocumentPage {
  Q_OBJECT
 public:
  explicit TermsScreen(QWidget* parent = nullptr);
  // The document with the brand name and the support address filled in.
  static QString document();
};
