#include "qt/notification_gate.h"

#include <QApplication>
#include <QDir>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEngineNotification>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "qt/desktop_notifier.h"
#include "qt/permission_bar.h"
#include "qt/site_permissions.h"

namespace quorvane::qt {
namespace {

constexpr char kAskerName[] = "quorvane-notification-asker";

QWebEnginePage::PermissionPolicy PolicyOf(bool allow) {
  return allow ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser;
}

}  // namespace

// The answers, the notifications on show and where they go.
class NotificationGate::Gate : public QObject {
 public:
  explicit Gate(QWebEngineProfile* profile)
      : permissions_(profile->isOffTheRecord()
                         ? QString()
                         : QDir(profile->persistentStoragePath())
                               .filePath(QLatin1String(kSitePermissionsFile))),
        notifier_(new DesktopNotifier(this)) {
    profile->setNotificationPresenter([this](std::unique_ptr<QWebEngineNotification> notification) {
      Present(std::move(notification));
    });
  }

  SitePermissions& permissions() { return permissions_; }

  void SetView(QWebEngineView* view) { view_ = view; }

  // Tells the profile's permission store what was answered before, so that a page sees
  // "granted" or "denied" without asking.
  void ApplyTo(QWebEnginePage* page) {
    for (const auto& [site, decision] : permissions_.Decisions()) {
      page->setFeaturePermission(QUrl(site), QWebEnginePage::Notifications,
                                 PolicyOf(decision == SiteDecision::kAllow));
    }
  }

 private:
  struct Shown {
    quint64 id = 0;  // the notifier's
    std::unique_ptr<QWebEngineNotification> notification;
  };

  void Present(std::unique_ptr<QWebEngineNotification> notification) {
    // The engine shows only what an allowed site sends; this is the program's own word on it.
    if (permissions_.Decision(SiteOf(notification->origin())) != SiteDecision::kAllow) return;
    // One with the tag of one on show takes its place (a chat's "3 new messages" after "2").
    quint64 replaces = 0;
    for (const auto& [key, shown] : shown_) {
      if (!shown.notification->tag().isEmpty() && shown.notification->matches(notification.get())) {
        replaces = shown.id;
        Drop(key, false);
        break;
      }
    }
    // Keys are never used again, so that a late callback of one finds nothing of another.
    const quint64 key = next_key_++;
    QPointer<QWebEngineNotification> weak(notification.get());
    const quint64 id = notifier_->Show(
        notification->title(), notification->message(),
        [this, weak] {
          RaiseWindow();
          if (weak) weak->click();
        },
        [this, key] { Drop(key, true); }, replaces);
    // No session bus: nothing to show it, nothing to keep.
    if (id == 0) return;
    connect(notification.get(), &QWebEngineNotification::closed, this, [this, key] {
      // The page closed it.
      const auto it = shown_.find(key);
      if (it == shown_.end()) return;
      notifier_->Close(it->second.id);
      Drop(key, false);
    });
    notification->show();
    shown_[key] = Shown{id, std::move(notification)};
    while (shown_.size() > DesktopNotifier::kMaxFollowed) Drop(shown_.begin()->first, false);
    AskForAttention();
  }

  // Forgets a notification; `tell_page`: its page hears that it was closed.
  void Drop(quint64 key, bool tell_page) {
    const auto it = shown_.find(key);
    if (it == shown_.end()) return;
    QWebEngineNotification* notification = it->second.notification.release();
    shown_.erase(it);
    notification->disconnect(this);
    if (tell_page) notification->close();
    // Not from inside its own signal.
    notification->deleteLater();
  }

  // The window system's "demands attention" until the user comes back to the main window.
  void AskForAttention() {
    if (view_.isNull()) return;
    QWidget* window = view_->window();
    if (!window->isActiveWindow()) QApplication::alert(window);
  }

  void RaiseWindow() {
    if (view_.isNull()) return;
    QWidget* window = view_->window();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
  }

  SitePermissions permissions_;
  DesktopNotifier* notifier_;
  QPointer<QWebEngineView> view_;
  quint64 next_key_ = 1;
  std::map<quint64, Shown> shown_;  // oldest first
};

namespace {

// One per chat view: the questions its page asked, one bar.
class Asker : public QObject {
 public:
  Asker(QWebEngineView* view, QWebEnginePage* page, SitePermissions* permissions)
      : QObject(view), view_(view), page_(page), permissions_(permissions) {
    setObjectName(QLatin1String(kAskerName));
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
              if (feature == QWebEnginePage::Notifications) Request(origin);
            });
    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
      // A question lasts as long as the page of the site that asked: another site's page
      // leaves it unanswered, to be asked again when that site asks again.
      if (!pending_.empty() && SiteOf(url) != page_site_) WithdrawAll();
    });
  }

 private:
  void Request(const QUrl& origin) {
    const QString site = SiteOf(origin);
    const SiteDecision decision = permissions_->Decision(site);
    if (site.isEmpty() || decision != SiteDecision::kAsk) {
      page_->setFeaturePermission(origin, QWebEnginePage::Notifications,
                                  PolicyOf(decision == SiteDecision::kAllow));
      return;
    }
    if (pending_.empty()) page_site_ = SiteOf(page_->url());
    std::vector<QUrl>& origins = pending_[site];
    if (std::find(origins.begin(), origins.end(), origin) == origins.end())
      origins.push_back(origin);
    if (bar_.isNull() || !bar_->Asking()) AskNext();
  }

  void AskNext() {
    if (pending_.empty()) {
      RemoveBar();
      return;
    }
    // Made for a question and gone after it, so that nothing of it is there for a screen
    // reader to find while no site asks.
    if (bar_.isNull()) bar_ = new PermissionBar(view_);
    const QString site = pending_.begin()->first;
    bar_->Ask(SiteForDisplay(site), [this, site](bool allow) { Answer(site, allow); });
  }

  void Answer(const QString& site, bool allow) {
    QString error;
    if (!permissions_->Remember(site, allow ? SiteDecision::kAllow : SiteDecision::kBlock,
                                &error)) {
      std::fprintf(stderr, "quorvane: the answer for %s lasts for this run only: %s\n",
                   qPrintable(site), qPrintable(error));
    }
    const auto it = pending_.find(site);
    if (it != pending_.end()) {
      const std::vector<QUrl> origins = std::move(it->second);
      pending_.erase(it);
      for (const QUrl& origin : origins) {
        page_->setFeaturePermission(origin, QWebEnginePage::Notifications, PolicyOf(allow));
      }
    }
    AskNext();
  }

  void WithdrawAll() {
    pending_.clear();
    RemoveBar();
  }

  void RemoveBar() {
    if (bar_.isNull()) return;
    bar_->Withdraw();
    // Not at once: this may run inside the bar's own button's click.
    bar_->deleteLater();
    bar_ = nullptr;
  }

  QWebEngineView* const view_;
  QWebEnginePage* const page_;
  SitePermissions* const permissions_;  // the gate's, which outlives every view
  QPointer<PermissionBar> bar_;
  QString page_site_;  // the page's site when the first question on show came
  std::map<QString, std::vector<QUrl>> pending_;
};

}  // namespace

NotificationGate::NotificationGate(QWebEngineProfile* profile)
    : gate_(std::make_unique<Gate>(profile)) {}

NotificationGate::~NotificationGate() = default;

void NotificationGate::Attach(QWebEngineView* view, QWebEnginePage* page) {
  gate_->SetView(view);
  gate_->ApplyTo(page);
  new Asker(view, page, &gate_->permissions());
}

}  // namespace quorvane::qt
