// The quick-tool table and the selection shared by every chat page of the process: the tool last
// chosen and the suggestion a guest tapped before signing in (the pending suggestion, which the
// next chat controller to become ready puts back into its prompt).
#pragma once

#include <QList>
#include <optional>

#include "app/modules/chat/widgets/quick_tools/quick_tool_model.h"
#include "platform/reactive/rx.h"

class QuickToolUtils {
 public:
  // The nine tools, in their order; the chip set shows the first five until "More".
  static const QList<QuickToolModel>& config();
  static reactive::Rx<QuickToolModel>& selectedQuickToolsItem();
  // Position in the selected tool's suggestions of the suggestion last tapped; absent when none.
  static std::optional<int>& pendingSuggestionIndex();
  // The selected tool's title, a blank and the pending suggestion; nothing when none is pending
  // (or the index is outside the tool's suggestions).
  static std::optional<QString> pendingSuggestionText();
  // Nothing selected and nothing pending (observers of the selection are notified).
  static void reset();

  static constexpr int kCollapsedCount = 5;
};
