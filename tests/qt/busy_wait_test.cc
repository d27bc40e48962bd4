// A call that waits long, run through RunWhileBusy: the GUI thread's loop goes on (timers,
// paints) while the call waits, with the busy cursor, and input to the windows is dropped, not
// held back; what the call throws comes out of RunWhileBusy.
#include "qt/busy_wait.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <stdexcept>
#include <thread>

class BusyWaitTest : public QObject {
  Q_OBJECT

 private slots:
  void theLoopRunsAndInputIsDroppedWhileTheCallWaits() {
    QPushButton button(QStringLiteral("I AGREE"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicks(&button, &QPushButton::clicked);
    bool timer_ran = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QTimer::singleShot(50, &button, [&] {
      timer_ran = true;
      cursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                              : Qt::ArrowCursor;
      QTest::mouseClick(&button, Qt::LeftButton);
      QTest::keyClick(&button, Qt::Key_Space);
    });
    quorvane::qt::RunWhileBusy([] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    QVERIFY(timer_ran);
    QCOMPARE(cursor, Qt::WaitCursor);
    QCoreApplication::processEvents();
    QCOMPARE(clicks.count(), 0);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Afterwards the button takes clicks again.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
  }

  void whatTheCallThrowsComesOut() {
    bool threw = false;
    try {
      quorvane::qt::RunWhileBusy([] { throw std::runtime_error("lock lost"); });
    } catch (const std::runtime_error& e) {
      threw = QByteArray(e.what()) == "lock lost";
    }
    QVERIFY(threw);
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }
};

QTEST_MAIN(BusyWaitTest)
#include "busy_wait_test.moc"
