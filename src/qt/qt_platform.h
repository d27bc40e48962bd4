// The Qt 6 implementation of frame::Platform: it draws what the core asks for and reports what
// the user did through frame::EventSink. No program logic lives here.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame/platform.h"

class QObject;
class QWidget;

namespace quorvane::qt {
class TerminationSignals;
class WebEngine;
}  // namespace quorvane::qt

namespace quorvane::qt {

class TopLevelWindow;

class QtPlatform : public frame::Platform {
 public:
  // REQUIRES: a QApplication exists for the platform's whole life.
  QtPlatform();
  ~QtPlatform() override;
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  // Where user actions go; may be set after construction, and must outlive every event loop
  // that Run starts. Until it is set, user actions are dropped.
  void SetSink(frame::EventSink* sink) { sink_ = sink; }

  // From now on SIGTERM, SIGINT and SIGHUP reach the sink as EndRequested, in the event loop;
  // a modal box of the program's that is open then closes as its OK does. A second signal
  // ends the process at once (termination_signals.h).
  void EndOnTerminationSignals();

  // Runs the event loop until Quit, and returns Quit's status. When Quit came before (an error
  // during start-up), returns at once. Every window is gone when it returns.
  int Run();

  // The window's top-level widget, or null. For the Qt tests and the start-up benchmark; the
  // program itself never needs it.
  QWidget* WindowWidget(std::string_view window) const;

  // frame::Platform.
  frame::NumberFormat Numbers() const override;
  bool CreateWindow(const frame::WindowDesign& design) override;
  bool ShowWindow(std::string_view window) override;
  bool HideWindow(std::string_view window) override;
  void DestroyWindow(std::string_view window) override;
  bool SetText(std::string_view window, std::string_view control, std::string_view text) override;
  bool SetListEntries(std::string_view window, std::string_view control,
                      const std::vector<std::string>& entries) override;
  bool SetTimerEnabled(std::string_view window, std::string_view control, bool enabled) override;
  bool Navigate(std::string_view window, std::string_view control,
                std::string_view address) override;
  bool MessageBox(std::string_view text, std::string_view title) override;
  void ReportError(int number, std::string_view description) override;
  void RunWaiting(const std::function<void()>& work) override;
  void Quit(int exit_status) override;

  // Reports to the sink, unless `window` has been destroyed since. Exceptions never leave it:
  // the Program is the place that handles them, and Qt must not see one.
  void Report(const TopLevelWindow* window, const std::function<void(frame::EventSink&)>& call);
  // The same for what comes from no window.
  void ReportToSink(const std::function<void(frame::EventSink&)>& call);

 private:
  struct Control;
  struct Window;
  Window* Find(std::string_view window) const;
  // The control, typed by its kind, looked up once.
  Control* FindControl(std::string_view window, std::string_view control) const;
  // Deletes every window, then ends the web engine; the one end, whether Run returned or not.
  void TearDown();

  frame::EventSink* sink_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  bool quit_requested_ = false;
  std::unique_ptr<TerminationSignals> termination_signals_;
  // The web engine warms up once the first window shown has been painted.
  bool web_engine_warm_up_scheduled_ = false;
  // Made first and ended last: every web view is the engine's.
  std::unique_ptr<WebEngine> web_engine_;
  int exit_status_ = 0;
};

}  // namespace quorvane::qt
