#include "qt/site_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>
#include <cstdio>

namespace quorvane::qt {
namespace {

// The file is the program's own and small; anything bigger is not one it wrote.
constexpr qint64 kMaxFileBytes = 1 << 20;
// Each answer is one click, so the file never grows near this; it only bounds a file that
// was made elsewhere.
constexpr size_t kMaxSites = 10000;

constexpr char kNotifications[] = "notifications";
constexpr char kAllow[] = "allow";
constexpr char kBlock[] = "block";

}  // namespace

QString SiteOf(const QUrl& origin) {
  const QString scheme = origin.scheme().toLower();
  if (!origin.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return {};
  }
  const QString host = origin.host(QUrl::FullyEncoded).toLower();
  if (host.isEmpty()) return {};
  const int port = origin.port(scheme == QLatin1String("https") ? 443 : 80);
  // An IPv6 address keeps its brackets, as in an address.
  const QString shown = host.contains(QLatin1Char(':')) ? "[" + host + "]" : host;
  return QStringLiteral("%1://%2:%3").arg(scheme, shown).arg(port);
}

QString SiteForDisplay(const QString& site) {
  const QUrl url(site);
  const int default_port = url.scheme() == QLatin1String("https") ? 443 : 80;
  QUrl shown = url;
  if (url.port() == default_port) shown.setPort(-1);
  // The host as its owner spells it (an internationalized name in its letters), nothing else.
  return shown.toDisplayString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                               QUrl::RemoveUserInfo);
}

SitePermissions::SitePermissions(QString file) : file_(std::move(file)) {
  if (!file_.isEmpty()) Load();
}

SiteDecision SitePermissions::Decision(const QString& site) const {
  const auto it = decisions_.find(site);
  return it == decisions_.end() ? SiteDecision::kAsk : it->second;
}

void SitePermissions::Load() {
  QFile file(file_);
  if (!file.exists()) return;
  const auto complain = [this](const QString& why) {
    std::fprintf(stderr,
                 "quorvane: the notification permissions in %s are not used (%s); every site "
                 "will be asked again\n",
                 qPrintable(QDir::toNativeSeparators(file_)), qPrintable(why));
  };
  if (!file.open(QIODevice::ReadOnly)) {
    complain(file.errorString());
    return;
  }
  if (file.size() > kMaxFileBytes) {
    complain(QStringLiteral("the file is larger than %1 bytes").arg(kMaxFileBytes));
    return;
  }
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse_error);
  if (!document.isObject()) {
    complain(parse_error.error != QJsonParseError::NoError ? parse_error.errorString()
                                                           : QStringLiteral("not a JSON object"));
    return;
  }
  const QJsonObject sites = document.object().value(QLatin1String(kNotifications)).toObject();
  for (auto it = sites.begin(); it != sites.end() && decisions_.size() < kMaxSites; ++it) {
    // Only what this program writes: a site in its own spelling, and one of the two answers.
    if (SiteOf(QUrl(it.key())) != it.key()) continue;
    const QString answer = it.value().toString();
    if (answer == QLatin1String(kAllow)) {
      decisions_[it.key()] = SiteDecision::kAllow;
    } else if (answer == QLatin1String(kBlock)) {
      decisions_[it.key()] = SiteDecision::kBlock;
    }
  }
}

bool SitePermissions::Remember(const QString& site, SiteDecision decision, QString* error) {
  if (decision == SiteDecision::kAsk) {
    decisions_.erase(site);
  } else {
    decisions_[site] = decision;
  }
  if (file_.isEmpty()) return true;
  QJsonObject sites;
  for (const auto& [name, answer] : decisions_) {
    sites.insert(name, QLatin1String(answer == SiteDecision::kAllow ? kAllow : kBlock));
  }
  QJsonObject root;
  root.insert(QLatin1String(kNotifications), sites);
  QDir().mkpath(QFileInfo(file_).absolutePath());
  QSaveFile out(file_);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !out.commit()) {
    *error = QStringLiteral("cannot write %1: %2")
                 .arg(QDir::toNativeSeparators(file_), out.errorString());
    return false;
  }
  return true;
}

}  // namespace quorvane::qt
