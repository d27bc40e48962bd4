// The embedded web views. Qt WebEngine lives in a module loaded at run time, a Qt plugin with one
// interface (web_module.h), so that a window without a web view neither links nor starts the
// engine.
#pragma once

#include <memory>

#include "core/frame/platform.h"

class QObject;
class QString;
class QWidget;

namespace quorvane::qt {

// The web engine for the program's life: the module, its load on another thread, the warm-up,
// the views' navigation turns and the end, in that order. QtPlatform makes one and ends it; the
// functions below work on the newest one that is not gone (where no platform made one, as in the
// tests of the views alone, the first call makes one that lasts the process). GUI thread only.
class WebEngine {
 public:
  enum class State {
    kNotLoaded,  // no module yet (or its load failed; the next need tries again)
    kLoading,    // the warm-up's load runs on another thread, which posts its result here
    kLoaded,     // the module is there; no view, no warm-up done since the spares went
    kWarm,       // the warm-up ran its last step: profiles and spare pages are ready
    kInUse,      // a view has been made
    kEnding,     // End ran: the load was waited for, spares and profiles deleted; nothing more
  };

  WebEngine();
  // Ends it, if End has not run.
  ~WebEngine();
  WebEngine(const WebEngine&) = delete;
  WebEngine& operator=(const WebEngine&) = delete;

  static WebEngine& Current();

  State state() const;
  // As LoadWebModule, WarmUpWebEngine, WebEngineWarmUpOver, CreateWebView, NavigateWebView and
  // ReleaseWebProfiles below; Navigate does nothing for a
  // view it did not make.
  bool Load();
  void WarmUp(QObject* context);
  bool WarmUpOver() const;
  QWidget* CreateView(QWidget* parent, frame::WebViewRole role);
  void Navigate(QWidget* view, const QString& address);
  void ReleaseProfiles();
  // Waits for a load under way, then deletes the spare pages and the profiles (which writes
  // what the chat view keeps). REQUIRES: no view is left. Idempotent.
  void End();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Loads the web module and gets the platform ready for it (the shared GL context), but creates
// no view and starts no web engine process; when the warm-up's load is under way on its other
// thread, waits for that instead. Idempotent; returns whether the module is loaded. The module
// is found only next to the running executable, never through a search path; a file there that
// is not the module is not loaded, and stderr says why.
bool LoadWebModule();

// Loads the web module and gets the engine ready for the views to come (their profiles, the
// browser side, a spare page with a running renderer for each), one step per idle moment of
// the event loop and none while the user is typing or scrolling, so that the window on screen
// stays responsive. Stops when `context` is destroyed or the first view has been made. No page
// is asked for: nothing leaves the machine.
void WarmUpWebEngine(QObject* context);

// Whether a warm-up has run its last step since the spare pages were last released (for the
// tests).
bool WebEngineWarmUpOver();

// A web view with the defaults a desktop user expects from embedded pages: requests for new
// windows open no window (a person's click hands an http: or https: one to the desktop's
// browser), permission requests are denied, no page dialog makes anyone wait, no
// notification of the view is reported to anyone. `role` decides what it keeps between runs
// (web_profiles.h). Loads the module first if need be; null when it cannot be loaded.
QWidget* CreateWebView(QWidget* parent, frame::WebViewRole role);

// Starts loading `address`, unchanged, and returns at once; an address that is no web page's
// (any scheme but http:, https: and file:, besides the empty address and about:blank, or one
// that does not parse) is not loaded, and the view shows a local page that says so. Of the
// addresses given to one view in one turn of the event loop, the first is handed to the engine
// at once and the last, if it is another, when the turn is over; the ones between could never
// reach the network and are not handed over. REQUIRES: `view` came from CreateWebView.
void NavigateWebView(QWidget* view, const QString& address);

// Deletes the web views' profiles, so that what the chat view keeps is written to disk; a
// later view makes them anew. Nothing when the module was never loaded. REQUIRES: no web view
// is left.
void ReleaseWebProfiles();

}  // namespace quorvane::qt
