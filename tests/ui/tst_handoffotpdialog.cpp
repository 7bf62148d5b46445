/*
 * Drives the one-time code dialog through real key and mouse events and reads the result back from
 * QML properties. Before each test init builds a fresh harness around a small QML body, then waits
 * until the window is exposed, the dialog is open and the field has focus. The tests type, click
 * and watch the property got, which the dialog's answered signal fills. The prompt text is checked
 * apart from that, by a direct call to HandoffOtpFormat.
 */
#include "ui/handoffotpformat.h"
#include "widgetharness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using kavnir::test::centreOf;
using kavnir::test::WidgetHarness;

namespace {

// The property got starts as "none" so that no answer at all can be told from a cancelled dialog,
// which answers with an empty string.
const QString dialogBody = uR"(
    HandoffOtpDialog {
        id: dialog
        objectName: "dialog"
        maskedPhone: " 010-****-1234 "
        property string got: "none"
        onAnswered: (code) => got = code
    }
    Component.onCompleted: dialog.open()
)"_qs;

} // namespace

class TestHandoffOtpDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<WidgetHarness> m_harness;

    // Objects are looked up again on each call, because a pointer kept from an earlier test would
    // dangle once the harness is replaced.
    QObject *dialog() const { return m_harness->object<QObject>(u"dialog"_qs); }
    QString answer() const { return dialog()->property("got").toString(); }
    QQuickItem *field() const { return m_harness->item(u"handoff-otp-field"_qs); }
    QQuickItem *submit() const { return m_harness->item(u"handoff-otp-submit-button"_qs); }

    // keyClick takes a char here, so the text has to be plain ASCII.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_harness->window(), char(c.unicode()));
    }

    void press(QQuickItem *button)
    {
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, {}, centreOf(button));
    }

private Q_SLOTS:
    void init()
    {
        m_harness = std::make_unique<WidgetHarness>(dialogBody);
        QVERIFY(m_harness->window());
        QVERIFY(QTest::qWaitForWindowExposed(m_harness->window()));
        QTRY_VERIFY(dialog()->property("opened").toBool());
        QVERIFY(field());
        // Without this wait the first keys could be sent before the field has focus and be lost.
        QTRY_VERIFY(field()->hasActiveFocus());
    }

    void cleanup() { m_harness.reset(); }

    void lettersAreRefusedAndFiveDigitsCannotBeSent()
    {
        // The two letters are dropped, which leaves 12345, one digit short. Neither the button nor
        // Return may send it, and the dialog stays open.
        type(u"12a3b45"_qs);
        QCOMPARE(field()->property("text").toString(), u"12345"_qs);
        QCOMPARE(field()->property("displayText").toString(), u"●●●●●"_qs);
        QVERIFY(!submit()->isEnabled());
        press(submit());
        QTest::keyClick(m_harness->window(), Qt::Key_Return);
        QCOMPARE(answer(), u"none"_qs);
        QVERIFY(dialog()->property("opened").toBool());
    }

    void theSubmitButtonSendsSixDigits()
    {
        // The field stops at six digits, so the 7 is dropped and the first six are sent.
        type(u"1234567"_qs);
        QCOMPARE(field()->property("text").toString(), u"123456"_qs);
        QVERIFY(submit()->isEnabled());
        press(submit());
        QTRY_COMPARE(answer(), u"123456"_qs);
    }

    void enterWithSixDigitsSendsThem()
    {
        type(u"654321"_qs);
        QTest::keyClick(m_harness->window(), Qt::Key_Return);
        QTRY_COMPARE(answer(), u"654321"_qs);
    }

    void cancelAnswersNothing()
    {
        type(u"654321"_qs);
        press(m_harness->item(u"handoff-otp-cancel-button"_qs));
        // The empty answer, unlike "none", shows that the signal did fire.
        QTRY_COMPARE(answer(), QString());
    }

    // A click beside the dialog must not throw the typed code away.
    void aClickOutsideKeepsTheDialog()
    {
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, {}, QPoint(10, 10));
        // A wrongly triggered close would need the event loop to run; checking at once could pass
        // too early.
        QTest::qWait(50);
        QVERIFY(dialog()->property("opened").toBool());
        QCOMPARE(answer(), u"none"_qs);
    }

    void promptText_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("start");
        QTest::newRow("masked phone trimmed")
            << u" 010-****-1234 "_qs
            << u"010-****-1234으로 전송된 6자리 인증번호를 입력해 주세요."_qs;
        QTest::newRow("no phone") << u"  "_qs
                                  << u"가입된 휴대폰으로 전송된 6자리 인증번호를 입력해 주세요."_qs;
    }

    void promptText()
    {
        QFETCH(QString, phone);
        QFETCH(QString, start);
        // The 59.9 seconds are cut, not rounded up to 14:06, and the UTC value passed below has to
        // be turned back into local time.
        const QDateTime expiry(QDate(2025, 9, 15), QTime(14, 5, 59, 900), Qt::LocalTime);
        QCOMPARE(HandoffOtpFormat::promptText(phone, expiry.toUTC()),
                 start + u"\n유효 시각: 2025-09-15 14:05"_qs);
    }
};

// The full main is used because windows, focus and key events need a GUI application.
QTEST_MAIN(TestHandoffOtpDialog)
#include "tst_handoffotpdialog.moc"
