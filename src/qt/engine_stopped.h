// When the web engine can no longer start a page's process (its zygote is gone: killed, out of
// memory), every load of a view fails at once, its own local pages included, since each needs
// a process too. Loading again on every such end would spin. Part of the web module.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWebEnginePage;

namespace quorvane::qt {

// Watches one page's process: an end that the engine reports as none of a process's usual ends
// (normal, abnormal, crashed, killed) is a process that could not start at all. The page's view
// then shows one notice drawn by the program itself, no web page, and the engine is not asked
// again until the program's next Navigate (one attempt per call); the first such end is said
// once on stderr, with the address the program last handed the view. The notice goes when a
// page of the view loads again. Every other end is passed on.
class EngineStoppedGuard : public QObject {
 public:
  // A child of `page`. `address` gives the address the program last handed the view; `ended`
  // gets the engine's status of every end of a process that did start.
  EngineStoppedGuard(QWebEnginePage* page, std::function<QString()> address,
                     std::function<void(int status)> ended);

  // The notice, as it reads.
  static QString NoticeText();

  // Hears the page's renderProcessTerminated without a connection of Qt's typed kind, which
  // would read the engine's status as the enum that a failed launch lies outside of.
  int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Ended(int status);
  void ShowNotice();
  void HideNotice();

  QWebEnginePage* const page_;
  const std::function<QString()> address_;
  const std::function<void(int status)> ended_;
  bool said_ = false;        // the notice was said on stderr since a page last loaded
  QPointer<QLabel> notice_;  // a child of the page's view once shown
};

}  // namespace quorvane::qt
