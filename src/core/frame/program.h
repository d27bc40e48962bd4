// The program object: the two program-wide window references, start-up, End, event delivery
// and the error policy. The only place that catches; every event from the platform enters
// through its EventSink methods.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/frame/platform.h"

namespace quorvane::frame {

class Program : public EventSink {
 public:
  // `platform` and the file at `database_path` are used for the whole run; `platform` must
  // outlive the Program.
  Program(Platform& platform, std::string database_path);
  ~Program() override;

  // Start-up: creates and loads the agreement window, then shows it. A run-time error here is
  // reported (before any window is visible) and ends the program.
  void Start();

  // True once the program has ended (End, a run-time error after its report, or the last
  // loaded window closed); every later event is dropped.
  bool ended() const;
  // 0 after End or the last window closed; non-zero after a run-time error.
  int exit_status() const;

  // EventSink.
  void Click(std::string_view window, std::string_view control, int argument) override;
  void ListChosen(std::string_view window, std::string_view control, int index) override;
  void TextEdited(std::string_view window, std::string_view control,
                  std::string_view text) override;
  void TimerTick(std::string_view window, std::string_view control) override;
  void Closed(std::string_view window) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane::frame
