// The termination signals (SIGTERM, SIGINT, SIGHUP: a logout, a service manager, `kill`,
// Ctrl+C) as one event of the GUI thread's event loop, so that the program ends through its
// own order (web storage written, the engine's processes ended) rather than dying where it
// stands. The handler itself only writes to a pipe that the event loop watches.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace quorvane::qt {

class TerminationSignals : public QObject {
 public:
  // How long the end that a signal starts may take before the process ends at once.
  static constexpr int kGraceSeconds = 10;

  // Installs the handlers (not for a signal the program was started with ignored, as `nohup`
  // does with SIGHUP); `on_first_signal` runs on the GUI thread, in its event loop, for the
  // first of the signals. A second signal ends the process at once, from its handler, with
  // status 128 + its number (as a shell reports a process that signal ended); so does the
  // grace period's end. REQUIRES: one instance at a time, on the GUI thread.
  explicit TerminationSignals(std::function<void()> on_first_signal, QObject* parent = nullptr);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void Received();

  std::function<void()> on_first_signal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quorvane::qt
