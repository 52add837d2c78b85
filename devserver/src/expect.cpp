// The check of a request against the shape its route takes (Expect in area.h).
#include "devserver/src/area.h"
#include "devserver/src/http_util.h"

#include <algorithm>
#include <cctype>

namespace devserver {

namespace {

// May leave `at` at the end of the text, so callers check the bounds before they read a character.
void skipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

// Moves past the JSON string that starts at `at` (on its opening quote); false when it is not
// closed. `out` gets its raw text between the quotes.
bool skipString(std::string_view text, std::size_t& at, std::string* out = nullptr) {
  // Steps off the opening quote first. The loop below takes a backslash together with the
  // character after it, so the inner quote of "a\"b" does not end the string. A backslash at the
  // very end moves `at` past the size, hence the >= in the check.
  const std::size_t start = ++at;
  while (at < text.size() && text[at] != '"') at += text[at] == '\\' ? 2 : 1;
  if (at >= text.size()) return false;
  if (out) *out = std::string(text.substr(start, at - start));
  ++at;
  return true;
}

// Moves past one JSON value (nested objects and arrays included, not validated further).
bool skipValue(std::string_view text, std::size_t& at) {
  skipBlanks(text, at);
  if (at >= text.size()) return false;
  if (text[at] == '"') return skipString(text, at);
  if (text[at] == '{' || text[at] == '[') {
    // One counter serves braces and brackets alike. The first character raises it to 1, and the
    // value ends where it is back at 0.
    int depth = 0;
    while (at < text.size()) {
      const char c = text[at];
      // Strings are skipped whole so that a brace inside one, as in {"a":"}"}, does not change the
      // depth.
      if (c == '"') {
        if (!skipString(text, at)) return false;
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++at;
      if (depth == 0) return true;
    }
    return false;
  }
  while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']') ++at;
  // A number or a word ends before the next comma or closing bracket, or at the end of the text;
  // the caller checks what follows.
  return true;
}

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

std::string list(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + inQuotes(n);
  return out;
}

// What is wrong with `sent` (the names in the order they came) against `expected`.
std::string namesProblem(const char* what, const std::vector<std::string>& sent,
                         const std::vector<std::string>& expected, const std::set<std::string>& optional,
                         const std::set<std::string>& extra, bool ordered) {
  // Unknown and repeated names are reported first, then missing ones, then the order. Names in
  // extra are allowed but are neither required nor held to a place.
  for (const auto& name : sent) {
    const bool known = std::find(expected.begin(), expected.end(), name) != expected.end() || extra.count(name);
    if (!known) return std::string("Unexpected ") + what + " " + inQuotes(name);
    if (std::count(sent.begin(), sent.end(), name) > 1)
      return std::string("The ") + what + " " + inQuotes(name) + " is sent twice";
  }
  for (const auto& name : expected) {
    if (!optional.count(name) && std::find(sent.begin(), sent.end(), name) == sent.end())
      return std::string("Missing ") + what + " " + inQuotes(name);
  }
  if (ordered) {
    // Both lists hold the expected names that were sent, once in the order sent and once in the
    // order wanted. With a, b, c expected and c, a sent, they are c, a and a, c, so c is reported.
    // Optional names left out do not disturb the comparison. The loop relies on equal lengths,
    // which holds because repeats were refused above and as long as expected names each name once.
    std::vector<std::string> inOrder;
    for (const auto& name : sent)
      if (std::find(expected.begin(), expected.end(), name) != expected.end()) inOrder.push_back(name);
    std::vector<std::string> want;
    for (const auto& name : expected)
      if (std::find(inOrder.begin(), inOrder.end(), name) != inOrder.end()) want.push_back(name);
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (inOrder[i] != want[i])
        return std::string("The ") + what + " " + inQuotes(inOrder[i]) + " comes out of order: expected " + list(want);
    }
  }
  return {};
}

}  // namespace

// Scans the text by hand because the order and the repeats of the names matter here, and a
// QJsonObject keeps neither. Gives nullopt when the text is not an object, and an empty list for
// {}.
std::optional<std::vector<std::string>> jsonMemberNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  skipBlanks(text, at);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  ++at;
  skipBlanks(text, at);
  if (at < text.size() && text[at] == '}') return names;
  while (at < text.size()) {
    skipBlanks(text, at);
    std::string name;
    // Also refuses a trailing comma: after the comma in {"a":1,} a quote has to follow, not the
    // brace.
    if (at >= text.size() || text[at] != '"' || !skipString(text, at, &name)) return std::nullopt;
    names.push_back(name);
    skipBlanks(text, at);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    ++at;
    if (!skipValue(text, at)) return std::nullopt;
    skipBlanks(text, at);
    if (at < text.size() && text[at] == ',') {
      ++at;
      continue;
    }
    if (at < text.size() && text[at] == '}') return names;
    return std::nullopt;
  }
  return std::nullopt;
}

// Returns the first problem found, checking headers, then the query, then the body; an empty
// string means the request fits.
std::string Expect::problem(const Incoming& in) const {
  const Request& r = in.request;
  // Lower-cased because media types ignore case. The checks below search within the value, since
  // parameters such as a charset or a boundary may follow the type.
  const std::string type = util::toLower(r.header("content-type"));
  // This local hides the member of the same name: lenientOrder switches the order check off for
  // both the query and the body.
  const bool ordered = this->ordered && !lenientOrder;
  for (const auto& name : headers) {
    if (r.headers.find(name) == r.headers.end()) return "Missing header " + name;
  }
  if (checkQuery) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : r.query) keys.push_back(key);
    // The optional and extra names are shared by the query and the body fields.
    if (std::string p = namesProblem("query key", keys, query, optional, extra, ordered); !p.empty()) return p;
  }
  std::vector<std::string> sent;
  switch (body) {
    case Body::none:
      if (!r.body.empty() || !in.parts.empty()) return "This request takes no body";
      return {};
    case Body::form:
      if (type.find("application/x-www-form-urlencoded") == std::string::npos)
        return "Content-Type must be application/x-www-form-urlencoded";
      // The names are taken from the raw body so that their order and repeats reach namesProblem.
      for (const auto& [key, value] : util::parseQuery(r.body)) sent.push_back(key);
      break;
    case Body::multipart:
      if (type.find("multipart/form-data") == std::string::npos) return "Content-Type must be multipart/form-data";
      for (const auto& part : in.parts) sent.push_back(part.name);
      break;
    case Body::json:
      if (type.find("application/json") == std::string::npos) return "Content-Type must be application/json";
      [[fallthrough]];
    // Differs from json only in that the Content-Type is not looked at.
    case Body::anyJson: {
      const auto names = jsonMemberNames(r.body);
      if (!names) return "The body must be a JSON object";
      sent = *names;
      break;
    }
  }
  return namesProblem("field", sent, fields, optional, extra, ordered);
}

}  // namespace devserver
