// The web module: everything that links Qt WebEngine, loaded by web_view.cc at run time so that
// the program's first window never pays for the web engine's start-up.
//
// The addresses a view is handed come from the database, and its pages from anywhere: a view
// loads only what a web page may be (http:, https:, file:, the empty address and about:blank),
// and shows a small local page of its own for anything else, before the address reaches the
// engine (whose browser side acts on some addresses, chrome://crash among them, before any
// navigation). No page dialog makes the program wait, and a page whose process ended abnormally
// is loaded again once by itself.
//
// While the agreement window shows, the warm-up makes the views' profiles and one page for each
// view to come, ahead of its view, with its renderer started on the engine's blank page; the
// views take those pages when the main window makes them.
#include "qt/web_module.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QUrl>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>
#include <cstdio>
#include <deque>
#include <functional>
#include <iterator>
#include <utility>

#include "qt/address_rule.h"
#include "qt/engine_stopped.h"
#include "qt/load_announcer.h"
#include "qt/notification_gate.h"
#include "qt/page_confinement.h"
#include "qt/shown_address.h"
#include "qt/web_browser_handoff.h"
#include "qt/web_context_menu.h"
#include "qt/web_profiles.h"
#include "qt/web_zoom.h"

namespace {

using quorvane::qt::IsWebScheme;
using quorvane::qt::kLongestAddress;
using quorvane::qt::RefusalReason;
using quorvane::qt::TooLong;
using quorvane::qt::WebViewKind;

// A second abnormal end this soon after a page was loaded again counts as dying again at once.
constexpr qint64 kDiesAgainWithinMs = 10000;
// Of a page's dialog text, the chat view's notice shows this much.
constexpr qsizetype kNoticeChars = 300;
// Of an address it did not load, a view's own page shows this much.
constexpr qsizetype kShownAddressChars = 2000;

// What reaches the terminal of a text the database or a page chose: one line, bounded.
QString OneLine(QString text) {
  if (text.size() > 200) text = text.left(200) + QStringLiteral("...");
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
  }
  return text;
}

QString LocalPage(const QString& heading, const QString& address, const QString& reason) {
  return QStringLiteral(
             "<!doctype html><html><head><meta charset='utf-8'><title>%1</title>"
             "<style>body{font:13px sans-serif;margin:8px 12px;color:#333}"
             "h1{font-size:15px;margin:0 0 4px}code{word-break:break-all}</style></head>"
             "<body><h1>%1</h1><p><code>%2</code></p><p>%3</p></body></html>")
      .arg(heading.toHtmlEscaped(),
           quorvane::qt::ShownAddress(address, kShownAddressChars).toHtmlEscaped(),
           reason.toHtmlEscaped());
}

// The text the engine asks with when a page's beforeunload handler wants to keep the user.
const QString& UnloadQuestion() {
  static const QString question = QCoreApplication::translate(
      "QWebEnginePage",
      "Are you sure you want to leave this page? Changes that you made may not be saved.");
  return question;
}

// A line across the top of the chat view for what a page asked with a dialog: it waits for
// no one, and stays until OK or the next page.
class PageNotice : public QFrame {
 public:
  explicit PageNotice(QWidget* view) : QFrame(view) {
    setObjectName(QStringLiteral("quorvane-page-notice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    layout->addWidget(text_, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    view->installEventFilter(this);
    hide();
  }

  void Show(const QString& text) {
    text_->setText(text.size() > kNoticeChars ? text.left(kNoticeChars) + QStringLiteral("...")
                                              : text);
    Place();
    show();
    raise();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The view's contents shrink under the notification question's bar, if one comes.
    const bool moved =
        event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange;
    if (moved && isVisible()) Place();
    return false;
  }

 private:
  void Place() {
    const int width = parentWidget()->width();
    const int height = heightForWidth(width);
    setGeometry(0, parentWidget()->contentsRect().top(), width,
                height > 0 ? height : sizeHint().height());
  }

  QLabel* text_;
};

class GuardedPage : public QWebEnginePage {
 public:
  GuardedPage(WebViewKind kind, QObject* parent, std::function<void(const QString&)> notify)
      : QWebEnginePage(quorvane::qt::WebProfile(kind), parent),
        kind_(kind),
        notify_(std::move(notify)) {
    // Camera, microphone, location, screen capture, pointer lock: no page gets them; the
    // program has no way to ask the user. A chat page's notifications are the user's to allow
    // (notification_gate.h); the banner's are denied too.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
              if (kind_ == WebViewKind::kChat && feature == QWebEnginePage::Notifications) return;
              setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    quorvane::qt::ApplyPageSettings(*settings());
    quorvane::qt::ConfinePage(this, kind);

    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
      if (local_page_.isEmpty() && IsWebScheme(url.scheme())) address_ = url;
    });
    // The guard hears every end of the page's process first; it passes on the ends of a
    // process that did start.
    new quorvane::qt::EngineStoppedGuard(
        this, [this] { return Handed(); },
        [this](int status) {
          if (status == NormalTerminationStatus) return;
          // Not from inside the engine's own notification.
          QMetaObject::invokeMethod(
              this, [this] { Recover(); }, Qt::QueuedConnection);
        });
  }

  WebViewKind kind() const { return kind_; }

  // Where what a page asked with a dialog goes (the chat view's notice); set when a view takes
  // a page made ahead of it.
  void SetNotify(std::function<void(const QString&)> notify) { notify_ = std::move(notify); }

  void Navigate(QWebEngineView* view, const QString& address) {
    recovered_.invalidate();
    handed_ = address;
    QUrl url;
    const QString reason = RefusalReason(address, &url);
    if (!reason.isEmpty()) {
      Refuse(address, reason);
      return;
    }
    local_page_.clear();
    address_ = url;
    // Through the view, as the program's own loads have always gone (the timer benchmark
    // watches that call).
    view->setUrl(url);
    // An address short enough here may still grow past the engine's limit in its own form
    // (it escapes more characters); the engine then keeps the page it had.
    if (url.toEncoded().size() > kLongestAddress / 3 &&
        requestedUrl().toEncoded().size() < url.toEncoded().size() / 2) {
      Refuse(address, TooLong());
    }
  }

 protected:
  // window.open, target="_blank", a form with a target: no window opens here (those a click
  // made go to the desktop's browser; web_browser_handoff.h).
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  // What pages do themselves (links, scripts, forms, redirects, frames) goes by the same rule
  // as the program's addresses, and a local page stays among local files.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override {
    // The program's own: an address that Navigate let through, or a local page of its own.
    if (type == NavigationTypeTyped) return true;
    return quorvane::qt::PageMayNavigate(
        this->url(), url, main_frame,
        type == NavigationTypeReload || type == NavigationTypeBackForward);
  }

  // The banner asks nothing: an ad has no business asking the user anything. The chat view
  // shows what its page says in a notice and answers at once, as a dialog that waited for the
  // user would hold up the engine for every view, and the program with it.
  void javaScriptAlert(const QUrl&, const QString& message) override {
    Notify(QStringLiteral("This page says: ") + message);
  }
  bool javaScriptConfirm(const QUrl&, const QString& message) override {
    // beforeunload: leaving is never held back.
    if (message == UnloadQuestion()) return true;
    Notify(QStringLiteral("This page asked (answered Cancel): ") + message);
    return false;
  }
  bool javaScriptPrompt(const QUrl&, const QString& message, const QString&, QString*) override {
    Notify(QStringLiteral("This page asked (answered Cancel): ") + message);
    return false;
  }
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                          const QStringList& accepted_types) override {
    // A Save dialog is only ever a file-system picker's, and it would make the file chosen.
    if (kind_ == WebViewKind::kBanner || mode == FileSelectSave) return {};
    return QWebEnginePage::chooseFiles(mode, old_files, accepted_types);
  }

 private:
  void Refuse(const QString& address, const QString& reason) {
    std::fprintf(stderr, "quorvane: not loaded in a web view: %s (%s)\n",
                 qPrintable(OneLine(quorvane::qt::ShownAddress(address, 200))), qPrintable(reason));
    ShowLocalPage(LocalPage(QStringLiteral("This address is not loaded"), address, reason));
  }

  void Notify(const QString& text) {
    if (kind_ == WebViewKind::kChat && notify_) notify_(text);
  }

  // The address the program last handed over; before the first, the page's own.
  QString Handed() const { return handed_.isNull() ? address_.toString() : handed_; }

  void ShowLocalPage(const QString& html) {
    local_page_ = html;
    setHtml(html);
  }

  // Loads what the view showed again, once; a page that dies again at once is not tried a
  // third time, until the program's next Navigate.
  void Recover() {
    if (recovered_.isValid() && recovered_.elapsed() < kDiesAgainWithinMs) {
      recovered_.invalidate();
      const QString address = Handed();
      std::fprintf(stderr, "quorvane: the page in a web view stopped again: %s\n",
                   qPrintable(OneLine(address)));
      ShowLocalPage(LocalPage(QStringLiteral("This page stopped"), address,
                              QStringLiteral("Its process ended twice in a row.")));
      return;
    }
    recovered_.start();
    if (!local_page_.isEmpty()) {
      ShowLocalPage(local_page_);
    } else {
      setUrl(address_);
    }
  }

  const WebViewKind kind_;
  std::function<void(const QString&)> notify_;
  QUrl address_;        // the web address on show, to load again after an abnormal end
  QString local_page_;  // the local page on show instead, if any
  QElapsedTimer recovered_;
  QString handed_;  // the address the program last handed over, as it came
};

// The kinds of view the main window has, in the order their pages are made ahead of them: the
// banner first, whose first ad is what the user waits for.
constexpr WebViewKind kViewsToCome[] = {WebViewKind::kBanner, WebViewKind::kChat};
constexpr int kViewsToComeCount = static_cast<int>(std::size(kViewsToCome));

// Pages made ahead of their views, each with its renderer running, oldest first.
std::deque<QPointer<GuardedPage>>& SparePages() {
  static std::deque<QPointer<GuardedPage>> pages;
  return pages;
}

// Once the first view is made, every view the program has is made (the main window makes its
// two together), and a page made ahead after that would never be used.
bool& ViewsMade() {
  static bool made = false;
  return made;
}

// A spare page for a view of `kind`, or null.
GuardedPage* TakeSparePage(WebViewKind kind) {
  std::deque<QPointer<GuardedPage>>& pages = SparePages();
  for (auto it = pages.begin(); it != pages.end(); ++it) {
    if (!it->isNull() && (*it)->kind() == kind) {
      GuardedPage* page = it->data();
      pages.erase(it);
      return page;
    }
  }
  return nullptr;
}

void ReleaseSparePages() {
  std::deque<QPointer<GuardedPage>> pages;
  pages.swap(SparePages());
  for (const QPointer<GuardedPage>& page : pages) delete page.data();
}

}  // namespace

extern "C" QWidget* quorvane_web_create_view(QWidget* parent, int kind) {
  ViewsMade() = true;
  auto* view = new QWebEngineView(parent);
  const auto view_kind =
      kind == static_cast<int>(WebViewKind::kBanner) ? WebViewKind::kBanner : WebViewKind::kChat;
  PageNotice* notice = nullptr;
  if (view_kind == WebViewKind::kChat) notice = new PageNotice(view);
  auto notify = [notice](const QString& text) {
    if (notice != nullptr) notice->Show(text);
  };
  GuardedPage* page = TakeSparePage(view_kind);
  if (page != nullptr) {
    page->setParent(view);
    page->SetNotify(notify);
  } else {
    page = new GuardedPage(view_kind, view, notify);
  }
  if (notice != nullptr)
    QObject::connect(page, &QWebEnginePage::urlChanged, notice, &QWidget::hide);
  view->setPage(page);
  // As a browser tab, the chat view; as an ad, the banner: new windows go to the browser
  // either way, the banner neither zooms nor plays sound.
  quorvane::qt::HandNewWindowsToBrowser(page);
  quorvane::qt::UseOwnContextMenu(view, view_kind);
  page->setAudioMuted(view_kind == WebViewKind::kBanner);
  if (view_kind == WebViewKind::kChat) {
    quorvane::qt::ZoomAsATab(view, quorvane::qt::WebStorageFolder(WebViewKind::kChat));
  } else {
    quorvane::qt::NeverZoom(view);
  }
  if (view_kind == WebViewKind::kChat) quorvane::qt::AttachNotificationGate(view, page);
  if (view_kind == WebViewKind::kChat) quorvane::qt::AnnounceLoads(view);
  return view;
}

extern "C" int quorvane_web_warm_up(int step) {
  // Steps 0 and 1: the profiles; the first one made starts the engine's browser side.
  if (step == 0 || step == 1) {
    quorvane::qt::WebProfile(step == 0 ? WebViewKind::kChat : WebViewKind::kBanner);
    return step + 1;
  }
  const int view = step - 2;
  if (view < 0 || view >= kViewsToComeCount || ViewsMade()) return -1;
  auto* page = new GuardedPage(kViewsToCome[view], nullptr, {});
  // The engine's own blank page: it makes the page's renderer start, and asks nothing of the
  // network. The first real address then commits in that same renderer.
  page->load(QUrl(QStringLiteral("about:blank")));
  SparePages().emplace_back(page);
  return view + 1 < kViewsToComeCount ? step + 1 : -1;
}

extern "C" void quorvane_web_release_spares() { ReleaseSparePages(); }

extern "C" void quorvane_web_navigate(QWidget* view, const QString& address) {
  auto* web_view = static_cast<QWebEngineView*>(view);
  static_cast<GuardedPage*>(web_view->page())->Navigate(web_view, address);
}

extern "C" void quorvane_web_release_profiles() {
  ReleaseSparePages();
  quorvane::qt::ReleaseWebProfiles();
}
