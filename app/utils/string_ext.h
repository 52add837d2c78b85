// Small text functions: the request-value scramble and display helpers.
#pragma once

#include <QString>

namespace StringExt {

// The reversible scramble of short request values (the backend reverses it with the same key).
// Throws std::runtime_error("key error") when the key is shorter than 8 characters.
QString crypto(const QString& text);
QString cryptoWithKey(const QString& text, const QString& key);
// crypto, as UTF-8, in Base64 with "+" -> "-", "/" -> "_", "=" -> ",".
QString encrypted(const QString& text);
QString obscureEmail(const QString& text);
QString formatDateString(const QString& text);
QString firstLetterUpperCase(const QString& text);
QString svgAssetPath(const QString& text);
// Backslash escapes decoded as in a string literal: \n \t \r \f \b \v, a doubled backslash,
// \xHH, \uHHHH and \u{H...}; a backslash before any other character leaves that character.
QString decodeBackslashEscapes(const QString& text);

// decodeBackslashEscapes of a text that grows at its end (a streamed answer): a text that continues
// the last one is decoded only from the last one's last escape on, so the work per text does not
// grow with what came before. Any other text is decoded whole.
class BackslashDecoder {
 public:
  const QString& decode(const QString& text);

 private:
  QString raw_;
  QString out_;
  bool known_ = false;
  qsizetype rawSafe_ = 0;  // where the last escape of raw_ starts (its length when there is none)
  qsizetype outSafe_ = 0;  // the length of out_ there
};

}  // namespace StringExt
