/*
 * Tests the two steps between typed login data and the login request: one strips typed text down
 * to ASCII letters and digits, the other lays out the form fields to send. The first runs over a
 * table that pairs typed text with what must be left of it, and the second is compared with one
 * fixed list of names and values.
 */
#include "account/logininput.h"
#include "account/loginrequest.h"
#include "buildsettings.h"

#include <QTest>

using namespace kavnir;

class TestLoginInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsOnlyAsciiLettersAndDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("ID with a dash and blanks around") << u"  user-01  "_qs << u"user01"_qs;
        QTest::newRow("password with blank, bar and ampersand")
            << u"pa ss|w&rd"_qs << u"passwrd"_qs;
        // The NUL sits in the middle, so a cleaner that stopped there would return abcd instead of
        // abcdef.
        QTest::newRow("CR, LF and NUL")
            << (u"ab\r\ncd"_qs + QChar(u'\0') + u"ef"_qs) << u"abcdef"_qs;
        // Only the separators go. The text cannot bring in a second userpw field, and %26 is not
        // decoded to an ampersand: its digits stay.
        QTest::newRow("form syntax") << u"a=1&userpw=x%26"_qs << u"a1userpwx26"_qs;
        QTest::newRow("only symbols") << u"!@#$%^&*()_+-=|"_qs << QString();
        QTest::newRow("Hangul") << u"회원abc가"_qs << u"abc"_qs;
        // Unicode counts full-width forms as letters and digits, so a general letter-or-digit test
        // would let them through.
        QTest::newRow("full-width letters and digits") << u"ＡＢ１２ab12"_qs << u"ab12"_qs;
        QTest::newRow("accented Latin letters") << u"éàüZ9"_qs << u"Z9"_qs;
        QTest::newRow("case and order kept") << u"Zz09Aa"_qs << u"Zz09Aa"_qs;
        QTest::newRow("empty") << QString() << QString();
    }

    void keepsOnlyAsciiLettersAndDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(sanitizeLoginInput(typed), kept);
    }

    void loginFormOrder()
    {
        const FormFields form = buildLoginForm(u"user01"_qs, u"password"_qs);
        const FormFields expected{{u"dk"_qs, u"kavnir"_qs},
                                  {u"userid"_qs, u"user01"_qs},
                                  {u"userpw"_qs, u"password"_qs},
                                  {u"client_version"_qs, QString::fromLatin1(build::versionText)},
                                  {u"game_mode_schema"_qs, u"2"_qs}};
        QCOMPARE(form, expected);
    }
};

QTEST_GUILESS_MAIN(TestLoginInput)
#include "tst_logininput.moc"
