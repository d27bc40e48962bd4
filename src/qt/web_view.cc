#include "qt/web_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QMetaObject>
#include <QMouseEvent>
#include <QObject>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "qt/web_module.h"

// Qt Gui's own hook for the application-wide share context (what Qt WebEngine sets up when it
// is initialized before the application exists, which a module loaded later cannot be). The
// documented way, Qt::AA_ShareOpenGLContexts before the application, makes the share context
// before the first window is painted, which delays that paint (bench/results/share_context.md);
// set after it, Qt prints a warning at every start, so it is not set at all.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace quorvane::qt {
namespace {

// The places the module may be, relative to the executable's own folder: the installed layout
// first, then the build tree's (where bin/ and lib/quorvane/ are siblings too).
QStringList ModuleCandidates() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  const QDir bin = QFileInfo(exe).absoluteDir();
  QStringList candidates;
  for (const char* relative : {QUORVANE_WEB_MODULE_FROM_BINDIR, "../lib/quorvane"}) {
    const QString path =
        QDir::cleanPath(bin.filePath(QString::fromUtf8(relative) + "/libquorvane_web.so"));
    if (!candidates.contains(path)) candidates << path;
  }
  return candidates;
}

// A view's navigations within one turn of the event loop. The engine sends a navigation's
// request only after control is back in the event loop, and each navigation cancels the one
// before it, so of the addresses a view is given in one turn only the last can ever reach the
// network. The view is handed the first at once and, when the turn is over, the last if it is
// another; the engine is spared navigations it would start only to cancel them (a record set's
// MoveLast and MoveFirst give the banner three addresses in a row).
// The engine's owner keeps one per view and deletes it with the view. A QObject, so that the
// end of its turn, posted to it, goes with it.
class NavigationTurn : public QObject {
 public:
  NavigationTurn(QWidget* view, WebModule* module) : view_(view), module_(module) {}

  void Navigate(const QString& address) {
    if (open_) {
      last_ = address;
      return;
    }
    open_ = true;
    handed_ = address;
    module_->Navigate(view_, address);
    QMetaObject::invokeMethod(
        this, [this] { EndTurn(); }, Qt::QueuedConnection);
  }

 private:
  void EndTurn() {
    open_ = false;
    if (last_.has_value() && *last_ != handed_) module_->Navigate(view_, *last_);
    last_.reset();
  }

  QWidget* const view_;
  WebModule* const module_;
  bool open_ = false;
  QString handed_;
  std::optional<QString> last_;
};

// Makes the application-wide share context, if there is none yet. Lives as long as the
// program: every web view's context shares with it. It must exist before the module is loaded,
// since Qt WebEngine looks for it as its library starts. Made on another thread only where the
// platform allows it (QOpenGLContext::supportsThreadedOpenGL); it then belongs to the GUI
// thread.
void SetUpSharedGlContext() {
  if (QOpenGLContext::globalShareContext() != nullptr) return;
  auto* share = new QOpenGLContext;
  share->create();
  share->moveToThread(QCoreApplication::instance()->thread());
  qt_gl_set_global_share_context(share);
}

// How the load went on its thread: the module's library loaded by the owner's loader, or why
// not. The plugin's object is asked for afterwards, on the GUI thread (WebEngine::Impl), so
// that it belongs to that thread.
struct Loaded {
  std::string error;              // empty on success
  bool needs_gui_thread = false;  // nothing done: the platform makes GL contexts there only
};

// Loading the module: the share context (most of it the GL libraries' own start, which the
// first GL call of the process pays wherever it is made) and the libraries, together the
// longest part of the engine's start that may leave the GUI thread (their figures are in
// bench/results/startup.md). Neither touches what the GUI thread works with, so both can run
// on another thread while the agreement window stays responsive.
Loaded LoadModuleFrom(QPluginLoader& loader, const QString& path, bool on_gui_thread) {
  if (!on_gui_thread && !QOpenGLContext::supportsThreadedOpenGL()) return {{}, true};
  SetUpSharedGlContext();
  loader.setFileName(path);
  // The plugin's metadata, read from the file: what is no web module is not loaded at all.
  const QString iid = loader.metaData().value(QLatin1String("IID")).toString();
  if (iid != QLatin1String(QUORVANE_WEB_MODULE_IID)) {
    const QString what = iid.isEmpty() ? QStringLiteral("it is no Qt plugin")
                                       : QStringLiteral("it is a Qt plugin of ") + iid;
    return {
        "quorvane: " + path.toStdString() + " is not the web module (" + what.toStdString() + ")",
        false};
  }
  if (!loader.load()) {
    return {
        "quorvane: cannot load " + path.toStdString() + ": " + loader.errorString().toStdString(),
        false};
  }
  return {};
}

// The module's path, or empty (with the message printed) when there is none.
QString FindModule() {
  const QStringList candidates = ModuleCandidates();
  for (const QString& path : candidates) {
    if (QFileInfo::exists(path)) return path;
  }
  std::fprintf(stderr, "quorvane: no web module at %s\n", qPrintable(candidates.join(", ")));
  return {};
}

// How long after the user's last key, button or wheel a warm-up step may start. A step may keep
// the GUI thread long enough to be felt (the engine's own start, which the engine makes on this
// thread, most of it waiting for its helper processes; bench/results/startup.md has the
// figures), so none starts while the user is typing or scrolling; the steps go on once they
// stop. Should they never stop, the views are made as without the warm-up, when the main window
// needs them.
constexpr int kQuietMs = 250;

// The user's last input anywhere in the program, as long as the warm-up runs.
class InputWatch : public QObject {
 public:
  explicit InputWatch(QObject* parent) : QObject(parent) {
    // Qt keeps no time of the last input; a window's filter would miss a menu opened meanwhile.
    QCoreApplication::instance()->installEventFilter(this);
  }

  bool UserBusy() const { return last_input_.isValid() && last_input_.elapsed() < kQuietMs; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
        // Only a drag (of the scroll bar, of a selection) is the user at work.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) break;
        [[fallthrough]];
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        last_input_.start();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QElapsedTimer last_input_;
};

// The engine whose views are made now: the newest that is not gone.
WebEngine*& Registered() {
  static WebEngine* current = nullptr;
  return current;
}

}  // namespace

// What the engine's owner keeps. A QObject so that the loading thread can post its result to
// the GUI thread; it outlives that thread, since ending waits for the load.
struct WebEngine::Impl : QObject {
  Impl() {
    // Qt WebEngine's objects may outlive any one loader (and the engine keeps threads of its
    // own), so the library stays mapped once loaded; all symbols are bound at the load, on the
    // loading thread, not at the first call on the GUI thread.
    loader.setLoadHints(QLibrary::PreventUnloadHint | QLibrary::ResolveAllSymbolsHint);
  }

  State state = State::kNotLoaded;
  QPluginLoader loader;               // used by the loading thread while `load` is valid
  WebModule* module = nullptr;        // the plugin's object, once loaded
  QString path;                       // of the load under way
  std::future<Loaded> load;           // valid while the load is under way
  QPointer<QObject> warm_up_context;  // a warm-up waiting for the load's result
  bool warm_up_over = false;
  WebEngine* previous = nullptr;
  // The navigation turn of each view made, until the view is destroyed.
  std::unordered_map<const QWidget*, std::unique_ptr<NavigationTurn>> turns;

  // The plugin's object from the loaded library, made here on the GUI thread, or why not.
  std::string TakeModule() {
    module = qobject_cast<WebModule*>(loader.instance());
    if (module != nullptr) return {};
    return "quorvane: " + path.toStdString() + " is not the web module (" +
           loader.errorString().toStdString() + ")";
  }

  bool Adopt(Loaded loaded) {
    if (loaded.needs_gui_thread) loaded = LoadModuleFrom(loader, path, true);
    if (loaded.error.empty()) loaded.error = TakeModule();
    if (!loaded.error.empty()) {
      std::fprintf(stderr, "%s\n", loaded.error.c_str());
      state = State::kNotLoaded;
      return false;
    }
    state = State::kLoaded;
    return true;
  }

  // Waits for the load under way, if any; keeps the module if it loaded there.
  void FinishLoad() {
    if (!load.valid()) return;
    const Loaded loaded = load.get();
    if (loaded.error.empty() && !loaded.needs_gui_thread) TakeModule();
    if (state == State::kLoading) {
      state = module != nullptr ? State::kLoaded : State::kNotLoaded;
    }
  }

  // On the GUI thread, posted by the loading thread once it is done.
  void LoadArrived() {
    QObject* const context = warm_up_context.data();
    warm_up_context.clear();
    if (context == nullptr || state == State::kEnding || !Load()) return;
    StartSteps(context);
  }

  bool Load() {
    if (state == State::kEnding) return false;
    if (module != nullptr) return true;
    if (load.valid()) return Adopt(load.get());  // at most the rest of a load under way
    path = FindModule();
    return !path.isEmpty() && Adopt(LoadModuleFrom(loader, path, true));
  }

  void Navigate(QWidget* view, const QString& address) {
    // None for a view this engine did not make.
    const auto turn = turns.find(view);
    if (turn != turns.end()) turn->second->Navigate(address);
  }

  void StartSteps(QObject* context) {
    auto* watch = new InputWatch(context);
    QTimer::singleShot(1, Qt::PreciseTimer, context, [self = QPointer<Impl>(this), context, watch] {
      if (self) self->Step(context, watch);
    });
  }

  // One step of the warm-up, which the module keeps count of, then the next in a turn of its own.
  void Step(QObject* context, InputWatch* watch) {
    const QPointer<Impl> self(this);
    if (watch->UserBusy()) {
      QTimer::singleShot(kQuietMs / 5, context, [self, context, watch] {
        if (self) self->Step(context, watch);
      });
      return;
    }
    if (state == State::kEnding || !module->WarmUpStep()) {
      warm_up_over = true;
      if (state == State::kLoaded) state = State::kWarm;
      watch->deleteLater();
      return;
    }
    // A timer, not a posted call, so that what the user did meanwhile (input, paints) comes
    // first: one step per turn of the event loop.
    QTimer::singleShot(1, Qt::PreciseTimer, context, [self, context, watch] {
      if (self) self->Step(context, watch);
    });
  }
};

WebEngine::WebEngine() : impl_(std::make_unique<Impl>()) {
  impl_->previous = std::exchange(Registered(), this);
}

WebEngine::~WebEngine() {
  End();
  if (Registered() == this) Registered() = impl_->previous;
}

WebEngine& WebEngine::Current() {
  // Without a platform (the tests of the views alone), one made here lasts the process.
  if (Registered() == nullptr) new WebEngine;
  return *Registered();
}

WebEngine::State WebEngine::state() const { return impl_->state; }

bool WebEngine::Load() { return impl_->Load(); }

void WebEngine::WarmUp(QObject* context) {
  Impl& e = *impl_;
  e.warm_up_over = false;
  if (e.state == State::kEnding) return;
  if (e.module != nullptr) {
    e.StartSteps(context);
    return;
  }
  e.warm_up_context = context;
  if (e.load.valid()) return;  // its result starts the steps
  e.path = FindModule();
  if (e.path.isEmpty()) return;
  e.state = State::kLoading;
  Impl* const impl = &e;
  e.load = std::async(std::launch::async, [impl, path = e.path] {
    Loaded loaded = LoadModuleFrom(impl->loader, path, false);
    // Posted before the thread ends, to the owner, which waits for the thread before it goes.
    QMetaObject::invokeMethod(
        impl, [impl] { impl->LoadArrived(); }, Qt::QueuedConnection);
    return loaded;
  });
}

bool WebEngine::WarmUpOver() const { return impl_->warm_up_over; }

void WebEngine::Navigate(QWidget* view, const QString& address) { impl_->Navigate(view, address); }

QWidget* WebEngine::CreateView(QWidget* parent, frame::WebViewRole role) {
  Impl& e = *impl_;
  if (!e.Load()) return nullptr;
  const WebViewKind kind =
      role == frame::WebViewRole::kBanner ? WebViewKind::kBanner : WebViewKind::kChat;
  QWidget* view = e.module->CreateView(parent, kind);
  if (view == nullptr) return nullptr;
  e.turns[view] = std::make_unique<NavigationTurn>(view, e.module);
  QObject::connect(view, &QObject::destroyed, &e, [&e, view] { e.turns.erase(view); });
  e.state = State::kInUse;
  return view;
}

void WebEngine::ReleaseProfiles() {
  Impl& e = *impl_;
  e.warm_up_over = false;
  if (e.module != nullptr) e.module->ReleaseProfiles();
  if (e.state == State::kInUse || e.state == State::kWarm) e.state = State::kLoaded;
}

void WebEngine::End() {
  Impl& e = *impl_;
  if (e.state == State::kEnding) return;
  e.state = State::kEnding;
  e.warm_up_context.clear();
  e.FinishLoad();
  e.warm_up_over = false;
  // The spare pages first, then the profiles.
  if (e.module != nullptr) e.module->ReleaseProfiles();
}

bool LoadWebModule() { return WebEngine::Current().Load(); }

void WarmUpWebEngine(QObject* context) { WebEngine::Current().WarmUp(context); }

bool WebEngineWarmUpOver() { return WebEngine::Current().WarmUpOver(); }

QWidget* CreateWebView(QWidget* parent, frame::WebViewRole role) {
  return WebEngine::Current().CreateView(parent, role);
}

void NavigateWebView(QWidget* view, const QString& address) {
  WebEngine::Current().Navigate(view, address);
}

void ReleaseWebProfiles() { WebEngine::Current().ReleaseProfiles(); }

}  // namespace quorvane::qt
