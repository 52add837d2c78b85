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
  // The loop takes each byte as unsigned char so that bytes from 0x80 up stay positive and c >> 4
  // stays within 0 to 15; 0xC3 gives "c3".
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kHex[c >> 4];
    text += kHex[c & 0xF];
  }
  return text;
}

// The brackets keep item borders and empty items visible: {"", "last"} becomes "[][6c617374]",
// while an empty list gives an empty string.
std::string HexList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += '[';
    text += Hex(item);
    text += ']';
  }
  return text;
}

// The mode reaches the child through WTEST_MODE rather than as an argument, because the child's
// command line is itself what is being tested.
constexpr char kPrintArguments[] = "--print-arguments";

// Starts this program again with `command_line` (the program itself as the application) and returns
// what its ReadCommandLineArguments gave, as printed by PrintArguments.
std::string ArgumentsOfChild(const std::wstring& command_line) {
  wchar_t self[MAX_PATH * 4];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  const std::wstring output = shelltest::MakeScratchFolder(L"args") + L"\\arguments.txt";
  ::SetEnvironmentVariableW(L"WTEST_ARGUMENTS_OUTPUT", output.c_str());
  ::SetEnvironmentVariableA("WTEST_MODE", kPrintArguments);
  // CreateProcessW may write into the command line buffer, so it gets a modifiable copy.
  std::wstring line = command_line;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // The application path is passed separately, so the first word of the line need not name an
  // existing file. The null environment block makes the child inherit the variables set above,
  // which is why they are set first; WTEST_MODE is removed right after so that later children do
  // not inherit it.
  const BOOL started =
      ::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  ::SetEnvironmentVariableA("WTEST_MODE", nullptr);
  // HexList never produces this text, so a failed start cannot pass for the empty result that a
  // row without arguments expects.
  if (!started) {
    return "<not started>";
  }
  ::WaitForSingleObject(process.hProcess, 20000);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return shelltest::ReadWholeFile(output);
}

// Runs in the child that ArgumentsOfChild starts and answers through a file, whose path comes from
// the inherited environment.
int PrintArguments() {
  char path[MAX_PATH * 4];
  ::GetEnvironmentVariableA("WTEST_ARGUMENTS_OUTPUT", path, sizeof(path));
  shelltest::WriteWholeFile(shelltest::Widen(path), HexList(ReadCommandLineArguments()));
  return 0;
}

}  // namespace

// One unpaired surrogate empties the whole result, not just its own place: "abc" followed by a
// lone high surrogate gives "", not "abc".
WTEST(wide_to_utf8_converts_valid_text_and_empties_invalid_text) {
  struct Row {
    const char* name;
    std::wstring input;
    std::string expected;
  };
  // The literal with the unpaired high surrogate is split in two because a hex escape takes every
  // hex digit that follows; written in one piece, the "b" would become part of the escape.
  const std::vector<Row> rows = {
      {"empty", L"", ""},
      {"ASCII", L"varnelapp --flag", "varnelapp --flag"},
      {"two-byte and three-byte forms", L"\u00FC\u20AC", "\xC3\xBC\xE2\x82\xAC"},
      {"surrogate pair", L"\U0001F600", "\xF0\x9F\x98\x80"},
      {"unpaired high surrogate",
       L"a\xD800"
       L"b",
       ""},
      {"unpaired low surrogate", L"\xDC00", ""},
      {"high surrogate at the end", L"abc\xD83D", ""},
      {"pair in the wrong order", L"\xDE00\xD83D", ""},
  };
  for (const Row& row : rows) {
    wtest::ScopedContext context(row.name);
    WCHECK_EQ(Hex(WideToUtf8(row.input.c_str())), Hex(row.expected));
  }
  // Null needs a call of its own, since the rows hold their input as std::wstring, which cannot
  // represent a null pointer.
  wtest::ScopedContext context("null");
  WCHECK_EQ(WideToUtf8(nullptr), std::string());
}

// Each row starts one child process. An argument that cannot be converted must keep its position:
// the last row expects "[6265666f7265][][6166746572]", so "after" is still the third item.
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
      {"unpaired surrogate stays in place as empty", L"varnelapp.exe before \xD800 after", {"before", "", "after"}},
  };
  for (const Row& row : rows) {
    wtest::ScopedContext context(row.name);
    WCHECK_EQ(ArgumentsOfChild(row.command_line), HexList(row.expected));
  }
}

constexpr char kOpenConsole[] = "--open-console";

// In a process without a console: opens one and reports whether the standard streams reach it.
int OpenConsoleAndReport() {
  char path[MAX_PATH * 4];
  ::GetEnvironmentVariableA("WTEST_ARGUMENTS_OUTPUT", path, sizeof(path));
  // Taken before OpenDebugConsole, which would change the answer. The bool is printed as 0 or 1.
  std::string report = "console_before=" +
                       std::to_string(::GetConsoleWindow() != nullptr || ::GetStdHandle(STD_OUTPUT_HANDLE) != nullptr);
  OpenDebugConsole();
  // The flush belongs to the check: fprintf may only fill the buffer, and a stream that leads
  // nowhere would then fail only when flushed.
  const bool out_written = std::fprintf(stdout, "to the console\n") > 0 && std::fflush(stdout) == 0;
  const bool err_written = std::fprintf(stderr, "to the console\n") > 0 && std::fflush(stderr) == 0;
  report += " stdout=" + std::to_string(out_written) + " stderr=" + std::to_string(err_written);
  shelltest::WriteWholeFile(shelltest::Widen(path), report);
  return 0;
}

WTEST(debug_console_takes_the_standard_streams_and_resyncs_the_engine) {
  wchar_t self[MAX_PATH * 4];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  const std::wstring folder = shelltest::MakeScratchFolder(L"console");
  const std::wstring output = folder + L"\\report.txt";
  const std::wstring log = folder + L"\\standin.log";
  ::SetEnvironmentVariableW(L"WTEST_ARGUMENTS_OUTPUT", output.c_str());
  ::SetEnvironmentVariableW(L"STANDIN_LOG", log.c_str());
  ::SetEnvironmentVariableA("WTEST_MODE", kOpenConsole);
  std::wstring line = L"wtest_text.exe";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // DETACHED_PROCESS keeps the child from inheriting this process's console, which
  // console_before=0 in the report depends on. WTEST_MODE and STANDIN_LOG are cleared before the
  // result is checked, so they are gone even when the start failed.
  const BOOL started = ::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                                        &startup, &process);
  ::SetEnvironmentVariableA("WTEST_MODE", nullptr);
  ::SetEnvironmentVariableW(L"STANDIN_LOG", nullptr);
  WREQUIRE(started);
  // The report and the log are read only after this wait; a child still running after 20 seconds
  // fails the check.
  WCHECK(::WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  WCHECK_EQ(shelltest::ReadWholeFile(output), std::string("console_before=0 stdout=1 stderr=1"));
  // A console was made: the engine was asked to follow the reopened streams. (Whether the text
  // shows in a console window wine can't tell without a display.)
  WCHECK(shelltest::ReadWholeFile(log).find("resync_streams") != std::string::npos);
}

// The mode is looked at before RunAll because a child is this same program: without the branch it
// would run the tests and start children of its own. With WTEST_MODE unset the call returns 0 and
// the tests run.
int main(int argc, char** argv) {
  char mode[64] = {};
  if (::GetEnvironmentVariableA("WTEST_MODE", mode, sizeof(mode)) > 0) {
    if (std::strcmp(mode, kPrintArguments) == 0) {
      return PrintArguments();
    }
    if (std::strcmp(mode, kOpenConsole) == 0) {
      return OpenConsoleAndReport();
    }
  }
  return wtest::RunAll(argc, argv);
}
