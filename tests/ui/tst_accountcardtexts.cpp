/*
 * Checks the account card's text and button rules as plain function calls, without building any
 * QML. The data functions supply rows, and QTEST compares each result with the expected column
 * named in its second argument.
 */
#include "ui/accountcardtexts.h"

#include <QTest>

using namespace kavnir;

class TestAccountCardTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void name_data();
    void name();
    void game();
    void checkButtons_data();
    void checkButtons();
};

void TestAccountCardTexts::name_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("memberId");
    QTest::addColumn<QString>("shown");
    QTest::newRow("profile name") << u"김민수"_qs << u"kim01"_qs << u"김민수"_qs;
    // The member id stands in when the profile name is empty.
    QTest::newRow("no profile name") << QString() << u"kim01"_qs << u"kim01"_qs;
}

void TestAccountCardTexts::name()
{
    QFETCH(QString, displayName);
    QFETCH(QString, memberId);
    QTEST(accountCardName(displayName, memberId), "shown");
}

void TestAccountCardTexts::game()
{
    // A member without a game gets a fixed placeholder text; a given name passes through
    // unchanged.
    QCOMPARE(accountCardGame(QString()), u"미지정"_qs);
    QCOMPARE(accountCardGame(u"리그 오브 레전드"_qs), u"리그 오브 레전드"_qs);
}

void TestAccountCardTexts::checkButtons_data()
{
    QTest::addColumn<bool>("timeCheck");
    QTest::addColumn<bool>("heartbeat");
    QTest::addColumn<bool>("enabled");
    // Either request alone disables the buttons; only the idle row expects them enabled.
    QTest::newRow("idle") << false << false << true;
    QTest::newRow("time check in flight") << true << false << false;
    QTest::newRow("heartbeat in flight") << false << true << false;
}

void TestAccountCardTexts::checkButtons()
{
    QFETCH(bool, timeCheck);
    QFETCH(bool, heartbeat);
    QTEST(timeCheckButtonsEnabled(timeCheck, heartbeat), "enabled");
}

QTEST_GUILESS_MAIN(TestAccountCardTexts)
#include "tst_accountcardtexts.moc"
