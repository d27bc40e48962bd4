// The entry points of the web module (libquorvane_web.so), which web_view.cc looks up by these
// names after loading it. Both run on the GUI thread.
#pragma once

class QString;
class QWidget;

// A web view as a child of `parent`, with the guards for embedded pages in place.
extern "C" QWidget* quorvane_web_create_view(QWidget* parent);
using QuorvaneWebCreateView = QWidget* (*)(QWidget* parent);

// Starts loading `address`, unchanged. REQUIRES: `view` came from quorvane_web_create_view.
extern "C" void quorvane_web_navigate(QWidget* view, const QString& address);
using QuorvaneWebNavigate = void (*)(QWidget* view, const QString& address);

inline constexpr char kQuorvaneWebCreateView[] = "quorvane_web_create_view";
inline constexpr char kQuorvaneWebNavigate[] = "quorvane_web_navigate";
