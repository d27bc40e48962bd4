#include "qt/web_profiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <array>
#include <cstdio>
#include <string>

#include "paths/user_folders.h"
#include "qt/notification_gate.h"
#include "qt/page_confinement.h"

namespace quorvane::qt {
namespace {

QString WebFolder(const std::string& program_folder) {
  return QDir::cleanPath(QString::fromStdString(program_folder) + QStringLiteral("/web"));
}

// A named profile sets up its preferences (user_prefs.json) the moment it is made, at the
// engine's default place under the application's data folder, and writes them there when its
// storage path is set. For the construction only, the application's name leads that default
// place into `folder`, so that nothing the engine keeps lies outside it.
QWebEngineProfile* NewNamedProfileIn(const QString& folder) {
  const QString name = QCoreApplication::applicationName();
  const QString organization = QCoreApplication::organizationName();
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  QCoreApplication::setOrganizationName(QString());
  QCoreApplication::setApplicationName(QDir(base).relativeFilePath(folder));
  auto* profile = new QWebEngineProfile(QStringLiteral("chat"));
  QCoreApplication::setApplicationName(name);
  QCoreApplication::setOrganizationName(organization);
  return profile;
}

}  // namespace

QWebEngineProfile* WebProfiles::Of(WebViewKind kind) {
  QWebEngineProfile*& profile = profiles_[static_cast<size_t>(kind)];
  if (profile == nullptr) {
    // The first profile starts the engine, which takes its flags then.
    if (profiles_[0] == nullptr && profiles_[1] == nullptr) DisableEngineFeatures();
    // Without a storage name a profile is off the record: it lives in memory only.
    profile = kind == WebViewKind::kChat ? NewChatProfile() : new QWebEngineProfile;
    ConfineRequests(profile);
  }
  return profile;
}

QString WebProfiles::StorageFolder(WebViewKind kind) {
  QWebEngineProfile* profile = Of(kind);
  return profile->isOffTheRecord() ? QString() : profile->persistentStoragePath();
}

NotificationGate* WebProfiles::ChatNotifications() {
  if (chat_notifications_ == nullptr) {
    chat_notifications_ = new NotificationGate(Of(WebViewKind::kChat));
  }
  return chat_notifications_;
}

void WebProfiles::Release() {
  for (QWebEngineProfile*& profile : profiles_) {
    delete profile;
    profile = nullptr;
  }
  // After its profile, whose notification presenter it is until the profile is gone.
  delete chat_notifications_;
  chat_notifications_ = nullptr;
  storage_lock_.Release();
}

QWebEngineProfile* WebProfiles::NewChatProfile() {
  const std::string data = paths::DataFolderForThisUser();
  const std::string cache = paths::CacheFolderForThisUser();
  if (data.empty() || cache.empty()) {
    std::fprintf(stderr,
                 "quorvane: no home folder for the chat view's storage; nothing it keeps will "
                 "last past this run\n");
    return new QWebEngineProfile;
  }
  // Another copy of the program keeps the storage already: this one's lives in memory.
  if (!storage_lock_.Take(WebFolder(data))) return new QWebEngineProfile;
  // A named profile is a persistent one; the paths are set before any page uses it.
  auto* profile = NewNamedProfileIn(WebFolder(data));
  profile->setPersistentStoragePath(WebFolder(data));
  profile->setCachePath(WebFolder(cache));
  profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  // As a browser does: cookies meant to last do; session cookies end with the run.
  profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  return profile;
}

void ApplyPageSettings(QWebEngineSettings& s) {
  s.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s.setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s.setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  // Local pages (the demo pages) load files, but only those of their own folder, which the
  // profile's request interceptor sees to (page_confinement.h); without this setting they
  // could load none, not even their own style sheet. They reach nothing on the network; pages
  // from the web never load local files in the first place.
  s.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  s.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s.setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  s.setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  s.setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  s.setAttribute(QWebEngineSettings::PluginsEnabled, false);
}

}  // namespace quorvane::qt
