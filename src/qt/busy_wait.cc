/*
 * Keeps the windows painting while a slow call runs on a worker thread. RunWhileBusy sets up the
 * cursor and the input filter, then sits in a local event loop until the worker posts its quit. An
 * exception from the call is carried back and thrown again on the calling thread.
 */
#include "qt/busy_wait.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <exception>
#include <thread>

namespace quorvane::qt {
namespace {

// Drops the input of the whole program while it lives.
class InputDropped : public QObject {
 public:
  // A filter on the application object sees events before their receivers do, so one filter covers
  // all the windows.
  InputDropped() { qApp->installEventFilter(this); }
  ~InputDropped() override { qApp->removeEventFilter(this); }
  InputDropped(const InputDropped&) = delete;
  InputDropped& operator=(const InputDropped&) = delete;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::InputMethod:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      // Paint, timer and close events pass, so their handlers can run in the middle of the wait.
      default:
        return false;
    }
  }
};

class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

void RunWhileBusy(const std::function<void()>& work) {
  const BusyCursor cursor;
  const InputDropped input;
  QEventLoop loop;
  std::exception_ptr failure;
  // The loop quits through its own event queue, so a call that returns before the loop runs
  // still ends it.
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      // An exception leaving the thread's function would terminate the program, so it is stored
      // instead.
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  // The join comes before `failure` is read, so the worker's write is complete and visible, and
  // before `loop` and `work`, which the worker uses by reference, can go away.
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvane::qt
