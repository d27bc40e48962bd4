// The parts of the chat view's notifications that need no web engine: the answers kept per
// site in their file, and the bar that asks the user.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "qt/permission_bar.h"
#include "qt/site_permissions.h"

using quorvane::qt::PermissionBar;
using quorvane::qt::SiteDecision;
using quorvane::qt::SitePermissions;

class NotificationsTest : public QObject {
  Q_OBJECT

 private slots:
  // A site is scheme, host and port; anything that is no http: or https: site is none.
  void siteOfAnOrigin_data() {
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("shown");
    QTest::newRow("https, default port") << "https://Chat.Example.com/room?x#y"
                                         << "https://chat.example.com:443"
                                         << "https://chat.example.com";
    QTest::newRow("http, own port") << "http://127.0.0.1:8080/"
                                    << "http://127.0.0.1:8080"
                                    << "http://127.0.0.1:8080";
    QTest::newRow("https on port 80 is its own site") << "https://chat.example.com:80/"
                                                      << "https://chat.example.com:80"
                                                      << "https://chat.example.com:80";
    QTest::newRow("user info is not part of it") << "https://ada:secret@chat.example.com/"
                                                 << "https://chat.example.com:443"
                                                 << "https://chat.example.com";
    QTest::newRow("IPv6") << "http://[::1]:3000/"
                          << "http://[::1]:3000"
                          << "http://[::1]:3000";
    // Shown in its letters where the domain's registry keeps look-alike names out, as in a
    // browser; elsewhere as it is encoded, so that no site passes for another.
    QTest::newRow("international name") << "https://b\u00fccher.de/"
                                        << "https://xn--bcher-kva.de:443"
                                        << "https://b\u00fccher.de";
    QTest::newRow("international name, look-alikes possible") << "https://b\u00fccher.example/"
                                                              << "https://xn--bcher-kva.example:443"
                                                              << "https://xn--bcher-kva.example";
    QTest::newRow("file") << "file:///home/ada/room.html"
                          << ""
                          << "";
    QTest::newRow("data") << "data:text/html,hi"
                          << ""
                          << "";
    QTest::newRow("no host") << "https:///path"
                             << ""
                             << "";
  }
  void siteOfAnOrigin() {
    QFETCH(QString, origin);
    QFETCH(QString, site);
    QFETCH(QString, shown);
    QCOMPARE(quorvane::qt::SiteOf(QUrl(origin)), site);
    if (!site.isEmpty()) QCOMPARE(quorvane::qt::SiteForDisplay(site), shown);
  }

  // Answers last in the file, read back by the next run; a site asked again is forgotten.
  void answersAreKeptInTheFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("web/site-permissions.json");
    QString error;
    {
      SitePermissions permissions(file);
      QVERIFY(permissions.Decisions().empty());
      QVERIFY(permissions.Remember("https://a.example:443", SiteDecision::kAllow, &error));
      QVERIFY(permissions.Remember("http://b.example:8080", SiteDecision::kBlock, &error));
      QVERIFY(permissions.Remember("https://c.example:443", SiteDecision::kAllow, &error));
      QVERIFY(permissions.Remember("https://c.example:443", SiteDecision::kAsk, &error));
    }
    SitePermissions next(file);
    QCOMPARE(next.Decision("https://a.example:443"), SiteDecision::kAllow);
    QCOMPARE(next.Decision("http://b.example:8080"), SiteDecision::kBlock);
    QCOMPARE(next.Decision("https://c.example:443"), SiteDecision::kAsk);
    QCOMPARE(next.Decision("http://a.example:80"), SiteDecision::kAsk);
    QCOMPARE(next.Decisions().size(), size_t{2});
    // Nothing is left beside it: the file is replaced whole, by a rename.
    QCOMPARE(QDir(dir.filePath("web")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"site-permissions.json"});
  }

  // A file the program did not write as it stands asks everything again, or keeps only what
  // it can read, and the next answer replaces it; it never fails the run.
  void damagedFileAsksAgain_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kept");
    QTest::newRow("not JSON") << QByteArray("{\"notifications\": {\"https://a.exa") << 0;
    QTest::newRow("not an object") << QByteArray("[1, 2]") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("foreign entries")
        << QByteArray(
               "{\"notifications\": {\"https://a.example:443\": \"allow\","
               " \"https://A.example\": \"allow\", \"file:///x\": \"allow\","
               " \"https://b.example:443\": \"yes\", \"https://c.example:443\": 1,"
               " \"https://d.example:443\": \"block\"}}")
        << 2;
  }
  void damagedFileAsksAgain() {
    QFETCH(QByteArray, content);
    QFETCH(int, kept);
    QTemporaryDir dir;
    const QString file = dir.filePath("site-permissions.json");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    SitePermissions permissions(file);
    QCOMPARE(static_cast<int>(permissions.Decisions().size()), kept);
    QString error;
    QVERIFY(permissions.Remember("https://e.example:443", SiteDecision::kBlock, &error));
    SitePermissions next(file);
    QCOMPARE(next.Decision("https://e.example:443"), SiteDecision::kBlock);
    QCOMPARE(static_cast<int>(next.Decisions().size()), kept + 1);
  }

  // A file that cannot be written: the answer holds for the run, and the error names the file.
  void unwritableFileKeepsTheAnswerForTheRun() {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("web"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));  // a file where the folder would be
    blocker.close();
    const QString file = dir.filePath("web/site-permissions.json");
    SitePermissions permissions(file);
    QString error;
    QVERIFY(!permissions.Remember("https://a.example:443", SiteDecision::kAllow, &error));
    QVERIFY2(error.contains(file), qPrintable(error));
    QCOMPARE(permissions.Decision("https://a.example:443"), SiteDecision::kAllow);
  }

  // The bar asks and waits: the rest of the window goes on, the focus stays where it was, and
  // the buttons are named Allow and Block, reached with Tab and pressed with Space.
  void barAsksWithoutTakingTheFocus() {
    QWidget window;
    window.resize(800, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* view = new QLineEdit(&window);  // stands for the web view
    view->setMinimumHeight(200);
    layout->addWidget(view);
    auto* bar = new PermissionBar(view);
    auto* after = new QLineEdit(&window);
    layout->addWidget(after);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    QVERIFY(!bar->isVisible());

    std::optional<bool> answer;
    bar->Ask("https://chat.example.com", [&](bool allow) { answer = allow; });
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->geometry().topLeft(), view->geometry().topLeft());
    QCOMPARE(bar->width(), view->width());
    QVERIFY(bar->height() < view->height() / 2);
    QTRY_VERIFY(view->hasFocus());
    const QString question = "https://chat.example.com wants to show notifications";
    QCOMPARE(bar->findChild<QLabel*>()->accessibleName(), question);
    QCOMPARE(bar->findChild<QLabel*>()->text(), question);
    // The window goes on: typing reaches the field under the bar.
    QTest::keyClicks(view, "hi");
    QCOMPARE(view->text(), QStringLiteral("hi"));

    QPushButton* allow = Button(bar, "Allow");
    QPushButton* block = Button(bar, "Block");
    QVERIFY(allow != nullptr && block != nullptr);
    QCOMPARE(allow->accessibleName().isEmpty() ? allow->text() : allow->accessibleName(),
             QStringLiteral("Allow"));
    QVERIFY(!allow->autoDefault() && !block->autoDefault());
    // Tab from the view reaches Allow, then Block.
    QTest::keyClick(&window, Qt::Key_Tab);
    QTRY_VERIFY(allow->hasFocus());
    QTest::keyClick(&window, Qt::Key_Tab);
    QTRY_VERIFY(block->hasFocus());
    QTest::keyClick(block, Qt::Key_Space);
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, false);
    QVERIFY(!bar->isVisible());
    // The focus goes back to the view, not on through the window.
    QTRY_VERIFY(view->hasFocus());

    // A new question replaces the one on show; only the last is answered.
    int first = 0;
    bar->Ask("https://one.example", [&](bool) { ++first; });
    bar->Ask("https://two.example", [&](bool allow) { answer = allow; });
    QVERIFY(bar->findChild<QLabel*>()->accessibleName().startsWith("https://two.example"));
    QTest::mouseClick(allow, Qt::LeftButton);
    QCOMPARE(first, 0);
    QCOMPARE(*answer, true);
  }

  // One line whatever the site: a long host is cut in the middle, the question stays whole.
  void longSiteStaysOnOneLine() {
    QWidget window;
    window.resize(600, 300);
    auto* view = new QWidget(&window);
    view->setGeometry(0, 0, 600, 300);
    auto* bar = new PermissionBar(view);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString site = "https://" + QString(200, QLatin1Char('a')) + ".example";
    bar->Ask(site, [](bool) {});
    const QString shown = bar->findChild<QLabel*>()->text();
    QVERIFY2(shown.endsWith(" wants to show notifications"), qPrintable(shown));
    QVERIFY2(shown.startsWith("https://aa") && shown.contains(QChar(0x2026)) &&
                 shown.contains("aa.example wants"),
             qPrintable(shown));
    QVERIFY(bar->height() <= bar->sizeHint().height());
    // The view hidden and shown again (another room, another window's turn): the question is
    // still open, and back.
    view->hide();
    QVERIFY(!bar->isVisible());
    view->show();
    QVERIFY(bar->isVisible());
    bar->Withdraw();
    QVERIFY(!bar->isVisible() && !bar->Asking());
    // The bar goes with its view.
    QPointer<PermissionBar> gone(bar);
    delete view;
    QVERIFY(gone.isNull());
  }

 private:
  static QPushButton* Button(QWidget* bar, const QString& text) {
    for (QPushButton* button : bar->findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  NotificationsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "notifications_test.moc"
