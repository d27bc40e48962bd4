// The web views as a browser tab and as an ad, with real pages in a real Qt WebEngine: the
// context menus' entries and what they do, the zoom's steps, and which view plays sound.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "qt/web_view.h"
#include "qt/web_zoom.h"

namespace {

using quorvane::frame::WebViewRole;

// setHtml takes this as the page's address, so the page counts as an https: site although nothing
// is fetched. Tests compare view->url() with it afterwards to show that a click did not navigate
// the view.
const QUrl kOrigin("https://remote.quorvane.test/");

// Everything a menu can be asked for on, at known places (CSS pixels are the view's pixels at
// the default zoom).
const char kPage[] =
    "<!doctype html><html><body style='margin:0;height:100vh'>"
    "<a href='https://other.quorvane.test/linked' style='position:absolute;left:10px;top:10px;"
    "width:120px;height:30px'>link</a>"
    "<a href='mailto:someone@quorvane.test' style='position:absolute;left:150px;top:10px;"
    "width:120px;height:30px'>mail</a>"
    "<input id=field style='position:absolute;left:10px;top:60px;width:120px;height:30px'>"
    "<p id=text style='position:absolute;left:10px;top:110px;width:200px;margin:0'>"
    "Some text to select</p><script>let n = 0;"
    "addEventListener('contextmenu', () => { document.title = 'asked ' + ++n; });"
    "</script></body></html>";
// These points must move together with the boxes in kPage. The link spans x 10 to 130 and y 10 to
// 40, so (40, 25) is inside it; the mail link starts at x 150, the field at y 60 and the text at y
// 110. (300, 250) lies right of and below them all, yet inside the 400 by 300 view.
const QPoint kLink(40, 25);
const QPoint kMailLink(180, 25);
const QPoint kField(40, 75);
const QPoint kText(40, 118);
const QPoint kNothing(300, 250);

}  // namespace

// Each test loads kPage into a view in a new window, sends it real mouse input, and reads the
// outcome from the popup menu, the clipboard, opened_ or the view's address. The zoom tests need
// no view and call NextZoomPercent directly. Waiting is done by running the event loop, since the
// engine answers asynchronously.
class WebTabTest : public QObject {
  Q_OBJECT

 public slots:
  // Where QDesktopServices::openUrl hands https: addresses during the test.
  void RecordOpened(const QUrl& url) { opened_ << url.toString(); }

 private:
  // Parent of the views a test makes, so resetting it ends them too.
  std::unique_ptr<QWidget> window_;
  // Addresses handed to the desktop, in order; emptied before each test so that counts start at
  // zero.
  QStringList opened_;

  // Returns null when loading does not finish within 30 seconds, so callers check the result
  // before using it.
  QWebEngineView* LoadedView(WebViewRole role) {
    auto* view = static_cast<QWebEngineView*>(quorvane::qt::CreateWebView(window_.get(), role));
    view->setGeometry(0, 0, 400, 300);
    view->show();
    // The spy exists before setHtml starts the load, so the signal cannot be missed.
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    view->setHtml(QString::fromLatin1(kPage), kOrigin);
    if (!loaded.wait(30000)) return nullptr;
    return view;
  }

  // True says only that the engine called back; the script's own result is ignored.
  static bool RunScript(QWebEngineView* view, const QString& script) {
    bool done = false;
    // runJavaScript returns before the script has run. The callback arrives through the event
    // loop, which qWaitFor keeps going.
    view->page()->runJavaScript(script, [&](const QVariant&) { done = true; });
    return QTest::qWaitFor([&] { return done; }, 20000);
  }

  // Right-clicks `at`; false when the click never reached the page. The page says when it has
  // (an engine that has not yet laid the page out drops input), and the click is repeated
  // until it does.
  static bool RightClick(QWebEngineView* view, QPoint at) {
    // Ten tries of up to a second each, so a page that never answers costs about ten seconds.
    for (int attempt = 0; attempt < 10; ++attempt) {
      // The title is read anew for each try. The page counts its contextmenu events, so a later
      // click on the same view changes "asked 1" to "asked 2" and is noticed as well.
      const QString before = view->title();
      // The view's focus proxy is the widget that takes the engine's input; events sent to the
      // view itself would not reach the page.
      QTest::mouseClick(view->focusProxy(), Qt::RightButton, {}, at);
      if (QTest::qWaitFor([&] { return view->title() != before; }, 1000)) return true;
    }
    return false;
  }

  // The menu a right-click opened (whoever made it), or null when none opens in a while.
  static QMenu* OpenedMenu() {
    // The menu may open some time after the page saw the click, hence the polling. A test that
    // expects no menu waits the full two seconds.
    QMenu* menu = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
          menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          return menu != nullptr && menu->isVisible();
        },
        2000);
    return shown ? menu : nullptr;
  }

  // Null means either that the click never arrived or that no menu opened; use RightClick and
  // OpenedMenu separately where the difference matters.
  static QMenu* MenuAt(QWebEngineView* view, QPoint at) {
    return RightClick(view, at) ? OpenedMenu() : nullptr;
  }

  // The menu's entries: "-" for a separator, "(off)" after a disabled one.
  static QStringList Entries(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions()) {
      if (action->isSeparator()) {
        out << QStringLiteral("-");
      } else {
        out << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
      }
    }
    return out;
  }

  // Waits until the menu object is destroyed, not just hidden, so the next OpenedMenu cannot find
  // this one. A menu therefore has to delete itself once closed.
  static void CloseMenu(QMenu* menu) {
    QPointer<QMenu> gone(menu);
    menu->close();
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 5000);
  }

 private slots:
  void initTestCase() {
    // Qt calls the slot by this name at run time, so renaming RecordOpened without changing the
    // string still compiles. Only https: addresses are caught.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "RecordOpened");
  }
  // Runs before every test function and again for each data row.
  void init() {
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    opened_.clear();
  }
  void cleanup() { window_.reset(); }
  // Runs after the last cleanup(), when no view is left that could still use a profile.
  void cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    quorvane::qt::ReleaseWebProfiles();
  }

  // Direction 1 zooms in, -1 zooms out and 0 returns to 100.
  void zoomSteps_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("to");
    QTest::newRow("in from the default") << 100 << 1 << 110;
    QTest::newRow("out from the default") << 100 << -1 << 90;
    QTest::newRow("in to two thirds") << 50 << 1 << 67;
    QTest::newRow("out to a third") << 50 << -1 << 33;
    // At either end the value stays the same, which zoomWalksChromiumsSteps relies on to stop.
    QTest::newRow("in at the top") << 500 << 1 << 500;
    QTest::newRow("out at the bottom") << 25 << -1 << 25;
    // From a value that is no step, the next step in that direction is taken: 105 goes in to 110
    // and out to 100.
    QTest::newRow("in between steps") << 105 << 1 << 110;
    QTest::newRow("out between steps") << 105 << -1 << 100;
    // Outside the range, a step back towards it lands on the nearest end, so 10 goes to 25 and 900
    // to 500.
    QTest::newRow("in from below the bottom") << 10 << 1 << 25;
    QTest::newRow("out from above the top") << 900 << -1 << 500;
    QTest::newRow("back to the default") << 250 << 0 << 100;
  }
  void zoomSteps() {
    QFETCH(int, from);
    QFETCH(int, direction);
    QFETCH(int, to);
    QCOMPARE(quorvane::qt::NextZoomPercent(from, direction), to);
  }

  // Every step, in and out, as Chromium has them.
  void zoomWalksChromiumsSteps() {
    QList<int> in{100};
    // The size limit ends the loop even if the steps never settle; the comparison below then fails
    // instead of the test hanging.
    while (in.size() < 30 && quorvane::qt::NextZoomPercent(in.back(), 1) != in.back()) {
      in << quorvane::qt::NextZoomPercent(in.back(), 1);
    }
    QCOMPARE(in, (QList<int>{100, 110, 125, 150, 175, 200, 250, 300, 400, 500}));
    QList<int> out{100};
    while (out.size() < 30 && quorvane::qt::NextZoomPercent(out.back(), -1) != out.back()) {
      out << quorvane::qt::NextZoomPercent(out.back(), -1);
    }
    QCOMPARE(out, (QList<int>{100, 90, 80, 75, 67, 50, 33, 25}));
  }

  void contextMenuOffersOnlyWhatWorks_data() {
    QTest::addColumn<WebViewRole>("role");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QStringList>("entries");  // empty: no menu
    const QStringList link{"Copy link address", "Open link in browser"};
    // Existing ranges are removed first because Chromium keeps a single range and ignores a
    // second.
    const QString select_text =
        "const r = document.createRange();"
        "r.selectNodeContents(document.getElementById('text'));"
        "getSelection().removeAllRanges(); getSelection().addRange(r);";
    const auto chat = WebViewRole::kBrowsing;
    const auto banner = WebViewRole::kBanner;
    QTest::newRow("chat: a link") << chat << "" << kLink << link;
    // Opening in the browser is not offered for this scheme, only copying.
    QTest::newRow("chat: a mailto: link")
        << chat << "" << kMailLink << QStringList{"Copy link address"};
    QTest::newRow("chat: an empty field")
        << chat << "" << kField
        << QStringList{"Cut (off)", "Copy (off)", "Paste", "Select All (off)"};
    // The value is set without selecting it, so Select All has something to act on while Cut and
    // Copy do not.
    QTest::newRow("chat: a field with text")
        << chat << "document.getElementById('field').value = 'typed';" << kField
        << QStringList{"Cut (off)", "Copy (off)", "Paste", "Select All"};
    QTest::newRow("chat: selected text") << chat << select_text << kText << QStringList{"Copy"};
    QTest::newRow("chat: the page, no history")
        << chat << "" << kNothing << QStringList{"Back (off)", "Forward (off)", "Reload"};
    // pushState adds a history entry without loading anything, which is enough to enable Back.
    QTest::newRow("chat: the page, a page behind")
        << chat << "history.pushState({}, '', '#two');" << kNothing
        << QStringList{"Back", "Forward (off)", "Reload"};
    QTest::newRow("banner: a link") << banner << "" << kLink << link;
    // Away from links the banner shows no menu at all, whatever the chat view offers in the same
    // place.
    QTest::newRow("banner: a field") << banner << "" << kField << QStringList{};
    QTest::newRow("banner: selected text") << banner << select_text << kText << QStringList{};
    QTest::newRow("banner: the page") << banner << "" << kNothing << QStringList{};
  }
  void contextMenuOffersOnlyWhatWorks() {
    QFETCH(WebViewRole, role);
    QFETCH(QString, script);
    QFETCH(QPoint, at);
    QFETCH(QStringList, entries);
    QWebEngineView* view = LoadedView(role);
    QVERIFY(view != nullptr);
    // The script has to finish before the click, since the entries depend on the field, selection
    // and history at that moment.
    if (!script.isEmpty()) QVERIFY(RunScript(view, script));
    // Checked apart from the menu: for the banner, a missing menu proves something only once the
    // page is known to have received the click.
    QVERIFY(RightClick(view, at));
    QMenu* menu = OpenedMenu();
    if (entries.isEmpty()) {
      QVERIFY2(menu == nullptr, qPrintable(menu ? Entries(*menu).join("; ") : QString()));
      return;
    }
    QVERIFY(menu != nullptr);
    QCOMPARE(Entries(*menu), entries);
    CloseMenu(menu);
  }

  void linkEntriesCopyAndOpenTheLink_data() {
    QTest::addColumn<WebViewRole>("role");
    QTest::newRow("chat") << WebViewRole::kBrowsing;
    QTest::newRow("banner") << WebViewRole::kBanner;
  }
  void linkEntriesCopyAndOpenTheLink() {
    QFETCH(WebViewRole, role);
    QWebEngineView* view = LoadedView(role);
    QVERIFY(view != nullptr);
    // Without this, the address copied by the previous row would still be there and could satisfy
    // the comparison.
    QGuiApplication::clipboard()->clear();
    QMenu* menu = MenuAt(view, kLink);
    QVERIFY(menu != nullptr);
    // Entries are picked by position, 0 to copy and 1 to open, so this depends on the order
    // checked in contextMenuOffersOnlyWhatWorks.
    menu->actions().at(0)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("https://other.quorvane.test/linked"));
    CloseMenu(menu);
    menu = MenuAt(view, kLink);
    QVERIFY(menu != nullptr);
    menu->actions().at(1)->trigger();
    // Compared without waiting, so the address must have been handed over by the time trigger()
    // returns.
    QCOMPARE(opened_, QStringList{"https://other.quorvane.test/linked"});
    CloseMenu(menu);
    // The view stays where it was.
    QCOMPARE(view->url(), kOrigin);
  }

  // What a browser opens in a new tab goes to the browser too, once per click.
  void newTabClicksGoToTheBrowser_data() {
    QTest::addColumn<WebViewRole>("role");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    for (const auto& [name, role] :
         {std::pair{"chat", WebViewRole::kBrowsing}, std::pair{"banner", WebViewRole::kBanner}}) {
      QTest::addRow("%s: middle click", name)
          << role << Qt::MiddleButton << Qt::KeyboardModifiers();
      QTest::addRow("%s: Ctrl+click", name)
          << role << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier);
      QTest::addRow("%s: Shift+click", name)
          << role << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }
  }
  void newTabClicksGoToTheBrowser() {
    QFETCH(WebViewRole, role);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QWebEngineView* view = LoadedView(role);
    QVERIFY(view != nullptr);
    // A right-click first, answered by the page, so that the click below is not dropped; the
    // chat view's menu it opens is closed, and the banner has none to wait for.
    QVERIFY(RightClick(view, kNothing));
    if (role == WebViewRole::kBrowsing) {
      QMenu* menu = OpenedMenu();
      QVERIFY(menu != nullptr);
      CloseMenu(menu);
    }
    // Sent once and never repeated as RightClick does, because a second click would open the link
    // twice.
    QTest::mouseClick(view->focusProxy(), button, modifiers, kLink);
    QTRY_COMPARE_WITH_TIMEOUT(opened_, QStringList{"https://other.quorvane.test/linked"}, 5000);
    // The wait above ends at the first address; this pause gives a duplicate time to appear before
    // the count is checked.
    QTest::qWait(500);
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(view->url(), kOrigin);
  }

  // No page is loaded: the mute state must already be right when CreateWebView returns.
  void onlyTheChatViewPlaysSound() {
    auto* chat = static_cast<QWebEngineView*>(
        quorvane::qt::CreateWebView(window_.get(), WebViewRole::kBrowsing));
    auto* banner = static_cast<QWebEngineView*>(
        quorvane::qt::CreateWebView(window_.get(), WebViewRole::kBanner));
    QVERIFY(!chat->page()->isAudioMuted());
    QVERIFY(banner->page()->isAudioMuted());
  }
};

int main(int argc, char** argv) {
  // The chat view keeps its storage (and zoom) under these: nothing lands in the home folder.
  QTemporaryDir folders;
  // Set before any profile exists, as the storage paths are derived from the environment. The
  // temporary folder is declared first and so outlives the application.
  qputenv("XDG_DATA_HOME", folders.filePath("data").toUtf8());
  qputenv("XDG_CACHE_HOME", folders.filePath("cache").toUtf8());
  // Qt requires this attribute before the application object is constructed.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  WebTabTest test;
  // qExec gives the number of failed tests, so the exit code is zero only when all pass.
  return QTest::qExec(&test, argc, argv);
}

#include "web_tab_test.moc"
