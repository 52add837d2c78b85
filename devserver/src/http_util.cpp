/*
 * Small text helpers for HTTP handling: they take query strings and forms apart, escape text for
 * HTML and JSON, check UTF-8, make random tokens and read numbers. Apart from randomToken, which
 * draws on the system's random generator, results depend on the arguments, with the C locale
 * deciding letter case and blanks. parseQuery builds on percentDecode, and isValidUtf8 on
 * utf8SequenceLength.
 */
#include "devserver/src/http_util.h"

#include <QRandomGenerator>

#include <cctype>
#include <charconv>

namespace devserver::util {

namespace {

// Returns -1 for anything but a hex digit; percentDecode uses that as its test.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Follows the form rules, where + stands for a space and a real plus comes as %2B. A % without two
// hex digits after it stays as it is, so "100%" is unchanged. The text is decoded once: "%2541"
// gives "%41", not "A".
std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A. The result is a raw byte, so a UTF-8 character
      // is put together from several of these.
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits first and decodes each piece afterwards, so an encoded %26 or %3D inside a value does not
// act as a separator. Order and repeated keys are kept: "a=1&&b" gives (a, 1) and (b, empty).
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> items;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view item = query.substr(start, end - start);
    if (!item.empty()) {
      // Only the first = separates, so "a=b=c" gives the value "b=c".
      const std::size_t eq = item.find('=');
      if (eq == std::string_view::npos) {
        items.emplace_back(percentDecode(item), std::string());
      } else {
        items.emplace_back(percentDecode(item.substr(0, eq)), percentDecode(item.substr(eq + 1)));
      }
    }
    start = end + 1;
  }
  return items;
}

std::string toLower(std::string_view text) {
  std::string out(text);
  // The cast matters: passing a negative char to tolower is undefined behaviour.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Escapes text for use inside a JSON string; the caller adds the quotes. Bytes from 0x80 up pass
// through unchanged, so UTF-8 input stays UTF-8.
std::string jsonStringInner(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += hex[u >> 4];
          out += hex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Returns 1 for ASCII and also for bytes that cannot start a sequence, such as 0x80 or 0xC0;
// callers have to tell the two apart.
int utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const int len = utf8SequenceLength(lead);
    // ASCII was handled above, so a length of 1 means a bad lead byte here. The second test
    // catches a sequence cut off at the end.
    if (len == 1 || i + len > bytes.size()) return false;
    for (int k = 1; k < len; ++k) {
      // Every byte after the lead must have the form 10xxxxxx.
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (lead == 0xE0 && second < 0xA0) return false;  // overlong
    if (lead == 0xED && second > 0x9F) return false;  // surrogates
    if (lead == 0xF0 && second < 0x90) return false;  // overlong
    if (lead == 0xF4 && second > 0x8F) return false;  // beyond U+10FFFF
    i += len;
  }
  return true;
}

std::string randomToken(std::size_t length) {
  static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  out.reserve(length);
  auto* rng = QRandomGenerator::system();
  for (std::size_t i = 0; i < length; ++i) {
    // bounded excludes its upper limit, so the index stays within the 62 characters.
    out += alphabet[rng->bounded(static_cast<quint32>(alphabet.size()))];
  }
  return out;
}

long long parseNonNegative(std::string_view text, long long fallback) {
  long long value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be the number: empty text, "12x", " 12", a negative number or one too
  // large for long long gives the fallback.
  if (text.empty() || ec != std::errc() || ptr != end || value < 0) return fallback;
  return value;
}

}  // namespace devserver::util
