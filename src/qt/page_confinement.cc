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
    // the page's address rule (page_navigation.h) checks with the page it leaves.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
    if (!LocalFileConfinement::MayLoad(info.firstPartyUrl(), info.requestUrl())) info.block(true);
  }
};

// In a local page and every frame in it. WebRTC's connections and WebTransport's datagrams
// never pass the request interceptor, so the page loses them; workers too, where WebTransport
// is offered again. Only for local pages: a room on the web keeps them. The engine runs this
// in each document it loads, but not in the first, empty document of a frame made by script,
// which the page could reach at once: the guard after it reaches those.
constexpr char kLocalPageScript[] = R"JS((() => {
  'use strict';
  let local = location.protocol === 'file:';
  if (!local) { try { local = window.top.location.protocol === 'file:'; } catch (e) {} }
  if (!local) return;
  const treat = (w) => {
    for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCIceTransport',
                        'WebTransport', 'Worker', 'SharedWorker']) {
      delete w[name];
    }
  };
  // Every window of this document's that script can reach: its own, and the first, empty
  // document of each frame made in it. Frames are found after every change script makes to
  // the document, when a frame element hands its window or document out, and, for frames the
  // parser makes, before each of the page's scripts (the observer's turn comes first). Built
  // from what the page cannot have replaced yet.
  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const describe = Object.getOwnPropertyDescriptor;
  const seen = new WeakSet();
  const isSeen = WeakSet.prototype.has;
  const see = WeakSet.prototype.add;
  const lengthOf = describe(window, 'length').get;
  const frames = (w) => {
    const found = [];
    const count = apply(lengthOf, w, []);
    for (let i = 0; i < count; i++) {
      try {
        const frame = w[i];
        if (frame && frame.document) found[found.length] = frame;
      } catch (e) { /* another origin's: out of reach */ }
    }
    return found;
  };
  const reach = (frame) => {
    if (!apply(isSeen, seen, [frame])) {
      apply(see, seen, [frame]);
      guard(frame);
    }
  };
  const guardTree = (w) => {
    for (const frame of frames(w)) {
      reach(frame);
      guardTree(frame);
    }
  };
  const scan = () => { try { guardTree(window); } catch (e) { /* never the page's fault */ } };
  const after = (native) => function (...args) {
    try { return apply(native, this, args); } finally { scan(); }
  };
  const wrap = (proto, name, part) => {
    const d = proto && describe(proto, name);
    if (!d || typeof d[part] !== 'function') return;
    d[part] = after(d[part]);
    defineProperty(proto, name, d);
  };
  // What a frame element hands out, frames in shadow trees too, which no index reaches.
  const handOut = (native, toWindow) => function (...args) {
    const result = apply(native, this, args);
    try {
      const frame = toWindow(result);
      if (frame && frame.document) { reach(frame); guardTree(frame); }
    } catch (e) { /* another origin's: out of reach */ }
    return result;
  };
  const wrapHandOut = (proto, name, part, toWindow) => {
    const d = proto && describe(proto, name);
    if (!d || typeof d[part] !== 'function') return;
    d[part] = handOut(d[part], toWindow);
    defineProperty(proto, name, d);
  };
  const hook = (w) => {
    const itself = (frame) => frame;
    const viewOf = (doc) => doc && doc.defaultView;
    for (const proto of [w.HTMLIFrameElement.prototype, w.HTMLFrameElement.prototype,
                         w.HTMLObjectElement.prototype]) {
      wrapHandOut(proto, 'contentWindow', 'get', itself);
      wrapHandOut(proto, 'contentDocument', 'get', viewOf);
      wrapHandOut(proto, 'getSVGDocument', 'value', viewOf);
    }
    wrapHandOut(w.HTMLEmbedElement.prototype, 'getSVGDocument', 'value', viewOf);
    for (const name of ['appendChild', 'insertBefore', 'replaceChild']) {
      wrap(w.Node.prototype, name, 'value');
    }
    for (const proto of [w.Element.prototype, w.Document.prototype, w.DocumentFragment.prototype]) {
      for (const name of ['append', 'prepend', 'replaceChildren']) wrap(proto, name, 'value');
    }
    for (const proto of [w.Element.prototype, w.CharacterData.prototype,
                         w.DocumentType.prototype]) {
      for (const name of ['before', 'after', 'replaceWith']) wrap(proto, name, 'value');
    }
    for (const name of ['insertAdjacentElement', 'insertAdjacentHTML']) {
      wrap(w.Element.prototype, name, 'value');
    }
    for (const name of ['write', 'writeln', 'open', 'execCommand']) {
      wrap(w.Document.prototype, name, 'value');
    }
    for (const name of ['insertNode', 'surroundContents']) wrap(w.Range.prototype, name, 'value');
    wrap(w.Element.prototype, 'innerHTML', 'set');
    wrap(w.Element.prototype, 'outerHTML', 'set');
    wrap(w.ShadowRoot.prototype, 'innerHTML', 'set');
    wrap(w.Document.prototype, 'body', 'set');
  };
  const guard = (w) => { treat(w); hook(w); };
  guard(window);
  new MutationObserver(scan).observe(document, { childList: true, subtree: true });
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
