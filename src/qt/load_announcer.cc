#include "qt/load_announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

namespace quorvane::qt {
namespace {

constexpr char kAnnouncerName[] = "quorvane-load-announcer";

bool IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("file");
}

// A widget of no size under the view. Showing it is what makes Qt's bridge tell the screen
// reader (a notification that becomes showing is spoken with its name); it is hidden again
// before the next announcement, so that each one is a new showing.
class Announcer : public QWidget {
 public:
  explicit Announcer(QWebEngineView* view) : QWidget(view->parentWidget()), view_(view) {
    setObjectName(QLatin1String(kAnnouncerName));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(view->x(), view->y(), 1, 1);
    hide();
    // Dies with the view.
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);
    connect(view, &QWebEngineView::loadStarted, this, [this] { load_started_ = true; });
    connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) {
      // Once for each load: a finish without its start (or a load that failed or was
      // replaced by the next one) says nothing.
      if (!ok || !load_started_) return;
      load_started_ = false;
      const QUrl url = view_->url();
      if (!IsWebAddress(url)) {
        Announce(LoadAnnouncement(view_->title(), url));
        return;
      }
      // The view's title of a page without one is made from its address; the page's own is
      // asked for, out of reach of the page's scripts.
      view_->page()->runJavaScript(
          QStringLiteral("document.title"), QWebEngineScript::ApplicationWorld,
          [announcer = QPointer<Announcer>(this), url](const QVariant& title) {
            // A page that has gone meanwhile says nothing: the next one speaks for itself. A
            // page being deleted answers with nothing (while its view is being deleted too).
            if (!title.isValid() || announcer.isNull() || announcer->view_->url() != url) return;
            announcer->Announce(LoadAnnouncement(title.toString(), url));
          });
    });
  }

 private:
  void Announce(const QString& text) {
    if (text.isEmpty()) return;
    hide();
    setAccessibleName(text);
    // Below the view: nothing of it is ever seen.
    stackUnder(view_);
    show();
  }

  QWebEngineView* const view_;
  bool load_started_ = false;
};

QAccessibleInterface* AnnouncerAccessibility(const QString& class_name, QObject* object) {
  // The class has no meta-object of its own, so Qt asks for it under QWidget's name.
  if (class_name != QLatin1String("QWidget") ||
      object->objectName() != QLatin1String(kAnnouncerName)) {
    return nullptr;
  }
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
}

}  // namespace

QString LoadAnnouncement(const QString& title, const QUrl& url) {
  if (!IsWebAddress(url)) {
    // The engine's blank page has nothing to say; the program's own pages (set as HTML) say
    // what they are.
    if (url.isEmpty() || url.toString() == QLatin1String("about:blank")) return {};
    return title;
  }
  const QString name = title.simplified();
  return QStringLiteral("%1 loaded").arg(name.isEmpty() ? url.toDisplayString() : name);
}

void InstallLoadAnnouncements() { QAccessible::installFactory(&AnnouncerAccessibility); }

void AnnounceLoads(QWebEngineView* view) { new Announcer(view); }

}  // namespace quorvane::qt
