// The Qt platform on a real X display with a window manager: windows, controls at their
// twips, focus and stacking, the user's clicks as notifications, the modal boxes, web views.
#include "qt/qt_platform.h"

#include <unistd.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/frame/platform.h"
#include "core/windows/agreement_window.h"
#include "core/windows/design.h"
#include "qt/web_view.h"

using quorvane::agreement::AgreementDesign;
using quorvane::frame::ControlDesign;
using quorvane::frame::ControlKind;
using quorvane::frame::EventSink;
using quorvane::frame::WindowDesign;
using quorvane::qt::QtPlatform;

namespace {

// Positions and sizes are in twips. Fields without a parameter keep the defaults of ControlDesign,
// and the caller sets them afterwards, as timerTicksWhileEnabledOnly does with timer_interval_ms.
ControlDesign Control(const char* name, ControlKind kind, int left, int top, int width, int height,
                      int tab_index, const char* text = "") {
  ControlDesign c;
  c.name = name;
  c.kind = kind;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.tab_index = tab_index;
  c.text = text;
  return c;
}

// Records every notification as one line; can act on a close like the core does.
class RecordingSink : public EventSink {
 public:
  // Kept in order of arrival, so a comparison with the whole list checks the order and also fails
  // on a notification too many.
  std::vector<std::string> events;
  // Empty unless a test sets it. A close is then only recorded and the window stays, which is the
  // state closeIsRefusedUntilTheCoreDestroys relies on.
  std::function<void(std::string_view)> on_closed;

  void Click(std::string_view w, std::string_view c, int argument) override {
    events.push_back("Click " + std::string(w) + "/" + std::string(c) + " " +
                     std::to_string(argument));
  }
  void ListChosen(std::string_view w, std::string_view c, int index) override {
    events.push_back("ListChosen " + std::string(w) + "/" + std::string(c) + " " +
                     std::to_string(index));
  }
  void TextEdited(std::string_view w, std::string_view c, std::string_view) override {
    events.push_back("TextEdited " + std::string(w) + "/" + std::string(c));
  }
  void TimerTick(std::string_view w, std::string_view c) override {
    events.push_back("TimerTick " + std::string(w) + "/" + std::string(c));
  }
  void Closed(std::string_view w) override {
    events.push_back("Closed " + std::string(w));
    if (on_closed) on_closed(w);
  }
  void EndRequested() override { events.push_back("EndRequested"); }
};

// As a QStringList the events can go to QCOMPARE, which reports where two lists differ.
QStringList Events(const RecordingSink& sink) {
  QStringList out;
  for (const std::string& e : sink.events) out << QString::fromStdString(e);
  return out;
}

// Children of this process whose command is QtWebEngineProcess.
// A page in `dir`, as the file: address a view is given; empty when it cannot be written.
std::string LocalPage(const QTemporaryDir& dir, const char* name) {
  QFile file(dir.filePath(name));
  // The empty result is for the caller to check with QVERIFY, since that macro returns without a
  // value and cannot be used in here.
  if (!file.open(QIODevice::WriteOnly)) return {};
  // Flushed and closed when `file` goes out of scope, so the page is complete before a view is
  // given its address. The page lasts only as long as the caller's QTemporaryDir, which deletes
  // its folder at the end of its life.
  file.write("<html><body>page</body></html>");
  return QUrl::fromLocalFile(file.fileName()).toString().toStdString();
}

// Works from /proc, so on Linux only. It counts direct children of this process; an engine process
// started by another engine process has a different parent and is left out.
int WebEngineChildren() {
  int count = 0;
  const QString self = QString::number(getpid());
  // Folders that are no process drop out below, having no stat file that opens. The "self" link
  // does open, but it describes this process, whose parent is another one.
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile stat("/proc/" + pid + "/stat");
    // A process may end between the listing and this open; it is then simply not counted.
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString line = QString::fromLatin1(stat.readAll());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so it is
    // cut from the first '(' to the last ')' and the line is split into fields only after that.
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < 0) continue;
    const QString comm = line.mid(open + 1, close - open - 1);
    // Skips ") ", so the state comes first and the parent's id second. "42 (QtWebEngineProc) S 7
    // ..." gives rest[0] = "S" and rest[1] = "7".
    const QStringList rest = line.mid(close + 2).split(' ');
    // Linux cuts the command name to 15 characters, so QtWebEngineProcess appears as
    // "QtWebEngineProc". A comparison with the full name would find nothing; the prefix matches.
    if (rest.size() > 1 && rest[1] == self && comm.startsWith("QtWebEngine")) ++count;
  }
  return count;
}

// Counts the paint events a widget receives while it lives.
struct PaintCounter : QObject {
  // The filter sees events sent to this widget itself, not those of its children. A counter on a
  // text box therefore counts the paints of its frame, while the text is painted on the viewport.
  // Qt drops the filter when the counter is destroyed.
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // The event goes on to the widget, which paints as it would without the counter.
    return false;
  }
  int paints = 0;
};

// Runs `act` on the modal box once it is open.
void WhenModalOpens(std::function<void(QMessageBox*)> act) {
  // A modal box keeps its caller waiting in a nested event loop, so the test cannot act on it
  // after the call. This timer fires inside that loop; it must therefore be started before the
  // call that opens the box. It has no parent and deletes itself once it has acted.
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The box may be registered as modal a little before it is on screen. Such a tick does nothing
    // and the next one, 20 ms later, looks again.
    if (box == nullptr || !box->isVisible()) return;
    // Stopped before `act` runs: the simulated input may process events, and another tick in there
    // would act on the box a second time.
    poll->stop();
    // The timer is still emitting the signal that runs this lambda, so it must not be deleted
    // directly here.
    poll->deleteLater();
    act(box);
  });
  poll->start();
}

}  // namespace

class QtPlatformTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QtPlatform> platform_;
  // The platform is given this object's address. init therefore assigns a fresh value into it, and
  // cleanup drops the platform while the sink is still alive.
  RecordingSink sink_;

  // Null once the window has been destroyed; tests use that to see that it is gone.
  QWidget* Window(const char* name) { return platform_->WindowWidget(name); }
  // Looks at direct children of the window only, so the inner parts of a control, such as the line
  // edit of a combo box, are not taken for a control. Null when the window or the control is
  // missing or the widget is of another type.
  template <typename T>
  T* ControlOf(const char* window, const char* control) {
    QWidget* w = Window(window);
    return w ? w->findChild<T*>(control, Qt::FindDirectChildrenOnly) : nullptr;
  }
  // Creates, shows and waits until the window is active. Any step that fails gives null, and each
  // test must check for it: QVERIFY cannot be used in a function that returns a value.
  QWidget* ShowAgreement() {
    if (!platform_->CreateWindow(AgreementDesign())) return nullptr;
    if (!platform_->ShowWindow("UserAgreement")) return nullptr;
    QWidget* top = Window("UserAgreement");
    // The window manager activates the window some time after the show. Keys sent or focus checked
    // before that would depend on timing.
    if (!QTest::qWaitForWindowActive(top)) return nullptr;
    return top;
  }
  // Opens the main window directly, without the agreement window before it. No core is connected,
  // so lists and web views hold only what the design or the test puts there.
  QWidget* ShowMain() {
    if (!platform_->CreateWindow(quorvane::main_window::TessalyDesign())) return nullptr;
    if (!platform_->ShowWindow("Tessaly")) return nullptr;
    QWidget* top = Window("Tessaly");
    if (!QTest::qWaitForWindowActive(top)) return nullptr;
    return top;
  }
  // A failing QVERIFY returns from this helper only. The test is marked as failed, yet its next
  // lines still run.
  void CheckGeometry(const WindowDesign& design) {
    QWidget* top = Window(design.name.c_str());
    QVERIFY(top != nullptr);
    // A twip is 1/1440 inch. At 96 dots per inch one pixel is 15 twips.
    const double twips_per_px_x = 1440.0 / top->logicalDpiX();
    const double twips_per_px_y = 1440.0 / top->logicalDpiY();
    for (const ControlDesign& c : design.controls) {
      // A timer has no place on the window and so no widget to find.
      if (c.kind == ControlKind::kTimer) continue;
      auto* w = top->findChild<QWidget*>(QString::fromStdString(c.name));
      QVERIFY2(w != nullptr, c.name.c_str());
      const QRect g = w->geometry();
      // Whole pixels can miss a position by half a pixel, and one twip more is allowed for
      // rounding. At 15 twips a pixel the limit is 8.5: a control at 100 twips lands on pixel 7,
      // which reads back as 105, so 5 off and accepted.
      const auto near = [](double back, int twips, double step) {
        return std::abs(back - twips) <= step / 2 + 1;
      };
      QVERIFY2(near(g.x() * twips_per_px_x, c.left, twips_per_px_x), c.name.c_str());
      QVERIFY2(near(g.y() * twips_per_px_y, c.top, twips_per_px_y), c.name.c_str());
      // The right edge is checked, not the width, because a width carries the rounding of both
      // edges. With left 100 and width 100 at 15 twips a pixel, the edges fall on pixels 7 and 13.
      // The right one reads back as 195 for 200 and passes, while the width of 6 pixels reads as
      // 90 for 100 and would not.
      QVERIFY2(near((g.x() + g.width()) * twips_per_px_x, c.left + c.width, twips_per_px_x),
               c.name.c_str());
      QVERIFY2(near((g.y() + g.height()) * twips_per_px_y, c.top + c.height, twips_per_px_y),
               c.name.c_str());
      // isVisible is false for every child of a window that is not shown, so the window must be on
      // screen before this helper is called.
      QCOMPARE(w->isVisible(), c.visible);
      if (!c.visible) QCOMPARE(w->focusPolicy(), Qt::NoFocus);
    }
  }
  void CheckMaximized(QWidget* top) {
    // Maximizing is up to the window manager and arrives later, hence the repeated checks here and
    // below.
    QTRY_VERIFY(top->windowState() & Qt::WindowMaximized);
    const QRect available = top->screen()->availableGeometry();
    // The frame's decorations take their share; the client area still spans the screen.
    QTRY_VERIFY(top->width() >= available.width() - 16);
    // The height is allowed more than the width, since a title bar takes its share there. With
    // 1920 x 1080 available, a client area of 1904 x 1016 is still accepted.
    QTRY_VERIFY(top->height() >= available.height() - 64);
  }

 private slots:
  void init() {
    // Clears the events and on_closed together, so a callback set by one test cannot run in the
    // next.
    sink_ = RecordingSink();
    platform_ = std::make_unique<QtPlatform>();
    platform_->SetSink(&sink_);
  }
  void cleanup() {
    platform_.reset();
    // Widgets given to deleteLater would otherwise wait for an event loop. Deleting them here
    // keeps windows of one test from reaching into the focus, the stacking or the view counts of
    // the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // As the program does at its end, once no view is left.
  void cleanupTestCase() { quorvane::qt::ReleaseWebProfiles(); }

  // First, while no web view exists in this process: the agreement window has none, and the
  // engine starts behind it only once it has been painted.
  void agreementWindowWarmsTheWebEngineUpAfterItsPaint() {
    // Holds only as long as this stays the first test to show a window; a later one would find the
    // engine already running.
    QCOMPARE(WebEngineChildren(), 0);
    QVERIFY(platform_->CreateWindow(AgreementDesign()));
    QWidget* top = Window("UserAgreement");
    // How many engine processes run when the window's first paint comes.
    struct AtFirstPaint : QObject {
      // -1 means that no paint has come yet. The comparison with 0 below then fails both when the
      // engine started too early and when the window was never painted.
      int engine_processes = -1;
      bool eventFilter(QObject*, QEvent* event) override {
        // Only the first paint is measured; later ones may well find the engine running.
        if (event->type() == QEvent::Paint && engine_processes < 0) {
          engine_processes = WebEngineChildren();
        }
        return false;
      }
    } at_first_paint;
    top->installEventFilter(&at_first_paint);
    QVERIFY(platform_->ShowWindow("UserAgreement"));
    QTRY_VERIFY_WITH_TIMEOUT(WebEngineChildren() > 0, 30000);
    QCOMPARE(at_first_paint.engine_processes, 0);
    // The engine processes counted above do not come from a view put into this window.
    QCOMPARE(top->findChildren<QWebEngineView*>().size(), 0);
    top->removeEventFilter(&at_first_paint);
  }

  // The warm-up's steps keep the GUI thread for up to about 50 ms each, so none runs while the
  // user types; they go on once the typing stops.
  void warmUpWaitsWhileTheUserTypes() {
    QVERIFY(platform_->CreateWindow(AgreementDesign()));
    auto* text = ControlOf<QPlainTextEdit>("UserAgreement", "AgreeText");
    QVERIFY(text != nullptr);
    QTimer typist;
    // The text box is the context of the connection, so no key is sent to it once it is destroyed.
    QObject::connect(&typist, &QTimer::timeout, text, [text] { QTest::keyClick(text, Qt::Key_A); });
    // A key every 10 ms, started before the window is shown, so that the typing is under way when
    // the warm-up could begin.
    typist.start(10);
    QVERIFY(platform_->ShowWindow("UserAgreement"));
    QElapsedTimer typing;
    typing.start();
    // Looks about every 20 ms for a second and a half. qWait runs the event loop, without which
    // neither the typist nor the warm-up would move.
    while (typing.elapsed() < 1500) {
      QTest::qWait(20);
      QVERIFY(!quorvane::qt::WebEngineWarmUpOver());
    }
    typist.stop();
    // Shows that the keys really reached the box; otherwise the loop above would have proved
    // nothing about typing.
    QVERIFY(text->toPlainText().contains(QStringLiteral("aaaa")));
    QTRY_VERIFY_WITH_TIMEOUT(quorvane::qt::WebEngineWarmUpOver(), 30000);
  }

  // Still before any view: the main window's views take the pages the warm-up made, each with
  // its renderer started on the engine's blank page; the first address then loads as usual.
  void mainWindowViewsTakeTheWarmedUpPages() {
    // Showing the agreement window is what sets the warm-up going. The main window is created only
    // after it is over, so that its views find the pages ready.
    QVERIFY(ShowAgreement() != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(quorvane::qt::WebEngineWarmUpOver(), 30000);
    QVERIFY(platform_->CreateWindow(quorvane::main_window::TessalyDesign()));
    QVERIFY(platform_->ShowWindow("Tessaly"));
    QTemporaryDir dir;
    const std::string url = LocalPage(dir, "page.html");
    QVERIFY(!url.empty());
    for (const char* name : {"AdBrowser", "ChatBrowser"}) {
      auto* view = ControlOf<QWebEngineView>("Tessaly", name);
      QVERIFY(view != nullptr);
      // A page whose parent is the view is deleted with it, so a page taken over from the warm-up
      // does not outlive its view.
      QCOMPARE(view->page()->parent(), view);
      // A page that has loaded nothing has an empty address. about:blank shows that this one was
      // started before the test navigated it.
      QTRY_COMPARE_WITH_TIMEOUT(view->page()->url(), QUrl("about:blank"), 30000);
      // Made after the blank page is in place, so the count below is about the load of `url`.
      QSignalSpy finished(view, &QWebEngineView::loadFinished);
      QVERIFY(platform_->Navigate("Tessaly", name, url));
      QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0 && !view->page()->isLoading(), 30000);
      QCOMPARE(view->url().toString().toStdString(), url);
    }
    // Page loads are the platform's own business; none of them may reach the core as a
    // notification.
    QVERIFY(sink_.events.empty());
  }

  // The platform's web engine through its states: loaded on the other thread after the first
  // paint and warmed up, in use once the main window's views are made, ended with Run.
  void webEngineGoesThroughItsStates() {
    using State = quorvane::qt::WebEngine::State;
    const quorvane::qt::WebEngine& engine = quorvane::qt::WebEngine::Current();
    QCOMPARE(engine.state(), State::kNotLoaded);
    QVERIFY(ShowAgreement() != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(engine.state() == State::kWarm, 30000);
    QVERIFY(quorvane::qt::WebEngineWarmUpOver());
    QVERIFY(platform_->CreateWindow(quorvane::main_window::TessalyDesign()));
    QCOMPARE(engine.state(), State::kInUse);
    QTimer::singleShot(0, [this] { platform_->Quit(3); });
    QCOMPARE(platform_->Run(), 3);
    QCOMPARE(engine.state(), State::kEnding);
    QVERIFY(platform_->WindowWidget("Tessaly") == nullptr);
    QVERIFY(quorvane::qt::CreateWebView(nullptr, quorvane::frame::WebViewRole::kBanner) == nullptr);
  }

  void agreementWindowIsMaximizedWithItsCaptionAndNoIcon() {
    QWidget* top = ShowAgreement();
    QVERIFY(top != nullptr);
    CheckMaximized(top);
    QCOMPARE(top->windowTitle(), QStringLiteral("Quorvane - Version 1.0 - User Agreement"));
    // windowIcon falls back to the icon of the application, so this check also needs the test
    // program to have none.
    QVERIFY(top->windowIcon().isNull());
    QVERIFY(top->isActiveWindow());
  }

  void agreementControlsSitAtTheirTwips() {
    QVERIFY(ShowAgreement() != nullptr);
    CheckGeometry(AgreementDesign());
  }

  void agreementTextLiesAboveItsDataSource() {
    QWidget* top = ShowAgreement();
    QVERIFY(top != nullptr);
    auto* source = top->findChild<QWidget*>("ADOAgree");
    auto* text = ControlOf<QPlainTextEdit>("UserAgreement", "AgreeText");
    QVERIFY(source && text);
    // childAt gives the topmost widget at a point. Over a text box that is usually its viewport,
    // hence the check below for the box or anything inside it.
    QWidget* hit = top->childAt(source->geometry().center());
    QVERIFY(hit != nullptr);
    QVERIFY(hit == text || text->isAncestorOf(hit));
  }

  void agreementTextWrapsScrollsAndIsEditable() {
    QVERIFY(ShowAgreement() != nullptr);
    auto* text = ControlOf<QPlainTextEdit>("UserAgreement", "AgreeText");
    QVERIFY(text != nullptr);
    QCOMPARE(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!text->isReadOnly());
    QVERIFY(platform_->SetText("UserAgreement", "AgreeText", "first line"));
    QCOMPARE(text->toPlainText(), QStringLiteral("first line"));
    QVERIFY(sink_.events.empty());  // the program's own text is no edit
    // The keys below mean something only when the box has the focus, as it would for a user.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(text));
    // Puts the cursor behind the text set by the program, so that the typed line follows it.
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "x");
    QCOMPARE(text->toPlainText(), QStringLiteral("first line\nx"));
    QVERIFY(!sink_.events.empty());
    // Only the last event is looked at, because the two keys may report more than one edit.
    QVERIFY(sink_.events.back() == "TextEdited UserAgreement/AgreeText");
  }

  void agreementTabOrderAndNoDefaultButton() {
    QWidget* top = ShowAgreement();
    QVERIFY(top != nullptr);
    auto* text = ControlOf<QWidget>("UserAgreement", "AgreeText");
    auto* agree = ControlOf<QPushButton>("UserAgreement", "AgreeBtn");
    auto* disagree = ControlOf<QPushButton>("UserAgreement", "DisagreeBtn");
    QVERIFY(text && agree && disagree);
    QTRY_COMPARE(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(agree));
    // Neither button may answer to Enter on behalf of the window. keysWhereTheFocusIs covers what
    // Enter does on the focused one.
    QVERIFY(!agree->isDefault() && !agree->autoDefault());
    QVERIFY(!disagree->isDefault() && !disagree->autoDefault());
    QTest::keyClick(agree, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(disagree));
    QCOMPARE(top->findChild<QWidget*>("ADOAgree")->focusPolicy(), Qt::NoFocus);
  }

  // A key where the user's Tabs from the start put the focus: Enter presses the focused
  // button, on the main keys or the keypad, and only without Ctrl, Alt or Shift; in the text
  // it makes a new line; Esc presses nothing anywhere.
  void keysWhereTheFocusIs_data() {
    // The number of Tab presses from the text box, where the focus starts: 0 stays in the text, 1
    // reaches I AGREE and 2 reaches I DISAGREE.
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("text");
    const QStringList agree{"Click UserAgreement/AgreeBtn 0"};
    const QStringList disagree{"Click UserAgreement/DisagreeBtn 0"};
    // Exactly one edit is expected for a new line, as the whole list is compared.
    const QStringList edited{"TextEdited UserAgreement/AgreeText"};
    const int keypad = Qt::KeypadModifier;
    // clang-format off
    QTest::newRow("Enter on I AGREE")        << 1 << int(Qt::Key_Return) << 0 << agree << "text";
    // The keypad key has its own code, Key_Enter, and always carries KeypadModifier. Code that
    // asked for no modifiers at all would miss it.
    QTest::newRow("keypad Enter on I AGREE") << 1 << int(Qt::Key_Enter) << keypad << agree << "text";
    QTest::newRow("Space on I AGREE")        << 1 << int(Qt::Key_Space) << 0 << agree << "text";
    QTest::newRow("Enter on I DISAGREE")     << 2 << int(Qt::Key_Return) << 0 << disagree << "text";
    QTest::newRow("keypad Enter on I DISAGREE") << 2 << int(Qt::Key_Enter) << keypad << disagree << "text";
    QTest::newRow("Ctrl+Enter on I AGREE")   << 1 << int(Qt::Key_Return) << int(Qt::ControlModifier)
                                             << QStringList() << "text";
    QTest::newRow("Shift+Enter on I AGREE")  << 1 << int(Qt::Key_Return) << int(Qt::ShiftModifier)
                                             << QStringList() << "text";
    QTest::newRow("Esc on I AGREE")          << 1 << int(Qt::Key_Escape) << 0 << QStringList() << "text";
    QTest::newRow("Esc on I DISAGREE")       << 2 << int(Qt::Key_Escape) << 0 << QStringList() << "text";
    QTest::newRow("Enter in the text")       << 0 << int(Qt::Key_Return) << 0 << edited << "text\n";
    QTest::newRow("keypad Enter in the text") << 0 << int(Qt::Key_Enter) << keypad << edited << "text\n";
    QTest::newRow("Esc in the text")         << 0 << int(Qt::Key_Escape) << 0 << QStringList() << "text";
    // clang-format on
  }
  void keysWhereTheFocusIs() {
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, events);
    QFETCH(QString, text);
    QVERIFY(ShowAgreement() != nullptr);
    auto* box = ControlOf<QPlainTextEdit>("UserAgreement", "AgreeText");
    QVERIFY(box != nullptr);
    // The program's own text reports no edit, so the list of events still holds nothing when the
    // key is pressed.
    QVERIFY(platform_->SetText("UserAgreement", "AgreeText", "text"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    box->moveCursor(QTextCursor::End);
    // The focused widget is asked for anew each time, since every Tab moves the focus on.
    for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    const QString focused = focus->objectName();
    QTest::keyClick(focus, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    // Comparing the whole list also catches a press reported twice, or an edit reported next to a
    // click.
    QCOMPARE(Events(sink_), events);
    QCOMPARE(box->toPlainText(), text);
    // The key moved no focus, whatever it did.
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
  }

  // Held down, Enter presses the button once, as Space does: the repeats press nothing.
  void heldEnterPressesOnce() {
    QVERIFY(ShowAgreement() != nullptr);
    auto* agree = ControlOf<QPushButton>("UserAgreement", "AgreeBtn");
    QVERIFY(agree != nullptr);
    agree->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(agree));
    // One real press followed by two automatic repeats, which is what a held key sends.
    for (const bool repeat : {false, true, true}) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", repeat);
      // sendEvent delivers straight to the button and does not take ownership, so the event may
      // live on the stack.
      QApplication::sendEvent(agree, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(agree, &release);
    // Compared after the release, so a button that answered to both the press and the release
    // would fail here.
    QCOMPARE(Events(sink_), QStringList({"Click UserAgreement/AgreeBtn 0"}));
  }

  // The press on I AGREE takes the focus from the text box and repaints at once; the text
  // box's scroll bar looks the same with the focus or without it and must not be redrawn.
  void focusLeavingTheTextRepaintsNotItsScrollBar() {
    QVERIFY(ShowAgreement() != nullptr);
    auto* text = ControlOf<QPlainTextEdit>("UserAgreement", "AgreeText");
    auto* agree = ControlOf<QPushButton>("UserAgreement", "AgreeBtn");
    QVERIFY(text && agree);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(text));
    QTest::qWait(100);  // the first paint is over
    // Counting starts only now, so the paints of the window's opening are not included.
    PaintCounter scroll_bar(text->verticalScrollBar());
    PaintCounter box(text);
    QTest::mousePress(agree, Qt::LeftButton);
    QTest::mouseRelease(agree, Qt::LeftButton);
    // Repaints are delivered through the event loop; this lets late ones arrive before the counts
    // are read.
    QTest::qWait(100);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(agree));
    QVERIFY(box.paints > 0);  // the frame is repainted, so the check below means something
    QCOMPARE(scroll_bar.paints, 0);
  }

  void clickingTheButtonsReportsTheirClicks() {
    QVERIFY(ShowAgreement() != nullptr);
    // The sink only records, so this click neither hides nor closes the window and the second
    // button can still be clicked.
    QTest::mouseClick(ControlOf<QPushButton>("UserAgreement", "AgreeBtn"), Qt::LeftButton);
    QTest::mouseClick(ControlOf<QPushButton>("UserAgreement", "DisagreeBtn"), Qt::LeftButton);
    QCOMPARE(Events(sink_),
             QStringList({"Click UserAgreement/AgreeBtn 0", "Click UserAgreement/DisagreeBtn 0"}));
  }

  void closingReportsAndTheCoreDestroys() {
    QWidget* top = ShowAgreement();
    QVERIFY(top != nullptr);
    // Destroys the window from within its own close notification, as the core may do. The platform
    // must come through that without touching a deleted widget.
    sink_.on_closed = [this](std::string_view w) { platform_->DestroyWindow(w); };
    // Becomes null when the widget is deleted, whether at once or later. `agree` is a child of the
    // window and is used below only while this still points to it.
    QPointer<QWidget> guard(top);
    auto* agree = ControlOf<QPushButton>("UserAgreement", "AgreeBtn");
    top->close();
    QCOMPARE(Events(sink_), QStringList({"Closed UserAgreement"}));
    QVERIFY(platform_->WindowWidget("UserAgreement") == nullptr);
    if (guard) {
      agree->click();  // a late click of a destroyed window reaches nobody
      QCOMPARE(sink_.events.size(), size_t{1});
    }
    QTRY_VERIFY(guard.isNull());
    // The name no longer stands for a window, so the call reports failure.
    QVERIFY(!platform_->ShowWindow("UserAgreement"));
  }

  void closeIsRefusedUntilTheCoreDestroys() {
    QWidget* top = ShowAgreement();
    QVERIFY(top != nullptr);
    // No on_closed is set, so nobody destroys the window. The close is reported and must be
    // refused, leaving the window on screen.
    top->close();
    QCOMPARE(Events(sink_), QStringList({"Closed UserAgreement"}));
    QVERIFY(top->isVisible());
  }

  void hideAndShowAgainKeepsTheWindow() {
    QWidget* top = ShowAgreement();
    QVERIFY(top != nullptr);
    QVERIFY(platform_->HideWindow("UserAgreement"));
    QTRY_VERIFY(!top->isVisible());
    QVERIFY(platform_->ShowWindow("UserAgreement"));
    // The same widget is visible again, so hiding did not replace the window with a new one.
    QTRY_VERIFY(top->isVisible());
    CheckMaximized(top);
  }

  void restoredWindowKeepsEveryControlInPlace() {
    QWidget* top = ShowAgreement();
    QVERIFY(top != nullptr);
    CheckMaximized(top);
    // Takes away the maximized state as the user would with the restore button; the window manager
    // follows in its own time.
    top->setWindowState(Qt::WindowNoState);
    QTRY_VERIFY(!(top->windowState() & Qt::WindowMaximized));
    // The restored client area is the design's, 4680 x 3195 twips.
    const QSize restored(qRound(4680.0 * top->logicalDpiX() / 1440),
                         qRound(3195.0 * top->logicalDpiY() / 1440));
    // At 96 dots per inch the expected size is 312 x 213 pixels.
    QTRY_COMPARE(top->size(), restored);
    // The same twips hold as in the maximized window: controls neither move nor stretch with the
    // window's size.
    CheckGeometry(AgreementDesign());
  }

  void mainWindowIsMaximizedWithCaptionAndIcon() {
    QWidget* top = ShowMain();
    QVERIFY(top != nullptr);
    CheckMaximized(top);
    QCOMPARE(top->windowTitle(), QStringLiteral("Quorvane - Version 1.0"));
    const QIcon icon = top->windowIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // Both sizes must be in the icon itself; a single picture scaled on demand would not list
    // them.
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(32, 32)));
  }

  void mainControlsSitAtTheirTwipsAndHiddenOnesStayHidden() {
    QWidget* top = ShowMain();
    QVERIFY(top != nullptr);
    CheckGeometry(quorvane::main_window::TessalyDesign());
    QCOMPARE(top->findChildren<QWebEngineView*>().size(), 2);
    // The first in the tab order has the focus, and Tab never lands on a hidden control.
    auto* ad = ControlOf<QWidget>("Tessaly", "AdBrowser");
    auto* chat = ControlOf<QWidget>("Tessaly", "ChatBrowser");
    auto* list = ControlOf<QWidget>("Tessaly", "ChatSelecter");
    QVERIFY(ad && chat && list);
    // The controls in the order Tab reaches them, one entry for each run of widgets that belong to
    // the same control.
    std::vector<QWidget*> order;
    QWidget* w = ad;
    // The focus chain is a ring, so the walk ends when it is back at the ad view. The limit of 40
    // steps keeps the test from running on should it not come back.
    for (int i = 0; i < 40 && w != nullptr; ++i) {
      w = w->nextInFocusChain();
      if (w == ad) break;
      // Leaves out what Tab would skip: hidden or disabled widgets and those without a tab stop.
      if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
        // Web views and the combo box have inner widgets that take the focus. The loop below
        // climbs from such a part to the control directly on the window. For the window itself it
        // ends in null, which is skipped.
        const QWidget* owner = w;
        while (owner != nullptr && owner->parentWidget() != top) owner = owner->parentWidget();
        if (owner != nullptr && (order.empty() || order.back() != owner)) {
          order.push_back(const_cast<QWidget*>(owner));
        }
      }
    }
    for (QWidget* o : order) {
      QVERIFY2(o->isVisible(), qPrintable(o->objectName()));
    }
    // Gives an iterator, so the comparison below is one of places in the order. Both are checked
    // against end first, as a missing control would otherwise seem to come last.
    const auto pos = [&](QWidget* x) { return std::find(order.begin(), order.end(), x); };
    QVERIFY(pos(chat) != order.end() && pos(list) != order.end());
    QVERIFY(pos(chat) < pos(list));
  }

  void theWindowShownLastIsActiveAndInFront() {
    QWidget* agreement = ShowAgreement();
    QVERIFY(agreement != nullptr);
    // The order of the agreement gate: the agreement window shown again, the main window
    // hidden before it was ever shown, then shown by the Show that loaded it.
    QVERIFY(platform_->CreateWindow(quorvane::main_window::TessalyDesign()));
    QVERIFY(platform_->ShowWindow("UserAgreement"));
    // Hiding a window that was never shown must succeed, and must not keep the Show that follows
    // from bringing it up.
    QVERIFY(platform_->HideWindow("Tessaly"));
    QVERIFY(platform_->ShowWindow("Tessaly"));
    QWidget* main = Window("Tessaly");
    QVERIFY(QTest::qWaitForWindowActive(main));
    QTRY_COMPARE(QApplication::activeWindow(), main);
    // Being in front does not hide the other window; it stays shown behind.
    QVERIFY(agreement->isVisible());
    CheckMaximized(main);
    // And back: Show on the visible agreement window brings it to the front.
    QVERIFY(platform_->ShowWindow("UserAgreement"));
    QTRY_COMPARE(QApplication::activeWindow(), agreement);
    QVERIFY(main->isVisible());
  }

  void navigateReturnsAtOnceReportsNothingAndStartsTheEngine() {
    QVERIFY(ShowMain() != nullptr);
    QTemporaryDir dir;
    const std::string url = LocalPage(dir, "page.html");
    QVERIFY(!url.empty());
    QVERIFY(platform_->Navigate("Tessaly", "AdBrowser", url));
    // Giving the same address again is accepted like any other.
    QVERIFY(platform_->Navigate("Tessaly", "AdBrowser", url));
    // The result tells that the view was found, not that the page loads, so even this text returns
    // true.
    QVERIFY(platform_->Navigate("Tessaly", "ChatBrowser", "not a valid address at all"));
    auto* view = ControlOf<QWebEngineView>("Tessaly", "AdBrowser");
    QVERIFY(view != nullptr);
    // Read right after the calls, with no event loop in between: the first address is handed to
    // the view at once.
    QCOMPARE(view->url().toString().toStdString(), url);
    QTRY_VERIFY_WITH_TIMEOUT(WebEngineChildren() > 0, 30000);
    // Time for a load, or the failure of one, to send a notification it should not send.
    QTest::qWait(500);
    QVERIFY(sink_.events.empty());
    // The control exists but is no web view, so the call is refused.
    QVERIFY(!platform_->Navigate("Tessaly", "ChatSelecter", url));
  }

  // Of a view's addresses in one turn of the event loop the engine is handed the first at once
  // and the last when the turn is over, unless it is the first again.
  void navigationsOfOneTurnEndAtTheLastAddress() {
    QVERIFY(ShowMain() != nullptr);
    QTemporaryDir dir;
    const std::string first = LocalPage(dir, "first.html");
    const std::string last = LocalPage(dir, "last.html");
    QVERIFY(!first.empty() && !last.empty());
    auto* view = ControlOf<QWebEngineView>("Tessaly", "AdBrowser");
    QVERIFY(view != nullptr);
    // The count of started loads is what tells one navigation from several; the address alone
    // would look the same after first, last, first.
    QSignalSpy started(view, &QWebEngineView::loadStarted);
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    auto url = [view] { return view->url().toString().toStdString(); };

    // The load's first, last, first: one navigation, to the first page.
    QVERIFY(platform_->Navigate("Tessaly", "AdBrowser", first));
    QCOMPARE(url(), first);
    QVERIFY(platform_->Navigate("Tessaly", "AdBrowser", last));
    // The second address is held back while this turn lasts, so the view still shows the first.
    QCOMPARE(url(), first);
    QVERIFY(platform_->Navigate("Tessaly", "AdBrowser", first));
    // Waiting runs the event loop, which ends the turn and lets the held address be dealt with.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    // A second load set off at the end of the turn would show up in this time and fail the counts
    // below.
    QTest::qWait(300);
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(url(), first);

    // First, then last: the last is handed over when the turn is over, and loads.
    QVERIFY(platform_->Navigate("Tessaly", "AdBrowser", first));
    QVERIFY(platform_->Navigate("Tessaly", "AdBrowser", last));
    QCOMPARE(url(), first);
    QTRY_COMPARE_WITH_TIMEOUT(url(), last, 30000);
    // The load of the first page may be cut short by the last, so the exact number of finished
    // loads is left open. At least one more must have ended and none may be running.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 2 && !view->page()->isLoading(), 30000);
    QCOMPARE(url(), last);

    // A later turn navigates again, even to the address the view already shows.
    const qsizetype before = started.count();
    QVERIFY(platform_->Navigate("Tessaly", "AdBrowser", last));
    // Only the start is awaited: what matters is that the repeated address was not dropped as
    // already on show.
    QTRY_VERIFY_WITH_TIMEOUT(started.count() > before, 30000);
  }

  void listButtonClickReportsTheButtonAndOpens() {
    QVERIFY(ShowMain() != nullptr);
    auto* list = ControlOf<QComboBox>("Tessaly", "ChatSelecter");
    QVERIFY(list != nullptr);
    QCOMPARE(list->currentText(), QStringLiteral("Select your chat room"));
    QVERIFY(platform_->SetListEntries("Tessaly", "ChatSelecter", {"Lobby", "Garden", "Attic"}));
    // A combo box normally selects its first entry when it is filled from empty. The prompt must
    // stay here, because the user has chosen nothing yet.
    QCOMPARE(list->currentText(), QStringLiteral("Select your chat room"));
    QCOMPARE(list->count(), 3);
    // The style decides where the arrow lies, so its place is asked for instead of assumed.
    QStyleOptionComboBox option;
    option.initFrom(list);
    // initFrom fills in only what all widgets share; the parts special to an editable combo box
    // are set by hand.
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow =
        list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list);
    QTest::mouseClick(list, Qt::LeftButton, {}, arrow.center());
    QCOMPARE(Events(sink_), QStringList({"Click Tessaly/ChatSelecter 0"}));
    QTRY_VERIFY(list->view()->isVisible());
    // The open popup would catch the next click, so it is closed before the edit area is tried.
    list->hidePopup();
    QTest::mouseClick(list->lineEdit(), Qt::LeftButton);
    QCOMPARE(Events(sink_),
             QStringList({"Click Tessaly/ChatSelecter 0", "Click Tessaly/ChatSelecter 1"}));
    // A click in the edit area is reported but does not open the list.
    QVERIFY(!list->view()->isVisible());
  }

  void choosingAnEntryWithTheMouseReportsTheChoiceThenTheClick() {
    QVERIFY(ShowMain() != nullptr);
    auto* list = ControlOf<QComboBox>("Tessaly", "ChatSelecter");
    QVERIFY(platform_->SetListEntries("Tessaly", "ChatSelecter", {"Lobby", "Garden", "Attic"}));
    list->showPopup();
    QAbstractItemView* view = list->view();
    QTRY_VERIFY(view->isVisible());
    QTest::qWait(QApplication::doubleClickInterval() + 100);  // Qt ignores a too-early release
    // visualRect is in the coordinates of the viewport, so the mouse events are sent there and not
    // to the view.
    const QRect rect = view->visualRect(view->model()->index(1, 0));
    QTest::mouseMove(view->viewport(), rect.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    // The choice must come before the click: the click is what loads the chosen room, so the core
    // has to know the new entry by then.
    QTRY_COMPARE(Events(sink_), QStringList({"ListChosen Tessaly/ChatSelecter 1",
                                             "Click Tessaly/ChatSelecter 2"}));
    QCOMPARE(list->currentText(), QStringLiteral("Garden"));
  }

  void choosingAnEntryWithTheKeyboardReportsTheChoiceThenTheClick() {
    QVERIFY(ShowMain() != nullptr);
    auto* list = ControlOf<QComboBox>("Tessaly", "ChatSelecter");
    QVERIFY(platform_->SetListEntries("Tessaly", "ChatSelecter", {"Lobby", "Garden", "Attic"}));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    // On the closed list an arrow key opens it; it chooses nothing by itself.
    QTest::keyClick(list, Qt::Key_Down);
    QAbstractItemView* view = list->view();
    QTRY_VERIFY(view->isVisible());
    QVERIFY(sink_.events.empty());
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    // Where the highlight starts when the list opens may vary, so the row is read from the view
    // after two steps down and the expected event is built from it.
    const int row = view->currentIndex().row();
    QVERIFY(row >= 0);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_COMPARE(Events(sink_), QStringList({QString("ListChosen Tessaly/ChatSelecter %1").arg(row),
                                             "Click Tessaly/ChatSelecter 2"}));
    QCOMPARE(list->currentText(), list->itemText(row));
  }

  // While a screen reader runs, Qt's bridge to it delivers each key a second time once the
  // screen reader has let it pass, and with it the shortcut check the open list chooses in:
  // Enter still makes one choice.
  void enterDeliveredAgainForAScreenReaderChoosesOnce() {
    QVERIFY(ShowMain() != nullptr);
    auto* list = ControlOf<QComboBox>("Tessaly", "ChatSelecter");
    QVERIFY(platform_->SetListEntries("Tessaly", "ChatSelecter", {"Lobby", "Garden", "Attic"}));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QAbstractItemView* view = list->view();
    QTRY_VERIFY(view->isVisible());
    QTest::keyClick(view, Qt::Key_Down);
    const int row = view->currentIndex().row();
    QVERIFY(row >= 0);
    QKeyEvent first(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &first);
    QKeyEvent again(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &again);
    QTest::qWait(50);
    QCOMPARE(Events(sink_), QStringList({QString("ListChosen Tessaly/ChatSelecter %1").arg(row),
                                         "Click Tessaly/ChatSelecter 2"}));
    // The next opening makes its own choice.
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_VERIFY(view->isVisible());
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_COMPARE(Events(sink_).size(), 4);
  }

  void typedTextThatMatchesAnEntryChoosesNothing() {
    QVERIFY(ShowMain() != nullptr);
    auto* list = ControlOf<QComboBox>("Tessaly", "ChatSelecter");
    QVERIFY(platform_->SetListEntries("Tessaly", "ChatSelecter", {"Lobby", "Garden"}));
    QVERIFY(platform_->SetText("Tessaly", "ChatSelecter", "Lobby"));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    // Return in an editable combo box can pick the entry that matches its text, and so can leaving
    // the box, which follows. Neither may count as a choice here.
    QTest::keyClick(list, Qt::Key_Return);
    ControlOf<QWidget>("Tessaly", "AdBrowser")->setFocus();
    // Gives a late notification the chance to appear before the list is found empty.
    QTest::qWait(100);
    QVERIFY(sink_.events.empty());
    QCOMPARE(list->currentText(), QStringLiteral("Lobby"));
  }

  // What a screen reader does to choose an entry: it selects the entry in the list's view
  // (the entry's own action selects it too), the list open or closed. That is a choice, as a
  // click on the entry is, and selecting the entry on show again chooses it again.
  void assistiveSelectionChoosesTheEntry_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("closed list") << false;
    QTest::newRow("open list") << true;
  }
  void assistiveSelectionChoosesTheEntry() {
    QFETCH(bool, open);
    QVERIFY(ShowMain() != nullptr);
    auto* list = ControlOf<QComboBox>("Tessaly", "ChatSelecter");
    QVERIFY(platform_->SetListEntries("Tessaly", "ChatSelecter", {"Lobby", "Garden", "Attic"}));
    // Goes through the accessibility interface of the view, the way a screen reader does, without
    // any mouse or key event.
    QAccessibleInterface* entries = QAccessible::queryAccessibleInterface(list->view());
    QVERIFY(entries != nullptr && entries->tableInterface() != nullptr);
    const QStringList choice({"ListChosen Tessaly/ChatSelecter 2", "Click Tessaly/ChatSelecter 2"});
    // In the second round entry 2 is already the current one. A list that reported only changes of
    // the selection would stay silent then.
    for (int round = 0; round < 2; ++round) {
      sink_.events.clear();
      if (open) {
        list->showPopup();
        QTRY_VERIFY(list->view()->isVisible());
      }
      QVERIFY(entries->tableInterface()->selectRow(2));
      QTRY_COMPARE(Events(sink_), choice);
      QCOMPARE(list->currentText(), QStringLiteral("Attic"));
      QTRY_VERIFY(!list->view()->isVisible());
      // Catches a second report of the same choice, for example one that came with the closing of
      // the popup.
      QTest::qWait(50);
      QCOMPARE(Events(sink_), choice);
    }
  }

  // Controls that are never seen are neither showing nor focusable for a screen reader, have
  // no parts to walk into and no text to announce; the seen ones carry their names.
  void neverSeenControlsAreHiddenFromScreenReaders_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    // This one is covered by the text box rather than hidden, so its being out of sight has to be
    // told to screen readers separately.
    QTest::newRow("covered data source") << "UserAgreement"
                                         << "ADOAgree";
    QTest::newRow("hidden data source") << "Tessaly"
                                        << "ADOAdsFill";
    QTest::newRow("hidden text box") << "Tessaly"
                                     << "HiddenAdURL";
    QTest::newRow("hidden checksum") << "Tessaly"
                                     << "CkSumNum";
  }
  void neverSeenControlsAreHiddenFromScreenReaders() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QVERIFY((window == "Tessaly" ? ShowMain() : ShowAgreement()) != nullptr);
    auto* widget = ControlOf<QWidget>(qPrintable(window), qPrintable(control));
    QVERIFY(widget != nullptr);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface != nullptr);
    QVERIFY(iface->state().invisible);
    QVERIFY(!iface->state().focusable);
    QCOMPARE(iface->childCount(), 0);
    // Without a text interface the content of the control cannot be read out, even when it holds
    // an address or a number.
    QVERIFY(iface->textInterface() == nullptr);
  }

  void timerTicksWhileEnabledOnly() {
    WindowDesign d;
    d.name = "Clock";
    d.caption = "Clock";
    d.restored_client_width = 1440;
    d.restored_client_height = 1440;
    ControlDesign timer = Control("Tick", ControlKind::kTimer, 0, 0, 0, 0, -1);
    timer.timer_interval_ms = 20;
    d.controls.push_back(timer);
    // The window is created but never shown; its timer ticks all the same once enabled.
    QVERIFY(platform_->CreateWindow(d));
    // Five intervals of 20 ms, enough for a timer that was wrongly running to give itself away.
    QTest::qWait(100);
    QVERIFY(sink_.events.empty());  // created disabled: the core enables it
    QVERIFY(platform_->SetTimerEnabled("Clock", "Tick", true));
    QTRY_VERIFY(sink_.events.size() >= 3);
    QCOMPARE(sink_.events.front(), std::string("TimerTick Clock/Tick"));
    QVERIFY(platform_->SetTimerEnabled("Clock", "Tick", false));
    // Read right after the stop, with no event loop in between, so no tick can slip in before the
    // count is taken.
    const size_t ticks = sink_.events.size();
    QTest::qWait(100);
    QCOMPARE(sink_.events.size(), ticks);
    // An unknown control is reported as failure and changes nothing.
    QVERIFY(!platform_->SetTimerEnabled("Clock", "Nothing", true));
    platform_->DestroyWindow("Clock");
  }

  void messageBoxCloses_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("keypad Enter") << "keypad enter";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
  }
  void messageBoxCloses() {
    QFETCH(QString, how);
    QWidget* top = ShowAgreement();
    QVERIFY(top != nullptr);
    QString title, text;
    int buttons = 0;
    bool icon_less = false;
    // Runs while MessageBox below is still waiting, so the local variables it refers to are alive.
    // They are compared only after the box has closed, as a failed check in here would merely
    // leave the lambda.
    WhenModalOpens([&](QMessageBox* box) {
      title = box->windowTitle();
      text = box->text();
      buttons = static_cast<int>(box->buttons().size());
      icon_less = box->icon() == QMessageBox::NoIcon;
      if (how == "ok") QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      if (how == "enter") QTest::keyClick(box, Qt::Key_Return);
      if (how == "keypad enter") QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
      if (how == "esc") QTest::keyClick(box, Qt::Key_Escape);
      if (how == "close") box->close();
    });
    // True for each of the ways to close: the caller learns that the box was shown, not how the
    // user left it.
    QVERIFY(platform_->MessageBox("Quorvane has detected a breach", "WARNING!"));
    QCOMPARE(title, QStringLiteral("WARNING!"));
    QCOMPARE(text, QStringLiteral("Quorvane has detected a breach"));
    QCOMPARE(buttons, 1);
    QVERIFY(icon_less);
    // The box belongs to the platform; neither its button nor its closing is reported to the core.
    QVERIFY(sink_.events.empty());
  }

  void errorReportShowsNumberAndDescription() {
    QString text;
    WhenModalOpens([&](QMessageBox* box) {
      text = box->text();
      QTest::keyClick(box, Qt::Key_Escape);
    });
    platform_->ReportError(6, "Overflow: the ADS table has 40000 rows");
    // The description passed in holds no 6, so the digit cannot come from there.
    QVERIFY(text.contains("6"));
    QVERIFY(text.contains("Overflow: the ADS table has 40000 rows"));
  }

  void quitBeforeTheLoopRunsReturnsAtOnce() {
    QVERIFY(ShowAgreement() != nullptr);
    // Qt ignores a request to leave an event loop that is not yet running. The platform has to
    // remember this one and its status, or Run would never return.
    platform_->Quit(3);
    QCOMPARE(platform_->Run(), 3);
    // By the time Run has returned, the windows are gone too.
    QVERIFY(platform_->WindowWidget("UserAgreement") == nullptr);
  }

  void quitLeavesTheLoopWithItsStatus() {
    QVERIFY(ShowAgreement() != nullptr);
    sink_.on_closed = [this](std::string_view w) {
      platform_->DestroyWindow(w);
      platform_->Quit(0);
    };
    // Run does not return until the program quits, so the close is set up beforehand and happens
    // inside its loop.
    QTimer::singleShot(50, [this] { Window("UserAgreement")->close(); });
    QCOMPARE(platform_->Run(), 0);
    QCOMPARE(Events(sink_), QStringList({"Closed UserAgreement"}));
  }

  void numbersFollowTheSystemLocale() {
    // Compared with the system's own separator instead of a fixed ".", so the test passes under a
    // locale that writes 2,5 as well.
    QCOMPARE(QString::fromStdString(platform_->Numbers().decimal_separator),
             QLocale::system().decimalPoint());
  }
};

int main(int argc, char** argv) {
  // The chat view keeps its storage under these: nothing of a test run lands in the home folder.
  QTemporaryDir folders;
  // Set before the application and any view exist, since the folders may be looked up as early as
  // that.
  qputenv("XDG_DATA_HOME", folders.filePath("data").toUtf8());
  qputenv("XDG_CACHE_HOME", folders.filePath("cache").toUtf8());
  // Qt wants this attribute before the application object is made; the web engine relies on shared
  // OpenGL contexts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // Tests close and destroy the last window again and again. Only the platform's Quit may end the
  // loop, with the status given to it.
  QApplication::setQuitOnLastWindowClosed(false);
  // Declared after `app`, so it is destroyed first. The temporary folders were declared before
  // both and are removed last, when nothing uses them any more.
  QtPlatformTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qt_platform_test.moc"
