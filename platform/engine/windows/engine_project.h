// What the UI engine runs: the engine project, in the form the shell builds and keeps it.
#ifndef PLATFORM_ENGINE_WINDOWS_ENGINE_PROJECT_H_
#define PLATFORM_ENGINE_WINDOWS_ENGINE_PROJECT_H_

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/windows/engine_embedding.h"

class EngineProject {
 public:
  // A project whose files lie in `base_folder`: the engine's assets folder, the ICU data file
  // "icudtl.dat" and the compiled application library "app.so". The paths stay as built from
  // `base_folder` (relative when it is relative); the entry point is the default one.
  explicit EngineProject(const std::wstring& base_folder)
      : assets_path_(base_folder + L"\\" + UIENGINE_ASSETS_FOLDER_NAME),
        icu_data_path_(base_folder + L"\\icudtl.dat"),
        app_library_path_(base_folder + L"\\app.so") {}

  const std::wstring& assets_path() const { return assets_path_; }
  const std::wstring& icu_data_path() const { return icu_data_path_; }
  const std::wstring& app_library_path() const { return app_library_path_; }

  // Folder against which the engine resolves the relative paths.
  const std::wstring& resolution_folder() const { return resolution_folder_; }
  void set_resolution_folder(std::wstring folder) { resolution_folder_ = std::move(folder); }

  // Entry point name; empty runs the application's default entry point `main`.
  const std::string& entrypoint() const { return entrypoint_; }
  void set_entrypoint(std::string entrypoint) { entrypoint_ = std::move(entrypoint); }

  // Arguments handed to the entry point, UTF-8.
  const std::vector<std::string>& entrypoint_arguments() const { return entrypoint_arguments_; }
  void set_entrypoint_arguments(std::vector<std::string> arguments) { entrypoint_arguments_ = std::move(arguments); }

 private:
  std::wstring assets_path_;
  std::wstring icu_data_path_;
  std::wstring app_library_path_;
  std::wstring resolution_folder_;
  std::string entrypoint_;
  std::vector<std::string> entrypoint_arguments_;
};

#endif  // PLATFORM_ENGINE_WINDOWS_ENGINE_PROJECT_H_
