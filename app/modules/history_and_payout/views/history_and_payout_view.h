// The "History & Payout" page: the three cashback balances, an invitation to the cashback FAQ and
// the paged table of cashback purchases.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/ui/components/scroll_page.h"
#include "app/utils/app_texts_styles.h"

class CashbackPager;
class ElidedText;
class HistoryAndPayoutController;
class LoadFailedView;
class QLabel;
class QVBoxLayout;
class WithdrawController;

class HistoryAndPayoutView : public ScrollPage {
  Q_OBJECT
 public:
  HistoryAndPayoutView(HistoryAndPayoutController* controller, WithdrawController* withdrawController,
                       QWidget* parent = nullptr);

  // One row of the table (the header too): four equal columns of the date (as "MMM dd yyyy" when
  // it parses, else as given), the brand ("Signup Bonus" when empty), the state of the code and
  // the amount (cut with an ellipsis when too long).
  static QWidget* buildRow(const QString& date, const QString& name, const QString& status, const QString& amount,
                           const TextStyle& style, const QColor& background,
                           const std::optional<QColor>& statusColor = std::nullopt);
  static QString statusLabel(const QString& code);  // "Approved", "Pending" or "Status"
  static QString brandLabel(const QString& name);
  static QColor statusColor(const QString& code);  // by the lower-cased code

  // The three balance texts as shown ("$" and the amount) and their labels.
  QStringList balanceTexts() const;
  QStringList balanceLabels() const;
  // The purchase rows of the current page (the header not counted).
  int shownRowCount() const;
  bool showsEmptyState() const;
  // The failed load's message with its retry, in place of the table or the empty state.
  LoadFailedView* failedView() const { return failed_; }
  CashbackPager* pager() const { return pager_; }
  QWidget* learnMoreButton() const { return learnMore_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showState();
  void showBalances();
  void showTable();
  void applyTheme();

  HistoryAndPayoutController* controller_;
  WithdrawController* withdraw_;
  QList<QLabel*> amounts_;
  QList<QLabel*> labels_;
  QWidget* learnMore_{};
  QWidget* table_{};
  QVBoxLayout* tableRows_{};
  QWidget* emptyCard_{};
  LoadFailedView* failed_{};
  CashbackPager* pager_{};
  int shownRows_ = 0;
};
