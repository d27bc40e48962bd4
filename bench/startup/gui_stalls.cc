// How long the GUI thread is kept from the user while the web engine warms up behind the
// agreement window: the program itself (its Qt platform, its core, its web module) on a
// database, with a 2 ms precise timer whose late ticks are the stalls. From the window's first
// paint until the warm-up is over and half a second more, every gap between two ticks is
// what a key press or a scroll would have waited at most.
//   bench_gui_stalls DATABASE
// Prints one line: painted_ms, warm_ms (from the paint), longest_ms, over_16ms, over_50ms,
// and the gaps over 16 ms in order.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/program/quorvane.h"
#include "qt/qt_platform.h"
#include "qt/web_view.h"

namespace {

struct FirstPaint : QObject {
  std::function<void()> on_paint;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && on_paint) {
      watched->removeEventFilter(this);
      auto call = std::move(on_paint);
      on_paint = nullptr;
      call();
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
    return 2;
  }
  QElapsedTimer clock;
  clock.start();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  quorvane::qt::QtPlatform platform;
  std::unique_ptr<quorvane::frame::Program> program =
      quorvane::NewQuorvaneProgram(platform, std::string(argv[1]));
  platform.SetSink(program.get());

  double painted_ms = -1;
  double warm_ms = -1;
  qint64 last_tick = -1;
  std::vector<double> gaps;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(2);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last_tick >= 0) gaps.push_back(static_cast<double>(now - last_tick) / 1e6);
    last_tick = now;
    const double since_paint = static_cast<double>(now) / 1e6 - painted_ms;
    if (warm_ms < 0 && quorvane::qt::WebEngineWarmUpOver()) warm_ms = since_paint;
    if ((warm_ms >= 0 && since_paint > warm_ms + 500) || since_paint > 30000) platform.Quit(0);
  });

  FirstPaint first_paint;
  program->Start();
  QWidget* window = platform.WindowWidget("UserAgreement");
  if (window == nullptr) {
    std::fprintf(stderr, "no agreement window\n");
    return 1;
  }
  first_paint.on_paint = [&] {
    painted_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    last_tick = clock.nsecsElapsed();
    probe.start();
  };
  window->installEventFilter(&first_paint);
  const int status = platform.Run();
  platform.SetSink(nullptr);

  double longest = 0;
  int over_16 = 0;
  int over_50 = 0;
  std::string list;
  for (double g : gaps) {
    if (g > longest) longest = g;
    if (g > 16) {
      ++over_16;
      if (!list.empty()) list.push_back(',');
      list.append(std::to_string(static_cast<int>(g + 0.5)));
    }
    if (g > 50) ++over_50;
  }
  std::printf("painted_ms=%.1f warm_ms=%.1f longest_ms=%.1f over_16ms=%d over_50ms=%d gaps=%s\n",
              painted_ms, warm_ms, longest, over_16, over_50, list.c_str());
  return status;
}
