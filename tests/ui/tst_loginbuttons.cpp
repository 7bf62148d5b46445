/*
 * Checks the two functions that decide how the login and sign-up buttons look, without opening a
 * window. The login rows pair an in-flight flag and a countdown with the expected enabled flag,
 * spinner and text. The sign-up looks are compared mainly with one another, so the colours may
 * change as long as hovered stays lighter than normal, and pressed and disabled stay darker.
 */
#include "ui/loginbuttonstate.h"
#include "ui/signupbuttonlook.h"

#include <QTest>

using namespace kavnir;

class TestLoginButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginButton_data();
    void loginButton();
    void signUpButton();
};

void TestLoginButtons::loginButton_data()
{
    QTest::addColumn<bool>("inFlight");
    QTest::addColumn<int>("countdown");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("spinner");
    QTest::addColumn<QString>("text");
    QTest::newRow("idle") << false << 0 << true << false << u"로그인하고 시작하기"_qs;
    QTest::newRow("in flight") << true << 0 << false << true << u"로그인 확인중…"_qs;
    // A running login hides the 3 seconds left: the checking text and the spinner are expected,
    // not a countdown.
    QTest::newRow("in flight wins over countdown")
        << true << 3 << false << true << u"로그인 확인중…"_qs;
    QTest::newRow("after a refusal") << false << 5 << false << false << u"5초 후 다시 시도"_qs;
    QTest::newRow("last second") << false << 1 << false << false << u"1초 후 다시 시도"_qs;
}

void TestLoginButtons::loginButton()
{
    QFETCH(bool, inFlight);
    QFETCH(int, countdown);
    const LoginButtonState state = deriveLoginButtonState(inFlight, countdown);
    QTEST(state.enabled, "enabled");
    QTEST(state.spinner, "spinner");
    QTEST(state.text, "text");
}

void TestLoginButtons::signUpButton()
{
    const auto normal = deriveSignUpButtonLook(true, false, false);
    const auto hovered = deriveSignUpButtonLook(true, true, false);
    const auto pressed = deriveSignUpButtonLook(true, true, true);
    // Hovered and pressed are set too, so this shows that disabled beats both: the label offset is
    // 0.0, not the 1.0 of a pressed button.
    const auto disabled = deriveSignUpButtonLook(false, true, true);
    QVERIFY(hovered.top.lightness() > normal.top.lightness());
    QVERIFY(pressed.top.lightness() < normal.top.lightness());
    QVERIFY(normal.shadow);
    QVERIFY(!pressed.shadow);
    QCOMPARE(pressed.labelOffset, 1.0);
    QCOMPARE(normal.labelOffset, 0.0);
    QVERIFY(!disabled.shadow);
    QCOMPARE(disabled.labelOpacity, 0.38);
    QCOMPARE(disabled.labelOffset, 0.0);
    QVERIFY(disabled.top.lightness() < normal.top.lightness());
}

QTEST_GUILESS_MAIN(TestLoginButtons)
#include "tst_loginbuttons.moc"
