// The web views' defaults for embedded pages, with real pages in a real Qt WebEngine: pages
// from the web read no local files, open no windows, and get no permission; page dialogs
// wait for no one; an address no web page has is not loaded, and the view says so.
#include "qt/web_view.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace {

// A page as if it came from a web site, without any network: setHtml with that origin.
const QUrl kRemoteOrigin("https://remote.quorvane.test/");

QString Page(const QString& script) {
  return "<!doctype html><html><body><a id=link href='https://other.quorvane.test/' "
         "target=_blank>link</a><script>" +
         script + "</script></body></html>";
}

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
    secret.close();
    const QString url = QUrl::fromLocalFile(secret.fileName()).toString();
    Load("fetch('" + url +
         "').then(r => r.text())"
         ".then(t => { document.title = 'read:' + t; })"
         ".catch(() => { document.title = 'blocked'; });");
    QTRY_VERIFY_WITH_TIMEOUT(view_->title() == "blocked" || view_->title().startsWith("read:"),
                             20000);
    QCOMPARE(view_->title(), QStringLiteral("blocked"));
  }

  void pagesOpenNoWindows() {
    const int windows = static_cast<int>(QApplication::topLevelWidgets().size());
    Load(
        "var w = window.open('https://other.quorvane.test/');"
        "document.getElementById('link').click();"
        "document.title = w ? 'opened' : 'none';");
    QTRY_COMPARE_WITH_TIMEOUT(view_->title(), QStringLiteral("none"), 20000);
    QTest::qWait(500);
    QCOMPARE(static_cast<int>(QApplication::topLevelWidgets().size()), windows);
  }

  void permissionRequestsAreDenied_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("location")
        << "navigator.geolocation.getCurrentPosition("
           "() => { document.title = 'granted'; }, () => { document.title = 'denied'; });";
    QTest::newRow("notifications")
        << "Notification.requestPermission().then(p => { document.title = p; });";
  }
  void permissionRequestsAreDenied() {
    QFETCH(QString, script);
    Load(script);
    QTRY_VERIFY_WITH_TIMEOUT(view_->title() == "denied" || view_->title() == "granted", 20000);
    QCOMPARE(view_->title(), QStringLiteral("denied"));
  }

  void dialogsWaitForNoOne_data() {
    QTest::addColumn<quorvane::frame::WebViewRole>("role");
    QTest::addColumn<bool>("notice");
    QTest::newRow("chat view: a notice") << quorvane::frame::WebViewRole::kBrowsing << true;
    QTest::newRow("banner: nothing") << quorvane::frame::WebViewRole::kBanner << false;
  }
  // The script runs on through its dialogs, answered at once (Cancel), with no one to click.
  void dialogsWaitForNoOne() {
    QFETCH(quorvane::frame::WebViewRole, role);
    QFETCH(bool, notice);
    auto* view = static_cast<QWebEngineView*>(quorvane::qt::CreateWebView(window_.get(), role));
    view->setGeometry(0, 0, 400, 300);
    view->show();
    Load(view,
         "alert('first');"
         "const answer = confirm('second?');"
         "const name = prompt('third?', 'default');"
         "document.title = 'after:' + answer + ':' + name;");
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("after:false:null"), 20000);
    auto* shown = view->findChild<QFrame*>(QStringLiteral("quorvane-page-notice"));
    QCOMPARE(shown != nullptr && shown->isVisible(), notice);
    if (notice) QVERIFY(shown->findChild<QLabel*>()->text().contains(QStringLiteral("third?")));
  }

  void refusedAddressShowsWhy_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    QTest::newRow("script") << "javascript:document.title='ran'"
                            << "javascript: is not a scheme";
    QTest::newRow("engine page") << "chrome://version"
                                 << "chrome: is not a scheme";
    QTest::newRow("no parse") << "http://[not"
                              << "not a valid address";
  }
  void refusedAddressShowsWhy() {
    QFETCH(QString, address);
    QFETCH(QString, reason);
    QSignalSpy loaded(view_, &QWebEngineView::loadFinished);
    quorvane::qt::NavigateWebView(view_, address);
    QVERIFY(loaded.wait(30000));
    const QString text = PlainText(view_);
    QVERIFY2(text.contains(address) && text.contains(reason), qPrintable(text));
    QVERIFY(view_->title() != QStringLiteral("ran"));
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
