// Runs varnelapp.exe as a child process with the stand-ins beside it and reads back what the
// stand-ins recorded (standin/standin_log.h).
#ifndef TESTS_SHELL_WINDOWS_SHELL_RUN_H_
#define TESTS_SHELL_WINDOWS_SHELL_RUN_H_

#include <windows.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shelltest {

// One line of the stand-in log.
struct Record {
  // The first word of the line; the words after it become the fields.
  std::string event;
  std::map<std::string, std::string> fields;  // decoded values

  // Tells a field that is absent from one that is present with an empty value.
  bool has(const std::string& key) const { return fields.count(key) != 0; }
  // An absent key gives a visible marker text instead of an empty string, so a failed comparison
  // shows that the field was not logged. Using find keeps the lookup from adding the key.
  std::string operator[](const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string("<missing>") : it->second;
  }
};

// Turns %XX back into the byte it stands for: in "a%20b" the digits "20" give a space, the index
// skips past them and the result is "a b". A percent sign with fewer than two characters after it
// is kept as it is.
inline std::string Decode(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Reads one record per non-empty line, split at spaces: "frame number=2" becomes the event "frame"
// with the field number set to "2". When a key occurs twice in a line, the later value wins.
inline std::vector<Record> ParseLog(const std::string& text) {
  std::vector<Record> records;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line counts even without a line break at its end; start then moves past the text
    // and the loop stops.
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) {
      continue;
    }
    Record record;
    size_t position = 0;
    bool first = true;
    // After the last word, position is one past the line's length, which ends the loop. A trailing
    // space leaves it equal to the length and gives one empty token, which is skipped.
    while (position <= line.size()) {
      size_t space = line.find(' ', position);
      if (space == std::string::npos) {
        space = line.size();
      }
      const std::string token = line.substr(position, space - position);
      position = space + 1;
      if (first) {
        record.event = token;
        first = false;
      } else if (!token.empty()) {
        // The split is at the first equals sign, so a value may contain more of them. Decoding
        // comes after splitting; a decoded space can therefore not break a value apart.
        const size_t equals = token.find('=');
        if (equals == std::string::npos) {
          record.fields[token] = "";
        } else {
          record.fields[token.substr(0, equals)] = Decode(token.substr(equals + 1));
        }
      }
    }
    records.push_back(record);
  }
  return records;
}

// Gives an empty string both for an empty file and for one that can't be opened. Sharing for
// writing lets the read succeed while another handle still has the file open for writing.
inline std::string ReadWholeFile(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return std::string();
  }
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  // A successful read of zero bytes marks the end of the file.
  while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  ::CloseHandle(file);
  return text;
}

// Replaces what the file held before. A file that can't be created is passed over silently, so the
// caller learns nothing of it.
inline void WriteWholeFile(const std::wstring& path, const std::string& text) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
}

// The folder of the running test program; the shell and the stand-ins are built into it.
inline std::wstring BinFolder() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  // Built from the returned length; the cut at the last separator turns "C:\out\tests.exe" into
  // "C:\out", without a trailing backslash.
  std::wstring text(path, length);
  return text.substr(0, text.find_last_of(L"\\/"));
}

// Lossy by intent of the cast: a UTF-16 unit outside ASCII becomes one question mark, so a
// character stored as two units becomes two.
inline std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) {
    narrow += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return narrow;
}

inline std::wstring Widen(const std::string& text) {
  // The first call measures, the second fills. Passing the size explicitly leaves the terminator
  // out of the count; empty input gives length 0 and so an empty string.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// A new empty folder under the temporary folder.
inline std::wstring MakeScratchFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  // GetTempPathW ends its result with a backslash, so the name is appended directly. Creating the
  // root again on later calls fails harmlessly.
  std::wstring root = std::wstring(temp) + L"varnel-shell-tests";
  ::CreateDirectoryW(root.c_str(), nullptr);
  // Process id and tick count keep runs apart: the name "log" in process 4120 at tick 90500 gives
  // "log-4120-90500".
  std::wstring folder = root + L"\\" + name + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                        std::to_wstring(::GetTickCount64());
  ::CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// Copies the shell, the engine and the plugin libraries (all but `left_out`) into `folder`, and the
// "data" folder when `with_data`.
inline void CopyShellInstallation(const std::wstring& folder, const std::wstring& left_out, bool with_data) {
  const std::wstring bin = BinFolder();
  ::CopyFileW((bin + L"\\varnelapp.exe").c_str(), (folder + L"\\varnelapp.exe").c_str(), FALSE);
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((bin + L"\\*.dll").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // File names on Windows ignore case, so the comparison does too. An empty `left_out` matches
      // no name and every library found is copied.
      if (_wcsicmp(name.c_str(), left_out.c_str()) != 0) {
        ::CopyFileW((bin + L"\\" + name).c_str(), (folder + L"\\" + name).c_str(), FALSE);
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  if (with_data) {
    ::CreateDirectoryW((folder + L"\\data").c_str(), nullptr);
    ::CreateDirectoryW((folder + L"\\data\\engine_assets").c_str(), nullptr);
    for (const wchar_t* file : {L"\\data\\app.so", L"\\data\\icudtl.dat"}) {
      ::CopyFileW((bin + file).c_str(), (folder + file).c_str(), FALSE);
    }
  }
}

// The "AppsUseLightTheme" value of the current user (none deletes it).
inline void SetLightThemeValue(std::optional<DWORD> value) {
  // The value lives in the user's registry and outlasts this process, so a caller that wants the
  // earlier setting back has to put it back itself.
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  if (!value) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
    return;
  }
  const DWORD data = *value;
  ::RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &data, sizeof(data));
}

struct RunOptions {
  // The executable; the shell in the test program's folder when empty.
  std::wstring executable;
  // Text after the quoted program path on the command line.
  std::wstring arguments;
  // The whole command line, in place of the quoted path and `arguments`, when set.
  std::optional<std::wstring> command_line;
  // Working directory of the child; the test program's when empty.
  std::wstring working_directory;
  // Behaviour of the stand-in engine (STANDIN_DPI, STANDIN_FAIL, STANDIN_SCRIPT, ...).
  std::vector<std::pair<std::string, std::string>> environment;
  // The show command handed over in the start-up information, when set.
  std::optional<WORD> show_command;
  DWORD timeout_ms = 20000;
};

// Output of RunShell. The fields are filled step by step, so the later ones keep their defaults
// when the child could not be started.
struct RunResult {
  bool started = false;
  bool timed_out = false;
  // Keeps this value when the child did not start; a child stopped for running too long reports
  // 0xDEAD instead.
  DWORD exit_code = 0xFFFFFFFF;
  std::vector<Record> log;

  // Copies the matches in log order, so the result stays usable after the RunResult is gone.
  std::vector<Record> All(const std::string& event) const {
    std::vector<Record> matching;
    for (const Record& record : log) {
      if (record.event == event) {
        matching.push_back(record);
      }
    }
    return matching;
  }
  // The first record of `event`, or an empty record.
  Record First(const std::string& event) const {
    for (const Record& record : log) {
      if (record.event == event) {
        return record;
      }
    }
    // Looking up a field in the empty record gives the marker text, so a check on an event that
    // did not occur fails without a crash.
    return Record();
  }
  bool Has(const std::string& event) const { return !All(event).empty(); }
  // Position of the first record of `event`, or -1.
  int IndexOf(const std::string& event) const {
    // Comparing two positions tells which event came first. Check for -1 as well, since it sorts
    // before every real position.
    for (size_t i = 0; i < log.size(); i++) {
      if (log[i].event == event) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
};

// Passes settings to the child through this process's own environment, which the child inherits.
// Two runs at the same time in one process would therefore mix their settings.
inline RunResult RunShell(const RunOptions& options) {
  RunResult result;
  static int run_number = 0;
  // The counter gives each run in this process its own log name, even if two runs should get the
  // same folder name.
  const std::wstring log_path = MakeScratchFolder(L"log") + L"\\standin-" + std::to_wstring(++run_number) + L".log";

  // Clears what the surrounding shell may have set, so that a run depends on its options alone.
  for (const char* name : {"STANDIN_DPI", "STANDIN_FAIL", "STANDIN_FRAME_DELAY_MS", "STANDIN_SCRIPT"}) {
    ::SetEnvironmentVariableA(name, nullptr);
  }
  ::SetEnvironmentVariableW(L"STANDIN_LOG", log_path.c_str());
  for (const auto& [name, value] : options.environment) {
    ::SetEnvironmentVariableA(name.c_str(), value.c_str());
  }

  const std::wstring executable = options.executable.empty() ? BinFolder() + L"\\varnelapp.exe" : options.executable;
  // Kept in a writable string because CreateProcessW may modify the buffer it is given. The quotes
  // hold a path with spaces together as the first argument.
  std::wstring command_line =
      options.command_line ? *options.command_line
                           : L"\"" + executable + L"\"" + (options.arguments.empty() ? L"" : L" " + options.arguments);

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (options.show_command) {
    // Without this flag the child would ignore wShowWindow.
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = *options.show_command;
  }
  PROCESS_INFORMATION process = {};
  result.started = ::CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    options.working_directory.empty() ? nullptr : options.working_directory.c_str(),
                                    &startup, &process);
  ::SetEnvironmentVariableW(L"STANDIN_LOG", nullptr);
  // Undoes the settings once the child has its copy; later children and this process don't see
  // them.
  for (const auto& [name, value] : options.environment) {
    ::SetEnvironmentVariableA(name.c_str(), nullptr);
  }
  if (!result.started) {
    return result;
  }
  // TerminateProcess returns before the process has ended, hence the second, bounded wait before
  // the exit code is read.
  if (::WaitForSingleObject(process.hProcess, options.timeout_ms) == WAIT_TIMEOUT) {
    result.timed_out = true;
    ::TerminateProcess(process.hProcess, 0xDEAD);
    ::WaitForSingleObject(process.hProcess, 5000);
  }
  ::GetExitCodeProcess(process.hProcess, &result.exit_code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  result.log = ParseLog(ReadWholeFile(log_path));
  return result;
}

}  // namespace shelltest

#endif  // TESTS_SHELL_WINDOWS_SHELL_RUN_H_
