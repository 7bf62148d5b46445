/*
 * Runs tables of input and expected text through the masking, redaction, line and file-name
 * functions. Each _data slot fills the rows that the slot of the same name without the suffix then
 * fetches one at a time, so a new case is a new row. The functions get plain values, with no
 * ledger, folder or event loop behind them. Several rows come in pairs that lie just inside and
 * just outside a rule.
 */
#include "ledger/ledgerline.h"
#include "ledger/sensitivetextmasking.h"

#include <QTest>

using namespace kavnir;

// The pure text rules of the ledger: masking of stored texts, redaction of the export,
// the line format and the daily file name.
class TestLedgerText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void masksStoredTexts_data();
    void masksStoredTexts();
    void redactsExportLines_data();
    void redactsExportLines();
    void formatsLines_data();
    void formatsLines();
    void joinsLinesWithCrLf();
    void namesDailyFiles_data();
    void namesDailyFiles();
};

void TestLedgerText::masksStoredTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("maskAddresses");
    QTest::addColumn<QString>("expected");

    // Matching ignores case and takes the file extension along with the name, so no stray .EXE
    // stays behind the replacement.
    QTest::newRow("host exe mixed case")
        << u"Sunshine.EXE 응답 없음"_qs << true << u"원격 호스트 응답 없음"_qs;
    QTest::newRow("host upper case") << u"SUNSHINE 재시작"_qs << true << u"원격 호스트 재시작"_qs;
    QTest::newRow("engine with suffix") << u"Moonlight-Qt 오류"_qs << true << u"원격 엔진 오류"_qs;
    QTest::newRow("engine common") << u"moonlight_common 실패"_qs << true << u"원격 엔진 실패"_qs;
    QTest::newRow("engine embedded no sign") << u"MoonlightEmbedded"_qs << true << u"원격 엔진"_qs;
    QTest::newRow("program dll") << u"LYRA71Q4Z8_lib.dll 로드"_qs << true
                                 << u"원격 프로그램 로드"_qs;
    QTest::newRow("program exe") << u"lyra71q4z8.exe"_qs << true << u"원격 프로그램"_qs;
    QTest::newRow("service") << u"GameStream 끊김"_qs << true << u"원격 서비스 끊김"_qs;
    QTest::newRow("old engine") << u"LimeLight"_qs << true << u"원격 엔진"_qs;
    QTest::newRow("nvstream tail")
        << u"NvStream.Client-2 종료"_qs << true << u"원격 서비스 종료"_qs;
    // The blank before the tag goes with it, so the text does not end in one.
    QTest::newRow("mode tag at end") << u"엔진 종료 sysmode=3"_qs << true << u"엔진 종료"_qs;
    QTest::newRow("mode tag spaced") << u"연결 SYS MODE: 12 상태"_qs << true << u"연결 상태"_qs;
    // A letter right behind the digits makes this a longer word and not a tag.
    QTest::newRow("mode tag glued to word") << u"sysmode3x"_qs << true << u"sysmode3x"_qs;
    QTest::newRow("ratio tag") << u"엔진 sys 3 / 5 끝"_qs << true << u"엔진 끝"_qs;
    // The address needs no blank around it: the Hangul touching both ends stays, and just the
    // address is replaced.
    QTest::newRow("address glued to korean")
        << u"접속192.168.0.10에서 실패"_qs << true << u"접속[보호된 IP]에서 실패"_qs;
    QTest::newRow("address with port")
        << u"좌석 10.0.0.1:47989 응답"_qs << true << u"좌석 [보호된 IP]:47989 응답"_qs;
    QTest::newRow("two addresses")
        << u"1.2.3.4→255.255.255.255"_qs << true << u"[보호된 IP]→[보호된 IP]"_qs;
    QTest::newRow("address glued to letters")
        << u"ip10.1.2.3 응답"_qs << true << u"ip[보호된 IP] 응답"_qs;
    QTest::newRow("address glued to an underscore")
        << u"pc_ip_10.1.2.3"_qs << true << u"pc_ip_[보호된 IP]"_qs;
    QTest::newRow("address glued to letters on both sides")
        << u"at10.1.2.3x"_qs << true << u"at[보호된 IP]x"_qs;
    // The last dot is punctuation because no digit follows it. In the five-part number below a
    // digit does, and the whole run stays.
    QTest::newRow("address ending a sentence")
        << u"좌석 10.0.0.1. 다시"_qs << true << u"좌석 [보호된 IP]. 다시"_qs;
    QTest::newRow("five-part number") << u"1.2.3.4.5"_qs << true << u"1.2.3.4.5"_qs;
    QTest::newRow("longer last part") << u"10.1.2.3456"_qs << true << u"10.1.2.3456"_qs;
    // Three parts are too few, and 256 exceeds 255, the largest value of a part. The search may
    // not start one digit later either and take 56.1.1.1.
    QTest::newRow("not an address")
        << u"버전 1.2.3 과 256.1.1.1"_qs << true << u"버전 1.2.3 과 256.1.1.1"_qs;
    // The switch covers addresses alone; the program name is still replaced.
    QTest::newRow("address kept when off")
        << u"접속 192.168.0.10 sunshine"_qs << false << u"접속 192.168.0.10 원격 호스트"_qs;
    QTest::newRow("plain korean") << u"고객 접속기 시작"_qs << true << u"고객 접속기 시작"_qs;
}

void TestLedgerText::masksStoredTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, maskAddresses);
    QFETCH(QString, expected);
    QCOMPARE(maskLedgerText(text, maskAddresses), expected);
    // maskSensitiveText takes no switch and has to agree with the switched-on case, so rows with
    // the switch off skip it.
    if (maskAddresses)
        QCOMPARE(maskSensitiveText(text), expected);
}

void TestLedgerText::redactsExportLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    // 16 digits repeated 4 times give 64, the length that is redacted; the row with 63 shows that
    // one digit less is left alone.
    const QString hex64 = u"0123456789abcdef"_qs.repeated(4);
    // Name and value are replaced together, but the value ends before the comma, so the rest of
    // the line stays readable.
    QTest::newRow("name sign value keeps comma")
        << u"로그인 | userpw=abc, 재시도"_qs << u"로그인 | [보호된 인증정보], 재시도"_qs;
    QTest::newRow("password colon") << u"Password: hunter2 | 끝"_qs << u"[보호된 인증정보] | 끝"_qs;
    // For this name a blank is enough to introduce the value, with no = or : between them.
    QTest::newRow("pin by space") << u"PIN 1234;다음"_qs << u"[보호된 인증정보];다음"_qs;
    QTest::newRow("session key") << u"session_key=AbC-1"_qs << u"[보호된 인증정보]"_qs;
    QTest::newRow("korean name") << u"세션키: 가나다"_qs << u"[보호된 인증정보]"_qs;
    QTest::newRow("named key") << u"설정 api_key=ZX9q, 끝"_qs << u"설정 [보호된 인증정보], 끝"_qs;
    QTest::newRow("named secret") << u"client-secret: s3cr3t"_qs << u"[보호된 인증정보]"_qs;
    // The word begins with `key`, but no sign follows that would make the rest a value.
    QTest::newRow("key without a sign stays") << u"keyboard layout 2"_qs << u"keyboard layout 2"_qs;
    QTest::newRow("bearer") << u"헤더 bearer eyJhbGci.x.y|다음"_qs
                            << u"헤더 [보호된 인증정보]|다음"_qs;
    QTest::newRow("uuid") << u"세션 123E4567-E89B-12D3-A456-426614174000 종료"_qs
                          << u"세션 [보호된 세션식별자] 종료"_qs;
    QTest::newRow("64 hex") << u"owner "_qs + hex64 << u"owner [보호된 인증정보]"_qs;
    QTest::newRow("63 hex stays") << u"owner "_qs + hex64.left(63) << u"owner "_qs + hex64.left(63);
    QTest::newRow("mac dashes") << u"장치 AA-BB-CC-DD-EE-0F"_qs << u"장치 [보호된 MAC]"_qs;
    QTest::newRow("mac colons") << u"장치 aa:bb:cc:dd:ee:ff"_qs << u"장치 [보호된 MAC]"_qs;
    QTest::newRow("mobile dashed") << u"연락처 010-1234-5678"_qs << u"연락처 [보호된 전화번호]"_qs;
    // Hangul may touch the number on both sides, but another digit may not, as the 13-digit row
    // below shows.
    QTest::newRow("mobile plain") << u"연락처01198765432끝"_qs << u"연락처[보호된 전화번호]끝"_qs;
    QTest::newRow("too many digits") << u"번호 0101234567890"_qs << u"번호 0101234567890"_qs;
    // The export masks again because a stored detail can still hold an address when the staff flag
    // was on.
    QTest::newRow("masking applies")
        << u"sunshine 192.168.0.10"_qs << u"원격 호스트 [보호된 IP]"_qs;
    // Removing the NUL joins its neighbours; no blank takes its place.
    QTest::newRow("nul removed and trimmed") << u"  a"_qs + QChar(u'\0') + u"b  "_qs << u"ab"_qs;
    QTest::newRow("whole line") << u"[09:05:03.042] #7 [AUTH] INFO | 로그인 | pw=1"_qs
                                << u"[09:05:03.042] #7 [AUTH] INFO | 로그인 | [보호된 인증정보]"_qs;
}

void TestLedgerText::redactsExportLines()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(redactExportLine(line), expected);
}

void TestLedgerText::formatsLines_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<qint64>("sequence");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<std::optional<int>>("code");
    QTest::addColumn<SessionEventLevel>("level");
    QTest::addColumn<QString>("expected");

    QTest::newRow("start entry")
        << QTime(9, 5, 3, 42) << qint64(1) << u"APP"_qs << u"고객 접속기 시작"_qs
        << u"버전 v260915c"_qs << std::optional<int>() << SessionEventLevel::system
        << u"[09:05:03.042] #1 [APP] SYSTEM | 고객 접속기 시작 | 버전 v260915c"_qs;
    // An empty detail drops its separator too, so the line ends with the title.
    QTest::newRow("code without detail")
        << QTime(23, 59, 59, 999) << qint64(501) << u"CONNECT_FAIL"_qs << u"빈 좌석 없음"_qs
        << QString() << std::optional<int>(4103) << SessionEventLevel::error
        << u"[23:59:59.999] #501 [CONNECT_FAIL] ERROR code=4103 | 빈 좌석 없음"_qs;
    // A code is printed when it is set, whatever its value: 0 appears, while an empty optional
    // leaves no trace.
    QTest::newRow("code zero") << QTime(0, 0) << qint64(2) << u"SESSION"_qs << u"알림"_qs
                               << u"내용"_qs << std::optional<int>(0) << SessionEventLevel::warning
                               << u"[00:00:00.000] #2 [SESSION] WARNING code=0 | 알림 | 내용"_qs;
    QTest::newRow("success") << QTime(12, 0, 7, 5) << qint64(30) << u"BILLING"_qs << u"과금 시작"_qs
                             << QString() << std::optional<int>() << SessionEventLevel::success
                             << u"[12:00:07.005] #30 [BILLING] SUCCESS | 과금 시작"_qs;
    QTest::newRow("info") << QTime(1, 2, 3) << qint64(4) << u"AUTH"_qs << u"로그인"_qs << u"id"_qs
                          << std::optional<int>(-2) << SessionEventLevel::info
                          << u"[01:02:03.000] #4 [AUTH] INFO code=-2 | 로그인 | id"_qs;
}

void TestLedgerText::formatsLines()
{
    QFETCH(QTime, time);
    QFETCH(qint64, sequence);
    QFETCH(QString, category);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(std::optional<int>, code);
    QFETCH(SessionEventLevel, level);
    QFETCH(QString, expected);
    // The date can be fixed because the line shows just the time of day.
    const SessionEvent event{
        sequence, QDateTime(QDate(2026, 9, 15), time), category, title, detail, code, level};
    QCOMPARE(formatLedgerLine(event), expected);
}

void TestLedgerText::joinsLinesWithCrLf()
{
    const QDateTime morning(QDate(2026, 9, 15), QTime(9, 5, 3, 42));
    const QList<SessionEvent> events{
        {1, morning, u"APP"_qs, u"시작"_qs, {}, {}, SessionEventLevel::system},
        {2, morning.addMSecs(1), u"AUTH"_qs, u"로그인"_qs, u"id"_qs, {}, SessionEventLevel::info},
    };
    // The line break stands between entries and not after the last one. The daily file differs:
    // there the last line ends in a break as well.
    QCOMPARE(formatLedgerLines(events), u"[09:05:03.042] #1 [APP] SYSTEM | 시작\r\n"
                                        u"[09:05:03.043] #2 [AUTH] INFO | 로그인 | id"_qs);
    QCOMPARE(formatLedgerLines({}), QString());
}

void TestLedgerText::namesDailyFiles_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");
    const QDate newYearsEve(2026, 12, 31);
    // One millisecond separates this row from the next, yet the name moves on to another year.
    QTest::newRow("last millisecond")
        << QDateTime(newYearsEve, QTime(23, 59, 59, 999)) << u"session_20261231.log"_qs;
    QTest::newRow("midnight") << QDateTime(newYearsEve.addDays(1), QTime(0, 0))
                              << u"session_20270101.log"_qs;
    // Month 3 and day 4 are padded to 0304, which keeps the names in date order when sorted as
    // text.
    QTest::newRow("single digits")
        << QDateTime(QDate(2027, 3, 4), QTime(8, 0)) << u"session_20270304.log"_qs;
}

void TestLedgerText::namesDailyFiles()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);
    QCOMPARE(ledgerFileName(time.date()), expected);
}

QTEST_GUILESS_MAIN(TestLedgerText)
#include "tst_ledgertext.moc"
