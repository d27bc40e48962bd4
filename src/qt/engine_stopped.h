// When the web engine can no longer start a page's process (its zygote is gone: killed, out of
// memory), every load of a view fails at once, its own local pages included, since each needs
// a process too. Loading again on every such end would spin. Part of the web module.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebEnginePage;

namespace quorvane::qt {

// Watches one page: an end of its process that the engine reports as none of a process's
// usual ends (normal, abnormal, crashed, killed) is a process that could not start at all. The
// page's view then shows one notice drawn by the program itself, no web page, and the engine is
// not asked again until the program's next Navigate (one attempt per call); the first such end
// is said once on stderr. The notice goes when a page of the view loads again.
class EngineStoppedGuard : public QObject {
 public:
  explicit EngineStoppedGuard(QWebEnginePage* page);

  // Called for each end of the page's process, with the engine's termination status and the
  // address the program last handed the view. True when the process could not start: the
  // notice shows, and the caller must load nothing again by itself.
  bool CouldNotStart(int termination_status, const QString& address);

  // The notice, as it reads.
  static QString NoticeText();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowNotice();
  void HideNotice();

  QWebEnginePage* const page_;
  bool said_ = false;        // the notice was said on stderr since a page last loaded
  QPointer<QLabel> notice_;  // a child of the page's view once shown
};

}  // namespace quorvane::qt
