// Simple CSS selectors: comma-separated lists of compound selectors (type or *, #id, .class,
// [attr], [attr=value], [attr~=value], [attr^=value], [attr$=value], [attr*=value]) joined by the
// descendant (blank) and child (>) combinators.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace html {

class Node;

class Selector {
 public:
  // nullopt when the text is no selector of the supported kinds.
  static std::optional<Selector> parse(QStringView text);

  // True when the element matches any selector of the list.
  bool matches(const Node* element) const;

 private:
  enum class AttrOp { Exists, Equals, Includes, Prefix, Suffix, Contains };
  struct AttrTest {
    QString name;  // lower case
    AttrOp op = AttrOp::Exists;
    QString value;
  };
  struct Compound {
    QString tag;  // lower case; empty for * or none
    QString id;
    std::vector<QString> classes;
    std::vector<AttrTest> attrs;
  };
  enum class Combinator { Descendant, Child };
  struct Complex {
    std::vector<Compound> compounds;      // left to right
    std::vector<Combinator> combinators;  // combinators[i] joins compounds[i] and compounds[i + 1]
  };

  static bool matchesCompound(const Compound& c, const Node* element);
  static bool matchesComplex(const Complex& c, int index, const Node* element);

  std::vector<Complex> list_;
};

}  // namespace html
