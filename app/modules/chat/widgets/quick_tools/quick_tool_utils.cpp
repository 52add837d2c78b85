/*
 * Holds the fixed tool table and two pieces of state shared by the whole process, each a
 * function-local static created on first use and handed out by reference. The pending index has a
 * meaning only together with the selected tool: pendingSuggestionText joins the two, and reset
 * clears both.
 */
#include "app/modules/chat/widgets/quick_tools/quick_tool_utils.h"

#include "app/data/config/app_themes.h"

namespace {
QuickToolModel tool(const char* title, const char* icon, QRgb color, bool needsLogin, QStringList suggestions) {
  QuickToolModel m;
  m.title = QString::fromUtf8(title);
  // Chip text and prompt text start out the same in this table, though the model keeps them apart.
  m.label = m.title;
  m.svgAsset = QStringLiteral("assets/svg/") + QLatin1String(icon);
  m.color = color;
  m.needsLogin = needsLogin;
  m.suggestions = std::move(suggestions);
  return m;
}
}  // namespace

// Built once and constant afterwards, so callers may keep the reference. The order matters,
// because a collapsed chip set takes its tools from the front.
const QList<QuickToolModel>& QuickToolUtils::config() {
  static const QList<QuickToolModel> tools = {
      tool("Brainstorm", "make_a_plan.svg", QuickToolAccents::yellow, false,
           {"ideas for my next vacation", "ideas for a brand campaign", "ideas for a new workout routine"}),
      tool("Get Advice", "get_advice.svg", QuickToolAccents::blue, false,
           {"on a difficult conversation", "on salary negotiation", "on moving to a new city", "on toddler behavior"}),
      tool("Analyze data", "analyse_data.svg", QuickToolAccents::blue, true,
           {"Help me understand trends in my data", "Help me create a bar chart", "Help me make a scatter plot",
            "Help me interpret a P&L statement"}),
      tool("Code", "code.svg", QuickToolAccents::indigo, false,
           {"Help me debug my code", "Help me learn Python", "Help me simplify my code", "Help me write a function"}),
      tool("Analyze images", "analyse_image.svg", QuickToolAccents::indigo, true,
           {"Help me find what decade a photo is from", "Help me translate text in an image",
            "Help me write a poem based on an image", "Help me identify plants in an image"}),
      tool("Help me write", "help_me_write.svg", QuickToolAccents::pink, false,
           {"a cover letter.", "a blog post.", "a screenplay.", "a function."}),
      tool("Surprise me", "surprise_me.svg", QuickToolAccents::blue, false,
           {"with a story about yourself", "with my horoscope for today", "with my seasonal color analysis",
            "with a tip from the Farmer's Almanac"}),
      tool("Make a plan", "make_a_plan.svg", QuickToolAccents::yellow, false,
           {"to get a promotion", "to buy a new car", "of meals for the week", "for a weekend in New York"}),
      tool("Summarize Text", "summarise_text.svg", QuickToolAccents::orange, true,
           {"summarize my lease agreement", "summarize notes from a meeting", "summarize chapter 1 of a book",
            "summarize a research paper"}),
  };
  return tools;
}

reactive::Rx<QuickToolModel>& QuickToolUtils::selectedQuickToolsItem() {
  static reactive::Rx<QuickToolModel> selected{QuickToolModel{}};
  return selected;
}

// Callers write through this reference. It stores a position and not the text, so changing the
// selected tool changes what the index refers to.
std::optional<int>& QuickToolUtils::pendingSuggestionIndex() {
  static std::optional<int> index;
  return index;
}

std::optional<QString> QuickToolUtils::pendingSuggestionText() {
  const std::optional<int> i = pendingSuggestionIndex();
  const QuickToolModel& t = selectedQuickToolsItem().value();
  // The checks for absent values come first, as the later ones dereference them. The range test
  // covers an index that does not suit the current tool: 3 is valid for "Code" with its four
  // suggestions, but yields nothing for "Brainstorm" with three.
  if (!i || !t.title || !t.suggestions || *i < 0 || *i >= t.suggestions->size()) return std::nullopt;
  // "Code" with index 1 gives "Code Help me learn Python".
  return *t.title + u' ' + t.suggestions->at(*i);
}

// The selection is emptied before the index. From that point pendingSuggestionText already returns
// nothing, since an empty record has no title, even while the old index is still set.
void QuickToolUtils::reset() {
  if (selectedQuickToolsItem().value().isEmpty())
    selectedQuickToolsItem().refresh();  // "a new empty record": observers hear of it all the same
  else
    selectedQuickToolsItem().set(QuickToolModel{});
  pendingSuggestionIndex().reset();
}
