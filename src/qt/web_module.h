// The entry points of the web module (libquorvane_web.so), which web_view.cc looks up by these
// names after loading it. All run on the GUI thread.
#pragma once

class QString;
class QWidget;

// A web view as a child of `parent`, with the guards for embedded pages in place; `kind` is a
// quorvane::qt::WebViewKind (web_profiles.h), which decides its profile and what its pages may
// do. It takes the spare page that quorvane_web_warm_up made for its kind, if one is left.
extern "C" QWidget* quorvane_web_create_view(QWidget* parent, int kind);
using QuorvaneWebCreateView = QWidget* (*)(QWidget* parent, int kind);

// Starts loading `address` if it is one a web page may have, or shows a local page saying why
// not; either way returns at once. REQUIRES: `view` came from quorvane_web_create_view.
extern "C" void quorvane_web_navigate(QWidget* view, const QString& address);
using QuorvaneWebNavigate = void (*)(QWidget* view, const QString& address);

// Gets the engine ready before any view exists, one step per call, so that each step can have
// an idle moment of its own: the first steps make the profiles of every kind of view (the
// first of them starts the engine's browser side), each step after them one spare page for a
// view to come, with the engine's internal blank page loaded (which starts its renderer;
// nothing leaves the machine). Call with 0 first, then with what it returns until that is -1.
// Once a view has been made, nothing more is made.
extern "C" int quorvane_web_warm_up(int step);
using QuorvaneWebWarmUp = int (*)(int step);

// Deletes the spare pages no view has taken.
extern "C" void quorvane_web_release_spares();
using QuorvaneWebReleaseSpares = void (*)();

// Deletes the spare pages no view has taken, then the views' profiles, which writes what the
// chat view keeps. REQUIRES: every view is gone.
extern "C" void quorvane_web_release_profiles();
using QuorvaneWebReleaseProfiles = void (*)();

inline constexpr char kQuorvaneWebCreateView[] = "quorvane_web_create_view";
inline constexpr char kQuorvaneWebNavigate[] = "quorvane_web_navigate";
inline constexpr char kQuorvaneWebWarmUp[] = "quorvane_web_warm_up";
inline constexpr char kQuorvaneWebReleaseSpares[] = "quorvane_web_release_spares";
inline constexpr char kQuorvaneWebReleaseProfiles[] = "quorvane_web_release_profiles";
