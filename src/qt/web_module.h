// The web module's one interface. The module (libquorvane_web.so, web_module.cc) is a Qt plugin
// whose object implements WebModule and owns everything the module keeps (its profiles, its
// spare pages); web_view.cc loads it with QPluginLoader, from beside the executable only. Every
// call runs on the GUI thread.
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
  // decides its profile and what its pages may do. It takes the spare page that WarmUp made
  // for its kind, if one is left.
  virtual QWidget* CreateView(QWidget* parent, WebViewKind kind) = 0;

  // Starts loading `address` if it is one a web page may have, or shows a local page saying
  // why not; either way returns at once. REQUIRES: `view` came from CreateView.
  virtual void Navigate(QWidget* view, const QString& address) = 0;

  // Gets the engine ready before any view exists, one step per call, so that each step can
  // have an idle moment of its own: the first steps make the profiles of every kind of view
  // (the first of them starts the engine's browser side), each step after them one spare page
  // for a view to come, with the engine's internal blank page loaded (which starts its
  // renderer; nothing leaves the machine). Call with 0 first, then with what it returns until
  // that is -1. Once a view has been made, nothing more is made.
  virtual int WarmUp(int step) = 0;

  // Deletes the spare pages no view has taken.
  virtual void ReleaseSpares() = 0;

  // Deletes the spare pages no view has taken, then the views' profiles, which writes what the
  // chat view keeps. REQUIRES: every view is gone.
  virtual void ReleaseProfiles() = 0;
};

}  // namespace quorvane::qt

// Changes whenever WebModule does, so that a module built against another interface is not
// taken for this one.
#define QUORVANE_WEB_MODULE_IID "org.quorvane.WebModule/1"
Q_DECLARE_INTERFACE(quorvane::qt::WebModule, QUORVANE_WEB_MODULE_IID)
