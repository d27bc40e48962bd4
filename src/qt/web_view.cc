#include "qt/web_view.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QString>
#include <QStringList>
#include <cstdio>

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

void SetUpSharedGlContext() {
  if (QOpenGLContext::globalShareContext() != nullptr) return;
  // Lives as long as the program: every web view's context shares with it.
  auto* share = new QOpenGLContext;
  share->create();
  qt_gl_set_global_share_context(share);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
    if (create_view == nullptr || navigate == nullptr) {
      std::fprintf(stderr, "quorvane: %s is not the web module\n", qPrintable(path));
      dlclose(handle);
      return false;
    }
    module = WebModule{handle, create_view, navigate};
    return true;
  }
  std::fprintf(stderr, "quorvane: no web module at %s\n", qPrintable(candidates.join(", ")));
  return false;
}

QWidget* CreateWebView(QWidget* parent) {
  if (!LoadWebModule()) return nullptr;
  return Module().create_view(parent);
}

void NavigateWebView(QWidget* view, const QString& address) { Module().navigate(view, address); }

}  // namespace quorvane::qt
