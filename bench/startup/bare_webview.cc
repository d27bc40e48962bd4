// Baseline for "I AGREE to the first ad page": a maximized window with one button where I AGREE
// is; its click hides that window, opens a maximized window with a web view of the banner's
// size and loads the page into it. The web engine is first touched by that click, as in the
// program.
//   bench_bare_webview URL
#include <QApplication>
#include <QPushButton>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const QUrl url(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("about:blank"));
  QWidget first;
  first.setWindowTitle("Bare QWebEngineView - Button");
  auto* button = new QPushButton("LOAD", &first);
  button->setGeometry(384, 656, 121, 57);
  QWidget second;
  second.setWindowTitle("Bare QWebEngineView");
  QObject::connect(button, &QPushButton::clicked, &first, [&] {
    first.hide();
    auto* view = new QWebEngineView(&second);
    view->setGeometry(0, 0, 1017, 81);  // the banner: 15255 x 1215 twips
    view->setUrl(url);
    second.showMaximized();
  });
  first.showMaximized();
  return app.exec();
}
