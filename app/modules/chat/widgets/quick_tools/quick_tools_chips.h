// The quick-tool pills: the first five tools and "More", or all nine once "More" was tapped (for
// as long as this chip set lives). A tap on a tool calls the selection callback with it.
#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "app/modules/chat/widgets/quick_tools/quick_tool_model.h"

class QAbstractButton;

class QuickToolsChips : public QWidget {
  Q_OBJECT
 public:
  explicit QuickToolsChips(std::function<void(const QuickToolModel&)> onSelected, QWidget* parent = nullptr);

  bool expanded() const { return expanded_; }
  // The pills in their order, "More" last while it shows.
  const QList<QAbstractButton*>& chips() const { return chips_; }
  QAbstractButton* moreChip() const { return more_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _build();
  // Lays the pills out in lines centred in `width`; returns the height used.
  int _layout(int width, bool apply) const;

  std::function<void(const QuickToolModel&)> onSelected_;
  bool expanded_ = false;
  QList<QAbstractButton*> chips_;
  QAbstractButton* more_ = nullptr;
};
