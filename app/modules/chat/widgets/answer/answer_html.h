// Preparing answer HTML for display: the clean-up of broken styles and of the blocks that other
// parts of a turn show by themselves, the theme colours, and the two tests a turn uses to decide
// whether an answer has anything to show.
#pragma once

#include <QString>
#include <array>

#include "platform/html/dom.h"

enum class Brightness { dark, light };

class AnswerHtml {
 public:
  // Cleans the answer and returns it as a whole HTML document: the XML declaration dropped, style
  // attributes reduced to their declarations that carry a value, and the source cards, the source
  // list, the ads block and the shopping banner removed.
  static QString fixMalformedHtml(const QString& html);
  // Takes colour and background colour out of every style attribute and puts the theme's style
  // block (text colour, link colour) in front, so that the theme decides the colours.
  static QString _applyThemeStyles(const QString& html, Brightness brightness);
  // True when the answer, without its source and shopping blocks, still holds an image.
  static bool containsImageTag(const QString& html);
  // The trimmed text content of the document body; empty when there is none.
  static QString htmlToText(const QString& html);
  // The body's text as it reads on the page, for copying and the text downloads: paragraphs,
  // blocks and table rows on lines of their own, table cells split by tabs, white space collapsed
  // as the page shows it (kept inside pre blocks).
  static QString readableText(const QString& html);

  // The block shown in place of an answer that could not be prepared.
  static QString errorHtml();

  // What the renderer draws, as a parsed tree: the answer without the blocks fixMalformedHtml
  // removes and without the colours _applyThemeStyles removes, cleaned on the tree itself. For
  // readability in both themes it also drops what would still colour text or its background
  // (background declarations, font colours, bgcolor) and the elements that are no content
  // (scripts, style blocks and the like).
  static html::Document prepareForRendering(const QString& html);
  // The steps of prepareForRendering on a parsed tree. The blocks of which only the first is
  // removed (source list, ads block, shopping banner), in that order:
  static const std::array<QString, 3>& _firstBlockSelectors();
  // and the rest: the source cards, what is no content, empty declarations and the colours.
  static void _cleanForRendering(html::Node* root);

  // The first steps of fixMalformedHtml on the text: the XML declaration and the empty style
  // declarations.
  static QString _fixStyleAttributes(const QString& html);
  // A style attribute's value without its colour and background-colour declarations.
  static QString _stripColourDeclarations(const QString& style);
};

// What a turn needs to know of its answer (is there visible text, is there an image), kept up to
// date as the answer grows without parsing it again at every update: a streamed answer only ever
// gets longer, and text or an image, once there, stays when more is appended. Only an answer that
// does not continue the last one, or a growing one that still lacks what is asked, is parsed.
class AnswerFacts {
 public:
  // Takes the turn's current answer; cheap when it is the same text or continues the last one.
  void update(const QString& html);
  // AnswerHtml::htmlToText of the trimmed answer is not empty.
  bool hasVisibleText() const { return text_; }
  // AnswerHtml::containsImageTag of the answer.
  bool hasImage() const { return image_; }
  // How many times the answer was parsed (for tests).
  int parses() const { return parses_; }

 private:
  QString html_;
  bool known_ = false;
  bool text_ = false;
  bool textStays_ = false;  // text_, and it stays whatever is appended
  bool image_ = false;
  bool imageTag_ = false;  // html_ holds an "<im" tag
  int parses_ = 0;
};
