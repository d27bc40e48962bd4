/*
 * Follows each desktop notification from Show until the service reports it closed, a call fails or
 * it is dropped. Show files it in entries_ under an id of this class, and it waits in waiting_
 * until the service's capabilities are known; Send then hands it over, and the answer brings the
 * service's own id. by_server_id_ leads the service's signals from that id back to the entry.
 * Entries leave only through Forget, which keeps entries_, order_ and by_server_id_ in step, and
 * callbacks are taken out of their entry before they run, as they may call back in here.
 */
#include "qt/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <algorithm>
#include <utility>

namespace quorvane::qt {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// A page's text is shown as text: bounded, no control characters but line breaks, and, where
// the service reads markup, with its markup characters escaped (so no page makes the service
// show a link or an image, a local file's among them).
QString Clean(const QString& text, qsizetype limit, bool markup) {
  // The limit counts UTF-16 units before escaping, so the cut never falls inside an escape. A
  // title of 250 units cut at 200 comes out as 200 and an ellipsis, 201 in all.
  QString out;
  out.reserve(std::min(text.size(), limit));
  for (const QChar c : text.left(limit)) {
    if (c == QLatin1Char('\n')) {
      out += c;
    } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
      out += QLatin1Char(' ');
    } else {
      out += c;
    }
  }
  if (text.size() > limit) out += QChar(0x2026);
  return markup ? out.toHtmlEscaped() : out;
}

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

// Tried again by each Show until the bus is there, since connected_ stays false on failure; after
// a success it is not repeated, so the signals are hooked up once.
bool DesktopNotifier::Connect() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
              SLOT(OnActionInvoked(uint, QString)));
  bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
              SLOT(OnNotificationClosed(uint, uint)));
  return true;
}

void DesktopNotifier::AskCapabilities() {
  // Set before the call goes out, so that further calls of Show only queue their ids and one
  // question serves them all.
  capabilities_state_ = Capabilities::kAsking;
  const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("GetCapabilities"));
  auto* watcher = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<QStringList> reply = *w;
    // No service (or one that does not answer): asked again with the next notification, as
    // one may have started meanwhile; these ones are not shown.
    if (reply.isError()) {
      capabilities_state_ = Capabilities::kUnknown;
      std::deque<quint64> dropped;
      // Swapped out first: a closed callback run by Fail may call Show, which then queues into an
      // empty waiting_ and, the state being unknown again, asks afresh.
      dropped.swap(waiting_);
      for (quint64 id : dropped) Fail(id);
      return;
    }
    capabilities_ = reply.value();
    capabilities_state_ = Capabilities::kKnown;
    std::deque<quint64> ready;
    ready.swap(waiting_);
    for (quint64 id : ready) Send(id);
  });
}

quint64 DesktopNotifier::Show(const QString& title, const QString& body,
                              std::function<void()> clicked, std::function<void()> closed,
                              quint64 replaces) {
  if (!connected_) connected_ = Connect();
  if (!connected_) return 0;
  // Ids start at 1, which leaves 0 free to mean no notification.
  const quint64 id = next_id_++;
  Entry entry;
  entry.title = title;
  entry.body = body;
  entry.replaces = replaces;
  entry.clicked = std::move(clicked);
  entry.closed = std::move(closed);
  entries_.emplace(id, std::move(entry));
  order_.push_back(id);
  while (order_.size() > kMaxFollowed) Forget(order_.front());
  if (capabilities_state_ == Capabilities::kKnown) {
    Send(id);
  } else {
    waiting_.push_back(id);
    if (capabilities_state_ == Capabilities::kUnknown) AskCapabilities();
  }
  return id;
}

void DesktopNotifier::Send(quint64 id) {
  // An id may outlive its entry in waiting_: Forget does not look there, so one pushed out past
  // kMaxFollowed is passed over here.
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  Entry& entry = it->second;
  const bool markup = capabilities_.contains(QStringLiteral("body-markup"));
  uint replaces_id = 0;
  if (entry.replaces != 0) {
    const auto old = entries_.find(entry.replaces);
    if (old != entries_.end()) {
      // Still 0 when the service has not answered for the old one: this one is then shown as new,
      // and the old one's late answer finds no entry and is closed on the server.
      replaces_id = old->second.server_id;
      // The old one is this one now: its callbacks go, its place on screen stays.
      old->second.clicked = nullptr;
      old->second.closed = nullptr;
      if (replaces_id != 0) by_server_id_.erase(replaces_id);
      old->second.server_id = 0;
      Forget(entry.replaces);
    }
  }
  QStringList actions;
  if (capabilities_.contains(QStringLiteral("actions"))) {
    // Actions go as pairs of key and label; the key comes back in ActionInvoked, where
    // OnActionInvoked compares it.
    actions << QStringLiteral("default") << QStringLiteral("Open");
  }
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quorvane"));
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // Notify takes its arguments in this order and with these types. A replaces id of 0 asks for a
  // new notification, and -1 leaves the time on screen to the service.
  call << QStringLiteral("Quorvane") << replaces_id << QStringLiteral("quorvane")
       << Clean(entry.title, 200, false) << Clean(entry.body, 1000, markup) << actions << hints
       << qint32(-1);
  auto* watcher = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, id](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            const auto found = entries_.find(id);
            if (reply.isError()) {
              Fail(id);
              return;
            }
            const uint server_id = reply.value();
            if (found == entries_.end() || found->second.closing) {
              // Closed, or forgotten, while the service was still showing it.
              if (found != entries_.end()) Forget(id);
              CloseOnServer(server_id);
              return;
            }
            // Both directions are set together, as Forget needs server_id to find what to erase
            // from by_server_id_.
            found->second.server_id = server_id;
            by_server_id_[server_id] = id;
          });
}

void DesktopNotifier::Close(quint64 id) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  it->second.clicked = nullptr;
  it->second.closed = nullptr;
  if (it->second.server_id == 0) {
    // Not shown yet: closed when the service answers.
    it->second.closing = true;
    return;
  }
  // The entry goes at once, so a NotificationClosed that follows finds no id and runs nothing.
  CloseOnServer(it->second.server_id);
  Forget(id);
}

void DesktopNotifier::CloseOnServer(uint server_id) {
  const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("CloseNotification"))
                            << server_id;
  auto* watcher = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}

void DesktopNotifier::Fail(quint64 id) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  // Empty if Close came first, so a failure after Close stays silent.
  std::function<void()> closed = std::move(it->second.closed);
  Forget(id);
  if (closed) closed();
}

void DesktopNotifier::Forget(quint64 id) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.server_id != 0) by_server_id_.erase(it->second.server_id);
  entries_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
}

void DesktopNotifier::OnActionInvoked(uint server_id, const QString& action) {
  const auto it = by_server_id_.find(server_id);
  if (it == by_server_id_.end() || action != QLatin1String("default")) return;
  const auto entry = entries_.find(it->second);
  if (entry == entries_.end()) return;
  // Once: a click is the end of it, whatever the service does with the notification next.
  std::function<void()> clicked = std::move(entry->second.clicked);
  // A moved-from std::function is not sure to be empty, so it is cleared by hand; a second click
  // then runs nothing.
  entry->second.clicked = nullptr;
  if (clicked) clicked();
}

void DesktopNotifier::OnNotificationClosed(uint server_id, uint /*reason*/) {
  const auto it = by_server_id_.find(server_id);
  if (it == by_server_id_.end()) return;
  const quint64 id = it->second;
  const auto entry = entries_.find(id);
  std::function<void()> closed;
  if (entry != entries_.end()) closed = std::move(entry->second.closed);
  // Erased before the callback runs, so a Show from there that names this id as replaced gets a
  // new notification.
  Forget(id);
  if (closed) closed();
}

}  // namespace quorvane::qt
