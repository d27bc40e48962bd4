// The desktop's notifications: org.freedesktop.Notifications on the session bus. Every call is
// asynchronous with a bounded wait, so a missing, slow or broken service shows nothing and
// holds up nothing. Qt Core and Qt D-Bus only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>

namespace quorvane::qt {

class DesktopNotifier : public QObject {
  Q_OBJECT

 public:
  // How long a call to the service may take before it counts as failed.
  static constexpr int kCallTimeoutMs = 5000;
  // Notifications followed at once; the oldest is forgotten (left on screen, its click
  // ignored) past this.
  static constexpr size_t kMaxFollowed = 64;

  explicit DesktopNotifier(QObject* parent = nullptr);

  // Asks the service to show `title` and `body` as "Quorvane", with the program's icon.
  // `clicked` runs when the user clicks it (its default action), `closed` when the service
  // reports it gone or could not show it (either at most once, never after Close). With
  // `replaces`, the id of a notification shown before, that one is replaced in place. Returns
  // this notification's id here, or 0 when there is no session bus (nothing is shown, no
  // callback runs); returns at once.
  quint64 Show(const QString& title, const QString& body, std::function<void()> clicked,
               std::function<void()> closed, quint64 replaces = 0);

  // Takes the notification off the screen; its callbacks are dropped.
  void Close(quint64 id);

  // What the service said it can do, once it answered (for the tests).
  const QStringList& capabilities() const { return capabilities_; }

 private slots:
  void OnActionInvoked(uint server_id, const QString& action);
  void OnNotificationClosed(uint server_id, uint reason);

 private:
  struct Entry {
    QString title;
    QString body;
    quint64 replaces = 0;
    uint server_id = 0;  // 0 until the service answered
    bool closing = false;
    std::function<void()> clicked;
    std::function<void()> closed;
  };

  bool Connect();
  void AskCapabilities();
  void Send(quint64 id);
  void Fail(quint64 id);
  void Forget(quint64 id);
  void CloseOnServer(uint server_id);

  bool connected_ = false;
  enum class Capabilities { kUnknown, kAsking, kKnown };
  Capabilities capabilities_state_ = Capabilities::kUnknown;
  QStringList capabilities_;
  quint64 next_id_ = 1;
  std::map<quint64, Entry> entries_;
  std::map<uint, quint64> by_server_id_;
  std::deque<quint64> order_;    // oldest first
  std::deque<quint64> waiting_;  // until the capabilities are known
};

}  // namespace quorvane::qt
