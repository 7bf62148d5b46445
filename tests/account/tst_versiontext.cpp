/*
 * Pins down the rules an automatic update follows between reading the published version and
 * starting the installer. The published text is parsed and compared with the built-in version, the
 * link in the version file yields the installer's file name, the stated length is held to limits,
 * and a recent attempt is recognised from a stored time. The last tests cover the texts shown
 * during the download and the installer's parameters. The tests pass plain values, the current
 * time included, and share no changing state, so they can run in any order.
 */
#include "account/autoupdateflow.h"
#include "account/installerdownload.h"
#include "account/installerdownloadprogress.h"
#include "account/installerlaunch.h"
#include "account/versionfile.h"
#include "account/versiontext.h"

#include <QTest>

using namespace kavnir;

namespace {

const QString publishedLink = u"https://dl.example.com/kavnir/Setup_v2.EXE"_qs;

// Builds the smallest version file the parser accepts. The closing line feed matters: rows append
// a further "key === value" line straight to the result.
QString versionFileText(const QString &version, const QString &address)
{
    return u"newver === "_qs + version + u"\nnewlink === "_qs + address + u"\n"_qs;
}

} // namespace

class TestVersionText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The published texts are compared with v260915c. Text that does not parse counts as not
    // newer, so a damaged version starts no update.
    void newerThanTheBuiltInVersion_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("newer");
        QTest::newRow("next day") << u"v260916a"_qs << true;
        QTest::newRow("next letter") << u"v260915d"_qs << true;
        // The date decides before the letter: 270101 without a letter beats 260915 with a c.
        QTest::newRow("next year, no letter") << u"v270101"_qs << true;
        QTest::newRow("equal") << u"v260915c"_qs << false;
        QTest::newRow("equal in upper case") << u"V260915C"_qs << false;
        QTest::newRow("older letter") << u"v260915b"_qs << false;
        QTest::newRow("no letter is older than c") << u"v260915"_qs << false;
        // Compared as plain numbers, 261315 would beat 260915. The expected false therefore comes
        // from refusing month 13, and the two day rows work the same way.
        QTest::newRow("month 13") << u"v261315a"_qs << false;
        QTest::newRow("day 32") << u"v260932a"_qs << false;
        QTest::newRow("day 0") << u"v261200"_qs << false;
        QTest::newRow("two letters") << u"v260915cc"_qs << false;
        QTest::newRow("dots between pairs, newer") << u"v26.09.16.a"_qs << true;
        QTest::newRow("dots between pairs, equal") << u" v26.09.15c "_qs << false;
        QTest::newRow("no v") << u"260916a"_qs << false;
        QTest::newRow("digit letter") << u"v2609161"_qs << false;
        // Only a-z count as letters: characters that fold into them do not.
        QTest::newRow("long s for s") << u"v260915\u017f"_qs << false;
        QTest::newRow("Kelvin sign for k") << u"v260915\u212a"_qs << false;
        QTest::newRow("dotless i") << u"v260915\u0131"_qs << false;
        // U+FF16 is a full-width 6 and a digit to Unicode. Accepted, it would make this v260916a,
        // which is newer; digits must be ASCII.
        QTest::newRow("full-width digit") << u"v26091\uff16a"_qs << false;
        // The part before the line feed is a newer version by itself, so the whole text has to
        // match, not just its first line.
        QTest::newRow("version + LF inside") << u"v260916a\nb"_qs << false;
        QTest::newRow("empty") << QString() << false;
    }

    void newerThanTheBuiltInVersion()
    {
        QFETCH(QString, published);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(published, u"v260915c"_qs), newer);
    }

    // The built-in side passes through the same parser: with month 13 there, nothing can be
    // compared and the answer is false. Capitals, dots and a missing letter are accepted on that
    // side as well.
    void builtInVersionMustParseToo()
    {
        QVERIFY(!isNewerVersion(u"v260916a"_qs, u"v261315a"_qs));
        QVERIFY(isNewerVersion(u"v260916a"_qs, u"V26.09.15"_qs));
    }

    void versionNumbers()
    {
        const auto number = parseVersionText(u"V26.12.31Z"_qs);
        QVERIFY(number.has_value());
        QCOMPARE(number->year, 26);
        QCOMPARE(number->month, 12);
        QCOMPARE(number->day, 31);
        // Letters count from 1, and a capital counts like its small form, so Z gives 26.
        QCOMPARE(number->letter, 26);
    }

    void versionFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("newver");
        QTest::newRow("plain") << versionFileText(u"v260916a"_qs, publishedLink) << true
                               << u"v260916a"_qs;
        QTest::newRow("keys in any case, CR LF, blanks")
            << u"  NEWVER === v260916a \r\nNewLink===  "_qs + publishedLink + u"\r\n"_qs << true
            << u"v260916a"_qs;
        // These are the bytes EF BB BF of a UTF-8 mark, read one character each. Left in place
        // they would become part of the first key and newver would not be found.
        QTest::newRow("byte-order mark as Latin-1 characters")
            << u"\u00EF\u00BB\u00BFnewver === v260916a\nnewlink === "_qs + publishedLink << true
            << u"v260916a"_qs;
        // A second mark follows the version, so marks have to be removed from values too; the
        // expected newver is bare.
        QTest::newRow("byte-order mark as U+FEFF")
            << u"\uFEFFnewver === v260916a\uFEFF\nnewlink === "_qs + publishedLink << true
            << u"v260916a"_qs;
        QTest::newRow("other keys and junk lines ignored")
            << u"# notes\n=== orphan\nnotice === hello\n"_qs +
                   versionFileText(u"v260916a"_qs, publishedLink)
            << true << u"v260916a"_qs;
        // A repeated key spoils the whole file instead of letting the first or last value win. The
        // next row shows that this holds across upper and lower case, even when both values are
        // equal.
        QTest::newRow("doubled newver")
            << versionFileText(u"v260916a"_qs, publishedLink) + u"newver === v260917a\n"_qs << false
            << QString();
        QTest::newRow("doubled newlink")
            << versionFileText(u"v260916a"_qs, publishedLink) + u"NEWLINK === "_qs + publishedLink
            << false << QString();
        QTest::newRow("plain http link")
            << versionFileText(u"v260916a"_qs, u"http://dl.example.com/setup.exe"_qs) << false
            << QString();
        QTest::newRow("HTTPS in upper case")
            << versionFileText(u"v260916a"_qs, u"HTTPS://dl.example.com/setup.exe"_qs) << true
            << u"v260916a"_qs;
        QTest::newRow("user information in the link")
            << versionFileText(u"v260916a"_qs, u"https://evil@dl.example.com/setup.exe"_qs) << false
            << QString();
        QTest::newRow("user and password in the link")
            << versionFileText(u"v260916a"_qs, u"https://a:b@dl.example.com/setup.exe"_qs) << false
            << QString();
        QTest::newRow("relative link")
            << versionFileText(u"v260916a"_qs, u"/setup.exe"_qs) << false << QString();
        // The version is checked while the file is read, so a bad date already fails here and not
        // at the later comparison.
        QTest::newRow("month 13") << versionFileText(u"v261315a"_qs, publishedLink) << false
                                  << QString();
        QTest::newRow("no link") << u"newver === v260916a\n"_qs << false << QString();
        QTest::newRow("no version") << u"newlink === "_qs + publishedLink << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
    }

    void versionFile()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, newver);
        const std::optional<VersionInfo> info = parseVersionFile(text);
        QCOMPARE(info.has_value(), valid);
        // Refused rows carry an empty newver just to fill the column; reading info without a value
        // would be undefined.
        if (valid) {
            QCOMPARE(info->newver, newver);
            // The row with HTTPS in capitals passes this as well, so newlink holds the address
            // with its scheme in lower case.
            QVERIFY(info->newlink.startsWith(u"https://dl.example.com/"_qs));
        }
    }

    void installerFileName_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("no .exe") << u"https://h/download"_qs << u"kavnir_setup.exe"_qs;
        QTest::newRow("upper-case extension kept")
            << u"https://h/a/Setup_v2.EXE"_qs << u"Setup_v2.EXE"_qs;
        QTest::newRow("shortest name") << u"https://h/a.exe"_qs << u"a.exe"_qs;
        // At least one character must stand before .exe; otherwise the default name is used, as it
        // is for a missing extension or an empty last segment.
        QTest::newRow("only the extension") << u"https://h/.exe"_qs << u"kavnir_setup.exe"_qs;
        QTest::newRow("query is not the name") << u"https://h/setup.exe?x=1"_qs << u"setup.exe"_qs;
        // The name is decoded first and cleaned afterwards. The eight encoded characters, from %3C
        // to the control character %01, turn into one underscore each.
        QTest::newRow("encoded refused characters")
            << u"https://h/a%3Cb%3Ec%3Ad%22e%7Cf%2Ag%5Ch%01.exe"_qs << u"a_b_c_d_e_f_g_h_.exe"_qs;
        // %2F does not split the path, so the last segment is the whole "..%2F..%2Fevil.exe". Its
        // decoded slashes become underscores, which leaves one plain file name.
        QTest::newRow("encoded slash cannot climb")
            << u"https://h/..%2F..%2Fevil.exe"_qs << u".._.._evil.exe"_qs;
        QTest::newRow("encoded Hangul") << u"https://h/%EC%84%A4%EC%B9%98.exe"_qs << u"설치.exe"_qs;
        QTest::newRow("trailing slash") << u"https://h/setup.exe/"_qs << u"kavnir_setup.exe"_qs;
    }

    void installerFileName()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        // The slot has the same name and hides the function inside this class, so the namespace
        // must be written out.
        QCOMPARE(kavnir::installerFileName(QUrl(address)), name);
    }

    void statedLengthLimits_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("accepted");
        // The lower limit itself is refused and the upper one accepted: 100 * 1024 = 102400 fails,
        // 250 * 1024 * 1024 = 262144000 passes.
        QTest::newRow("100 KB") << qint64(102400) << false;
        QTest::newRow("100 KB and one byte") << qint64(102401) << true;
        QTest::newRow("250 MB") << qint64(262144000) << true;
        QTest::newRow("250 MB and one byte") << qint64(262144001) << false;
        QTest::newRow("zero") << qint64(0) << false;
        QTest::newRow("negative") << qint64(-1) << false;
    }

    void statedLengthLimits()
    {
        QFETCH(qint64, length);
        QFETCH(bool, accepted);
        QCOMPARE(isAcceptableInstallerLength(length), accepted);
    }

    void recentAttempt_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("recent");
        // recentAttempt() builds this same moment again; change both together, or the offsets in
        // the rows lose their meaning.
        const QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(9, 30, 0));
        const auto at = [now](int seconds) {
            return now.addSecs(seconds).toString(Qt::ISODate);
        };
        QTest::newRow("never") << QString() << false;
        QTest::newRow("just now") << at(0) << true;
        QTest::newRow("4:59 ago") << at(-299) << true;
        QTest::newRow("5:00 ago") << at(-300) << false;
        // A time ahead of the clock counts by its distance too, so an attempt stored before the
        // clock was set back blocks for less than 300 seconds, not until that time is reached.
        QTest::newRow("4:59 ahead") << u"  "_qs + at(299) + u"\n"_qs << true;
        QTest::newRow("5:00 ahead") << at(300) << false;
        QTest::newRow("yesterday") << at(-86400) << false;
        // The UTC text ends in Z while the others carry no offset and are read as local time; both
        // must name the same instant.
        QTest::newRow("same instant with offset") << now.toUTC().toString(Qt::ISODate) << true;
        QTest::newRow("not a time") << u"soon"_qs << false;
    }

    void recentAttempt()
    {
        QFETCH(QString, setting);
        QFETCH(bool, recent);
        const QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(9, 30, 0));
        QCOMPARE(isRecentAutoUpdateAttempt(setting, now), recent);
    }

    void progressTexts()
    {
        InstallerDownloadProgress progress(u"v260916a"_qs);
        QCOMPARE(progress.statusText(), u"설치파일 다운로드를 준비하고 있습니다."_qs);
        QCOMPARE(progress.progressText(), u"잠시만 기다려 주세요."_qs);
        // 1572864 / 1048576 = 1.5 and 10485760 / 1048576 = 10.0, which makes the fraction 0.15.
        progress.report(1572864, qint64(10485760));
        QCOMPARE(progress.statusText(), u"새 버전을 다운로드하고 있습니다."_qs);
        QCOMPARE(progress.progressText(), u"1.5 / 10.0 MB"_qs);
        QCOMPARE(progress.fraction(), 0.15);
        QVERIFY(!progress.indeterminate());
        progress.report(2621440, std::nullopt);
        QCOMPARE(progress.progressText(), u"2.5 MB 다운로드됨"_qs);
        QVERIFY(progress.indeterminate());
        // A total of 0 is handled like an unknown one: the text gives just the received amount and
        // no fraction is worked out from it.
        progress.report(1048576, qint64(0));
        QCOMPARE(progress.progressText(), u"1.0 MB 다운로드됨"_qs);
        QVERIFY(progress.indeterminate());
        QVERIFY(!progress.failed());
        progress.fail(u"설치파일 크기가 정상 범위가 아닙니다."_qs);
        QCOMPARE(progress.statusText(), u"자동 다운로드를 완료하지 못했습니다."_qs);
        QCOMPARE(progress.progressText(), u"설치파일 크기가 정상 범위가 아닙니다."_qs);
        // A failure also drops the progress reached so far, so the bar shows neither a share nor
        // endless motion.
        QCOMPARE(progress.fraction(), 0.0);
        QVERIFY(!progress.indeterminate());
    }

    void silentInstallerParameters()
    {
        // The folder contains a space on purpose. The parameters form one string, so without the
        // quotes the log path would break apart at that space.
        QCOMPARE(installerParameters(u"/opt/kavnir launcher/temp"_qs),
                 u"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- "
                 u"/LOG=\"/opt/kavnir launcher/temp/kavnir_update_install.log\""_qs);
    }
};

QTEST_GUILESS_MAIN(TestVersionText)
#include "tst_versiontext.moc"
