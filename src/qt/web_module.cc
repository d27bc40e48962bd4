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

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <deque>
#include <functional>
#include <iterator>
#include <utility>

#include "qt/load_announcer.h"
#include "qt/notification_gate.h"
#include "qt/page_confinement.h"
#include "qt/page_dialogs.h"
#include "qt/page_navigation.h"
#include "qt/page_permissions.h"
#include "qt/page_recovery.h"
#include "qt/web_browser_handoff.h"
#include "qt/web_context_menu.h"
#include "qt/web_profiles.h"
#include "qt/web_zoom.h"

namespace {

using quorvane::qt::PageNotice;
using quorvane::qt::WebViewKind;

// A page of a web view, made of the parts that answer for it: the address rule
// (page_navigation.h), the permissions (page_permissions.h), the dialogs (page_dialogs.h) and
// the crash recovery (page_recovery.h).
class GuardedPage : public QWebEnginePage {
 public:
  GuardedPage(QWebEngineProfile* profile, WebViewKind kind, QObject* parent,
              std::function<void(const QString&)> notify)
      : QWebEnginePage(profile, parent),
        kind_(kind),
        dialogs_(kind, std::move(notify)),
        navigation_(this),
        recovery_(this, &navigation_) {
    quorvane::qt::GuardPermissions(this, kind);
    quorvane::qt::ApplyPageSettings(*settings());
    quorvane::qt::ConfinePage(this, kind);
  }

  WebViewKind kind() const { return kind_; }

  // Where what a page asked with a dialog goes (the chat view's notice); set when a view takes
  // a page made ahead of it.
  void SetNotify(std::function<void(const QString&)> notify) {
    dialogs_.SetNotify(std::move(notify));
  }

  // Loads the engine's blank page, ahead of the page's view. Until it has loaded, the view's
  // addresses wait (the last one goes out then): a blank page committed after an address has
  // gone out makes the engine name the blank page as the first party of the new page's first
  // requests, until the new page's own commit comes, and the request rule then refuses a
  // local page the files of its folder. The wait ends at the latest when the page's process
  // ends or after kBlankWaitMs.
  void LoadBlankAhead() {
    blank_under_way_ = true;
    connect(this, &QWebEnginePage::loadFinished, this, &GuardedPage::BlankDone);
    connect(this, &QWebEnginePage::renderProcessTerminated, this, &GuardedPage::BlankDone);
    QTimer::singleShot(kBlankWaitMs, this, &GuardedPage::BlankDone);
    load(QUrl(QStringLiteral("about:blank")));
  }

  void Navigate(QWebEngineView* view, const QString& address) {
    if (blank_under_way_) {
      waiting_view_ = view;
      waiting_address_ = address;
      return;
    }
    recovery_.Reset();
    navigation_.Navigate(view, address);
  }

 protected:
  // window.open, target="_blank", a form with a target: no window opens here (those a click
  // made go to the desktop's browser; web_browser_handoff.h).
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override {
    return navigation_.Accept(url, type, main_frame);
  }

  void javaScriptAlert(const QUrl&, const QString& message) override { dialogs_.Alert(message); }
  bool javaScriptConfirm(const QUrl&, const QString& message) override {
    return dialogs_.Confirm(message);
  }
  bool javaScriptPrompt(const QUrl&, const QString& message, const QString&, QString*) override {
    return dialogs_.Prompt(message);
  }
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                          const QStringList& accepted_types) override {
    return quorvane::qt::MayChooseFiles(kind_, mode)
               ? QWebEnginePage::chooseFiles(mode, old_files, accepted_types)
               : QStringList();
  }

 private:
  static constexpr int kBlankWaitMs = 5000;

  void BlankDone() {
    if (!blank_under_way_) return;
    blank_under_way_ = false;
    if (!waiting_view_.isNull()) Navigate(waiting_view_.data(), waiting_address_);
    waiting_view_.clear();
  }

  const WebViewKind kind_;
  bool blank_under_way_ = false;
  QPointer<QWebEngineView> waiting_view_;
  QString waiting_address_;
  quorvane::qt::PageDialogs dialogs_;
  // Before the recovery, which shows again what it keeps.
  quorvane::qt::PageNavigation navigation_;
  quorvane::qt::PageRecovery recovery_;
};

// The kinds of view the main window has, in the order their pages are made ahead of them: the
// banner first, whose first ad is what the user waits for.
constexpr WebViewKind kViewsToCome[] = {WebViewKind::kBanner, WebViewKind::kChat};
constexpr int kViewsToComeCount = static_cast<int>(std::size(kViewsToCome));
// The warm-up's steps before its pages: one a kind of view, for its profile.
constexpr int kProfileSteps = 2;

// The module's plugin object: the one owner of what the module keeps. Qt makes it once, on the
// GUI thread, when web_view.cc first asks its loader for the instance; the module is never
// unloaded, so it lasts as long as the program.
class WebModulePlugin : public QObject, public quorvane::qt::WebModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QUORVANE_WEB_MODULE_IID)
  Q_INTERFACES(quorvane::qt::WebModule)

 public:
  QWidget* CreateView(QWidget* parent, WebViewKind kind) override;
  void Navigate(QWidget* view, const QString& address) override;
  bool WarmUpStep() override;
  void ReleaseProfiles() override;

 private:
  // Deletes the spare pages no view has taken; the next warm-up starts over.
  void ReleaseSpares();
  // A spare page for a view of `kind`, or null.
  GuardedPage* TakeSparePage(WebViewKind kind);
  // Announces the loads of the chat view `view` to screen readers (load_announcer.h).
  void AnnounceLoads(QWebEngineView* view);

  quorvane::qt::WebProfiles profiles_;
  // Pages made ahead of their views, each with its renderer running, oldest first.
  std::deque<QPointer<GuardedPage>> spare_pages_;
  // Once the first view is made, every view the program has is made (the main window makes its
  // two together), and a page made ahead after that would never be used.
  bool views_made_ = false;
  // How many of the warm-up's steps are done since the spares were last released: the
  // profiles' (kProfileSteps), then one a page of kViewsToCome.
  int warm_up_done_ = 0;
  bool announcements_installed_ = false;
};

GuardedPage* WebModulePlugin::TakeSparePage(WebViewKind kind) {
  for (auto it = spare_pages_.begin(); it != spare_pages_.end(); ++it) {
    if (!it->isNull() && (*it)->kind() == kind) {
      GuardedPage* page = it->data();
      spare_pages_.erase(it);
      return page;
    }
  }
  return nullptr;
}

QWidget* WebModulePlugin::CreateView(QWidget* parent, WebViewKind kind) {
  views_made_ = true;
  auto* view = new QWebEngineView(parent);
  PageNotice* notice = nullptr;
  if (kind == WebViewKind::kChat) notice = new PageNotice(view);
  auto notify = [notice](const QString& text) {
    if (notice != nullptr) notice->Show(text);
  };
  GuardedPage* page = TakeSparePage(kind);
  if (page != nullptr) {
    page->setParent(view);
    page->SetNotify(notify);
  } else {
    page = new GuardedPage(profiles_.Of(kind), kind, view, notify);
  }
  if (notice != nullptr)
    QObject::connect(page, &QWebEnginePage::urlChanged, notice, &QWidget::hide);
  view->setPage(page);
  // As a browser tab, the chat view; as an ad, the banner: new windows go to the browser
  // either way, the banner neither zooms nor plays sound.
  quorvane::qt::HandNewWindowsToBrowser(page);
  quorvane::qt::UseOwnContextMenu(view, kind);
  page->setAudioMuted(kind == WebViewKind::kBanner);
  if (kind == WebViewKind::kChat) {
    quorvane::qt::ZoomAsATab(view, profiles_.StorageFolder(WebViewKind::kChat));
    profiles_.ChatNotifications()->Attach(view, page);
    AnnounceLoads(view);
  } else {
    quorvane::qt::NeverZoom(view);
  }
  return view;
}

void WebModulePlugin::AnnounceLoads(QWebEngineView* view) {
  if (!announcements_installed_) {
    quorvane::qt::InstallLoadAnnouncements();
    announcements_installed_ = true;
  }
  quorvane::qt::AnnounceLoads(view);
}

bool WebModulePlugin::WarmUpStep() {
  // The profiles first; the first one made starts the engine's browser side.
  if (warm_up_done_ < kProfileSteps) {
    profiles_.Of(warm_up_done_ == 0 ? WebViewKind::kChat : WebViewKind::kBanner);
    ++warm_up_done_;
    return warm_up_done_ < kProfileSteps || !views_made_;
  }
  const int view = warm_up_done_ - kProfileSteps;
  if (view >= kViewsToComeCount || views_made_) return false;
  const WebViewKind kind = kViewsToCome[view];
  auto* page = new GuardedPage(profiles_.Of(kind), kind, nullptr, {});
  // The engine's own blank page: it makes the page's renderer start, and asks nothing of the
  // network. The first real address then commits in that same renderer.
  page->LoadBlankAhead();
  spare_pages_.emplace_back(page);
  ++warm_up_done_;
  return view + 1 < kViewsToComeCount;
}

void WebModulePlugin::ReleaseSpares() {
  warm_up_done_ = 0;
  std::deque<QPointer<GuardedPage>> pages;
  pages.swap(spare_pages_);
  for (const QPointer<GuardedPage>& page : pages) delete page.data();
}

void WebModulePlugin::Navigate(QWidget* view, const QString& address) {
  auto* web_view = static_cast<QWebEngineView*>(view);
  static_cast<GuardedPage*>(web_view->page())->Navigate(web_view, address);
}

void WebModulePlugin::ReleaseProfiles() {
  ReleaseSpares();
  profiles_.Release();
  // No view is left: a warm-up after this is for views to come.
  views_made_ = false;
}

}  // namespace

#include "web_module.moc"
