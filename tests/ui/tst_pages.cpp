/*
 * Builds the app's QML pages and cards from small inline snippets and checks what a user would see
 * and be able to press. Each test makes its own WidgetHarness, so no state passes from one test to
 * the next. The usual path is to build the snippet, fetch items by name, then read their
 * properties or send real mouse and key events to the harness window. Signals are counted by
 * properties declared inside the snippet, which the test reads back afterwards. The last test
 * draws whole pages and looks at the pixels.
 */
#include "widgetharness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using kavnir::test::centreOf;
using kavnir::test::WidgetHarness;

namespace {

// A null item gives an empty string, so a missing item fails a comparison with real text instead
// of crashing. Where an empty text could be a valid answer, check the pointer first.
QString textOf(QObject *item)
{
    return item ? item->property("text").toString() : QString();
}

// Collects the texts in the order findChildren meets them and keeps duplicates, which the callers
// that use count() depend on.
QStringList visibleTextsUnder(QQuickItem *root)
{
    QStringList texts;
    const auto children = root->findChildren<QQuickItem *>();
    for (QQuickItem *child : children) {
        // The class name is matched by its beginning because QML may append a suffix to it when an
        // item declares properties of its own. The prefix also takes in QQuickTextEdit and
        // QQuickTextInput. isVisible() is false when a parent is hidden, so texts on a hidden
        // panel are left out.
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickText") &&
            child->isVisible())
            texts.append(child->property("text").toString());
    }
    return texts;
}

// Types plain ASCII text into the focused control, one key at a time.
void typeText(QWindow *window, const QString &text)
{
    // toLatin1() gives 0 for a character outside Latin-1, so Korean text cannot be entered this
    // way.
    for (QChar character : text)
        QTest::keyClick(window, character.toLatin1());
}

} // namespace

class TestPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logPageEmpty();
    void logPageCounters();
    void logPageStaffEditIsReplacedByTheNextEntry();
    void logLinesWrapUnderTheirText();
    void lobbyReadyShowsSelectorsAndConnectButton();
    void lobbyQueueShowsThePanel_data();
    void lobbyQueueShowsThePanel();
    void lobbyParkedExitButtonsFollowTheTicketOwner();
    void loginButtonStates_data();
    void loginButtonStates();
    void loginIdTakesAtMostFifteenCharacters();
    void signUpButtonIsInertDuringLogin();
    void accountCard_data();
    void accountCard();
    void supportCardAndMenuEntry();
    void cancelQueueDialogAnswers_data();
    void cancelQueueDialogAnswers();
    void pagesRender_data();
    void pagesRender();
};

void TestPages::logPageEmpty()
{
    WidgetHarness harness(u"SessionLogPage { objectName: \"log\"; anchors.fill: parent }"_qs);
    QQuickItem *page = harness.object(u"log"_qs);
    QVERIFY(page);
    const QStringList texts = visibleTextsUnder(page);
    // The count takes whole strings equal to "0", so the joined "0 / 0" counter checked next is
    // not among the two.
    QCOMPARE(texts.count(u"0"_qs), 2);
    QVERIFY(texts.contains(u"0 / 0"_qs));
    QVERIFY(texts.contains(
        u"같은 내용은 이 PC의 LOCALAPPDATA\\KAVNIR\\logs에도 날짜별로 저장됩니다."_qs));
    const auto buttons = page->findChildren<QQuickItem *>();
    bool copyFound = false;
    for (QQuickItem *child : buttons) {
        if (child->objectName() == u"session-log-copy-button") {
            copyFound = true;
            QCOMPARE(child->property("text").toString(), u"전체 복사"_qs);
            // With nothing logged there is nothing to copy, so the button must be disabled;
            // logPageCounters checks the opposite case.
            QVERIFY(!child->isEnabled());
        }
        if (child->property("placeholderText").toString() == u"아직 기록된 사건이 없습니다.") {
            QVERIFY(child->property("readOnly").toBool());
            QCOMPARE(child->property("text").toString(), QString());
        }
    }
    // The checks on the button sit inside the loop and would be skipped without a match; this flag
    // turns a missing button into a failure.
    QVERIFY(copyFound);
}

void TestPages::logPageCounters()
{
    WidgetHarness harness(uR"qml(
        SessionLogPage {
            objectName: "log"; anchors.fill: parent
            totalEvents: 500; remoteCloseEvents: 1; warningEvents: 2; errorEvents: 1
            logText: "[09:05:03.042] #1 [APP] SYSTEM | 고객 접속기 시작"
            property int copies: 0
            onCopyAllRequested: copies += 1
        })qml"_qs);
    QQuickItem *page = harness.object(u"log"_qs);
    QVERIFY(page);
    QStringList values;
    QList<QColor> colours;
    const auto children = page->findChildren<QQuickItem *>();
    for (QQuickItem *child : children) {
        // property() returns an invalid value for a name the item does not have, so asking for
        // both names picks out the counters without needing an object name for each.
        if (child->property("caption").isValid() && child->property("valueColor").isValid()) {
            values.append(child->property("value").toString());
            colours.append(child->property("valueColor").value<QColor>());
        }
    }
    // The order matters as well as the values: total, remote closes, then warnings and errors
    // joined, here 2 and 1 as "2 / 1". The colours below are checked by the same positions.
    QCOMPARE(values, (QStringList{u"500"_qs, u"1"_qs, u"2 / 1"_qs}));
    QCOMPARE(colours.at(0), QColor(u"#F4F6F7"_qs));
    QCOMPARE(colours.at(1), QColor(u"#FFB84D"_qs));
    QCOMPARE(colours.at(2), QColor(u"#FF5454"_qs));

    for (QQuickItem *child : children) {
        if (child->objectName() == u"session-log-copy-button") {
            QVERIFY(child->isEnabled());
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(child));
        }
    }
    // The page only asks for the copy through its signal; the handler in the snippet counts it.
    // One click must give exactly one request.
    QCOMPARE(page->property("copies").toInt(), 1);
}

// A ledger line too long for the box wraps under its text, not under its time stamp, so
// that every line's time still stands out at the left edge.
void TestPages::logLinesWrapUnderTheirText()
{
    // The phrase has 16 characters, so 12 copies give 192, and about 230 with the head of the
    // entry: more than one line of the box should hold.
    const QString detail = QString(u"상세 내용이 길게 이어집니다 "_qs).repeated(12);
    // The doubled backslashes leave \r\n as an escape in the QML source, where it becomes the line
    // break between the two entries. A real line break here would end up inside the QML string
    // literal.
    WidgetHarness harness(u"SessionLogPage { objectName: \"log\"; anchors.fill: parent; "
                          u"logText: \"[09:05:03.042] #1 [APP] SYSTEM | 시작 | "_qs +
                          detail + u"\\r\\n[09:05:04.000] #2 [APP] SYSTEM | 다음\" }"_qs);
    QQuickItem *box = harness.object(u"session-log-text"_qs);
    QVERIFY(box);
    // The box is measured below, so the window has to be shown first.
    QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
    // Asks the box where the cursor would stand at a text position. If the call fails, the
    // rectangle stays empty and the search below runs to its limit instead of finding a wrap.
    const auto rectAt = [box](int position) {
        QRectF rect;
        QMetaObject::invokeMethod(box, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                  Q_ARG(int, position));
        return rect;
    };
    const QRectF first = rectAt(0);
    int wrapped = 1;
    // Walks forward until a position lies lower than the first one. The limit of 400 is above the
    // length of both entries together, so a text on one line ends the loop instead of running on
    // for ever.
    while (wrapped < 400 && rectAt(wrapped).y() <= first.y())
        ++wrapped;
    QVERIFY2(wrapped < 400, "the long line did not wrap");
    // The wrapped line starts about a time stamp's width in.
    QVERIFY2(rectAt(wrapped).x() > first.x() + 60,
             qPrintable(u"%1 %2"_qs.arg(first.x()).arg(rectAt(wrapped).x())));
    // The next entry starts at the left edge again.
    const int next = box->property("text").toString().indexOf(u"[09:05:04"_qs);
    // indexOf gives -1 when the second entry is missing, and 0 would compare the first position
    // with itself, so both must be ruled out.
    QVERIFY(next > 0);
    QCOMPARE(rectAt(next).x(), first.x());
}

void TestPages::logPageStaffEditIsReplacedByTheNextEntry()
{
    // The staff flag makes the box editable. The tests below show that such an edit is local to
    // the box and lasts until logText changes.
    WidgetHarness harness(uR"qml(
        SessionLogPage { objectName: "log"; anchors.fill: parent; staff: true; logText: "A" })qml"_qs);
    QQuickItem *page = harness.object(u"log"_qs);
    QVERIFY(page);
    QQuickItem *box = nullptr;
    const auto children = page->findChildren<QQuickItem *>();
    for (QQuickItem *child : children) {
        if (child->property("placeholderText").isValid())
            box = child;
    }
    QVERIFY(box);
    QVERIFY(!box->property("readOnly").toBool());
    // Key events reach the box only when its window is active and it holds the focus, so both are
    // set up before typing.
    harness.window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(harness.window()));
    box->forceActiveFocus();
    // Puts the cursor behind the single "A", so that typing "xyz" gives "Axyz" and not "xyzA".
    box->setProperty("cursorPosition", 1);
    typeText(harness.window(), u"xyz"_qs);
    QCOMPARE(box->property("text").toString(), u"Axyz"_qs);
    // Typing must not write back into logText, or the staff member's notes would become part of
    // the log itself.
    QCOMPARE(page->property("logText").toString(), u"A"_qs);
    page->setProperty("logText", u"A\r\nB"_qs);
    // Carriage returns are removed before comparing, so the check does not depend on whether the
    // box keeps them.
    QCOMPARE(box->property("text").toString().remove(u'\r'), u"A\nB"_qs);

    // Taking the flag away on a living page must lock the box at once, without building the page
    // again.
    page->setProperty("staff", false);
    QVERIFY(box->property("readOnly").toBool());
}

void TestPages::lobbyReadyShowsSelectorsAndConnectButton()
{
    // The clock is not running, so the 42 in the last place is the time left and must appear as
    // "42 MIN" below.
    WidgetHarness harness(uR"qml(
        LobbyPage {
            objectName: "lobby"; anchors.fill: parent
            memberId: "kim01"; displayName: "김민수"; gameName: "리그 오브 레전드"
            allowedModes: [11, 12]; gameMode: 12; presetId: 10
            remainingTime: ViewFormat.remainingTime(false, 0, 0, 42)
            property int chosenPreset: 0
            onPresetChosen: id => chosenPreset = id
        })qml"_qs);
    QQuickItem *lobby = harness.object(u"lobby"_qs);
    QVERIFY(lobby);
    QQuickItem *button = harness.object(u"login-lobby-remote-button"_qs);
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->property("hasAction").toBool(), true);
    // The lobby shows one of several states; in the ready state the queue panel and the buttons
    // for a kept PC must stay hidden.
    QVERIFY(!harness.object(u"wait-queue-lobby-panel"_qs)->isVisible());
    QVERIFY(!harness.object(u"parked-lobby-full-exit-button"_qs)->isVisible());

    const QStringList texts = visibleTextsUnder(lobby);
    QVERIFY(texts.contains(u"안녕하세요, 김민수님."_qs));
    QVERIFY(texts.contains(u"42 MIN"_qs));
    QVERIFY(texts.contains(u"접속 준비 완료"_qs));
    // The number at the front of each label is the chosen one: gameMode 12 here and presetId 10 in
    // the next check.
    QVERIFY(texts.contains(u"12=SF_게임모드(HID 마우스)"_qs));
    QVERIFY(texts.contains(u"10)보통◆1600×900==60F(12M★★★권장2)"_qs));
}

void TestPages::lobbyQueueShowsThePanel_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("positionText");
    // Position 0 means that no place is known, so a dash is shown instead of a number.
    QTest::newRow("waiting without position") << u"waiting"_qs << false << 0 << u"-"_qs;
    QTest::newRow("waiting third") << u"waiting"_qs << false << 3 << u"3번"_qs;
    // The text stays empty because the offered branch of the test never reads this column.
    QTest::newRow("offered") << u"offered"_qs << true << 1 << QString();
}

void TestPages::lobbyQueueShowsThePanel()
{
    QFETCH(QString, status);
    QFETCH(bool, offered);
    QFETCH(int, position);
    // The row's values are written into the snippet as QML literals, so the page starts in the
    // wanted state instead of being changed into it. The status needs its own quotes; the flag and
    // the number do not.
    WidgetHarness harness(
        u"LobbyPage { objectName: \"lobby\"; anchors.fill: parent; "
        u"queueActive: true; offerCountdownText: \"04:59 남음\"; queueStatus: \""_qs +
        status + u"\"; seatOffered: "_qs + (offered ? u"true"_qs : u"false"_qs) +
        u"; queuePosition: "_qs + QString::number(position) + u" }"_qs);
    QQuickItem *panel = harness.object(u"wait-queue-lobby-panel"_qs);
    QVERIFY(panel && panel->isVisible());
    QVERIFY(!harness.object(u"login-lobby-remote-button"_qs)->isVisible());
    QQuickItem *card = harness.object(u"wait-queue-primary-button"_qs);
    // An offered seat swaps what can be pressed: the main card gains its action, while the exit
    // and cancel buttons disappear. While waiting it is the other way round.
    QCOMPARE(card->property("hasAction").toBool(), offered);
    QCOMPARE(harness.object(u"wait-queue-program-exit-button"_qs)->isVisible(), !offered);
    QCOMPARE(harness.object(u"wait-queue-cancel-button"_qs)->isVisible(), !offered);
    if (offered) {
        QCOMPARE(textOf(harness.object(u"wait-queue-headline"_qs)), u"지금 접속하기"_qs);
        // The guide carries offerCountdownText from the snippet unchanged, so the page does no
        // counting of its own here.
        QCOMPARE(textOf(harness.object(u"wait-queue-guide"_qs)),
                 u"PC가 할당되었습니다. 서버 기준 04:59 남음\n5분 안에 지금 접속해 주세요."_qs);
        QVERIFY(visibleTextsUnder(harness.object(u"lobby"_qs))
                    .contains(u"접속 가능한 좌석 보호 중"_qs));
    } else {
        QQuickItem *display = harness.object(u"wait-queue-position-display"_qs);
        // Needed because textOf turns a missing item into an empty string, which would hide the
        // reason for the failure.
        QVERIFY(display);
        QTEST(textOf(display), "positionText");
    }
}

void TestPages::lobbyParkedExitButtonsFollowTheTicketOwner()
{
    // The ticket belongs to another member ID than the one logged in, while everything else allows
    // the exit. The buttons are then shown but have no action.
    WidgetHarness harness(uR"qml(
        LobbyPage {
            objectName: "lobby"; anchors.fill: parent
            memberId: "kim01"; ticketMemberId: "lee02"
            hasTicket: true; parkedState: true; parkedConfirmed: true
            parkedExitAvailable: true
            parkedStatusMessage: "사용하던 PC가 켜져 있습니다."
        })qml"_qs);
    QQuickItem *lobby = harness.object(u"lobby"_qs);
    QQuickItem *full = harness.object(u"parked-lobby-full-exit-button"_qs);
    QQuickItem *park = harness.object(u"parked-lobby-park-exit-button"_qs);
    QVERIFY(full && park && full->isVisible());
    QVERIFY(!full->property("hasAction").toBool());
    QVERIFY(!park->property("hasAction").toBool());
    // Only the owner changes here, so the actions that appear can have no other cause.
    lobby->setProperty("ticketMemberId", u"kim01"_qs);
    QVERIFY(full->property("hasAction").toBool());
    QVERIFY(park->property("hasAction").toBool());
    // Without the flows behind them both rest, whoever owns the ticket.
    lobby->setProperty("parkedExitAvailable", false);
    QVERIFY(!full->property("hasAction").toBool());
    QVERIFY(!park->property("hasAction").toBool());
    // The flag is set back before blocking is tried, otherwise the button would be at rest for the
    // earlier reason and the check would prove nothing.
    lobby->setProperty("parkedExitAvailable", true);
    lobby->setProperty("blocking", true);
    QVERIFY(!full->property("hasAction").toBool());

    QCOMPARE(textOf(harness.object(u"login-lobby-remote-text-spans"_qs)),
             u"★ 사용하던\n원격 PC 재연결 ★"_qs);
    const QStringList texts = visibleTextsUnder(lobby);
    QVERIFY(texts.contains(u"원격 PC 보존 상태 확인 완료"_qs));
    // A kept PC is reconnected as it stands, so the streaming mode label of the ready lobby must
    // be gone.
    QVERIFY(!texts.contains(u"스트리밍 모드:"_qs));
}

void TestPages::loginButtonStates_data()
{
    QTest::addColumn<bool>("inFlight");
    QTest::addColumn<int>("countdown");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    // The same flag and countdown pairs are tried on deriveLoginButtonState in
    // tst_loginbuttons.cpp; here they show that the form passes them on to the real button.
    QTest::newRow("idle") << false << 0 << true << u"로그인하고 시작하기"_qs;
    QTest::newRow("in flight") << true << 0 << false << u"로그인 확인중…"_qs;
    QTest::newRow("refused") << false << 5 << false << u"5초 후 다시 시도"_qs;
}

void TestPages::loginButtonStates()
{
    QFETCH(bool, inFlight);
    QFETCH(int, countdown);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    WidgetHarness harness(u"LoginForm { anchors.fill: parent; loginInFlight: "_qs +
                          (inFlight ? u"true"_qs : u"false"_qs) + u"; retryCountdown: "_qs +
                          QString::number(countdown) + u" }"_qs);
    QQuickItem *button = harness.object(u"login-start-button"_qs);
    QVERIFY(button);
    QCOMPARE(button->isEnabled(), enabled);
    // The caption is searched among the visible texts inside the button, so it must be drawn and
    // not just stored in a property.
    QVERIFY(visibleTextsUnder(button).contains(text));
}

void TestPages::loginIdTakesAtMostFifteenCharacters()
{
    // The handlers play the part of the form's owner: the form reports an edit, and the new value
    // comes back through loginId or password. The ID handler drops everything but letters and
    // digits.
    WidgetHarness harness(uR"qml(
        LoginForm {
            objectName: "form"; anchors.fill: parent
            onLoginIdEdited: text => loginId = text.replace(/[^A-Za-z0-9]/g, "")
            onPasswordEdited: text => password = text
        })qml"_qs);
    QQuickItem *form = harness.object(u"form"_qs);
    QQuickItem *idField = harness.object(u"login-id-field"_qs);
    QVERIFY(form && idField);
    harness.window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(harness.window()));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(idField));
    // Focus may arrive a little after the click, so the check is repeated for a while; typing too
    // early would lose characters.
    QTRY_VERIFY(idField->hasActiveFocus());
    // 17 characters are typed. The hyphen is dropped as soon as it arrives and takes no place,
    // which leaves 16, and the last one, 9, goes beyond the limit of 15. Had the hyphen used up a
    // place, the result would end in 7.
    typeText(harness.window(), u"abc-def0123456789"_qs);
    QCOMPARE(form->property("loginId").toString(), u"abcdef012345678"_qs);
    // The field is compared as well as the form, so the two cannot drift apart after the filter
    // has changed the text.
    QCOMPARE(idField->property("text").toString(), u"abcdef012345678"_qs);

    // Enter moves on to the password field.
    QTest::keyClick(harness.window(), Qt::Key_Return);
    QQuickItem *passwordField = harness.object(u"login-password-field"_qs);
    QTRY_VERIFY(passwordField->hasActiveFocus());
    typeText(harness.window(), u"pw1"_qs);
    QCOMPARE(form->property("password").toString(), u"pw1"_qs);
}

void TestPages::signUpButtonIsInertDuringLogin()
{
    WidgetHarness harness(uR"qml(
        LoginForm {
            objectName: "form"; anchors.fill: parent
            property int signUps: 0
            onSignUpRequested: signUps += 1
        })qml"_qs);
    QQuickItem *form = harness.object(u"form"_qs);
    QQuickItem *signUp = harness.object(u"account-create-button"_qs);
    QVERIFY(harness.object(u"account-create-content"_qs));
    QTest::mouseMove(harness.window(), centreOf(signUp));
    QTRY_VERIFY(signUp->property("look").isValid());
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(signUp));
    // This first click proves that the position really hits the button. Without it, the unchanged
    // count below could just as well come from a missed click.
    QCOMPARE(form->property("signUps").toInt(), 1);

    form->setProperty("loginInFlight", true);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(signUp));
    QCOMPARE(form->property("signUps").toInt(), 1);
    // The same 0.38 that deriveSignUpButtonLook gives as the label opacity of a disabled button.
    QCOMPARE(harness.object(u"account-create-content"_qs)->opacity(), 0.38);
}

void TestPages::accountCard_data()
{
    // This column holds QML arguments, not a time: running, elapsed microseconds, minutes at the
    // start and minutes at the reset. The test pastes it into the call to
    // ViewFormat.remainingTime.
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("elapsed");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QColor>("remainingColour");
    QTest::addColumn<bool>("checksShown");

    const QColor amber(u"#FFB84D"_qs), accent(u"#C7FF3D"_qs);
    QTest::newRow("not connected")
        << u"false, 0, 0, 42"_qs << u"0분"_qs << u"42분"_qs << accent << false;
    // 60000000 microseconds are 1 minute, so 12 - 1 = 11 are left and the normal colour stays. The
    // next row starts from 11, leaves 10 and turns amber.
    QTest::newRow("11 left") << u"true, 60000000, 12, 0"_qs << u"1분"_qs << u"11분"_qs << accent
                             << true;
    QTest::newRow("10 left") << u"true, 60000000, 11, 0"_qs << u"1분"_qs << u"10분"_qs << amber
                             << true;
    QTest::newRow("stale") << u"true, 600000000, 30, 0"_qs << u"??"_qs << u"??"_qs << amber << true;
}

void TestPages::accountCard()
{
    QFETCH(QString, clock);
    QFETCH(QString, elapsed);
    QFETCH(QString, remaining);
    QFETCH(QColor, remainingColour);
    QFETCH(bool, checksShown);
    WidgetHarness harness(u"AccountCard { width: 200; memberId: \"kim01\"; "
                          u"remainingTime: ViewFormat.remainingTime("_qs +
                          clock + u") }"_qs);
    QQuickItem *card = harness.object(u"member"_qs);
    QVERIFY(card);
    QCOMPARE(textOf(harness.object(u"member-session-id"_qs)), u"ID  kim01"_qs);
    QCOMPARE(textOf(harness.object(u"member-session-game"_qs)), u"미지정"_qs);
    const QStringList texts = visibleTextsUnder(card);
    QVERIFY(texts.contains(u"kim01"_qs)); // no profile name: the member ID stands in
    QVERIFY(texts.contains(elapsed));
    QVERIFY(texts.contains(remaining));
    QCOMPARE(texts.contains(u"아직 접속 전입니다."_qs), !checksShown);
    // The two check marks and the note for a card without a connection exclude each other, and a
    // stale clock still counts as connected.
    QCOMPARE(texts.count(u"확인"_qs), checksShown ? 2 : 0);
    // The remaining value is the last text showing it ("??" may also stand for the elapsed
    // time).
    QColor shownColour;
    const auto children = card->findChildren<QQuickItem *>();
    for (QQuickItem *child : children) {
        if (child->property("text").toString() == remaining)
            shownColour = child->property("color").value<QColor>();
    }
    // If no text matched, the colour is still invalid and equals neither of the expected ones, so
    // the test fails.
    QCOMPARE(shownColour, remainingColour);
}

void TestPages::supportCardAndMenuEntry()
{
    WidgetHarness harness(uR"qml(
        Column {
            width: 220
            SupportCard { width: parent.width; supportPhone: "1588-0000" }
            SidebarMenuEntry {
                objectName: "entry"; width: parent.width; label: "세션 LOG"
                property int presses: 0
                onActivated: presses += 1
            }
        })qml"_qs);
    QQuickItem *support = harness.object(u"support"_qs);
    QVERIFY(support);
    QVERIFY(visibleTextsUnder(support).contains(u"365 · 24시간 상담"_qs));
    QQuickItem *entry = harness.object(u"entry"_qs);
    QCOMPARE(entry->height(), 52.0);
    // The pointer first goes to a place outside the 220 wide column, so that the next move really
    // enters the entry.
    QTest::mouseMove(harness.window(), QPoint(600, 600));
    QTest::mouseMove(harness.window(), centreOf(entry));
    QTRY_VERIFY(entry->property("hovered").toBool());
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(entry));
    QCOMPARE(entry->property("presses").toInt(), 1);
    QTest::mouseMove(harness.window(), QPoint(600, 600));
    QTRY_VERIFY(!entry->property("hovered").toBool());
}

void TestPages::cancelQueueDialogAnswers_data()
{
    // The caption of the button to press, which is also how the test finds it; the other column is
    // the answer expected in return.
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("answers");
    QTest::newRow("keep waiting") << u"계속 대기"_qs << u"no"_qs;
    QTest::newRow("cancel the notice") << u"알림예약 취소"_qs << u"yes"_qs;
}

void TestPages::cancelQueueDialogAnswers()
{
    QFETCH(QString, press);
    // Answers are appended, not overwritten, so a dialog that answers twice leaves "nono" and
    // fails.
    WidgetHarness harness(uR"qml(
        CancelQueueDialog {
            objectName: "dialog"
            property string answers: ""
            onAnswered: yes => answers += yes ? "yes" : "no"
            Component.onCompleted: open()
        })qml"_qs);
    // Searched as a plain QObject because a popup is not a QQuickItem.
    QObject *dialog = harness.root()->findChild<QObject *>(u"dialog"_qs);
    QVERIFY(dialog);
    // A dialog counts as opened once its opening transition is over; a click before that could
    // miss the button.
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(dialog->property("contentItem").value<QQuickItem *>());
    QQuickItem *button = nullptr;
    const auto children = dialog->findChildren<QQuickItem *>();
    for (QQuickItem *child : children) {
        // The text item inside a button can carry the same caption, so the family property is
        // asked for too, to get the button itself.
        if (child->property("text").toString() == press && child->property("family").isValid())
            button = child;
    }
    QVERIFY(button);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(button));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QTEST(dialog->property("answers").toString(), "answers");
}

void TestPages::pagesRender_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("body");
    // A body starts with properties of the harness's own root item, here its colour, and then adds
    // the page as a child.
    QTest::newRow("login") << u"login"_qs
                           << u"color: Theme.background; LoginForm { anchors.fill: parent; "
                              u"loginId: \"kim01\"; password: \"secret\"; "
                              u"loginMessage: \"아이디 또는 비밀번호가 올바르지 않습니다.\" }"_qs;
    QTest::newRow("lobby") << u"lobby"_qs
                           << u"color: Theme.background; LobbyPage { anchors.fill: parent; "
                              u"memberId: \"kim01\"; displayName: \"김민수\"; "
                              u"gameName: \"리그 오브 레전드\"; allowedModes: [11, 12]; "
                              u"remainingTime: ViewFormat.remainingTime(false, 0, 0, 42) }"_qs;
    QTest::newRow("lobby-queue") << u"lobby-queue"_qs
                                 << u"color: Theme.background; LobbyPage { anchors.fill: parent; "
                                    u"memberId: \"kim01\"; displayName: \"김민수\"; "
                                    u"queueActive: true; queueStatus: \"notifying\"; "
                                    u"queuePosition: 3 }"_qs;
    QTest::newRow("lobby-parked") << u"lobby-parked"_qs
                                  << u"color: Theme.background; LobbyPage { anchors.fill: parent; "
                                     u"memberId: \"kim01\"; displayName: \"김민수\"; "
                                     u"hasTicket: true; parkedState: true; parkedConfirmed: true; "
                                     u"ticketMemberId: \"kim01\"; "
                                     u"parkedStatusMessage: \"사용하던 PC가 켜져 있습니다.\" }"_qs;
    // Of 125000000 microseconds, 2 full minutes count as used, so the account card is drawn with
    // 28 of its 30 minutes left.
    QTest::newRow("sidebar-cards")
        << u"sidebar-cards"_qs
        << u"color: Theme.background; Column { x: 20; y: 20; width: 220; spacing: 20; "
           u"SidebarMenuEntry { width: parent.width; label: \"원격 접속\"; selected: true } "
           u"SidebarMenuEntry { width: parent.width; label: \"세션 LOG\" } "
           u"SupportCard { width: parent.width; supportPhone: \"1588-0000\" } "
           u"AccountCard { width: parent.width; memberId: \"kim01\"; displayName: \"김민수\"; "
           u"gameName: \"리그 오브 레전드\"; "
           u"remainingTime: ViewFormat.remainingTime(true, 125000000, 30, 0) } }"_qs;
    QTest::newRow("log") << u"log"_qs
                         << u"color: Theme.background; SessionLogPage { anchors.fill: parent; "
                            u"totalEvents: 2; remoteCloseEvents: 1; errorEvents: 1; "
                            u"logText: \"[09:05:03.042] #1 [APP] SYSTEM | 고객 접속기 시작 | "
                            u"버전 v260915c\\r\\n[09:06:10.500] #2 [REMOTE_CLOSE] ERROR | "
                            u"원격 화면 닫힘\" }"_qs;
}

// Each page draws something besides the background; with KAVNIR_SCREENSHOT_DIR set the
// pictures are kept there for review.
void TestPages::pagesRender()
{
    QFETCH(QString, name);
    QFETCH(QString, body);
    WidgetHarness harness(body);
    QVERIFY(harness.window());
    QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
    const QImage image = harness.window()->grabWindow();
    // The grabbed picture is in device pixels, so it is scaled back before the size is compared;
    // on a screen with a ratio of 2 it would be 2160 by 1400.
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1080, 700));
    // The top left corner stands for the background, so a page must leave that pixel empty.
    const QRgb background = image.pixel(0, 0);
    int drawn = 0;
    // Looks at one pixel in 49. At a ratio of 1 that makes 155 by 100 samples, of which more than
    // 200 must differ from the corner.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7)
            drawn += image.pixel(x, y) != background ? 1 : 0;
    }
    QVERIFY(drawn > 200);
    const QString folder = qEnvironmentVariable("KAVNIR_SCREENSHOT_DIR");
    // An unset variable reads as empty and nothing is saved. The folder must already exist,
    // because save() does not create it and its failure fails the test.
    if (!folder.isEmpty())
        QVERIFY(image.save(folder + u"/tst_pages-"_qs + name + u".png"_qs));
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
