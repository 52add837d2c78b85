// The shell's text handling without a window: UTF-16 to UTF-8 and the command line.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell_run.h"
#include "utils.h"
#include "wtest.h"

namespace {

// Hex of each byte, so that any text compares and prints unambiguously.
std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kHex[c >> 4];
    text += kHex[c & 0xF];
  }
  return text;
}

std::string HexList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += '[';
    text += Hex(item);
    text += ']';
  }
  return text;
}

constexpr char kPrintArguments[] = "--print-arguments";

// Starts this program again with `command_line` (the program itself as the application) and returns
// what its ReadCommandLineArguments gave, as printed by PrintArguments.
std::string ArgumentsOfChild(const std::wstring& command_line) {
  wchar_t self[MAX_PATH * 4];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  const std::wstring output = shelltest::MakeScratchFolder(L"args") + L"\\arguments.txt";
  ::SetEnvironmentVariableW(L"WTEST_ARGUMENTS_OUTPUT", output.c_str());
  ::SetEnvironmentVariableA("WTEST_MODE", kPrintArguments);
  std::wstring line = command_line;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  const BOOL started = ::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
  ::SetEnvironmentVariableA("WTEST_MODE", nullptr);
  if (!started) {
    return "<not started>";
  }
  ::WaitForSingleObject(process.hProcess, 20000);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return shelltest::ReadWholeFile(output);
}

int PrintArguments() {
  char path[MAX_PATH * 4];
  ::GetEnvironmentVariableA("WTEST_ARGUMENTS_OUTPUT", path, sizeof(path));
  shelltest::WriteWholeFile(shelltest::Widen(path), HexList(ReadCommandLineArguments()));
  return 0;
}

}  // namespace

WTEST(wide_to_utf8_converts_valid_text_and_empties_invalid_text) {
  struct Row {
    const char* name;
    std::wstring input;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"empty", L"", ""},
      {"ASCII", L"varnelapp --flag", "varnelapp --flag"},
      {"two-byte and three-byte forms", L"\u00FC\u20AC", "\xC3\xBC\xE2\x82\xAC"},
      {"surrogate pair", L"\U0001F600", "\xF0\x9F\x98\x80"},
      {"unpaired high surrogate", L"a\xD800" L"b", ""},
      {"unpaired low surrogate", L"\xDC00", ""},
      {"high surrogate at the end", L"abc\xD83D", ""},
      {"pair in the wrong order", L"\xDE00\xD83D", ""},
  };
  for (const Row& row : rows) {
    wtest::ScopedContext context(row.name);
    WCHECK_EQ(Hex(WideToUtf8(row.input.c_str())), Hex(row.expected));
  }
  wtest::ScopedContext context("null");
  WCHECK_EQ(WideToUtf8(nullptr), std::string());
}

WTEST(command_line_arguments_come_after_the_program_as_utf8) {
  struct Row {
    const char* name;
    std::wstring command_line;
    std::vector<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"no arguments", L"varnelapp.exe", {}},
      {"quoted program with spaces", L"\"C:\\Program Files\\Varnel\\varnelapp.exe\"", {}},
      {"quoted argument with a space", L"varnelapp.exe first \"second arg\"", {"first", "second arg"}},
      {"escaped quote", L"varnelapp.exe \"say \\\"hi\\\"\"", {"say \"hi\""}},
      {"empty quoted argument", L"varnelapp.exe \"\" last", {"", "last"}},
      {"non-ASCII", L"varnelapp.exe \u00DC\u00E4 \U0001F600", {"\xC3\x9C\xC3\xA4", "\xF0\x9F\x98\x80"}},
      {"unpaired surrogate stays in place as empty",
       L"varnelapp.exe before \xD800 after", {"before", "", "after"}},
  };
  for (const Row& row : rows) {
    wtest::ScopedContext context(row.name);
    WCHECK_EQ(ArgumentsOfChild(row.command_line), HexList(row.expected));
  }
}

int main(int argc, char** argv) {
  char mode[64] = {};
  if (::GetEnvironmentVariableA("WTEST_MODE", mode, sizeof(mode)) > 0 &&
      std::strcmp(mode, kPrintArguments) == 0) {
    return PrintArguments();
  }
  return wtest::RunAll(argc, argv);
}
