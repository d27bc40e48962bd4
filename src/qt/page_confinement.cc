#include "qt/page_confinement.h"

#include <QAuthenticator>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include "qt/engine_flags.h"
#include "qt/local_file_confinement.h"
#include "qt/web_profiles.h"

namespace quorvane::qt {
namespace {

constexpr char kChromiumFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

class ConfinementInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    // The main frame's own address is the program's, or the page's own navigation, which
    // GuardedPage checks with the page it leaves.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
    if (!LocalFileConfinement::MayLoad(info.firstPartyUrl(), info.requestUrl())) info.block(true);
  }
};

// In a local page and every frame in it. WebRTC's connections and WebTransport's datagrams
// never pass the request interceptor, so the page loses them; workers too, where WebTransport
// is offered again. Only for local pages: a room on the web keeps them.
constexpr char kLocalPageScript[] = R"JS((() => {
  let local = location.protocol === 'file:';
  if (!local) { try { local = window.top.location.protocol === 'file:'; } catch (e) {} }
  if (!local) return;
  for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCIceTransport',
                      'WebTransport', 'Worker', 'SharedWorker']) {
    delete window[name];
  }
})();)JS";

// In the banner's pages and frames: no write to the clipboard by script, on a click or not
// (the engine lets a click's script copy whatever the clipboard setting says), and a copy
// the user makes copies the selection as it is.
constexpr char kBannerClipboardScript[] = R"JS((() => {
  delete Navigator.prototype.clipboard;
  delete window.ClipboardItem;
  const execCommand = Document.prototype.execCommand;
  Object.defineProperty(Document.prototype, 'execCommand', {
    value: function (command, ...rest) {
      if (/^\s*(copy|cut)\s*$/i.test(String(command))) return false;
      return execCommand.call(this, command, ...rest);
    },
  });
  for (const type of ['copy', 'cut']) {
    addEventListener(type, (event) => event.stopImmediatePropagation(), true);
  }
})();)JS";

void AddScript(QWebEnginePage* page, const QString& name, const char* source) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(QString::fromUtf8(source));
  // Before any of the page's own script, in its world, in every frame.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  page->scripts().insert(script);
}

}  // namespace

void DisableEngineFeatures() {
  const QString flags = WithBlinkFeaturesDisabled(qEnvironmentVariable(kChromiumFlags),
                                                  {QStringLiteral("FileSystemAccess")});
  qputenv(kChromiumFlags, flags.toLocal8Bit());
}

void ConfineRequests(QWebEngineProfile* profile) {
  profile->setUrlRequestInterceptor(new ConfinementInterceptor(profile));
}

void ConfinePage(QWebEnginePage* page, WebViewKind kind) {
  AddScript(page, QStringLiteral("quorvane-local-page"), kLocalPageScript);
  if (kind == WebViewKind::kBanner) {
    AddScript(page, QStringLiteral("quorvane-banner-clipboard"), kBannerClipboardScript);
  }
  QObject::connect(page, &QWebEnginePage::authenticationRequired, page,
                   [](const QUrl&, QAuthenticator* login) { *login = QAuthenticator(); });
  QObject::connect(
      page, &QWebEnginePage::proxyAuthenticationRequired, page,
      [](const QUrl&, QAuthenticator* login, const QString&) { *login = QAuthenticator(); });
}

}  // namespace quorvane::qt
