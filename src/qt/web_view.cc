#include "qt/web_view.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMouseEvent>
#include <QObject>
#include <QOpenGLContext>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "qt/web_module.h"
#include "qt/web_profiles.h"

// Qt Gui's own hook for the application-wide share context (what Qt WebEngine sets up when it
// is initialized before the application exists, which a module loaded later cannot be). The
// documented way, Qt::AA_ShareOpenGLContexts before the application, costs the first window
// about 60 ms (measured; see src/app/main.cpp); set after it, Qt prints a warning at every
// start, so it is not set at all.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace quorvane::qt {
namespace {

struct WebModule {
  void* handle = nullptr;
  QuorvaneWebCreateView create_view = nullptr;
  QuorvaneWebNavigate navigate = nullptr;
  QuorvaneWebWarmUp warm_up = nullptr;
  QuorvaneWebReleaseSpares release_spares = nullptr;
  QuorvaneWebReleaseProfiles release_profiles = nullptr;
};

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
class NavigationTurn : public QObject {
 public:
  // Found among the view's children by this name (the class has no meta-object of its own).
  static constexpr char kObjectName[] = "quorvane-navigation-turn";

  NavigationTurn(QWidget* view, QuorvaneWebNavigate navigate)
      : QObject(view), view_(view), navigate_(navigate) {
    setObjectName(QLatin1String(kObjectName));
  }

  static NavigationTurn* Of(QWidget* view) {
    return static_cast<NavigationTurn*>(
        view->findChild<QObject*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly));
  }

  void Navigate(const QString& address) {
    if (open_) {
      last_ = address;
      return;
    }
    open_ = true;
    handed_ = address;
    navigate_(view_, address);
    QMetaObject::invokeMethod(
        this, [this] { EndTurn(); }, Qt::QueuedConnection);
  }

 private:
  void EndTurn() {
    open_ = false;
    if (last_.has_value() && *last_ != handed_) navigate_(view_, *last_);
    last_.reset();
  }

  QWidget* const view_;
  const QuorvaneWebNavigate navigate_;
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

// The module loaded and its entry points found, or why not.
struct Loaded {
  WebModule module;
  std::string error;              // empty on success
  bool needs_gui_thread = false;  // nothing done: the platform makes GL contexts there only
};

// Loading the module: the share context (about 45 ms with Mesa's software GL under Xvfb, most
// of it the GL libraries' own start, which the first GL call of the process pays wherever it
// is made) and the libraries (about 23 ms). Neither touches what the GUI thread works with, so
// both can run on another thread while the agreement window stays responsive.
Loaded LoadModuleFrom(const QString& path, bool on_gui_thread) {
  if (!on_gui_thread && !QOpenGLContext::supportsThreadedOpenGL()) return {{}, {}, true};
  SetUpSharedGlContext();
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    return {{}, "quorvane: cannot load " + path.toStdString() + ": " + dlerror(), false};
  }
  WebModule module;
  module.handle = handle;
  module.create_view =
      reinterpret_cast<QuorvaneWebCreateView>(dlsym(handle, kQuorvaneWebCreateView));
  module.navigate = reinterpret_cast<QuorvaneWebNavigate>(dlsym(handle, kQuorvaneWebNavigate));
  module.warm_up = reinterpret_cast<QuorvaneWebWarmUp>(dlsym(handle, kQuorvaneWebWarmUp));
  module.release_spares =
      reinterpret_cast<QuorvaneWebReleaseSpares>(dlsym(handle, kQuorvaneWebReleaseSpares));
  module.release_profiles =
      reinterpret_cast<QuorvaneWebReleaseProfiles>(dlsym(handle, kQuorvaneWebReleaseProfiles));
  if (module.create_view == nullptr || module.navigate == nullptr || module.warm_up == nullptr ||
      module.release_spares == nullptr || module.release_profiles == nullptr) {
    dlclose(handle);
    return {{}, "quorvane: " + path.toStdString() + " is not the web module", false};
  }
  return {module, {}, false};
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

// How long after the user's last key, button or wheel a warm-up step may start. A step keeps
// the GUI thread for up to about 50 ms (the engine's own start, which the engine makes on
// this thread, most of it waiting for its helper processes), so none starts while the user is
// typing or scrolling; the steps go on once they stop. Should they never stop, the views are
// made as without the warm-up, when the main window needs them.
constexpr int kQuietMs = 250;

// The user's last input anywhere in the program, as long as the warm-up runs.
class InputWatch : public QObject {
 public:
  explicit InputWatch(QObject* parent) : QObject(parent) {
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
  State state = State::kNotLoaded;
  WebModule module;
  QString path;                       // of the load under way
  std::future<Loaded> load;           // valid while the load is under way
  QPointer<QObject> warm_up_context;  // a warm-up waiting for the load's result
  bool warm_up_over = false;
  WebEngine* previous = nullptr;

  bool Adopt(Loaded loaded) {
    if (loaded.needs_gui_thread) loaded = LoadModuleFrom(path, true);
    if (!loaded.error.empty()) {
      std::fprintf(stderr, "%s\n", loaded.error.c_str());
      state = State::kNotLoaded;
      return false;
    }
    module = loaded.module;
    state = State::kLoaded;
    return true;
  }

  // Waits for the load under way, if any; keeps the module if it loaded here.
  void FinishLoad() {
    if (!load.valid()) return;
    const Loaded loaded = load.get();
    if (loaded.error.empty() && !loaded.needs_gui_thread) module = loaded.module;
    if (state == State::kLoading) {
      state = module.handle != nullptr ? State::kLoaded : State::kNotLoaded;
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
    if (module.handle != nullptr) return true;
    if (load.valid()) return Adopt(load.get());  // at most the rest of a load under way
    path = FindModule();
    return !path.isEmpty() && Adopt(LoadModuleFrom(path, true));
  }

  void StartSteps(QObject* context) {
    auto* watch = new InputWatch(context);
    QTimer::singleShot(1, Qt::PreciseTimer, context, [self = QPointer<Impl>(this), context, watch] {
      if (self) self->Step(context, watch, 0);
    });
  }

  void Step(QObject* context, InputWatch* watch, int step) {
    const QPointer<Impl> self(this);
    if (watch->UserBusy()) {
      QTimer::singleShot(kQuietMs / 5, context, [self, context, watch, step] {
        if (self) self->Step(context, watch, step);
      });
      return;
    }
    const int next = state == State::kEnding ? -1 : module.warm_up(step);
    if (next < 0) {
      warm_up_over = true;
      if (state == State::kLoaded) state = State::kWarm;
      watch->deleteLater();
      return;
    }
    // A timer, not a posted call, so that what the user did meanwhile (input, paints) comes
    // first: one step per turn of the event loop.
    QTimer::singleShot(1, Qt::PreciseTimer, context, [self, context, watch, next] {
      if (self) self->Step(context, watch, next);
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
  if (e.module.handle != nullptr) {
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
    Loaded loaded = LoadModuleFrom(path, false);
    // Posted before the thread ends, to the owner, which waits for the thread before it goes.
    QMetaObject::invokeMethod(
        impl, [impl] { impl->LoadArrived(); }, Qt::QueuedConnection);
    return loaded;
  });
}

bool WebEngine::WarmUpOver() const { return impl_->warm_up_over; }

void WebEngine::ReleaseSpares() {
  Impl& e = *impl_;
  e.FinishLoad();
  e.warm_up_over = false;
  if (e.module.release_spares != nullptr) e.module.release_spares();
  if (e.state == State::kWarm) e.state = State::kLoaded;
}

QWidget* WebEngine::CreateView(QWidget* parent, frame::WebViewRole role) {
  Impl& e = *impl_;
  if (!e.Load()) return nullptr;
  const WebViewKind kind =
      role == frame::WebViewRole::kBanner ? WebViewKind::kBanner : WebViewKind::kChat;
  QWidget* view = e.module.create_view(parent, static_cast<int>(kind));
  if (view == nullptr) return nullptr;
  new NavigationTurn(view, e.module.navigate);
  e.state = State::kInUse;
  return view;
}

void WebEngine::ReleaseProfiles() {
  Impl& e = *impl_;
  if (e.module.release_profiles != nullptr) e.module.release_profiles();
  if (e.state == State::kInUse || e.state == State::kWarm) e.state = State::kLoaded;
}

void WebEngine::End() {
  Impl& e = *impl_;
  if (e.state == State::kEnding) return;
  e.state = State::kEnding;
  e.warm_up_context.clear();
  e.FinishLoad();
  e.warm_up_over = false;
  if (e.module.release_spares != nullptr) e.module.release_spares();
  if (e.module.release_profiles != nullptr) e.module.release_profiles();
}

bool LoadWebModule() { return WebEngine::Current().Load(); }

void WarmUpWebEngine(QObject* context) { WebEngine::Current().WarmUp(context); }

bool WebEngineWarmUpOver() { return WebEngine::Current().WarmUpOver(); }

void ReleaseSpareWebPages() { WebEngine::Current().ReleaseSpares(); }

QWidget* CreateWebView(QWidget* parent, frame::WebViewRole role) {
  return WebEngine::Current().CreateView(parent, role);
}

void NavigateWebView(QWidget* view, const QString& address) {
  NavigationTurn::Of(view)->Navigate(address);
}

void ReleaseWebProfiles() { WebEngine::Current().ReleaseProfiles(); }

}  // namespace quorvane::qt
