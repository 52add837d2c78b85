// Small HTTP helpers of the devserver: query and form decoding, text escaping, random ids.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver::util {

// Percent-decodes a query or form component; '+' stands for a blank. Bytes are kept as they are
// (no UTF-8 check), malformed escapes stay literally.
std::string percentDecode(std::string_view text);

// Splits "a=1&b=2" into decoded (key, value) pairs in the order sent. Empty items are skipped;
// an item without '=' has an empty value.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query);

std::string toLower(std::string_view text);
std::string trim(std::string_view text);

// Escapes &, <, >, " and ' for HTML text and attribute values.
std::string htmlEscape(std::string_view text);

// Escapes text for the inside of a JSON string literal (no surrounding quotes). Non-ASCII bytes are
// left as UTF-8.
std::string jsonStringInner(std::string_view text);

bool isValidUtf8(std::string_view bytes);

// Length of the UTF-8 sequence that starts with this lead byte (1 for ASCII and for stray bytes).
int utf8SequenceLength(unsigned char lead);

// A random text of `length` characters from [A-Za-z0-9], from a cryptographically secure source.
std::string randomToken(std::size_t length);

// Reads a non-negative decimal integer; returns `fallback` for anything else.
long long parseNonNegative(std::string_view text, long long fallback);

}  // namespace devserver::util
