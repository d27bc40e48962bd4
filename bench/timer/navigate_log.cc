// Preloaded into a program under the timer benchmark (LD_PRELOAD), this logs the moment each
// address is handed to a web view, before the web engine does anything with it: the rotation's
// own timing, without the engine's way to the network. It stands in for
// QWebEngineView::setUrl, logs "<CLOCK_MONOTONIC ns> <address>" to the file named by
// QUORVANE_BENCH_NAVIGATE_LOG, and calls the real one. Nothing in the program knows of it.
#include <dlfcn.h>
#include <time.h>

#include <QUrl>
#include <cstdio>
#include <cstdlib>

class QWebEngineView;

namespace {

using SetUrl = void (*)(QWebEngineView*, const QUrl&);

std::FILE* Log() {
  static std::FILE* log = [] {
    const char* path = std::getenv("QUORVANE_BENCH_NAVIGATE_LOG");
    return path != nullptr ? std::fopen(path, "a") : nullptr;
  }();
  return log;
}

}  // namespace

// QWebEngineView::setUrl(const QUrl&), by its mangled name: a member function takes `this` as
// its first argument.
extern "C" void _ZN14QWebEngineView6setUrlERK4QUrl(QWebEngineView* self, const QUrl& url) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  static const auto real =
      reinterpret_cast<SetUrl>(dlsym(RTLD_NEXT, "_ZN14QWebEngineView6setUrlERK4QUrl"));
  if (std::FILE* log = Log(); log != nullptr) {
    std::fprintf(log, "%lld %s\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                 url.toString().toUtf8().constData());
    std::fflush(log);
  }
  real(self, url);
}
