// Quorvane: resolves the database path, builds the Qt platform and runs the program on it.
// The program takes no arguments and reads no settings.
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "app/logging_rules.h"
#include "core/program/quorvane.h"
#include "paths/user_folders.h"
#include "qt/qt_platform.h"

int main(int argc, char** argv) {
  // Chromium refuses to start as root with its sandbox on. The variable (not a command-line
  // flag) keeps whatever QTWEBENGINE_CHROMIUM_FLAGS holds intact. Never for a normal user.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  quorvane::app::QuietQtLogging();
  // Qt WebEngine 6.4 hands the pages' content to screen readers on Linux only with this set.
  // It costs nothing until an assistive technology turns accessibility on.
  setenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1", 0);
  // No Qt::AA_ShareOpenGLContexts, although Qt WebEngine's documentation asks for it here: set
  // before the application exists, it makes the application create its GL share context at
  // once, before the first window, which then paints about 60 ms later on a software-GL display
  // (bench/results/share_context.md). The web module's loader makes the share context itself,
  // after the first paint and on another thread (src/qt/web_view.cc); the attribute is only
  // what QOpenGLWidget and QQuickWidget read when moved to another window, which no view is.
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  int status = 0;
  {
    quorvane::qt::QtPlatform platform;
    std::unique_ptr<quorvane::frame::Program> program =
        quorvane::NewQuorvaneProgram(platform, quorvane::paths::DatabasePathForThisUser());
    platform.SetSink(program.get());
    // A logout, a service manager or `kill` ends the program as closing its window does, so
    // that what the chat view keeps (a room's login) is written first.
    platform.EndOnTerminationSignals();
    program->Start();
    status = platform.Run();
    platform.SetSink(nullptr);
  }
  return status;
}
