#include "common/timings.h"
#include "controller/launchercontroller.h"
#include "ledger/ledgerline.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "service/memberprofile.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "system/launchersettings.h"
#include "testenvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// The sidebar's entries, top to bottom, by the label they show.
QStringList sidebarLabels(QQuickWindow *window)
{
    QStringList labels;
    for (QQuickItem *entry : sidebarEntries(window))
        labels.append(entry->property("label").toString());
    return labels;
}

// Finds an entry by its exact label, or returns null. Only the start of the class name is
// compared, because the QML engine adds a suffix to the names of types defined in QML, as in
// "SidebarMenuEntry_QMLTYPE_7".
QQuickItem *sidebarEntry(QQuickWindow *window, const QString &label)
{
    for (QQuickItem *item : itemsUnder(window->contentItem())) {
        if (QByteArray(item->metaObject()->className()).startsWith("SidebarMenuEntry") &&
            item->property("label").toString() == label)
            return item;
    }
    return nullptr;
}

// A visible text item showing exactly `text`, or a visible button labelled with it.
QQuickItem *shownText(QQuickWindow *window, const QString &text)
{
    // isVisible() is false as soon as any ancestor is hidden, so texts on hidden pages are not
    // found. Items without a "text" property yield an empty string, so the text looked for must
    // not be empty.
    for (QQuickItem *item : itemsUnder(window->contentItem())) {
        if (item->isVisible() && item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

// Takes in the items whose class name begins with "QQuickText", which also covers a Text given
// extra properties in QML. Button labels count only through the text items that draw them.
QStringList shownTexts(QQuickWindow *window)
{
    QStringList texts;
    for (QQuickItem *item : itemsUnder(window->contentItem())) {
        if (item->isVisible() &&
            QByteArray(item->metaObject()->className()).startsWith("QQuickText"))
            texts.append(item->property("text").toString());
    }
    return texts;
}

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    // Has to exist before initTestCase() changes timings(), and is dropped once all tests have
    // run.
    std::unique_ptr<ScopedTimings> m_timings;

    // Logs the demo member in through the form and waits for the lobby.
    void logInThroughTheForm(const LoadedMainWindow &main)
    {
        QObject *controller = controllerOf(main);
        auto *idField = itemOf(main.findByViewKey(u"login-id-field"_qs));
        auto *passwordField = itemOf(main.findByViewKey(u"login-password-field"_qs));
        QVERIFY(idField && passwordField);
        // The form hands the ID field the focus once the window is first drawn.
        waitUntilLoginReady(main);
        typeInto(idField, u"demo1234"_qs);
        typeInto(passwordField, u"demo5678"_qs);
        // Checked after both fields are filled: had the password's keys gone to the ID field, its
        // text would no longer be exactly the ID.
        QCOMPARE(idField->property("text").toString(), u"demo1234"_qs);
        saveScreenshot(main.window(), u"login.png"_qs);
        click(itemOf(main.findByViewKey(u"login-start-button"_qs)));
        // The index turns to 1 when the lobby appears, which can be well before the checks after
        // login are done.
        QTRY_COMPARE_WITH_TIMEOUT(controller->property("viewIndex").toInt(), 1, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        SessionEventLedger::instance()->setLogFolder(QString());
        m_service = std::make_unique<test::StandinFixture>(test::demoState());
        m_timings = std::make_unique<ScopedTimings>();
        timings().loginMinimum = 50ms;
    }

    void cleanupTestCase() { m_timings.reset(); }

    // Without this, a login in one test could change what the form holds at the start of the next.
    void init() { forgetLoginFields(); }

    // While the checks after login still run, a logout would be refused: the lobby's
    // back button stays off until they are done, and then it logs out.
    void lobbyBackWaitsForTheChecksAfterLogin()
    {
        // A service of this test's own, with the parts the checks after login ask; the
        // wait queue is asked last.
        test::StandinFixture service(test::demoState(), test::StandinPart::waitQueue |
                                                            test::StandinPart::parking |
                                                            test::StandinPart::seat);
        // Holds back the answer to the probe for three seconds, long enough to see the button
        // while it is off. It is set before the window loads, so that the first probe already
        // meets it.
        standin::StandinFault held;
        held.delay = 3s;
        service.setFault(u"api_wait_queue.php:probe"_qs, held);
        LoadedMainWindow main;
        QVERIFY(main.window());
        logInThroughTheForm(main);
        QObject *controller = controllerOf(main);
        QQuickItem *back = itemOf(main.findByViewKey(u"login-lobby-back-button"_qs));
        QVERIFY(back);

        // Once the probe has arrived its answer is still about three seconds away, so the next
        // line can check the button without polling. The wait after that allows ten seconds, well
        // beyond the delay.
        QTRY_VERIFY_WITH_TIMEOUT(!service.requestsOf(u"probe"_qs).isEmpty(), 10000);
        QVERIFY(!back->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(back->isEnabled(), 10000);
        click(back);
        QTRY_COMPARE(controller->property("viewIndex").toInt(), 0);
        QVERIFY(!controller->property("loggedIn").toBool());
    }

    void loginThroughTheFormReachesTheLobby()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        QCOMPARE(main.window()->size(), QSize(1080, 700));
        QVERIFY(isShown(main.findByViewKey(u"support"_qs)));
        QVERIFY(!isShown(main.findByViewKey(u"caption-charge-button"_qs)));

        logInThroughTheForm(main);

        // The login form shows the "support" item and the lobby "member" in its place. The swap
        // may come a little after the view index changes, so it is awaited before the plain checks
        // that follow.
        QTRY_VERIFY(isShown(main.findByViewKey(u"member"_qs)));
        QTRY_VERIFY(!isShown(main.findByViewKey(u"support"_qs)));
        QVERIFY(isShown(main.findByViewKey(u"caption-charge-button"_qs)));
        QVERIFY(!isShown(main.findByViewKey(u"login-start-button"_qs)));
        QVERIFY(isShown(main.findByViewKey(u"login-lobby-remote-button"_qs)));

        // A snapshot taken once: the greeting and the minutes must already be on screen, each as
        // the whole text of one item. The joined list is printed on failure.
        const QStringList texts = shownTexts(main.window());
        QVERIFY2(texts.contains(u"안녕하세요, 데모회원님."_qs), qPrintable(texts.join(u" | ")));
        QCOMPARE(main.findByViewKey(u"member-session-game"_qs)->property("text").toString(),
                 u"리그 오브 레전드"_qs);
        QVERIFY(main.findByViewKey(u"member-session-id"_qs)
                    ->property("text")
                    .toString()
                    .contains(u"demo1234"_qs));
        QVERIFY2(texts.contains(u"600분"_qs), qPrintable(texts.join(u" | ")));
        saveScreenshot(main.window(), u"lobby.png"_qs);

        // The lobby's back button logs out and returns to the form, holding its button.
        QQuickItem *back = nullptr;
        // Looked up by accessible name and not by view key, so the name given to assistive tools
        // is tested as well. With several matches the last one would be used.
        for (QQuickItem *item : itemsUnder(main.window()->contentItem())) {
            if (item->isVisible() &&
                item->property("accessibleName").toString() == u"처음으로 돌아가기(Back)"_qs)
                back = item;
        }
        QVERIFY(back);
        // The checks after login hold the button until they are done.
        QTRY_VERIFY_WITH_TIMEOUT(back->isEnabled(), 10000);
        click(back);
        QObject *controller = controllerOf(main);
        QTRY_COMPARE(controller->property("viewIndex").toInt(), 0);
        QVERIFY(!controller->property("loggedIn").toBool());
        QTRY_VERIFY(isShown(main.findByViewKey(u"support"_qs)));
        QVERIFY(!main.findByViewKey(u"login-start-button"_qs)->property("enabled").toBool());
    }

    void logPageCopiesTheLedgerAndSaysSo()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        // Puts a known entry into the ledger, so that the copied text cannot be empty and has
        // something to be recognised by.
        logSessionEvent(u"REMOTE_CLOSE"_qs, u"원격 화면 닫힘"_qs, u"테스트 항목"_qs, std::nullopt,
                        SessionEventLevel::warning);
        click(sidebarEntry(main.window(), u"세션 LOG"_qs));
        QObject *controller = controllerOf(main);
        QTRY_COMPARE(controller->property("tabIndex").toInt(), 4);

        QQuickItem *copyButton = itemOf(main.findByViewKey(u"session-log-copy-button"_qs));
        QVERIFY(isShown(copyButton));
        QCOMPARE(copyButton->property("text").toString(), u"전체 복사"_qs);
        QVERIFY(copyButton->isEnabled());
        // Emptied first, so that the text compared below can only come from this click.
        QGuiApplication::clipboard()->clear();
        click(copyButton);

        // Formatted after the click, so it equals the copied text only if nothing is logged in
        // between.
        const QString expected = formatLedgerLines(ledgerEntries());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), expected);
        QVERIFY(expected.contains(u"원격 화면 닫힘"_qs));
        QVERIFY(expected.contains(u"\r\n"_qs));
        QTRY_VERIFY(shownText(main.window(), u"세션 LOG를 복사했습니다."_qs));
        saveScreenshot(main.window(), u"log.png"_qs);
    }

    // A hidden LOG page takes no text: it would lay the whole kept log out again for every
    // new entry, for nobody. Shown, it holds every kept entry, those of meanwhile too.
    void hiddenLogPageTakesTheLogOnlyWhenShown()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        QQuickItem *logText = nullptr;
        // The lookup is repeated until it finds the item, and the assignment inside the macro
        // keeps the result. The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((logText = itemOf(main.findByViewKey(u"session-log-text"_qs))));
        logSessionEvent(u"REMOTE_CLOSE"_qs, u"숨은 동안 기록"_qs, u"테스트 항목"_qs, std::nullopt,
                        SessionEventLevel::warning);
        QVERIFY(!logText->isVisible());
        // Empty although an entry was logged just above: a hidden page must not take it.
        QCOMPARE(logText->property("text").toString(), QString());

        click(sidebarEntry(main.window(), u"세션 LOG"_qs));
        QTRY_VERIFY(isShown(logText));
        // The box keeps its lines apart with line feeds alone.
        QTRY_COMPARE(logText->property("text").toString(),
                     formatLedgerLines(ledgerEntries()).replace(u"\r\n"_qs, u"\n"_qs));
        QVERIFY(logText->property("text").toString().contains(u"숨은 동안 기록"_qs));
        logSessionEvent(u"TEST"_qs, u"보이는 동안 기록"_qs, QString(), std::nullopt,
                        SessionEventLevel::system);
        QTRY_VERIFY(logText->property("text").toString().contains(u"보이는 동안 기록"_qs));

        click(sidebarEntry(main.window(), u"원격 접속"_qs));
        QTRY_VERIFY(!logText->isVisible());
        // Hiding the page empties the box again, so showing it once is not enough to make it
        // follow the log from then on.
        QCOMPARE(logText->property("text").toString(), QString());
    }

    void hiddenPagesKeepTheirStateAndTakeNoFocus()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        QObject *controller = controllerOf(main);
        auto *idField = itemOf(main.findByViewKey(u"login-id-field"_qs));
        QVERIFY(idField);
        typeInto(idField, u"kept12"_qs);

        click(sidebarEntry(main.window(), u"공지사항"_qs));
        QTRY_COMPARE(controller->property("tabIndex").toInt(), 1);
        QVERIFY(isShown(main.findByViewKey(u"notices-page"_qs)));
        QVERIFY(!idField->isVisible());
        QVERIFY(!idField->isEnabled());
        // Asks for the focus outright: a disabled item must still not get it, or keys typed on
        // another page would land in the hidden field.
        idField->forceActiveFocus();
        QVERIFY(!idField->hasActiveFocus());

        click(sidebarEntry(main.window(), u"원격 접속"_qs));
        QTRY_COMPARE(controller->property("tabIndex").toInt(), 0);
        // The pointer from before the switch is still in use, which holds only because pages are
        // hidden and not destroyed. That is also what keeps the typed text.
        QVERIFY(idField->isVisible());
        QCOMPARE(idField->property("text").toString(), u"kept12"_qs);
    }

    void sidebarEntriesInTheirOrderWithoutTheStaffEntry()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        // Compares the whole list, so an extra entry fails as surely as a wrong order.
        QCOMPARE(sidebarLabels(main.window()),
                 (QStringList{u"원격 접속"_qs, u"공지사항"_qs, u"주요 기능"_qs, u"세션 LOG"_qs,
                              u"고객지원"_qs}));
        // The console's page is mounted even though no entry leads to it.
        QObject *console = main.findByViewKey(u"admin-test-console"_qs);
        QVERIFY(console);
        QVERIFY(!isShown(console));
        click(sidebarEntry(main.window(), u"고객지원"_qs));
        // Tab numbers do not follow the sidebar's order: support is listed fifth but has index 3,
        // and the log is listed fourth with index 4.
        QTRY_COMPARE(controllerOf(main)->property("tabIndex").toInt(), 3);
        QVERIFY(isShown(main.findByViewKey(u"support-page"_qs)));
    }
};

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
