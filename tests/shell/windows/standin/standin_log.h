// The stand-ins' record of what the shell asked of them: one line per event, appended to the file
// named by the environment variable STANDIN_LOG (nothing is written when it is not set).
//
// A line is an event name followed by key=value pairs, separated by single spaces. Values are
// percent-encoded UTF-8 (every byte outside [A-Za-z0-9._~:,+-] as %XX), so that any text, including
// spaces and line breaks, survives unchanged.
#ifndef TESTS_SHELL_WINDOWS_STANDIN_STANDIN_LOG_H_
#define TESTS_SHELL_WINDOWS_STANDIN_STANDIN_LOG_H_

#include <windows.h>

#include <string>

namespace standin {

inline std::string Env(const char* name) {
  char buffer[4096];
  const DWORD length = ::GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  if (length == 0 || length >= sizeof(buffer)) {
    return std::string();
  }
  return std::string(buffer, length);
}

inline std::string Encode(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : bytes) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '~' || c == ':' || c == ',' || c == '+' || c == '-';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return encoded;
}

inline std::string Utf8(const std::wstring& text) {
  if (text.empty()) {
    return std::string();
  }
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// Appends one line to the log, in one write.
inline void Log(const std::string& line) {
  const std::string path = Env("STANDIN_LOG");
  if (path.empty()) {
    return;
  }
  HANDLE file = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return;
  }
  const std::string text = line + "\n";
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
}

inline std::string RectText(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
         std::to_string(rect.bottom);
}

}  // namespace standin

#endif  // TESTS_SHELL_WINDOWS_STANDIN_STANDIN_LOG_H_
