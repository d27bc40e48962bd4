// The web views' defaults for embedded pages, with real pages in a real Qt WebEngine: pages
// from the web read no local files, open no windows, and get no permission.
#include "qt/web_view.h"

#include <QApplication>
#include <QFile>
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

// The script comes after the link in the body, so getElementById('link') already finds the element
// when the script runs. The text goes in unescaped.
QString Page(const QString& script) {
  return "<!doctype html><html><body><a id=link href='https://other.quorvane.test/' "
         "target=_blank>link</a><script>" +
         script + "</script></body></html>";
}

}  // namespace

// Each page reports its outcome through document.title, which the tests read back as
// view_->title() while the event loop runs.
class WebViewTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QWidget> window_;
  QWebEngineView* view_ = nullptr;

  void Load(const QString& script) {
    // The spy must exist before setHtml starts the load, or an early loadFinished would be missed.
    QSignalSpy loaded(view_, &QWebEngineView::loadFinished);
    view_->setHtml(Page(script), kRemoteOrigin);
    QVERIFY(loaded.wait(30000));
  }

 private slots:
  // QTest calls this before each test function and each data row, so no title or page carries over
  // from the run before.
  void init() {
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    view_ = static_cast<QWebEngineView*>(quorvane::qt::CreateWebView(window_.get(), quorvane::frame::WebViewRole::kBanner));
    view_->setGeometry(0, 0, 400, 300);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() {
    window_.reset();
    view_ = nullptr;
  }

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
};

int main(int argc, char** argv) {
  // Qt requires this attribute to be set before the application object is constructed.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  WebViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "web_view_test.moc"
