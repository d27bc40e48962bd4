#include "qt/web_zoom.h"

#include <QChildEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QObject>
#include <QSaveFile>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <cstdio>

namespace quorvane::qt {
namespace {

constexpr char kZoomFileName[] = "zoom";
// A wheel's notch; finer wheels and touchpads add up to it.
constexpr int kWheelNotch = 120;

QString ZoomFile(const QString& folder) {
  return QDir(folder).filePath(QLatin1String(kZoomFileName));
}

// The zoom keys, as Chromium has them: with Ctrl (and Shift, which Plus needs on many layouts),
// on the main keys or the keypad. 0: not a zoom key.
int ZoomKeyDirection(const QKeyEvent& key) {
  const Qt::KeyboardModifiers others =
      key.modifiers() & ~(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
  if (!(key.modifiers() & Qt::ControlModifier) || others != Qt::NoModifier) return 0;
  switch (key.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      return 1;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return -1;
    case Qt::Key_0:
      return 2;  // the default
    default:
      return 0;
  }
}

// Watches the view and the engine's widget inside it (which gets the input, and which the
// engine may make anew), taking the zoom keys and Ctrl+wheel before the engine does.
class ZoomInput : public QObject {
 public:
  ZoomInput(QWebEngineView* view, bool zooms, QString folder)
      : QObject(view), view_(view), zooms_(zooms), folder_(std::move(folder)) {
    Watch(view);
    for (QObject* child : view->children()) {
      if (child->isWidgetType()) Watch(child);
    }
    if (zooms_) {
      percent_ = folder_.isEmpty() ? kDefaultZoomPercent : ReadZoomPercent(folder_);
      view_->page()->setZoomFactor(ZoomFactor(percent_));
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (watched == view_ && child->isWidgetType()) Watch(child);
        return false;
      }
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int direction = ZoomKeyDirection(*key);
        if (direction == 0) return false;
        // Taken as a key of the view's, not a shortcut; then handled on its press.
        if (event->type() == QEvent::ShortcutOverride) {
          event->accept();
          return true;
        }
        if (zooms_) Zoom(direction == 2 ? 0 : direction);
        return true;
      }
      case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
        if (zooms_) {
          wheel_ += wheel->angleDelta().y();
          while (wheel_ >= kWheelNotch) {
            wheel_ -= kWheelNotch;
            Zoom(1);
          }
          while (wheel_ <= -kWheelNotch) {
            wheel_ += kWheelNotch;
            Zoom(-1);
          }
        }
        return true;
      }
      default:
        return false;
    }
  }

 private:
  void Watch(QObject* object) { object->installEventFilter(this); }

  void Zoom(int direction) {
    const int next = NextZoomPercent(percent_, direction);
    if (next == percent_) return;
    percent_ = next;
    view_->page()->setZoomFactor(ZoomFactor(percent_));
    if (!folder_.isEmpty() && !WriteZoomPercent(folder_, percent_)) {
      std::fprintf(stderr, "quorvane: cannot keep the chat view's zoom in %s\n",
                   qPrintable(ZoomFile(folder_)));
    }
  }

  QWebEngineView* const view_;
  const bool zooms_;
  const QString folder_;
  int percent_ = kDefaultZoomPercent;
  int wheel_ = 0;
};

}  // namespace

double ZoomFactor(int percent) {
  if (percent == 33) return 1.0 / 3.0;
  if (percent == 67) return 2.0 / 3.0;
  return percent / 100.0;
}

int ReadZoomPercent(const QString& folder) {
  QFile file(ZoomFile(folder));
  if (!file.open(QIODevice::ReadOnly)) return kDefaultZoomPercent;
  bool ok = false;
  const int percent = QString::fromLatin1(file.read(16)).trimmed().toInt(&ok);
  return ok && IsZoomStep(percent) ? percent : kDefaultZoomPercent;
}

bool WriteZoomPercent(const QString& folder, int percent) {
  if (!QDir().mkpath(folder)) return false;
  QSaveFile file(ZoomFile(folder));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QByteArray::number(percent) + '\n');
  return file.commit();
}

void ZoomAsATab(QWebEngineView* view, const QString& folder) { new ZoomInput(view, true, folder); }

void NeverZoom(QWebEngineView* view) { new ZoomInput(view, false, {}); }

}  // namespace quorvane::qt
