// The main window's design: its caption, restored size, icon and the controls it defines, as
// the platform creates them, plus the fixed address of the instructions page.
#pragma once

#include <string>
#include <string_view>

#include "core/frame/platform.h"

namespace quorvane::main_window {

inline constexpr std::string_view kWindowName = "Tessaly";
inline constexpr std::string_view kCaption = "Quorvane - Version 1.0";

// Control names, the program's vocabulary.
inline constexpr std::string_view kCkSumCalc = "CkSumCalc";
inline constexpr std::string_view kTimer1 = "Timer1";
inline constexpr std::string_view kCkSumNum = "CkSumNum";
inline constexpr std::string_view kADOCkSumFill = "ADOCkSumFill";
inline constexpr std::string_view kHiddenInterval = "HiddenInterval";
inline constexpr std::string_view kHiddenAdURL = "HiddenAdURL";
inline constexpr std::string_view kADOAdsFill = "ADOAdsFill";
inline constexpr std::string_view kChatSelecter = "ChatSelecter";
inline constexpr std::string_view kADOChatFill1 = "ADOChatFill1";
inline constexpr std::string_view kChatBrowser = "ChatBrowser";
inline constexpr std::string_view kAdBrowser = "AdBrowser";

inline constexpr std::string_view kChatSelecterInitialText = "Select your chat room";
inline constexpr int kTimer1IntervalMs = 1000;

// The window and its controls front to back: where two overlap, the first lies above.
frame::WindowDesign TessalyDesign();

// "http://" + the build's instructions host + "/velmoth/TessalyInstruct.htm".
std::string InstructionsURL();

}  // namespace quorvane::main_window
