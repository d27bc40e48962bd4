// The entry points of the web module (libquorvane_web.so), which web_view.cc looks up by these
// names after loading it. All run on the GUI thread.
#pragma once

class QString;
class QWidget;

// A web view as a child of `parent`, with the guards for embedded pages in place. It takes a
// spare page made by quorvane_web_warm_up when there is one left.
extern "C" QWidget* quorvane_web_create_view(QWidget* parent);
using QuorvaneWebCreateView = QWidget* (*)(QWidget* parent);

// Starts loading `address`, unchanged. REQUIRES: `view` came from quorvane_web_create_view.
extern "C" void quorvane_web_navigate(QWidget* view, const QString& address);
using QuorvaneWebNavigate = void (*)(QWidget* view, const QString& address);

// Gets the engine ready before any view exists, one step per call, so that each step can have
// an idle moment of its own: step 0 makes the profiles the views use (which starts the
// engine's browser side), each step after it one spare page for a view to come, with the
// engine's internal blank page loaded (which starts its renderer; nothing leaves the machine).
// Returns the next step, or -1 when nothing is left to do.
extern "C" int quorvane_web_warm_up(int step);
using QuorvaneWebWarmUp = int (*)(int step);

// Deletes the spare pages no view has taken; before the application ends, since a page must
// be gone before its profile and the engine are.
extern "C" void quorvane_web_release_spares();
using QuorvaneWebReleaseSpares = void (*)();

inline constexpr char kQuorvaneWebCreateView[] = "quorvane_web_create_view";
inline constexpr char kQuorvaneWebNavigate[] = "quorvane_web_navigate";
inline constexpr char kQuorvaneWebWarmUp[] = "quorvane_web_warm_up";
inline constexpr char kQuorvaneWebReleaseSpares[] = "quorvane_web_release_spares";
