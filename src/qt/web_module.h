// The entry points of the web module (libquorvane_web.so), which web_view.cc looks up by these
// names after loading it. All run on the GUI thread.
#pragma once

class QString;
class QWidget;

// A web view as a child of `parent`, with the guards for embedded pages in place; `kind` is a
// quorvane::qt::WebViewKind (web_profiles.h), which decides its profile and what its pages may
// do.
extern "C" QWidget* quorvane_web_create_view(QWidget* parent, int kind);
using QuorvaneWebCreateView = QWidget* (*)(QWidget* parent, int kind);

// Starts loading `address` if it is one a web page may have, or shows a local page saying why
// not; either way returns at once. REQUIRES: `view` came from quorvane_web_create_view.
extern "C" void quorvane_web_navigate(QWidget* view, const QString& address);
using QuorvaneWebNavigate = void (*)(QWidget* view, const QString& address);

// Deletes the views' profiles, which writes what the chat view keeps. REQUIRES: every view is
// gone.
extern "C" void quorvane_web_release_profiles();
using QuorvaneWebReleaseProfiles = void (*)();

inline constexpr char kQuorvaneWebCreateView[] = "quorvane_web_create_view";
inline constexpr char kQuorvaneWebNavigate[] = "quorvane_web_navigate";
inline constexpr char kQuorvaneWebReleaseProfiles[] = "quorvane_web_release_profiles";
