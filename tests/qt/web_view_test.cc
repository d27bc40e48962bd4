// The web views' defaults for embedded pages, with real pages in a real Qt WebEngine: pages
// from the web read no local files, open no windows, and get no permission; page dialogs
// wait for no one; an address no web page has is not loaded, and the view says so.
#include "qt/web_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <vector>

namespace {

// A page as if it came from a web site, without any network: setHtml with that origin.
const QUrl kRemoteOrigin("https://remote.quorvane.test/");

// The script comes after the link in the body, so getElementById('link') already finds the element
// when the script runs. The text goes in unescaped.
QString Page(const QString& script) {
  return "<!doctype html><html><body><a id=link href='https://other.quorvane.test/' "
         "target=_blank>link</a><script>" +
         script + "</script></body></html>";
}

// Counts the times a widget is shown.
struct ShowCounter : QObject {
  explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++count;
    return false;
  }
  int count = 0;
};

}  // namespace

class WebViewTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QWidget> window_;
  QWebEngineView* view_ = nullptr;

  void Load(const QString& script) { Load(view_, script); }
  static void Load(QWebEngineView* view, const QString& script) {
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    view->setHtml(Page(script), kRemoteOrigin);
    QVERIFY(loaded.wait(30000));
  }

  static void LoadAt(QWebEngineView* view, const QUrl& origin, const QString& script) {
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    view->setHtml(Page(script), origin);
    QVERIFY(loaded.wait(30000));
  }

  // A person's click in the view's page (the engine lets some things through only on one),
  // on an element the page spreads over its whole area.
  void ClickInTheMiddle() {
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QWidget* target = view_->focusProxy() != nullptr ? view_->focusProxy() : view_;
    const QPoint middle(200, 150);
    QTest::mouseMove(target, middle);
    QTest::qWait(100);
    QTest::mousePress(target, Qt::LeftButton, {}, middle);
    QTest::qWait(50);
    QTest::mouseRelease(target, Qt::LeftButton, {}, middle);
  }

  // Deletes every view and the profiles, as the program does at its end.
  void NewRun(QWebEngineView* view) {
    delete view;
    delete view_;
    view_ = nullptr;
    quorvane::qt::ReleaseWebProfiles();
  }

  QWebEngineView* ChatView() {
    auto* view = static_cast<QWebEngineView*>(
        quorvane::qt::CreateWebView(window_.get(), quorvane::frame::WebViewRole::kBrowsing));
    view->setGeometry(10, 30, 380, 260);
    view->show();
    return view;
  }

  // The bar that asks for `view`, or null: beside it, so that screen readers find it; there
  // only while a question is open.
  static QFrame* Bar(QWebEngineView* view) {
    return view->parentWidget()->findChild<QFrame*>(QStringLiteral("quorvane-permission-bar"));
  }
  static bool BarShows(QWebEngineView* view) {
    return Bar(view) != nullptr && Bar(view)->isVisible();
  }

  static QPushButton* Button(QWidget* bar, const QString& text) {
    for (QPushButton* button : bar->findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }

  // What `expression` gives in the page, as text.
  static QString Script(QWebEngineView* view, const QString& expression) {
    QString text;
    bool done = false;
    view->page()->runJavaScript("String(" + expression + ")", [&](const QVariant& v) {
      text = v.toString();
      done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 20000) ? text : QString();
  }

  // The page's text, or a null text when it did not come in time.
  static QString PlainText(QWebEngineView* view) {
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString& t) {
      text = t;
      done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 20000) ? text : QString();
  }

 private slots:
  void init() {
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    view_ = static_cast<QWebEngineView*>(
        quorvane::qt::CreateWebView(window_.get(), quorvane::frame::WebViewRole::kBanner));
    view_->setGeometry(0, 0, 400, 300);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() {
    window_.reset();
    view_ = nullptr;
  }
  // As the program does at its end, once no view is left.
  void cleanupTestCase() { quorvane::qt::ReleaseWebProfiles(); }

  void remotePageCannotReadLocalFiles() {
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret.txt"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("local secret");
    // Closing flushes the text to disk, so a fetch that got through would find it.
    secret.close();
    const QString url = QUrl::fromLocalFile(secret.fileName()).toString();
    Load("fetch('" + url +
         "').then(r => r.text())"
         ".then(t => { document.title = 'read:' + t; })"
         ".catch(() => { document.title = 'blocked'; });");
    // Waiting for either outcome lets a successful read fail at once in the comparison below, with
    // the text it read, instead of running into the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(view_->title() == "blocked" || view_->title().startsWith("read:"),
                             20000);
    QCOMPARE(view_->title(), QStringLiteral("blocked"));
  }

  void pagesOpenNoWindows() {
    const int windows = static_cast<int>(QApplication::topLevelWidgets().size());
    // Tries both window.open and a click on the target=_blank link. The title is set last, so
    // "none" also means that the click has been made.
    Load(
        "var w = window.open('https://other.quorvane.test/');"
        "document.getElementById('link').click();"
        "document.title = w ? 'opened' : 'none';");
    QTRY_COMPARE_WITH_TIMEOUT(view_->title(), QStringLiteral("none"), 20000);
    // A window could still appear after the script has ended, so give it half a second before
    // counting again.
    QTest::qWait(500);
    QCOMPARE(static_cast<int>(QApplication::topLevelWidgets().size()), windows);
  }

  void permissionRequestsAreDenied_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("location")
        << "navigator.geolocation.getCurrentPosition("
           "() => { document.title = 'granted'; }, () => { document.title = 'denied'; });";
    // The promise yields the permission state itself; "default" would match neither awaited title
    // and time out.
    QTest::newRow("notifications")
        << "Notification.requestPermission().then(p => { document.title = p; });";
  }
  void permissionRequestsAreDenied() {
    QFETCH(QString, script);
    Load(script);
    QTRY_VERIFY_WITH_TIMEOUT(view_->title() == "denied" || view_->title() == "granted", 20000);
    QCOMPARE(view_->title(), QStringLiteral("denied"));
  }

  // A chat page that asks to show notifications is answered by the user in a bar in its view,
  // not before; the answer is kept for the site, so that a page of a profile made anew (as in
  // the next run) sees it without asking; other permissions of the chat view stay denied.
  void chatViewAsksTheUserAndKeepsTheAnswer_data() {
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer");
    QTest::newRow("allow") << "https://allow.quorvane.test:8443/"
                           << "Allow"
                           << "granted";
    QTest::newRow("block") << "https://block.quorvane.test/"
                           << "Block"
                           << "denied";
  }
  void chatViewAsksTheUserAndKeepsTheAnswer() {
    QFETCH(QString, origin);
    QFETCH(QString, button);
    QFETCH(QString, answer);
    auto* view = ChatView();
    LoadAt(view, QUrl(origin),
           "document.title = 'asking';"
           "Notification.requestPermission().then(p => { document.title = p; });"
           "navigator.geolocation.getCurrentPosition("
           "() => { document.body.dataset.location = 'granted'; },"
           "() => { document.body.dataset.location = 'denied'; });");
    QTRY_VERIFY_WITH_TIMEOUT(BarShows(view), 20000);
    QPointer<QFrame> bar = Bar(view);
    QVERIFY2(bar->findChild<QLabel*>()->accessibleName() ==
                 QUrl(origin).toString(QUrl::RemovePath) + " wants to show notifications",
             qPrintable(bar->findChild<QLabel*>()->accessibleName()));
    QCOMPARE(bar->geometry().topLeft(), view->geometry().topLeft());
    QCOMPARE(bar->width(), view->width());
    // The page makes room for it: nothing of the page is under the bar.
    QTRY_COMPARE_WITH_TIMEOUT(Script(view, "window.innerHeight"),
                              QString::number(view->height() - bar->height()), 20000);
    // Nothing is answered for the user meanwhile.
    QTest::qWait(300);
    QCOMPARE(view->title(), QStringLiteral("asking"));
    QTRY_COMPARE_WITH_TIMEOUT(Script(view, "document.body.dataset.location"),
                              QStringLiteral("denied"), 20000);
    QPushButton* press = Button(bar, button);
    QVERIFY(press != nullptr && press->focusPolicy() & Qt::TabFocus);
    QTest::mouseClick(press, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), answer, 20000);
    // Gone with the question.
    QTRY_VERIFY(bar.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(Script(view, "window.innerHeight"), QString::number(view->height()),
                              20000);

    // As in the next run: the profile made anew, the answer read back from the file.
    NewRun(view);
    view = ChatView();
    LoadAt(view, QUrl(origin),
           "document.title = Notification.permission;"
           "Notification.requestPermission().then(p => { document.title += ':' + p; });");
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), answer + ":" + answer, 20000);
    QVERIFY(!BarShows(view));
  }

  // A page's dialog line and the question both show: the line below the bar, in the page's
  // room, whichever came first.
  void dialogLineAndQuestionBothShow() {
    auto* view = ChatView();
    LoadAt(view, QUrl("https://both.quorvane.test/"),
           "alert('first the dialog');"
           "setTimeout(() => Notification.requestPermission(), 200);");
    QTRY_VERIFY_WITH_TIMEOUT(BarShows(view), 20000);
    auto* notice = view->findChild<QFrame*>(QStringLiteral("quorvane-page-notice"));
    QVERIFY(notice != nullptr && notice->isVisible());
    QTRY_COMPARE(notice->mapTo(window_.get(), QPoint(0, 0)).y(),
                 Bar(view)->geometry().bottom() + 1);
  }

  // A local page is no site the user could allow: denied, no bar.
  void localPageIsNotAsked() {
    auto* view = ChatView();
    LoadAt(view, QUrl("file:///nowhere/room.html"),
           "document.title = 'asking';"
           "Notification.requestPermission().then(p => { document.title = p; });");
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("denied"), 20000);
    QVERIFY(!BarShows(view));
  }

  // No answer is "not now": the bar goes with the site's page, and the site is asked again.
  void unansweredQuestionGoesWithThePage() {
    auto* view = ChatView();
    const QUrl origin("https://later.quorvane.test/");
    LoadAt(view, origin, "Notification.requestPermission();");
    QTRY_VERIFY_WITH_TIMEOUT(BarShows(view), 20000);
    LoadAt(view, QUrl("https://elsewhere.quorvane.test/"), "");
    QTRY_VERIFY_WITH_TIMEOUT(!BarShows(view), 20000);
    NewRun(view);
    view = ChatView();
    LoadAt(view, origin,
           "document.title = Notification.permission; Notification.requestPermission();");
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("default"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(BarShows(view), 20000);
  }

  void dialogsWaitForNoOne_data() {
    QTest::addColumn<quorvane::frame::WebViewRole>("role");
    QTest::addColumn<bool>("notice");
    QTest::newRow("chat view: a notice") << quorvane::frame::WebViewRole::kBrowsing << true;
    QTest::newRow("banner: nothing") << quorvane::frame::WebViewRole::kBanner << false;
  }
  // The script runs on through its dialogs, answered at once (Cancel), with no one to click;
  // the notice shows the last, bounded however long the page made it.
  void dialogsWaitForNoOne() {
    QFETCH(quorvane::frame::WebViewRole, role);
    QFETCH(bool, notice);
    auto* view = static_cast<QWebEngineView*>(quorvane::qt::CreateWebView(window_.get(), role));
    view->setGeometry(0, 0, 400, 300);
    view->show();
    Load(view,
         "alert('first');"
         "const answer = confirm('second?');"
         "const name = prompt('third?' + 'x'.repeat(100000), 'default');"
         "document.title = 'after:' + answer + ':' + name;");
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("after:false:null"), 20000);
    auto* shown = view->findChild<QFrame*>(QStringLiteral("quorvane-page-notice"));
    QCOMPARE(shown != nullptr && shown->isVisible(), notice);
    if (notice) {
      const QString text = shown->findChild<QLabel*>()->text();
      QVERIFY2(text.startsWith(QStringLiteral("This page asked (answered Cancel): third?xxx")) &&
                   text.endsWith(QStringLiteral("x...")) && text.size() == 303,
               qPrintable(text.left(400)));
    }
  }

  void refusedAddressShowsWhy_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("reason");
    QTest::newRow("script") << "javascript:document.title='ran'"
                            << "javascript:document.title='ran'"
                            << "javascript: is not a scheme";
    QTest::newRow("engine page") << "chrome://version"
                                 << "chrome://version"
                                 << "chrome: is not a scheme";
    QTest::newRow("no parse") << "http://[not"
                              << "http://[not"
                              << "not a valid address";
    // Shown as it is, it would read "javascript:https://bank.com/login.html".
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("javascript:\u202Elmth.nigol/moc.knab//:sptth")
        << "javascript:\\u202Elmth.nigol/moc.knab//:sptth"
        << "javascript: is not a scheme";
    const QString beyond = "https://chat.quorvane.test/?" + QString(2200000, QLatin1Char('a'));
    QTest::newRow("beyond 2 MiB") << beyond << beyond.left(2000) + "... (2200028 characters in all)"
                                  << "longer than the 2 MiB";
  }
  void refusedAddressShowsWhy() {
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QFETCH(QString, reason);
    QSignalSpy loaded(view_, &QWebEngineView::loadFinished);
    quorvane::qt::NavigateWebView(view_, address);
    QVERIFY(loaded.wait(30000));
    const QString text = PlainText(view_);
    QVERIFY2(text.contains(shown) && text.contains(reason), qPrintable(text.left(3000)));
    QVERIFY(view_->title() != QStringLiteral("ran"));
  }

  // A view's navigation turn goes with the view: the rest of the turn of a view deleted within
  // it reaches nothing, and a view made next (perhaps where the deleted one was in memory) has a
  // turn of its own, which hands its first address over at once.
  void navigationTurnGoesWithItsView() {
    QTemporaryDir dir;
    QStringList pages;
    for (const char* name : {"first.html", "last.html"}) {
      QFile page(dir.filePath(QLatin1String(name)));
      QVERIFY(page.open(QIODevice::WriteOnly));
      page.write("<title>page</title>");
      page.close();
      pages << QUrl::fromLocalFile(page.fileName()).toString();
    }
    for (int view_made = 0; view_made < 3; ++view_made) {
      auto* view = static_cast<QWebEngineView*>(
          quorvane::qt::CreateWebView(window_.get(), quorvane::frame::WebViewRole::kBanner));
      quorvane::qt::NavigateWebView(view, pages[0]);
      QCOMPARE(view->url().toString(), pages[0]);
      quorvane::qt::NavigateWebView(view, pages[1]);
      QCOMPARE(view->url().toString(), pages[0]);
      delete view;
    }
    QTest::qWait(200);
  }

  // A local page handed to the views as they are made, when the pages the warm-up made ahead
  // may still be committing the engine's blank page, gets the style sheet beside it, and the
  // views never go back to the blank page's address once the local page's has gone out: a
  // blank page committed after that made the engine take the blank page for the local page's
  // first party until the local page's own commit came, and refuse its files meanwhile. Once
  // at the end of the warm-up and then a little later each time, to meet that commit under
  // way.
  void localPageGetsItsFilesInAPageMadeAhead() {
    QTemporaryDir dir;
    QFile style(dir.filePath("style.css"));
    QVERIFY(style.open(QIODevice::WriteOnly));
    style.write("body { background: rgb(0, 90, 255); }");
    style.close();
    QFile page(dir.filePath("ad.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<!doctype html><link rel=stylesheet href=style.css><body>ad");
    page.close();
    const QString address = QUrl::fromLocalFile(page.fileName()).toString();
    window_.reset();
    view_ = nullptr;
    for (int run = 0; run < 16; ++run) {
      // As at a new start: no view, no profile, a warm-up that makes pages ahead again.
      quorvane::qt::ReleaseWebProfiles();
      window_ = std::make_unique<QWidget>();
      quorvane::qt::WarmUpWebEngine(window_.get());
      std::vector<QWebEngineView*> views;
      // What each view's page showed, in order.
      std::vector<QStringList> shown(2);
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!quorvane::qt::WebEngineWarmUpOver()) return;
        poll.stop();
        QElapsedTimer waited;
        waited.start();
        while (waited.nsecsElapsed() < run * 500000) QCoreApplication::processEvents();
        for (auto role :
             {quorvane::frame::WebViewRole::kBanner, quorvane::frame::WebViewRole::kBrowsing}) {
          auto* view =
              static_cast<QWebEngineView*>(quorvane::qt::CreateWebView(window_.get(), role));
          QStringList* urls = &shown[views.size()];
          views.push_back(view);
          QObject::connect(view->page(), &QWebEnginePage::urlChanged, view,
                           [urls](const QUrl& url) { *urls << url.toString(); });
          quorvane::qt::NavigateWebView(view, address);
        }
      });
      poll.start(0);
      QVERIFY(QTest::qWaitFor([&] { return views.size() == 2; }, 30000));
      for (size_t i = 0; i < views.size(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(Script(views[i], "location.href + ' ' + document.readyState"),
                                  address + " complete", 30000);
        QCOMPARE(Script(views[i], "getComputedStyle(document.body).backgroundColor"),
                 QStringLiteral("rgb(0, 90, 255)"));
        const qsizetype handed = shown[i].indexOf(address);
        QVERIFY(handed >= 0);
        QVERIFY2(shown[i].indexOf(QStringLiteral("about:blank"), handed) < 0,
                 qPrintable(QString("run %1: %2").arg(run).arg(shown[i].join(' '))));
      }
      window_.reset();
    }
    window_ = std::make_unique<QWidget>();
  }

  // Neither view has them: their Save dialog made or emptied the chosen file before any check.
  void noFileSystemPickers_data() {
    QTest::addColumn<quorvane::frame::WebViewRole>("role");
    QTest::newRow("chat view") << quorvane::frame::WebViewRole::kBrowsing;
    QTest::newRow("banner") << quorvane::frame::WebViewRole::kBanner;
  }
  void noFileSystemPickers() {
    QFETCH(quorvane::frame::WebViewRole, role);
    auto* view = static_cast<QWebEngineView*>(quorvane::qt::CreateWebView(window_.get(), role));
    view->setGeometry(0, 0, 400, 300);
    view->show();
    Load(view,
         "document.title = [typeof showSaveFilePicker, typeof showOpenFilePicker,"
         " typeof showDirectoryPicker].join(' ');");
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("undefined undefined undefined"),
                              20000);
  }

  // The banner has no file chooser, even on the user's click, which an ad would use to have
  // the user hand it a file. (The chat view's file input opens one: confinement_e2e.sh.)
  void bannerOpensNoFileChooser() {
    // A chooser that opened would hold the test in its own loop until closed.
    int choosers = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&choosers] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ++choosers;
        modal->close();
      }
    });
    closer.start(50);
    Load(
        "document.body.insertAdjacentHTML('afterbegin', '<input type=file id=f style=\"position:"
        "fixed;inset:0;width:100%;height:100%\">');"
        "document.getElementById('f').onclick = () => { document.title = 'clicked'; };"
        "document.title = 'ready';");
    QTRY_COMPARE_WITH_TIMEOUT(view_->title(), QStringLiteral("ready"), 20000);
    ClickInTheMiddle();
    QTRY_COMPARE_WITH_TIMEOUT(view_->title(), QStringLiteral("clicked"), 20000);
    QTest::qWait(1000);
    QCOMPARE(choosers, 0);
  }

  // The banner's script writes nothing to the clipboard, even on the user's click, which
  // the engine lets through whatever the clipboard setting says.
  void bannerWritesNoClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("the user's own"));
    Load(
        "document.body.insertAdjacentHTML('afterbegin', '<button id=b style=\"position:fixed;"
        "inset:0;width:100%;height:100%\">Buy now</button>');"
        "document.getElementById('b').onclick = () => {"
        "  const results = [];"
        "  try { getSelection().selectAllChildren(document.body);"
        "        results.push(document.execCommand('copy')); } catch (e) { results.push('threw'); }"
        "  const frame = document.body.appendChild(document.createElement('iframe'));"
        "  try { results.push(frame.contentDocument.execCommand('copy')); }"
        "  catch (e) { results.push('threw'); }"
        "  const clipboard = frame.contentWindow.navigator.clipboard || navigator.clipboard;"
        "  const written = clipboard ? clipboard.writeText('from the ad') : Promise.reject();"
        "  written.then(() => results.push('written'), () => results.push('refused'))"
        "         .then(() => { document.title = 'clicked ' + results.join(' '); });"
        "};"
        "document.title = 'ready';");
    QTRY_COMPARE_WITH_TIMEOUT(view_->title(), QStringLiteral("ready"), 20000);
    ClickInTheMiddle();
    QTRY_VERIFY2_WITH_TIMEOUT(view_->title().startsWith(QStringLiteral("clicked")),
                              qPrintable(view_->title()), 20000);
    QTest::qWait(500);
    QCOMPARE(clipboard->text(), QStringLiteral("the user's own"));
    QCOMPARE(view_->title(), QStringLiteral("clicked false false refused"));
  }

  // The chat view tells a screen reader of each load that finishes: a notification, shown
  // once per load, named with what is said; the banner says nothing.
  void loadsInTheChatViewAreAnnouncedOnce_data() {
    QTest::addColumn<QString>("file");  // in a temporary folder, or an address as it stands
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("said");  // %1: the file's address
    QTest::newRow("title") << "room.html"
                           << "<title> Reading\n Garden </title><h1>Hi</h1>"
                           << "Reading Garden loaded";
    QTest::newRow("no title") << "untitled.html"
                              << "<h1>Hi</h1>"
                              << "%1 loaded";
    QTest::newRow("title like a path") << "path.html"
                                       << "<title>/path.html</title>"
                                       << "/path.html loaded";
    QTest::newRow("refused address") << "javascript:void(0)"
                                     << ""
                                     << "This address is not loaded";
  }
  void loadsInTheChatViewAreAnnouncedOnce() {
    QFETCH(QString, file);
    QFETCH(QString, html);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QString address = file;
    if (!html.isEmpty()) {
      QFile page(dir.filePath(file));
      QVERIFY(page.open(QIODevice::WriteOnly));
      page.write(html.toUtf8());
      page.close();
      address = QUrl::fromLocalFile(page.fileName()).toString();
    }
    auto* chat = static_cast<QWebEngineView*>(
        quorvane::qt::CreateWebView(window_.get(), quorvane::frame::WebViewRole::kBrowsing));
    chat->setGeometry(0, 0, 400, 300);
    chat->show();
    auto* announcer = window_->findChild<QWidget*>(QStringLiteral("quorvane-load-announcer"));
    QVERIFY(announcer != nullptr);
    QVERIFY(window_->findChildren<QWidget*>(QStringLiteral("quorvane-load-announcer")).size() == 1);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(announcer);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::Notification);
    ShowCounter shows(announcer);

    for (int load = 1; load <= 2; ++load) {
      // The same address again (the room on show chosen again) is said again.
      QSignalSpy loaded(chat, &QWebEngineView::loadFinished);
      quorvane::qt::NavigateWebView(chat, address);
      QVERIFY(loaded.wait(30000));
      QTRY_COMPARE(shows.count, load);
      QCOMPARE(accessible->text(QAccessible::Name), QString(said).replace("%1", address));
      QVERIFY(announcer->isVisible());
      QVERIFY(announcer->width() <= 1 && announcer->height() <= 1);
      QTest::qWait(200);
      QCOMPARE(shows.count, load);
    }
  }
  void bannerLoadsAreNotAnnounced() {
    QVERIFY(window_->findChild<QWidget*>(QStringLiteral("quorvane-load-announcer")) == nullptr);
  }
};

int main(int argc, char** argv) {
  // The chat view keeps its storage under these: nothing of a test run lands in the home folder.
  QTemporaryDir folders;
  qputenv("XDG_DATA_HOME", folders.filePath("data").toUtf8());
  qputenv("XDG_CACHE_HOME", folders.filePath("cache").toUtf8());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  WebViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "web_view_test.moc"
