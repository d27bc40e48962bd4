// Start-up baseline: the least a Qt Widgets program does to show a window of the agreement
// window's kind (maximized, a text box and two buttons at the same places, the same text).
//   bench_bare_widgets TEXT
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Bare Qt Widgets window");
  // Twips of the agreement window's layout at 15 twips a pixel.
  auto* text = new QPlainTextEdit(&window);
  text->setGeometry(8, 8, 1001, 625);
  if (argc > 1) text->setPlainText(QString::fromLocal8Bit(argv[1]));
  auto* agree = new QPushButton("I AGREE", &window);
  agree->setGeometry(384, 656, 121, 57);
  auto* disagree = new QPushButton("I DISAGREE", &window);
  disagree->setGeometry(560, 656, 113, 57);
  QObject::connect(disagree, &QPushButton::clicked, &app, &QApplication::quit);
  text->setFocus();
  window.showMaximized();
  return app.exec();
}
