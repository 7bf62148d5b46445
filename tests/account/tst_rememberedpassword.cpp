/*
 * Checks that the launcher settings and the login form agree on whether a password is remembered.
 * The tests plant a scrambled password, call the function that forgets, toggles or stores it, then
 * read the raw settings back. They share the real settings store, so init() clears the three
 * entries before a test or data row runs.
 */
#include "account/loginformstate.h"
#include "account/rememberedpassword.h"
#include "service/valuescramblers.h"
#include "system/launchersettings.h"

#include <QTest>

using namespace kavnir;

namespace {

QString setting(const char16_t *name)
{
    return readLauncherSetting(QString::fromUtf16(name));
}

void put(const char16_t *name, const QString &value)
{
    // On failure QVERIFY returns from put() only; the calling test is marked failed but runs on.
    QVERIFY(writeLauncherSetting(QString::fromUtf16(name), value));
}

} // namespace

class TestRememberedPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        for (const char16_t *name :
             {lastLoginIdSetting, rememberLoginPwSetting, lastLoginPwSetting})
            deleteLauncherSetting(QString::fromUtf16(name));
    }

    void forgetRemovesTheStoredPassword()
    {
        put(lastLoginPwSetting, scrambleLocalValue(u"secret1"_qs));
        forgetRememberedPassword();
        QCOMPARE(setting(lastLoginPwSetting), QString());
        // Nothing to forget is no failure.
        forgetRememberedPassword();
        QCOMPARE(setting(lastLoginPwSetting), QString());
    }

    void checkboxOffWritesZeroAndForgets()
    {
        put(lastLoginPwSetting, scrambleLocalValue(u"secret1"_qs));
        LoginFormState form;
        form.rememberPassword = true;
        QVERIFY(setRememberPassword(form, false));
        QVERIFY(!form.rememberPassword);
        QCOMPARE(setting(rememberLoginPwSetting), u"0"_qs);
        QCOMPARE(setting(lastLoginPwSetting), QString());
    }

    void checkboxOnWritesOneAndKeepsThePassword()
    {
        const QString stored = scrambleLocalValue(u"secret1"_qs);
        put(lastLoginPwSetting, stored);
        // A fresh form starts with rememberPassword false, so passing true is a change.
        LoginFormState form;
        QVERIFY(setRememberPassword(form, true));
        QVERIFY(form.rememberPassword);
        QCOMPARE(setting(rememberLoginPwSetting), u"1"_qs);
        QCOMPARE(setting(lastLoginPwSetting), stored);
    }

    void unchangedStateWritesNothing()
    {
        // This text is neither "0" nor "1", so a write of either value would show.
        put(rememberLoginPwSetting, u"untouched"_qs);
        const QString stored = scrambleLocalValue(u"secret1"_qs);
        put(lastLoginPwSetting, stored);
        LoginFormState form;
        QVERIFY(!setRememberPassword(form, false));
        QCOMPARE(setting(rememberLoginPwSetting), u"untouched"_qs);
        QCOMPARE(setting(lastLoginPwSetting), stored);
    }

    void acceptedLoginStoresProtectedPassword_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remembering") << true;
        QTest::newRow("not remembering") << false;
    }

    void acceptedLoginStoresProtectedPassword()
    {
        QFETCH(bool, remember);
        // The older password gives both rows something to prove: remembering must replace it, not
        // remembering must erase it.
        put(lastLoginPwSetting, scrambleLocalValue(u"older1"_qs));
        storeRememberedCredentials(remember, u"newer2"_qs);
        QCOMPARE(setting(rememberLoginPwSetting), remember ? u"1"_qs : u"0"_qs);
        const QString stored = setting(lastLoginPwSetting);
        if (!remember) {
            QCOMPARE(stored, QString());
            return;
        }
        // The stored text must hide the password yet unscramble to it, so neither plain text nor a
        // one-way hash would pass.
        QVERIFY(!stored.contains(u"newer2"_qs));
        QCOMPARE(unscrambleLocalValue(stored), u"newer2"_qs);
    }
};

QTEST_GUILESS_MAIN(TestRememberedPassword)
#include "tst_rememberedpassword.moc"
