#include "qt/web_view.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QOpenGLContext>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <optional>

#include "qt/web_module.h"

// Qt Gui's own hook for the application-wide share context (what Qt WebEngine sets up when it
// is initialized before the application exists, which a module loaded later cannot be).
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
};

WebModule& Module() {
  static WebModule module;
  return module;
}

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

  explicit NavigationTurn(QWidget* view) : QObject(view), view_(view) {
    setObjectName(QLatin1String(kObjectName));
  }

  static NavigationTurn* Of(QWidget* view) {
    return static_cast<NavigationTurn*>(view->findChild<QObject*>(
        QLatin1String(kObjectName), Qt::FindDirectChildrenOnly));
  }

  void Navigate(const QString& address) {
    if (open_) {
      last_ = address;
      return;
    }
    open_ = true;
    handed_ = address;
    Module().navigate(view_, address);
    QMetaObject::invokeMethod(this, [this] { EndTurn(); }, Qt::QueuedConnection);
  }

 private:
  void EndTurn() {
    open_ = false;
    if (last_.has_value() && *last_ != handed_) Module().navigate(view_, *last_);
    last_.reset();
  }

  QWidget* const view_;
  bool open_ = false;
  QString handed_;
  std::optional<QString> last_;
};

void SetUpSharedGlContext() {
  if (QOpenGLContext::globalShareContext() != nullptr) return;
  // Lives as long as the program: every web view's context shares with it.
  auto* share = new QOpenGLContext;
  share->create();
  qt_gl_set_global_share_context(share);
}

}  // namespace

bool LoadWebModule() {
  WebModule& module = Module();
  if (module.handle != nullptr) return true;
  const QStringList candidates = ModuleCandidates();
  for (const QString& path : candidates) {
    if (!QFileInfo::exists(path)) continue;
    SetUpSharedGlContext();
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::fprintf(stderr, "quorvane: cannot load %s: %s\n", qPrintable(path), dlerror());
      return false;
    }
    auto create_view =
        reinterpret_cast<QuorvaneWebCreateView>(dlsym(handle, kQuorvaneWebCreateView));
    auto navigate = reinterpret_cast<QuorvaneWebNavigate>(dlsym(handle, kQuorvaneWebNavigate));
    auto warm_up = reinterpret_cast<QuorvaneWebWarmUp>(dlsym(handle, kQuorvaneWebWarmUp));
    auto release_spares =
        reinterpret_cast<QuorvaneWebReleaseSpares>(dlsym(handle, kQuorvaneWebReleaseSpares));
    if (create_view == nullptr || navigate == nullptr || warm_up == nullptr ||
        release_spares == nullptr) {
      std::fprintf(stderr, "quorvane: %s is not the web module\n", qPrintable(path));
      dlclose(handle);
      return false;
    }
    module = WebModule{handle, create_view, navigate, warm_up, release_spares};
    return true;
  }
  std::fprintf(stderr, "quorvane: no web module at %s\n", qPrintable(candidates.join(", ")));
  return false;
}

namespace {

bool warm_up_over = false;

void RunWarmUpStep(QObject* context, int step) {
  const int next = Module().warm_up(step);
  if (next < 0) {
    warm_up_over = true;
    return;
  }
  // Queued behind whatever the user did meanwhile: one step per turn of the event loop.
  QTimer::singleShot(0, context, [context, next] { RunWarmUpStep(context, next); });
}

}  // namespace

void WarmUpWebEngine(QObject* context) {
  warm_up_over = false;
  if (!LoadWebModule()) return;
  QTimer::singleShot(0, context, [context] { RunWarmUpStep(context, 0); });
}

bool WebEngineWarmUpOver() { return warm_up_over; }

void ReleaseSpareWebPages() {
  warm_up_over = false;
  if (Module().release_spares != nullptr) Module().release_spares();
}

QWidget* CreateWebView(QWidget* parent) {
  if (!LoadWebModule()) return nullptr;
  QWidget* view = Module().create_view(parent);
  if (view != nullptr) new NavigationTurn(view);
  return view;
}

void NavigateWebView(QWidget* view, const QString& address) {
  NavigationTurn::Of(view)->Navigate(address);
}

}  // namespace quorvane::qt
