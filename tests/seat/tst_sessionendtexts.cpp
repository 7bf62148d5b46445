/*
 * Checks the texts and codes a session end produces, and which service replies count as a
 * confirmed end. A table pairs result code, reason and detail code with the expected notice and
 * ledger code. Each row runs through the single functions and again through the description built
 * from a whole session, so the two routes must agree. The remaining tests cover the clean-up
 * notice, the failure report and the ledger details. They all work on plain values, with no
 * service behind them and no order between them.
 */
#include "seat/serverendreason.h"
#include "seat/sessionendreport.h"
#include "seat/sessionendrequest.h"

#include <QJsonDocument>
#include <QTest>

using namespace kavnir;

class TstSessionEndTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In these rows the codes 0 and 3 to 9 give 5500 plus the code, so 3 gives 5503. A code
    // outside that set, or no code, gives 5599, unless the detail code is SESSION_GONE, which
    // gives 5598.
    void serverEndRows_data()
    {
        QTest::addColumn<int>("resultCode"); // -1: none
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("detailCode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ledgerCode");
        QTest::newRow("3") << 3 << QString() << QString()
                           << u"PC방 좌석 컴퓨터가 종료되어 접속을 마쳤습니다."_qs << 5503;
        // The reason "x" must not reach the text: code 4 has a fixed sentence of its own, as has
        // code 8 below.
        QTest::newRow("4") << 4 << u"x"_qs << QString()
                           << u"PC방 좌석 오류가 확인되어 접속을 안전 종료했습니다."_qs << 5504;
        QTest::newRow("5") << 5 << QString() << QString()
                           << u"고객 접속 프로그램의 연결이 종료되었습니다."_qs << 5505;
        QTest::newRow("6") << 6 << QString() << QString()
                           << u"통신 두절이 확인되어 접속을 안전 종료했습니다."_qs << 5506;
        QTest::newRow("7") << 7 << QString() << QString()
                           << u"접속이 완료되기 전에 세션이 종료되었습니다."_qs << 5507;
        QTest::newRow("8 time used up")
            << 8 << u"무시됨"_qs << QString() << u"이용 시간이 모두 소진되어 접속을 종료합니다."_qs
            << 5508;
        // With this detail code the trimmed reason becomes the whole text, so " 점검 " shows as
        // "점검". A reason of blanks trims to nothing and falls back to the administrator sentence,
        // and under ADMIN_FORCE the same reason is ignored.
        QTest::newRow("9 maintenance")
            << 9 << u" 점검 "_qs << u"ADMIN_FORCE_MAINTENANCE"_qs << u"점검"_qs << 5509;
        QTest::newRow("9 maintenance, blank reason")
            << 9 << u"  "_qs << u"ADMIN_FORCE_MAINTENANCE"_qs
            << u"관리자에 의해 접속이 종료되었습니다."_qs << 5509;
        QTest::newRow("9 other detail") << 9 << u"점검"_qs << u"ADMIN_FORCE"_qs
                                        << u"관리자에 의해 접속이 종료되었습니다."_qs << 5509;
        // The general sentence takes a reason along in brackets, and stands alone when there is
        // none.
        QTest::newRow("0 with reason") << 0 << u"고객 종료"_qs << QString()
                                       << u"원격 접속이 종료되었습니다. (고객 종료)"_qs << 5500;
        QTest::newRow("99") << 99 << QString() << QString() << u"원격 접속이 종료되었습니다."_qs
                            << 5599;
        QTest::newRow("none, SESSION_GONE") << -1 << u"세션종료"_qs << u"SESSION_GONE"_qs
                                            << u"원격 접속이 종료되었습니다. (세션종료)"_qs << 5598;
        QTest::newRow("none") << -1 << QString() << QString() << u"원격 접속이 종료되었습니다."_qs
                              << 5599;
        QTest::newRow("120") << 120 << QString() << u"SESSION_GONE"_qs
                             << u"원격 접속이 종료되었습니다."_qs << 5598;
        QTest::newRow("120, no detail")
            << 120 << QString() << QString() << u"원격 접속이 종료되었습니다."_qs << 5599;
        QTest::newRow("negative") << -5 << QString() << QString()
                                  << u"원격 접속이 종료되었습니다."_qs << 5599;
    }

    void serverEndRows()
    {
        QFETCH(int, resultCode);
        QFETCH(QString, reason);
        QFETCH(QString, detailCode);
        QFETCH(QString, text);
        QFETCH(int, ledgerCode);
        // Only -1 turns into an absent code. The row with -5 therefore tests a negative code that
        // is really present.
        const std::optional<int> code =
            resultCode == -1 ? std::nullopt : std::optional<int>(resultCode);
        QCOMPARE(endReasonText(code, reason, detailCode), text);
        QCOMPARE(serverEndLedgerCode(code, detailCode), ledgerCode);

        ServiceSession session;
        session.resultCode = code;
        session.detailCode = detailCode;
        const ServerEndDescription description = describeServerEnd(session, reason);
        QCOMPARE(description.text, text);
        QCOMPARE(description.ledgerCode, ledgerCode);
        QCOMPARE(description.ledgerCategory, u"SERVER_END"_qs);
        QCOMPARE(description.ledgerTitle, u"서버의 확정 종료 신호 수신"_qs);
        // The detail label is written even for an empty detail code, so such a ledger line ends in
        // "detail=".
        QCOMPARE(description.ledgerDetail, text + u" · detail="_qs + detailCode);
    }

    void parkedCleanUpFailureIsAddedToTheNotice()
    {
        QCOMPARE(withParkedCleanUpPending(u"A"_qs),
                 u"A\n로컬 복구 정보 정리가 필요하며 정리 전에는 새 접속이 차단됩니다."_qs);
        QCOMPARE(serverEndCleanUpToast().duration.count(), 6500);
    }

    // An end request is confirmed by more replies than a probe. A moved session or a changed owner
    // settles the end request, but does not prove to a probe that the session has ended.
    void endReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("endConfirms");
        QTest::addColumn<bool>("probeConfirms");
        QTest::newRow("ok ended") << QByteArray(R"({"ok":true,"ended":true})") << true << true;
        QTest::newRow("ok, ended false")
            << QByteArray(R"({"ok":true,"ended":false})") << false << false;
        QTest::newRow("ok only") << QByteArray(R"({"ok":true})") << false << false;
        // The end request insists on a boolean "ok", while the probe accepts this reply on its
        // boolean "ended". The next row shows that the number 1 does not pass for true in "ended".
        QTest::newRow("ok as text") << QByteArray(R"({"ok":"true","ended":true})") << false << true;
        QTest::newRow("ended as 1") << QByteArray(R"({"ok":true,"ended":1})") << false << false;
        QTest::newRow("gone") << QByteArray(R"({"ok":false,"gone":true})") << true << true;
        QTest::newRow("SESSION_GONE")
            << QByteArray(R"({"ok":false,"code":" SESSION_GONE "})") << true << true;
        QTest::newRow("moved") << QByteArray(R"({"ok":false,"moved":true})") << true << false;
        QTest::newRow("owner changed")
            << QByteArray(R"({"ok":false,"code":"SESSION_OWNER_CHANGED"})") << true << false;
        QTest::newRow("refused") << QByteArray(R"({"ok":false,"code":"END_FAILED"})") << false
                                 << false;
    }

    void endReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, endConfirms);
        QFETCH(bool, probeConfirms);
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        QCOMPARE(endReplyConfirms(object), endConfirms);
        QCOMPARE(endProbeConfirms(object), probeConfirms);
    }

    void failureReportKeepsTheLedgerOnOneLine()
    {
        // Both kinds of line break, "\n" and "\r\n", become one space in the ledger, while the
        // toast keeps the text as it was given.
        const SessionEndFailureReport report =
            buildSessionEndFailureReport(u"종료 실패"_qs, u"첫 줄\n둘째 줄\r\n셋째 줄"_qs);
        QCOMPARE(report.ledgerCategory, u"SESSION_END"_qs);
        QCOMPARE(report.ledgerTitle, u"종료 실패"_qs);
        QCOMPARE(report.ledgerDetail, u"첫 줄 둘째 줄 셋째 줄"_qs);
        QCOMPARE(report.toastText, u"첫 줄\n둘째 줄\r\n셋째 줄"_qs);
        QCOMPARE(report.toastDuration.count(), 6500);
    }

    void endLedgerDetails()
    {
        QCOMPARE(sessionEndStartDetail(u"normal"_qs, u"  고객 로그아웃 "_qs),
                 u"normal · 고객 로그아웃"_qs);
        QCOMPARE(sessionEndStartDetail(u"window_close"_qs, u"  "_qs),
                 u"window_close · 상세 사유 없음"_qs);
        // A session with no recorded end attempt yields the fixed sentence alone. The type, code,
        // attempts and elapsed parts appear once those fields are filled.
        ServiceSession session;
        QCOMPARE(unconfirmedEndDetail(session),
                 u"원격 엔진·heartbeat·WSS 유지 후 종료 재시도 대기"_qs);
        session.lastEndPhase = u"timeout"_qs;
        session.lastEndCode = u"CLIENT_TIMEOUT"_qs;
        session.lastEndAttempt = 2;
        session.lastEndElapsedMs = 10001;
        QCOMPARE(unconfirmedEndDetail(session),
                 u"원격 엔진·heartbeat·WSS 유지 후 종료 재시도 대기 · type=timeout · "
                 u"code=CLIENT_TIMEOUT · attempts=2 · elapsed=10001ms"_qs);
    }
};

QTEST_GUILESS_MAIN(TstSessionEndTexts)
#include "tst_sessionendtexts.moc"
