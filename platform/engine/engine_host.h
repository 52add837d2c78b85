// The embedding interface between the window shell and the application library: the shell owns
// the process, the event loop and the top-level window; the application builds its views into it.
#pragma once

#include <QStringList>
#include <functional>

class QWidget;

namespace engine {

class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // The main top-level window, created hidden by the shell.
  virtual QWidget* window() = 0;
  // The command-line arguments after the program name.
  virtual QStringList arguments() const = 0;
  // Places the application's root view in the window. The shell reports the first frame after it.
  virtual void setRootView(QWidget* view) = 0;
  // True once the root view has been placed and the window may be shown.
  virtual bool isReadyToShow() const = 0;
  // Calls `callback` once the window is ready to show (at once when it already is).
  virtual void whenReadyToShow(std::function<void()> callback) = 0;
};

// The application library exports this entry point; it returns 0 when the application started.
using AppEntryPoint = int (*)(EngineHost* host);
inline constexpr char kAppEntryPoint[] = "varnel_app_main";

// The host the application was started with (set by the entry point for the plugins).
EngineHost* currentHost();
void setCurrentHost(EngineHost* host);

}  // namespace engine
