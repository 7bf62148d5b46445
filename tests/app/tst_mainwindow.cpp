/*
 * Checks the main window's fixed shape, its close question, and the toasts and timed messages
 * raised through the notifier. Each test loads its own window, acts through the controller or the
 * window itself, and then looks up the resulting QML item by view key. Dialogs are built on first
 * use, so a lookup that finds nothing is a meaningful result here. Timed messages are also
 * followed through the task that showTimedMessage() returns, which the test waits on.
 */
#include "common/timings.h"
#include "controller/launchercontroller.h"
#include "qmltestsupport.h"
#include "testenvironment.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

// Collects depth first, the item's own text before its children's. Matching by class name also
// accepts types derived from QQuickText and needs none of Qt's private headers.
QStringList textsUnder(QQuickItem *root)
{
    QStringList texts;
    if (root->inherits("QQuickText"))
        texts << root->property("text").toString();
    for (QQuickItem *child : root->childItems())
        texts << textsUnder(child);
    return texts;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensOneFixedBorderlessWindow();
    void closeButtonAsksInsteadOfClosing();
    void dialogsClosedAtStartAreNotBuilt_data();
    void dialogsClosedAtStartAreNotBuilt();
    void toastShowsItsLinesAndLeaves();
    void timedMessageShowsAndClosesOnItsTimer();
    void timedMessageClosesOnClickOutside();
};

void TestMainWindow::opensOneFixedBorderlessWindow()
{
    test::LoadedMainWindow loaded;
    QQuickWindow *window = loaded.window();
    QVERIFY(window);
    QCOMPARE(loaded.engine().rootObjects().size(), 1);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(1080, 700));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(window->minimumSize(), QSize(1080, 700));
    QCOMPARE(window->maximumSize(), QSize(1080, 700));
    QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!window->flags().testFlag(Qt::Tool));
    QCOMPARE(window->color(), QColor(u"#050607"_qs));
    QCOMPARE(window->title(), u"KAVNIR Premium Launcher"_qs);
    QCOMPARE(window->geometry().center(), window->screen()->availableGeometry().center());
    QVERIFY(controllerOf(loaded));
    // The theme's family answers with the bundled Korean font.
    QCOMPARE(QFontInfo(QFont(u"KavnirSans"_qs)).family(), u"NanumGothic"_qs);
}

void TestMainWindow::closeButtonAsksInsteadOfClosing()
{
    test::LoadedMainWindow loaded;
    QQuickWindow *window = loaded.window();
    LauncherController *controller = controllerOf(loaded);
    QVERIFY(controller);
    QTRY_VERIFY(window->isVisible());

    // Closing has to be enabled before the first attempt, since this test is about the question
    // and not about a close that is not yet allowed.
    QTRY_VERIFY(controller->isCloseEnabled());
    // QWindow::close() returns false when the close event is refused, so the window must still be
    // there while the question opens.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QTRY_VERIFY(controller->exitConfirmation()->isOpen());
    QTRY_VERIFY(loaded.findByViewKey(u"exit-confirmation-dialog"_qs) &&
                loaded.findByViewKey(u"exit-confirmation-dialog"_qs)->property("opened").toBool());

    controller->exitConfirmation()->answer(false);
    QTRY_VERIFY(!controller->exitConfirmation()->isOpen());
    QVERIFY(window->isVisible());
    QVERIFY(!controller->isExiting());
    // Kept to compare with the lookup after the second question: the same pointer shows that the
    // dialog was closed and reused, not built anew.
    QObject *dialog = loaded.findByViewKey(u"exit-confirmation-dialog"_qs);
    QTRY_VERIFY(!dialog->property("opened").toBool());

    // The dialog built for the first question asks again.
    QVERIFY(!window->close());
    QTRY_VERIFY(controller->exitConfirmation()->isOpen());
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(loaded.findByViewKey(u"exit-confirmation-dialog"_qs), dialog);
    controller->exitConfirmation()->answer(false);
    QTRY_VERIFY(!dialog->property("opened").toBool());
    QVERIFY(window->isVisible());
}

void TestMainWindow::dialogsClosedAtStartAreNotBuilt_data()
{
    QTest::addColumn<QString>("viewKey");
    // The key serves as row name too, so a failure names the dialog that was built too early.
    for (const QString &key :
         {u"exit-confirmation-dialog"_qs, u"customer-inquiry-dialog"_qs,
          u"handoff-confirm-dialog"_qs, u"handoff-otp-dialog"_qs, u"handoff-release-wait-dialog"_qs,
          u"update-download-dialog"_qs, u"update-notice-dialog"_qs,
          u"session-end-reservation-dialog"_qs, u"session-end-reservation-cancel-dialog"_qs,
          u"wait-queue-cancel-dialog"_qs})
        QTest::newRow(qPrintable(key)) << key;
}

// A start does not pay for dialogs that most runs never open.
void TestMainWindow::dialogsClosedAtStartAreNotBuilt()
{
    QFETCH(QString, viewKey);
    test::LoadedMainWindow loaded;
    // Finding a control that does exist shows that the window is loaded and the lookup works;
    // without it, the absence checked next would prove nothing.
    QVERIFY(loaded.findByViewKey(u"login-id-field"_qs));
    QVERIFY(!loaded.findByViewKey(viewKey));
}

void TestMainWindow::toastShowsItsLinesAndLeaves()
{
    // The scope must be open before the default is shortened, and the default shortened before the
    // toast is shown. At 300 ms the toast leaves well within the 5 seconds the last check waits.
    test::ScopedTimings scoped;
    timings().toastDefault = 300ms;
    test::LoadedMainWindow loaded;
    LauncherController *controller = controllerOf(loaded);
    QVERIFY(controller);

    // The bar separates the two lines, which the texts below are expected to show as separate
    // items.
    controller->notifier()->showToast(u"남은 시간이 없습니다.|충전 후 이용해 주세요."_qs);
    QTRY_VERIFY(loaded.findByViewKey(u"toast"_qs));
    auto *toast = qobject_cast<QQuickItem *>(loaded.findByViewKey(u"toast"_qs));
    QVERIFY(toast);
    const QStringList texts = textsUnder(toast);
    QVERIFY(texts.contains(u"남은 시간이 없습니다."_qs));
    QVERIFY(texts.contains(u"충전 후 이용해 주세요."_qs));
    // Two lines one under the other, inside 14 px above and below.
    QVERIFY(toast->height() >= 2 * 15 + 28);
    // Places the bottom edge 40 px above the window's lower edge, at y = 660, however tall the
    // toast is.
    QCOMPARE(toast->mapToScene(QPointF(0, toast->height())).y(), 700.0 - 40.0);
    // Centring snaps to whole pixels.
    QVERIFY(qAbs(toast->mapToScene(QPointF(toast->width() / 2, 0)).x() - 1080.0 / 2) <= 1.0);

    // Looks the toast up afresh each time, because the pointer taken above may no longer be valid
    // once the toast has left.
    QTRY_VERIFY(!loaded.findByViewKey(u"toast"_qs));
}

void TestMainWindow::timedMessageShowsAndClosesOnItsTimer()
{
    test::LoadedMainWindow loaded;
    LauncherController *controller = controllerOf(loaded);
    QVERIFY(controller);
    QTRY_VERIFY(loaded.window()->isVisible());

    // The task is held while the row is checked, then moved into waitForTask(), which takes it
    // over.
    auto shown =
        controller->notifier()->showTimedMessage(u"첫 줄|둘째 줄"_qs, 200ms, u"Message"_qs);
    QTRY_COMPARE(controller->notifier()->timedMessages()->rowCount(), 1);
    test::waitForTask(std::move(shown));
    // A plain comparison without retries: the row must already be gone when the task finishes.
    QCOMPARE(controller->notifier()->timedMessages()->rowCount(), 0);
}

void TestMainWindow::timedMessageClosesOnClickOutside()
{
    test::LoadedMainWindow loaded;
    LauncherController *controller = controllerOf(loaded);
    QVERIFY(controller);
    QTRY_VERIFY(loaded.window()->isVisible());

    // A minute is far longer than the test should take, so it is the click that has to end the
    // message, not the timer.
    auto shown = controller->notifier()->showTimedMessage(u"첫 줄|둘째 줄"_qs, 60s, u"Message"_qs);
    QTRY_VERIFY(loaded.findByViewKey(u"timed-message"_qs));
    // Waits until the message is fully open, so the click does not land while it is still
    // appearing.
    QTRY_VERIFY(loaded.findByViewKey(u"timed-message"_qs)->property("opened").toBool());
    // The point lies in the window's top left corner, away from the message.
    QTest::mouseClick(loaded.window(), Qt::LeftButton, {}, QPoint(8, 8));
    test::waitForTask(std::move(shown));
    QCOMPARE(controller->notifier()->timedMessages()->rowCount(), 0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
