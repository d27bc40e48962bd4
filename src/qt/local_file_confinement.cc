#include "qt/local_file_confinement.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QUrl>

namespace quorvane::qt {
namespace {

bool IsFile(const QUrl& url) { return url.scheme() == QLatin1String("file"); }

// Schemes that name what the page already holds in memory; nothing is read or sent for them.
bool IsInMemory(const QUrl& url) {
  return url.scheme() == QLatin1String("data") || url.scheme() == QLatin1String("blob");
}

// The path of a file: address on this machine, or empty for one on another host.
QString LocalPath(const QUrl& url) {
  if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return {};
  return url.toLocalFile();
}

}  // namespace

QString LocalFileConfinement::FolderOf(const QUrl& page) {
  if (!IsFile(page)) return {};
  const QString path = LocalPath(page);
  if (path.isEmpty()) return {};
  // The folder the address names, as its relative addresses resolve against it; a page that
  // is itself a link to elsewhere reaches the files beside the link.
  return QDir(QFileInfo(path).path()).canonicalPath();
}

bool LocalFileConfinement::Inside(const QString& folder, const QUrl& request) {
  if (folder.isEmpty() || !IsFile(request)) return false;
  const QString path = LocalPath(request);
  if (path.isEmpty()) return false;
  // Resolved, so that neither "..", nor an encoded one, nor a link inside the folder leads
  // out of it.
  const QString target = QFileInfo(path).canonicalFilePath();
  if (target.isEmpty()) return false;
  if (target == folder) return true;
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return target.startsWith(prefix);
}

bool LocalFileConfinement::MayLoad(const QUrl& page, const QUrl& request) {
  if (IsFile(page)) return IsInMemory(request) || Inside(FolderOf(page), request);
  return !IsFile(request);
}

bool LocalFileConfinement::MayOpen(const QUrl& from, const QUrl& to) {
  if (IsFile(from)) return Inside(FolderOf(from), to);
  return !IsFile(to);
}

}  // namespace quorvane::qt
