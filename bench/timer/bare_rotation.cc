// Baseline for the timer benchmark: the same rotation without the program, a precise 1000 ms
// QTimer counting ticks and a QWebEngineView handed each ad's address, with the program's
// restart rule (an interval change, the wrap included, stops and starts the timer). What this
// measures beyond the intervals is the cost of Qt, the web engine and the machine alone.
//   bench_bare_rotation ADDRESS_PATTERN SECONDS,SECONDS,...   (pattern with one %1: the index)
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>
#include <vector>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  const QString pattern = QString::fromLocal8Bit(argv[1]);
  std::vector<int> seconds;
  for (const QString& s : QString::fromLocal8Bit(argv[2]).split(',')) seconds.push_back(s.toInt());
  if (seconds.empty()) return 2;

  QWidget window;
  window.setWindowTitle("Bare rotation");
  auto* view = new QWebEngineView(&window);
  view->setGeometry(0, 0, 1017, 81);
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(1000);
  size_t current = 0;
  int ticks = 0;
  auto address = [&](size_t i) { return QUrl(pattern.arg(i, 3, 10, QChar('0'))); };
  QObject::connect(&timer, &QTimer::timeout, &app, [&] {
    if (++ticks != seconds[current]) return;
    const size_t next = (current + 1) % seconds.size();
    if (next == 0 || seconds[next] != seconds[current]) {
      timer.stop();
      timer.start();
    }
    current = next;
    view->setUrl(address(current));
    ticks = 0;
  });
  view->setUrl(address(0));
  timer.start();
  window.showMaximized();
  return app.exec();
}
