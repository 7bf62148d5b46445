#include "controller/exitconfirmationbinding.h"
#include "taskwait.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kavnir;
using namespace kavnir::test;
using namespace std::chrono_literals;

class TestExitConfirmationBinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the yes button answers yes.
    void answersWhatTheMemberChose_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void answersWhatTheMemberChose()
    {
        QFETCH(bool, yes);
        ExitConfirmationBinding dialog([] { return true; }, nullptr);
        QTimer::singleShot(50ms, &dialog, [&dialog, yes] {
            QVERIFY(dialog.isOpen());
            QCOMPARE(dialog.view().title, u"프로그램 종료①"_qs);
            QCOMPARE(dialog.view().variant, u"end"_qs);
            dialog.answer(yes);
        });
        QCOMPARE(waitForTask(dialog.confirmFullExit()), yes);
        QVERIFY(!dialog.isOpen());
    }

    // A second question while one is open is never shown and counts as no; the first
    // keeps its own answer.
    void secondQuestionIsRefused()
    {
        ExitConfirmationBinding dialog([] { return true; }, nullptr);
        QCoro::Task<bool> first = dialog.confirmPlainExit();
        QVERIFY(dialog.isOpen());
        QCOMPARE(waitForTask(dialog.confirmParkExit()), false);
        QCOMPARE(dialog.view().variant, u"end"_qs);
        QCOMPARE(dialog.view().title, u"프로그램 종료"_qs);
        QVERIFY(dialog.isOpen());
        dialog.answer(true);
        QCOMPARE(waitForTask(std::move(first)), true);
    }

    // Without a window nothing is shown and the answer is no; a window that goes away
    // while the question stands answers no as well.
    void noWindowMeansNo()
    {
        bool mounted = false;
        ExitConfirmationBinding dialog([&mounted] { return mounted; }, nullptr);
        QSignalSpy changes(&dialog, &ExitConfirmationBinding::changed);
        QCOMPARE(waitForTask(dialog.confirmFullExit()), false);
        QCOMPARE(changes.count(), 0);

        mounted = true;
        QTimer::singleShot(50ms, &dialog, [&mounted] { mounted = false; });
        QCOMPARE(waitForTask(dialog.confirmParkedExit(), 5s), false);
        QVERIFY(!dialog.isOpen());
    }

    // An answer given when no question stands is not kept for the next one.
    void staleAnswerIsDropped()
    {
        ExitConfirmationBinding dialog([] { return true; }, nullptr);
        dialog.answer(true);
        QTimer::singleShot(50ms, &dialog, [&dialog] { dialog.answer(false); });
        QCOMPARE(waitForTask(dialog.confirmPlainExit()), false);
    }
};

QTEST_GUILESS_MAIN(TestExitConfirmationBinding)
#include "tst_exitconfirmationbinding.moc"
