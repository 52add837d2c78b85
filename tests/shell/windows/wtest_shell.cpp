// varnelapp.exe end to end: started as a child process with the stand-in engine and plugins, under a
// display. What the shell asked of the engine comes back through the stand-in log.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "shell_run.h"
#include "wtest.h"

using shelltest::BinFolder;
using shelltest::Narrow;
using shelltest::Record;
using shelltest::RunOptions;
using shelltest::RunResult;
using shelltest::RunShell;

namespace {

// Registration names of the plugins, in the order the shell registers them.
const std::vector<std::string> kPluginOrder = {
    "DesktopWebViewWindowPlugin", "FileSaverPlugin",    "FileSelectorPlugin",      "FirebaseAuthBridgePlugin",
    "FirebaseCoreBridgePlugin",   "InAppWebViewPlugin", "LocalTextToSpeechPlugin", "LocationPlugin",
    "PdfRendererPlugin",          "PermissionsPlugin",  "ScreenInfoPlugin",        "SharePlugin",
    "SpeechRecognitionPlugin",    "UrlLauncherPlugin",  "WindowManagerPlugin",     "WindowToFrontPlugin",
    "WindowsSingleInstancePlugin"};

// The two plugins built into the executable: they register without a library of their own.
const std::vector<std::string> kBuiltInPlugins = {"FirebaseAuthBridgePlugin", "FirebaseCoreBridgePlugin"};

std::string Rect(int left, int top, int right, int bottom) {
  return std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," + std::to_string(bottom);
}

// "l,t,r,b" of a client rectangle as its size.
std::pair<int, int> SizeOf(const std::string& rect) {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::sscanf(rect.c_str(), "%d,%d,%d,%d", &left, &top, &right, &bottom);
  return {right - left, bottom - top};
}

std::vector<std::string> Arguments(const Record& create) {
  std::vector<std::string> arguments;
  const int count = std::atoi(create["argc"].c_str());
  for (int i = 0; i < count; i++) {
    arguments.push_back(create["arg" + std::to_string(i)]);
  }
  return arguments;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text = "[";
  for (size_t i = 0; i < items.size(); i++) {
    text += (i ? ", \"" : "\"") + items[i] + "\"";
  }
  return text + "]";
}

// The records of `event` between the positions `from` and `to` (exclusive).
std::vector<Record> Between(const RunResult& run, size_t from, size_t to, const std::string& event) {
  std::vector<Record> matching;
  for (size_t i = from; i < to && i < run.log.size(); i++) {
    if (run.log[i].event == event) {
      matching.push_back(run.log[i]);
    }
  }
  return matching;
}

// Removes the theme value when a test ends, however it ends.
struct ThemeValueReset {
  ~ThemeValueReset() { shelltest::SetLightThemeValue(std::nullopt); }
};

void CheckCleanExit(const RunResult& run) {
  WCHECK(run.started);
  WCHECK(!run.timed_out);
  WCHECK_EQ(run.exit_code, 0ul);
  WCHECK_EQ(run.All("destroy_controller").size(), size_t(1));
  WCHECK_EQ(run.First("detach")["class_known"], std::string("1"));
  WCHECK_EQ(run.First("detach")["class_registered"], std::string("0"));
}

}  // namespace

WTEST(arguments_reach_the_entry_point_without_the_program) {
  struct Row {
    const char* name;
    std::wstring arguments;
    std::vector<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"none", L"", {}},
      {"quoted argument with a space", L"first \"second arg\"", {"first", "second arg"}},
      {"non-ASCII text",
       L"Gr\u00FC\u00DFe \U0001F600",
       {"Gr\xC3\xBC\xC3\x9F"
        "e",
        "\xF0\x9F\x98\x80"}},
      {"unpaired high surrogate", L"before \xD800 after", {"before", "", "after"}},
      {"unpaired low surrogate inside a word", L"one x\xDC00y three", {"one", "", "three"}},
  };
  for (const Row& row : rows) {
    wtest::ScopedContext context(row.name);
    const RunResult run = RunShell({.arguments = row.arguments});
    WCHECK_EQ(run.exit_code, 0ul);
    WCHECK_EQ(Joined(Arguments(run.First("create"))), Joined(row.expected));
  }

  // The program's own name, whatever it looks like, is never an argument.
  wtest::ScopedContext context("program name with spaces");
  const RunResult run = RunShell({.command_line = std::wstring(L"\"C:\\Some Folder\\other name.exe\" only")});
  WCHECK_EQ(Joined(Arguments(run.First("create"))), Joined({"only"}));
}

WTEST(engine_project_paths_stay_relative_and_resolve_beside_the_executable) {
  const RunResult run = RunShell({});
  CheckCleanExit(run);
  const Record create = run.First("create");
  WCHECK_EQ(create["assets"], std::string("data\\engine_assets"));
  WCHECK_EQ(create["icu"], std::string("data\\icudtl.dat"));
  WCHECK_EQ(create["app_library"], std::string("data\\app.so"));
  WCHECK_EQ(create["entrypoint"], std::string(""));
  WCHECK_EQ(create["resolution_folder"], Narrow(BinFolder()));
  WCHECK_EQ(run.First("app_library")["content"], std::string("genuine stand-in application library"));
  // Without a debugger no console of its own is opened.
  WCHECK(!run.Has("resync_streams"));
}

WTEST(start_from_another_folder_ignores_that_folders_data) {
  // A working directory with an application library of its own must not be used.
  const std::wstring elsewhere = shelltest::MakeScratchFolder(L"elsewhere");
  ::CreateDirectoryW((elsewhere + L"\\data").c_str(), nullptr);
  shelltest::WriteWholeFile(elsewhere + L"\\data\\app.so", "decoy application library\n");

  const RunResult run = RunShell({.working_directory = elsewhere});
  CheckCleanExit(run);
  const Record library = run.First("app_library");
  WCHECK_EQ(library["content"], std::string("genuine stand-in application library"));
  WCHECK_EQ(library["path"], Narrow(BinFolder()) + "\\data\\app.so");
  WCHECK_EQ(run.First("create")["app_library"], std::string("data\\app.so"));
}

WTEST(window_is_created_scaled_for_the_monitor_dpi) {
  struct Row {
    const char* dpi;
    std::string window;
  };
  const std::vector<Row> rows = {
      {"96", Rect(10, 10, 10 + 1280, 10 + 720)},
      {"120", Rect(12, 12, 12 + 1600, 12 + 900)},
      {"144", Rect(15, 15, 15 + 1920, 15 + 1080)},
      {"168", Rect(17, 17, 17 + 2240, 17 + 1260)},  // 17.5 truncated
  };
  for (const Row& row : rows) {
    wtest::ScopedContext context(std::string("dpi ") + row.dpi);
    const RunResult run = RunShell({.environment = {{"STANDIN_DPI", row.dpi}}});
    CheckCleanExit(run);
    WCHECK_EQ(run.All("dpi_query").size(), size_t(1));
    WCHECK_EQ(run.First("dpi_query")["monitor_is_nearest_origin"], std::string("1"));
    // The DPI is asked for before the window exists.
    WCHECK(run.IndexOf("dpi_query") < run.IndexOf("create"));
    const Record frame = run.First("first_frame");
    WCHECK_EQ(frame["window"], row.window);
    WCHECK_EQ(frame["title"], std::string("varnelapp"));
    WCHECK_EQ(frame["overlapped_window"], std::string("1"));
    WCHECK_EQ(frame["class_icon"], std::string("1"));
    // The engine's view is made for the client area and fills it.
    const auto [client_width, client_height] = SizeOf(frame["client"]);
    WCHECK_EQ(run.First("create")["width"], std::to_string(client_width));
    WCHECK_EQ(run.First("create")["height"], std::to_string(client_height));
    WCHECK_EQ(frame["view"], frame["client"]);
    WCHECK_EQ(frame["view_parent_is_window"], std::string("1"));
    WCHECK_EQ(frame["focus_is_view"], std::string("1"));
  }
}

WTEST(window_stays_hidden_until_the_first_frame_whatever_the_show_command) {
  struct Row {
    const char* name;
    std::optional<WORD> show_command;
  };
  const std::vector<Row> rows = {
      {"no show command", std::nullopt},
      {"SW_SHOWNORMAL", WORD(SW_SHOWNORMAL)},
      {"SW_SHOWMAXIMIZED", WORD(SW_SHOWMAXIMIZED)},
      {"SW_SHOWMINNOACTIVE", WORD(SW_SHOWMINNOACTIVE)},
      {"SW_HIDE", WORD(SW_HIDE)},
  };
  for (const Row& row : rows) {
    wtest::ScopedContext context(row.name);
    const RunResult run =
        RunShell({.environment = {{"STANDIN_FRAME_DELAY_MS", "300"}}, .show_command = row.show_command});
    CheckCleanExit(run);
    const Record frame = run.First("first_frame");
    WCHECK_EQ(frame["had_callback"], std::string("1"));
    WCHECK_EQ(frame["visible_before"], std::string("0"));
    WCHECK_EQ(frame["visible_after"], std::string("1"));
    // The callback is in place before the redraw that brings the frame.
    WCHECK(run.IndexOf("set_next_frame_callback") >= 0);
    WCHECK(run.IndexOf("set_next_frame_callback") < run.IndexOf("force_redraw"));
  }
}

WTEST(system_theme_is_applied_when_the_window_is_created) {
  struct Row {
    const char* name;
    std::optional<DWORD> light_theme;
    std::vector<std::pair<std::string, std::string>> attributes;  // attribute, value
  };
  ThemeValueReset reset;
  const std::vector<Row> rows = {
      {"light", 1, {{"20", "00000000"}, {"35", "00FFFFFF"}}},
      {"dark", 0, {{"20", "00000001"}, {"35", "FFFFFFFF"}}},
      {"other value is dark", 2, {{"20", "00000001"}, {"35", "FFFFFFFF"}}},
      {"value missing", std::nullopt, {}},
  };
  for (const Row& row : rows) {
    wtest::ScopedContext context(row.name);
    shelltest::SetLightThemeValue(row.light_theme);
    const RunResult run = RunShell({});
    CheckCleanExit(run);
    const std::vector<Record> calls = run.All("dwm");
    WCHECK_EQ(calls.size(), row.attributes.size());
    for (size_t i = 0; i < calls.size() && i < row.attributes.size(); i++) {
      WCHECK_EQ(calls[i]["attribute"], row.attributes[i].first);
      WCHECK_EQ(calls[i]["value"], row.attributes[i].second);
      WCHECK_EQ(calls[i]["size"], std::string("4"));
    }
    // Applied to the new window before the engine starts.
    if (!calls.empty()) {
      WCHECK(run.IndexOf("dwm") < run.IndexOf("create"));
    }
  }
}

WTEST(theme_change_is_applied_again_and_dark_resets_the_caption) {
  ThemeValueReset reset;
  shelltest::SetLightThemeValue(1);
  const RunResult run = RunShell({.environment = {{"STANDIN_SCRIPT", "theme=0,theme=1,theme=none,close"}}});
  CheckCleanExit(run);

  std::vector<size_t> changes;
  for (size_t i = 0; i < run.log.size(); i++) {
    if (run.log[i].event == "theme_changed") {
      changes.push_back(i);
    }
  }
  WREQUIRE(changes.size() == 3);
  const size_t close = static_cast<size_t>(run.IndexOf("close_posted"));

  // Light to dark: dark frame, and the caption back to the system's colour (not left white).
  const std::vector<Record> to_dark = Between(run, changes[0], changes[1], "dwm");
  WREQUIRE(to_dark.size() == 2);
  WCHECK_EQ(to_dark[0]["attribute"], std::string("20"));
  WCHECK_EQ(to_dark[0]["value"], std::string("00000001"));
  WCHECK_EQ(to_dark[1]["attribute"], std::string("35"));
  WCHECK_EQ(to_dark[1]["value"], std::string("FFFFFFFF"));

  const std::vector<Record> to_light = Between(run, changes[1], changes[2], "dwm");
  WREQUIRE(to_light.size() == 2);
  WCHECK_EQ(to_light[0]["value"], std::string("00000000"));
  WCHECK_EQ(to_light[1]["value"], std::string("00FFFFFF"));

  // The value gone: nothing is set.
  WCHECK_EQ(Between(run, changes[2], close, "dwm").size(), size_t(0));
}

WTEST(window_messages_keep_the_view_in_place) {
  const RunResult run =
      RunShell({.environment = {{"STANDIN_SCRIPT", "size,dpichanged,activate,fontchange,claimed,close"}}});
  CheckCleanExit(run);

  // WM_SIZE: the view follows the new client area.
  const Record size = run.First("size");
  WCHECK_EQ(SizeOf(size["window"]).first, 1000);
  WCHECK_EQ(SizeOf(size["window"]).second, 640);
  WCHECK_EQ(size["view"], size["client"]);
  WCHECK(size["client"] != run.First("first_frame")["client"]);

  // WM_DPICHANGED: the window takes the suggested rectangle, the view its new client area.
  const Record dpi = run.First("dpichanged");
  WCHECK_EQ(dpi["window"], dpi["suggested"]);
  WCHECK_EQ(dpi["view"], dpi["client"]);

  // WM_ACTIVATE: the keyboard focus goes back to the view.
  const Record activate = run.First("activate");
  WCHECK_EQ(activate["focus_before_is_view"], std::string("0"));
  WCHECK_EQ(activate["focus_is_view"], std::string("1"));

  // WM_FONTCHANGE: the engine reloads the system fonts.
  WCHECK_EQ(run.All("reload_fonts").size(), size_t(1));
  WCHECK(run.IndexOf("fontchange_sent") < run.IndexOf("reload_fonts"));

  // The engine sees the messages first: what it handles returns its result.
  WCHECK_EQ(run.First("claimed")["result"], std::string("4242"));
  WCHECK_EQ(run.First("claimed")["unclaimed_result"], std::string("0"));
}

WTEST(closing_the_window_releases_the_engine_and_exits_with_0) {
  const RunResult run = RunShell({});
  CheckCleanExit(run);
  WCHECK(run.IndexOf("close_posted") < run.IndexOf("destroy_controller"));
  WCHECK_EQ(run.First("destroy_controller")["had_engine"], std::string("1"));
  WCHECK_EQ(run.First("destroy_controller")["had_view"], std::string("1"));
  WCHECK(run.IndexOf("destroy_controller") < run.IndexOf("detach"));
  // The window was destroyed, so its class could go.
  WCHECK(run.First("detach")["class_registered"] == "0");
}

WTEST(failures_to_create_the_window_or_the_view_exit_with_1) {
  struct Row {
    const char* name;
    const char* fail;
    bool engine_started;
  };
  const std::vector<Row> rows = {
      {"engine fails to start", "engine", true},
      {"engine gives no view", "view", true},
      {"window can't be created", "window", false},
  };
  for (const Row& row : rows) {
    wtest::ScopedContext context(row.name);
    const RunResult run = RunShell({.environment = {{"STANDIN_FAIL", row.fail}}});
    WCHECK(run.started);
    WCHECK(!run.timed_out);
    WCHECK_EQ(run.exit_code, 1ul);
    WCHECK_EQ(run.Has("create"), row.engine_started);
    WCHECK_EQ(run.All("destroy_controller").size(), size_t(row.engine_started ? 1 : 0));
    // Nothing is registered, nothing is shown.
    WCHECK(!run.Has("registrar"));
    WCHECK(!run.Has("force_redraw"));
    WCHECK(!run.Has("first_frame"));
    WCHECK_EQ(run.First("detach")["class_known"], std::string("1"));
    WCHECK_EQ(run.First("detach")["class_registered"], std::string("0"));
  }

  wtest::ScopedContext context("application library missing");
  const std::wstring folder = shelltest::MakeScratchFolder(L"no-data");
  shelltest::CopyShellInstallation(folder, L"", /*with_data=*/false);
  const RunResult run = RunShell({.executable = folder + L"\\varnelapp.exe"});
  WCHECK_EQ(run.exit_code, 1ul);
  WCHECK(run.Has("app_library_missing"));
  WCHECK(!run.Has("first_frame"));
}

WTEST(plugins_are_registered_in_registration_name_order) {
  const RunResult run = RunShell({});
  CheckCleanExit(run);

  std::vector<std::string> requested;
  for (const Record& record : run.All("registrar")) {
    requested.push_back(record["name"]);
  }
  WCHECK_EQ(Joined(requested), Joined(kPluginOrder));
  WCHECK(std::is_sorted(requested.begin(), requested.end()));
  WCHECK(std::adjacent_find(requested.begin(), requested.end()) == requested.end());

  // Each library's registration gets the registrar asked for under its own name, right after it.
  for (size_t i = 0; i < run.log.size(); i++) {
    if (run.log[i].event != "registrar") {
      continue;
    }
    const std::string name = run.log[i]["name"];
    wtest::ScopedContext context(name);
    const bool built_in = std::find(kBuiltInPlugins.begin(), kBuiltInPlugins.end(), name) != kBuiltInPlugins.end();
    const bool followed = i + 1 < run.log.size() && run.log[i + 1].event == "plugin";
    WCHECK_EQ(followed, !built_in);
    if (followed) {
      WCHECK_EQ(run.log[i + 1]["name"], name);
      WCHECK_EQ(run.log[i + 1]["registrar_matches"], std::string("1"));
    }
  }
  WCHECK_EQ(run.All("plugin").size(), kPluginOrder.size() - kBuiltInPlugins.size());

  // Registered before the view is embedded and drawn.
  WCHECK(run.IndexOf("registrar") > run.IndexOf("create"));
  int last_registration = -1;
  for (size_t i = 0; i < run.log.size(); i++) {
    if (run.log[i].event == "registrar" || run.log[i].event == "plugin") {
      last_registration = static_cast<int>(i);
    }
  }
  WCHECK(last_registration < run.IndexOf("set_next_frame_callback"));
}

WTEST(missing_plugin_library_stops_the_start) {
  const std::wstring folder = shelltest::MakeScratchFolder(L"no-plugin");
  shelltest::CopyShellInstallation(folder, L"share_plugin.dll", /*with_data=*/true);
  const RunResult run = RunShell({.executable = folder + L"\\varnelapp.exe"});
  WCHECK(!run.timed_out);
  WCHECK(run.exit_code != 0ul);
  // The loader stops it before any of its code runs.
  WCHECK(!run.Has("dpi_query"));
  WCHECK(!run.Has("create"));

  // The same copy with the library in place starts.
  ::CopyFileW((BinFolder() + L"\\share_plugin.dll").c_str(), (folder + L"\\share_plugin.dll").c_str(), FALSE);
  const RunResult complete = RunShell({.executable = folder + L"\\varnelapp.exe"});
  WCHECK_EQ(complete.exit_code, 0ul);
  WCHECK(complete.Has("first_frame"));
}

WTEST_MAIN()
