// The web module's one interface. The module (libquorvane_web.so, web_module.cc) is a Qt plugin
// whose object implements WebModule and owns everything the module keeps (its profiles, its
// spare pages, how far the warm-up got); web_view.cc loads it with QPluginLoader, from beside the
// executable only. Every call runs on the GUI thread.
#pragma once

#include <QtPlugin>

class QString;
class QWidget;

namespace quorvane::qt {

// The kinds of web view, which decide a view's profile (web_profiles.h) and what its pages may
// do. Declared `: int` so that the module's parts may name it without this header.
enum class WebViewKind : int {
  // The chat view: cookies, local storage and the HTTP cache last between runs, in the
  // program's own folders (DataFolderForThisUser()/web and CacheFolderForThisUser()/web).
  kChat = 0,
  // The banner: off the record, nothing is written and nothing lasts past the run.
  kBanner = 1,
};

class WebModule {
 public:
  virtual ~WebModule() = default;

  // A web view as a child of `parent`, with the guards for embedded pages in place; `kind`
  // decides its profile and what its pages may do. It takes the spare page that WarmUpStep made
  // for its kind, if one is left.
  virtual QWidget* CreateView(QWidget* parent, WebViewKind kind) = 0;

  // Starts loading `address` if it is one a web page may have, or shows a local page saying
  // why not; either way returns at once. REQUIRES: `view` came from CreateView.
  virtual void Navigate(QWidget* view, const QString& address) = 0;

  // Gets the engine ready before any view exists, one thing per call, so that each can have an
  // idle moment of its own: first the profiles of every kind of view (the first of them starts
  // the engine's browser side), then one spare page for each view to come, with the engine's
  // internal blank page loaded (which starts its renderer; nothing leaves the machine). Once a
  // view has been made, no page is made ahead any more until ReleaseProfiles. The module keeps
  // how far it got; returns whether anything is left to make after this call, so that the
  // caller stops at the first false.
  virtual bool WarmUpStep() = 0;

  // Deletes the spare pages no view has taken, then the views' profiles, which writes what the
  // chat view keeps; the next warm-up starts over. REQUIRES: every view is gone.
  virtual void ReleaseProfiles() = 0;
};

}  // namespace quorvane::qt

// Changes whenever WebModule does, so that a module built against another interface is not
// taken for this one.
#define QUORVANE_WEB_MODULE_IID "org.quorvane.WebModule/3"
Q_DECLARE_INTERFACE(quorvane::qt::WebModule, QUORVANE_WEB_MODULE_IID)
