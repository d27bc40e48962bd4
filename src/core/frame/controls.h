// The controls a loaded window owns: text boxes, timers, web views and drop-down lists. Each
// keeps its state in the core and mirrors every change to the platform; a platform call that
// reports failure raises the failing-platform-call error at that call.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::frame {

class Window;

// A text box (visible or hidden). Its text is the core's: reading Text() never asks the
// platform. Lives from its window's load to its unload.
class TextBox {
 public:
  TextBox(Window& owner, std::string name, std::string initial_text);
  TextBox(const TextBox&) = delete;
  TextBox& operator=(const TextBox&) = delete;

  const std::string& name() const { return name_; }
  const std::string& Text() const { return text_; }

  // Sets the text, by a handler or by the binding. When `text` differs from the current text:
  // the platform shows it (failure: kPlatformCallFailed, text unchanged), then the box raises
  // its Change event, whose handler (if the window has one) runs to its end before SetText
  // returns. An equal text does nothing at all.
  void SetText(std::string text);

  // The user typed: the platform already shows `text`. Raises Change like SetText when the
  // text differs, without calling the platform. For Program's event delivery.
  void UserEdited(std::string text);

 private:
  Window& owner_;
  std::string name_;
  std::string text_;
};

// A timer. It ticks every Interval() milliseconds while enabled; the platform measures the
// period, the core decides whether a tick reaches the handler.
class Timer {
 public:
  Timer(Window& owner, std::string name, int interval_ms);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  const std::string& name() const { return name_; }
  bool Enabled() const { return enabled_; }
  int Interval() const { return interval_ms_; }
  // Asks the platform every time (enabling a running timer changes nothing there; disabling
  // and enabling restarts the period). Failure: kPlatformCallFailed, state unchanged.
  void SetEnabled(bool enabled);

 private:
  Window& owner_;
  std::string name_;
  int interval_ms_;
  bool enabled_ = false;
};

// An embedded web view; the program only ever hands it an address.
class WebView {
 public:
  WebView(Window& owner, std::string name);
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  const std::string& name() const { return name_; }
  // Hands `address`, unchanged, to the platform, which starts loading it and returns.
  // Failure: kPlatformCallFailed.
  void Navigate(std::string_view address);

 private:
  Window& owner_;
  std::string name_;
};

// The drop-down list as the platform draws it: its entries and the text of its edit area.
// What the entries carry and the bound text live in data::BoundList, which fills it.
class ComboList {
 public:
  ComboList(Window& owner, std::string name, std::string initial_text);
  ComboList(const ComboList&) = delete;
  ComboList& operator=(const ComboList&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<std::string>& Entries() const { return entries_; }
  const std::string& Text() const { return text_; }
  // Failure of either: kPlatformCallFailed, state unchanged.
  void SetEntries(std::vector<std::string> entries);
  void SetText(std::string text);
  // The user chose an entry: the platform already shows its text in the edit area.
  void UserChose(std::string text) { text_ = std::move(text); }

 private:
  Window& owner_;
  std::string name_;
  std::vector<std::string> entries_;
  std::string text_;
};

}  // namespace quorvane::frame
