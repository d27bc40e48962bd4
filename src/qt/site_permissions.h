// What the user answered when a site in the chat view asked to show notifications: Allow or
// Block for each site, kept in a small file between runs. Qt Core only.
#pragma once

#include <QString>
#include <map>

class QUrl;

namespace quorvane::qt {

enum class SiteDecision { kAsk, kAllow, kBlock };

// The site of a web origin, "scheme://host:port" with the scheme's default port filled in
// (what a browser's permissions are kept by); empty for an address that is no http: or https:
// site.
QString SiteOf(const QUrl& origin);

// The site as the user reads it: "https://chat.example.com", the port only when it is not the
// scheme's default.
QString SiteForDisplay(const QString& site);

class SitePermissions {
 public:
  // Reads `file` if it exists; a file that cannot be read or parsed counts as empty (and says
  // so on standard error) and is replaced by the next answer. With an empty name, answers
  // last for the run only.
  explicit SitePermissions(QString file);

  SiteDecision Decision(const QString& site) const;

  // Remembers the answer for `site` and, with a file, writes the whole file anew atomically
  // (a temporary file renamed over it, so a crash leaves the old or the new one). kAsk forgets
  // the site. Returns false, with `error` set, when the file could not be written; the answer
  // still holds for the run.
  bool Remember(const QString& site, SiteDecision decision, QString* error);

  const std::map<QString, SiteDecision>& Decisions() const { return decisions_; }
  const QString& file() const { return file_; }

 private:
  void Load();

  QString file_;
  std::map<QString, SiteDecision> decisions_;
};

}  // namespace quorvane::qt
