/*
 * Checks what the connection screen displays for a given state. Each test loads the screen in a
 * harness of its own, fills a ConnectionScreenState, and passes it through show(), which builds
 * the view and assigns it to the QML item. The results are then read back from the items by object
 * name. Later steps within a test change the same state and call show() again, so they also cover
 * the move from one display to the next.
 */
#include "ui/connectionscreenview.h"
#include "widgetharness.h"

#include <QQuickItem>
#include <QTest>

using namespace kavnir;

namespace {

// show() looks the screen up by this object name.
const QString screenBody = u"ConnectionScreen { objectName: \"screen\"; anchors.fill: parent }"_qs;

QString textOf(const test::WidgetHarness &harness, const QString &key)
{
    QQuickItem *item = harness.item(key);
    // The marker makes a comparison fail with a readable text when the item does not exist,
    // instead of dereferencing null.
    return item ? item->property("text").toString() : u"<missing>"_qs;
}

bool shown(const test::WidgetHarness &harness, const QString &key)
{
    QQuickItem *item = harness.item(key);
    // isVisible() is also false when an ancestor is hidden. A missing item counts as not shown, so
    // a negated check holds for it as well.
    return item && item->isVisible();
}

// Repeater delegates are found through the item tree, not the object tree.
QQuickItem *findItem(QQuickItem *root, const QString &key)
{
    // The search is depth first and starts with the root itself; the first match wins.
    if (root->objectName() == key)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, key))
            return found;
    }
    return nullptr;
}

void show(const test::WidgetHarness &harness, const ConnectionScreenInputs &inputs)
{
    // The screen item must exist, since it is used without a check. Changes to the state call for
    // another show(), because the view is built here from the inputs.
    harness.item(u"screen"_qs)
        ->setProperty("view", QVariant::fromValue(buildConnectionScreenView(inputs)));
}

} // namespace

class TestConnectionScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seatRefusalShowsItsMessageAndCode()
    {
        test::WidgetHarness harness(screenBody);
        QVERIFY(harness.root());
        ConnectionScreenState state;
        state.errorCode = 4103;
        state.errorMessage = u"현재 접속 가능한 좌석이 없습니다."_qs;
        state.statusText.clear();
        // The state carries 4103 while 103 is passed beside it; the label and the footnote must
        // both use 103.
        show(harness, {&state, 103, u"좌석 없음"_qs, {}});
        QCOMPARE(textOf(harness, u"connection-status-label"_qs), u"ERROR 103"_qs);
        QCOMPARE(textOf(harness, u"connection-status-title"_qs), u"좌석 없음"_qs);
        QCOMPARE(textOf(harness, u"connection-message"_qs), state.errorMessage);
        QCOMPARE(textOf(harness, u"connection-footnote"_qs),
                 u"오류코드 103 · 상담 시 이 번호를 알려 주세요."_qs);
        QVERIFY(shown(harness, u"connection-failure-lobby-button"_qs));
        QVERIFY(shown(harness, u"connection-failure-inquiry-button"_qs));
        QVERIFY(!shown(harness, u"connection-time-fix-button"_qs));
        QVERIFY(!shown(harness, u"connection-progress-wait-message"_qs));
        QVERIFY(!shown(harness, u"customer-inquiry-submitted-notice"_qs));

        // The code and the title stay the same, so what changes below comes from these two fields:
        // the inquiry button gives way to the submitted notice, and the time-fix button appears.
        state.inquiryReceived = true;
        state.errorDetail = u"INVALID_TIME_WINDOW"_qs;
        show(harness, {&state, 103, u"좌석 없음"_qs, {}});
        QVERIFY(shown(harness, u"customer-inquiry-submitted-notice"_qs));
        QVERIFY(!shown(harness, u"connection-failure-inquiry-button"_qs));
        QVERIFY(shown(harness, u"connection-time-fix-button"_qs));
    }

    void progressShowsStepTraceAndWaitBox()
    {
        test::WidgetHarness harness(screenBody);
        ConnectionScreenState state;
        // Steps count from zero: 2 reads "STEP 3 / 5", with rows 0 and 1 done, row 2 current, and
        // rows 3 and 4 waiting.
        state.progressStep = 2;
        state.statusText = u"원격 접속 프로그램을 실행하고 있습니다."_qs;
        state.elapsedSeconds = 9;
        show(harness, {&state, 0, {}, {}});
        QCOMPARE(textOf(harness, u"connection-status-label"_qs), u"STEP 3 / 5"_qs);
        QCOMPARE(textOf(harness, u"connection-message"_qs), state.statusText);
        // Nine elapsed seconds are enough for the wait message; the test does not pin down where
        // the limit lies.
        QVERIFY(shown(harness, u"connection-progress-wait-message"_qs));
        QVERIFY(!shown(harness, u"connection-failure-lobby-button"_qs));
        QVERIFY(!shown(harness, u"connection-notice"_qs));
        const QStringList words{u"DONE"_qs, u"DONE"_qs, u"NOW"_qs, u"WAIT"_qs, u"WAIT"_qs};
        for (int row = 0; row < 5; ++row) {
            QQuickItem *item = findItem(harness.item(u"screen"_qs),
                                        u"connection-trace-row-"_qs + QString::number(row));
            QVERIFY(item);
            // Reads the word from the data given to the delegate, not from the text it draws.
            QCOMPARE(item->property("row").toMap().value(u"word"_qs).toString(), words.at(row));
        }
    }

    // A closed remote screen hides a failure that is shown at the same time (the 4310
    // path raises both); a confirmed end hides the closed screen.
    void noticesTakePrecedence()
    {
        test::WidgetHarness harness(screenBody);
        ConnectionScreenState state;
        state.errorCode = 4310;
        state.remoteClosedNotice = true;
        RemoteClosedInputs closed;
        closed.closeCount = 1;
        show(harness, {&state, 310, {}, closed});
        QVERIFY(shown(harness, u"connection-detached-notice"_qs));
        QVERIFY(!shown(harness, u"connection-notice"_qs));
        QVERIFY(!shown(harness, u"connection-progress-pane"_qs));
        QCOMPARE(textOf(harness, u"connection-notice-title"_qs), u"원격 화면만 닫혔습니다."_qs);
        QVERIFY(shown(harness, u"detached-action-rail"_qs));

        // remoteClosedNotice and the error code stay set, so this checks precedence among
        // competing notices rather than a replaced state.
        state.serverEndedNotice = true;
        show(harness, {&state, 310, {}, closed});
        QVERIFY(shown(harness, u"connection-notice"_qs));
        QVERIFY(!shown(harness, u"connection-detached-notice"_qs));
        QCOMPARE(textOf(harness, u"connection-notice-title"_qs),
                 u"원격 사용 세션이 종료 처리되었습니다."_qs);
    }
};

// The screen needs a GUI application, so QTEST_MAIN is used here rather than the guiless variant.
QTEST_MAIN(TestConnectionScreen)
#include "tst_connectionscreen.moc"
