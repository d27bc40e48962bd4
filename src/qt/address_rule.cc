/*
 * Decides by scheme, length and origin whether an address may load. RefusalReason judges the
 * program's own addresses and explains a refusal in words, while PageMayNavigate answers yes or no
 * for moves a page makes. Both share the scheme tests and keep no state.
 */
#include "qt/address_rule.h"

#include <QString>
#include <QUrl>
#include <algorithm>

#include "qt/local_file_confinement.h"

namespace quorvane::qt {

bool IsWebScheme(const QString& scheme) {
  return std::any_of(kWebSchemes.begin(), kWebSchemes.end(),
                     [&](QLatin1String web) { return scheme == web; });
}

bool IsAboutBlank(const QUrl& url) {
  return url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank");
}

QString TooLong() { return QStringLiteral("it is longer than the 2 MiB a web address may have"); }

QString RefusalReason(const QString& address, QUrl* url) {
  *url = QUrl(address);
  // Has to precede the validity test, since an empty QUrl counts as invalid.
  if (address.isEmpty()) return {};
  if (!url->isValid()) return QStringLiteral("it is not a valid address");
  // Measured after percent-encoding, which can lengthen an address: "é" becomes the six bytes
  // %C3%A9.
  if (url->toEncoded().size() > kLongestAddress) return TooLong();
  const QString scheme = url->scheme();
  if (scheme.isEmpty()) return QStringLiteral("it names no scheme such as http:");
  if (IsWebScheme(scheme) || IsAboutBlank(*url)) return {};
  if (scheme == QLatin1String("about")) {
    return QStringLiteral("about: pages other than about:blank belong to the web engine");
  }
  return QStringLiteral("%1: is not a scheme of web pages (http:, https: and file: are)")
      .arg(scheme);
}

bool PageMayNavigate(const QUrl& from, const QUrl& to, bool main_frame, bool again) {
  if (to.isEmpty() || IsAboutBlank(to)) return true;
  // A frame's inline document (<iframe srcdoc>); the main frame never shows one.
  if (to.scheme() == QLatin1String("about") && to.path() == QLatin1String("srcdoc")) {
    return !main_frame;
  }
  if (!IsWebScheme(to.scheme())) return false;
  // Standing after the scheme test, this spares a reload or history step the local file check
  // only.
  if (again) return true;
  return LocalFileConfinement::MayOpen(from, to);
}

}  // namespace quorvane::qt
