/*
 * Implements window controls that keep their own copy of the state and pass changes on to the
 * platform under the window's and the control's names. A setter calls the platform first and
 * stores the new state only after success, so a raised failure leaves the old state in place.
 */
#include "core/frame/controls.h"

#include <utility>

#include "core/frame/platform.h"
#include "core/frame/window.h"

namespace quorvane::frame {

TextBox::TextBox(Window& owner, std::string name, std::string initial_text)
    : owner_(owner), name_(std::move(name)), text_(std::move(initial_text)) {}

void TextBox::SetText(std::string text) {
  if (text == text_) return;
  if (!owner_.platform().SetText(owner_.name(), name_, text)) {
    owner_.FailPlatformCall("SetText", name_);
  }
  text_ = std::move(text);
  // Raised after the text is stored, so the Change handler reads the new text, and setting that
  // same text again from the handler ends at the comparison above.
  owner_.RaiseChange(name_);
}

void TextBox::UserEdited(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  owner_.RaiseChange(name_);
}

Timer::Timer(Window& owner, std::string name, int interval_ms)
    : owner_(owner), name_(std::move(name)), interval_ms_(interval_ms) {}

void Timer::SetEnabled(bool enabled) {
  if (!owner_.platform().SetTimerEnabled(owner_.name(), name_, enabled)) {
    owner_.FailPlatformCall(enabled ? "SetTimerEnabled(true)" : "SetTimerEnabled(false)", name_);
  }
  enabled_ = enabled;
}

WebView::WebView(Window& owner, std::string name) : owner_(owner), name_(std::move(name)) {}

void WebView::Navigate(std::string_view address) {
  if (!owner_.platform().Navigate(owner_.name(), name_, address)) {
    owner_.FailPlatformCall("Navigate to \"" + std::string(address) + "\"", name_);
  }
}

ComboList::ComboList(Window& owner, std::string name, std::string initial_text)
    : owner_(owner), name_(std::move(name)), text_(std::move(initial_text)) {}

void ComboList::SetEntries(std::vector<std::string> entries) {
  if (!owner_.platform().SetListEntries(owner_.name(), name_, entries)) {
    owner_.FailPlatformCall("SetListEntries", name_);
  }
  entries_ = std::move(entries);
}

// Unlike the text box, this calls the platform even for an equal text and raises no Change event.
void ComboList::SetText(std::string text) {
  if (!owner_.platform().SetText(owner_.name(), name_, text)) {
    owner_.FailPlatformCall("SetText", name_);
  }
  text_ = std::move(text);
}

}  // namespace quorvane::frame
