/*
 * Gives the start-up code its console, its arguments as UTF-8 and the folder the engine's paths
 * are resolved against. Failures are not reported: the console function returns early, the others
 * return an empty value.
 */
#include "utils.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

#include "platform/engine/windows/engine_embedding.h"

void OpenDebugConsole() {
  if (!::AllocConsole()) {
    return;
  }
  FILE* unused;
  if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
    _dup2(_fileno(stdout), 1);
  }
  if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
    _dup2(_fileno(stdout), 2);
  }
  std::ios::sync_with_stdio(true);
  UiEngineResyncOutputStreams();
}

std::vector<std::string> ReadCommandLineArguments() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  // Without a parsed list there is nothing to free, so the early return skips LocalFree.
  if (argv == nullptr) {
    return std::vector<std::string>();
  }
  std::vector<std::string> arguments;
  // The first entry is the program itself.
  for (int i = 1; i < argc; i++) {
    arguments.push_back(WideToUtf8(argv[i]));
  }
  ::LocalFree(argv);
  return arguments;
}

std::string WideToUtf8(const wchar_t* utf16_string) {
  if (utf16_string == nullptr) {
    return std::string();
  }
  // The size query counts the terminator.
  const int target_length =
      ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string, -1, nullptr, 0, nullptr, nullptr) - 1;
  // A failed size query returns 0, which the subtraction turns into -1; an empty string gives 1 -
  // 1 = 0. Both end here.
  if (target_length <= 0) {
    return std::string();
  }
  // Leaving the terminator out of the input makes the output fit target_length exactly.
  const int input_length = static_cast<int>(std::wcslen(utf16_string));
  std::string utf8_string(static_cast<size_t>(target_length), '\0');
  const int converted_length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string, input_length,
                                                     utf8_string.data(), target_length, nullptr, nullptr);
  if (converted_length == 0) {
    return std::string();
  }
  return utf8_string;
}

std::wstring GetExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return std::wstring();
    }
    // A full buffer means the path was cut off, so just a shorter length counts as complete. The
    // retry doubles the room, from 260 characters to 520 and so on.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    // Truncated: try again with more room (paths may be longer than MAX_PATH).
    path.resize(path.size() * 2);
  }
  const size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}
