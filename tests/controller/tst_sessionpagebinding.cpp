/*
 * Puts a failed connection into a fake seat and checks the texts that connectionScreenViewOf
 * derives from it. Each row gives the game mode, error code, message and detail, and then the
 * expected label, title and time-sync flag. The footnote is rebuilt from the expected label, and
 * the message has to come through unchanged.
 */
#include "controller/sessionpagebinding.h"
#include "fakeseatshell.h"

#include <QTest>

using namespace kavnir;

// The connection screen's failure state as the member reads it: the three-digit support
// code classified from what the engine or the service said, the short label, and the
// time-sync button.
class TestSessionPageBinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureShowsSupportCodeFromTheDetail_data()
    {
        QTest::addColumn<int>("gameMode");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("statusLabel");
        QTest::addColumn<QString>("statusTitle");
        QTest::addColumn<bool>("timeSync");

        const QString stream = u"영상 연결을 초기화하지 못했습니다."_qs;
        // The message alone would classify as 233; the detail names the decoder.
        QTest::newRow("detail decides")
            << 11 << 4050 << stream << u"stderr · decoder unavailable"_qs << u"ERROR 255"_qs
            << u"영상초기화"_qs << false;
        // A detail of nothing but white space counts as missing, so "decoder lost" in the message
        // leads to 255 again.
        QTest::newRow("blank detail falls back to the message")
            << 11 << 4050 << u"decoder lost"_qs << u"  \n"_qs << u"ERROR 255"_qs << u"영상초기화"_qs
            << false;
        QTest::newRow("no detail") << 11 << 4103 << u"현재 접속 가능한 좌석이 없습니다."_qs
                                   << QString() << u"ERROR 155"_qs << u"빈좌석없음"_qs << false;
        // The one row in a mode other than 11, so it covers classification under mode 21.
        QTest::newRow("gfe mode") << 21 << 4001 << u"블랙화면"_qs << u"marker: black frames"_qs
                                  << u"ERROR 466"_qs << u"블랙화면"_qs << false;
        // The clock message itself does not name the window; the seat's answer does, in
        // whatever case it wrote it.
        QTest::newRow("time window in lower case")
            << 11 << 4096 << u"고객 PC와 PC방 좌석의 시간이 접속 허용 범위를 벗어났습니다."_qs
            << u"seat refused: invalid_time_window"_qs << u"ERROR 511"_qs << u"PC 시간 오류"_qs
            << true;
        // Same error code and title as the row above, but here the window is named only in the
        // message. The detail is not blank, so it alone is classified: the number becomes 533 and
        // the button stays hidden.
        QTest::newRow("time window only in the message")
            << 11 << 4096 << u"INVALID_TIME_WINDOW"_qs << u"owner ack missing"_qs << u"ERROR 533"_qs
            << u"PC 시간 오류"_qs << false;
        // The one-letter detail holds nothing to classify, yet it is not blank.
        QTest::newRow("bare engine number")
            << 11 << 4499 << u"원격 접속 프로그램 내부 오류가 발생했습니다."_qs << u"x"_qs
            << u"ERROR 699"_qs << u"내부오류"_qs << false;
    }

    void failureShowsSupportCodeFromTheDetail()
    {
        QFETCH(int, gameMode);
        QFETCH(int, errorCode);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        QFETCH(QString, statusLabel);
        QFETCH(QString, statusTitle);
        QFETCH(bool, timeSync);

        // The braces keep this a variable; with QString() in their place the line would declare a
        // function.
        test::FakeSeatShell shell(QString{});
        shell.memberState.gameMode = gameMode;
        // A reference, so the error fields written below land in the seat that the view is built
        // from.
        ConnectionScreenState &screen = shell.seat.connectionScreen();
        screen.errorCode = errorCode;
        screen.errorMessage = message;
        screen.errorDetail = detail;

        const ConnectionScreenView view = connectionScreenViewOf(shell.seat);
        // The test sets no progress state itself; Failure has to follow from the seat's state and
        // the error fields.
        QCOMPARE(view.state, ConnectionProgressState::Failure);
        QCOMPARE(view.statusLabel, statusLabel);
        QCOMPARE(view.statusTitle, statusTitle);
        // mid(6) drops the leading "ERROR ", so "ERROR 255" puts 255 into the footnote.
        QCOMPARE(view.footnote,
                 u"오류코드 "_qs + statusLabel.mid(6) + u" · 상담 시 이 번호를 알려 주세요."_qs);
        QCOMPARE(view.message, message);
        QCOMPARE(view.showTimeSync, timeSync);
    }
};

QTEST_GUILESS_MAIN(TestSessionPageBinding)
#include "tst_sessionpagebinding.moc"
