/*
 * Pins down the Korean texts shown for engine failure codes, and the rules that pick them. The
 * functions under test work from their arguments alone, so the tests are tables of inputs and
 * expected texts with no setup or order between them. A code may first be remapped by the owner
 * wording in its text; the message then depends on the code, the text and a context of game mode,
 * time limit and clock offset. Durations inside the clock messages follow the rounding rules that
 * have a table of their own.
 */
#include "engine/failuretexts.h"

#include <QTest>

#include <optional>

using namespace kavnir;
using namespace std::chrono_literals;
using OptionalOffset = std::optional<std::chrono::milliseconds>;

// Registers the optional type as a column type, so that a row can hold "no offset measured" as
// something other than an offset of zero.
Q_DECLARE_METATYPE(OptionalOffset)

class TestFailureTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortLabels_data()
    {
        QTest::addColumn<int>("legacyCode");
        QTest::addColumn<QString>("label");

        QTest::newRow("black screen") << 4001 << u"블랙화면"_qs;
        QTest::newRow("seat unreachable, third code") << 4201 << u"PC응답없음"_qs;
        QTest::newRow("launch refused, last code") << 4203 << u"접속요청실패"_qs;
        QTest::newRow("video init") << 4302 << u"영상초기화"_qs;
        QTest::newRow("owner lock") << 4077 << u"좌석 보호잠금"_qs;
        QTest::newRow("owner delay") << 4088 << u"좌석 소유확인지연"_qs;
        QTest::newRow("clock") << 4096 << u"PC 시간 오류"_qs;
        QTest::newRow("billing") << 4310 << u"과금시작확인"_qs;
        QTest::newRow("crash") << 4401 << u"비정상종료"_qs;
        // Codes without an entry share one general label. 4060 and 4499 both end there, so an
        // unlisted code still shows something.
        QTest::newRow("no label of its own") << 4060 << u"내부오류"_qs;
        QTest::newRow("bare engine code") << 4499 << u"내부오류"_qs;
    }

    void shortLabels()
    {
        QFETCH(int, legacyCode);
        QFETCH(QString, label);
        QCOMPARE(engineFailureShortLabel(legacyCode), label);
    }

    void messages_data()
    {
        QTest::addColumn<int>("legacyCode");
        QTest::addColumn<int>("gameMode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        // The engine's own text is ignored for this code: "whatever" does not appear in the
        // message.
        QTest::newRow("black screen")
            << 4001 << 11 << u"whatever"_qs
            << u"PC방 컴퓨터에서 블랙화면이 계속 감지되었습니다.\n다른 좌석으로 다시 접속해 주세요."_qs;
        // The 20 seconds come from the context built in messages(), so the text follows the
        // configured limit.
        QTest::newRow("watchdog names its limit")
            << 4003 << 11 << QString()
            << u"20초 동안 접속 완료 신호를 받지 못했습니다.\n잠시 후 다시 시도해 주세요."_qs;
        QTest::newRow("seat unreachable")
            << 4031 << 11 << QString()
            << u"PC방 컴퓨터가 응답하지 않습니다.\n잠시 후 다른 좌석으로 다시 접속해 주세요."_qs;
        QTest::newRow("bare engine code")
            << 4499 << 11 << u"ERR 12"_qs
            << u"원격 접속 프로그램 내부 오류가 발생했습니다.\n프로그램을 다시 실행해 주세요."_qs;
        QTest::newRow("owner delay")
            << 4088 << 11 << QString()
            << u"할당된 PC의 소유자 확인이 지연되었습니다.\n문제 좌석을 제외하고 잠시 후 다른 좌석으로 다시 연결합니다."_qs;
        // This row and the next differ only in game mode. Mode 11 gives two lines with advice
        // about the driver, while mode 21 gives one line with the APP-GAME marker added.
        QTest::newRow("video init in a direct mode")
            << 4301 << 11 << u"APP-GAME resume failed"_qs
            << u"영상 연결을 초기화하지 못했습니다.\n그래픽 드라이버 또는 보안 프로그램을 확인해 주세요."_qs;
        QTest::newRow("app-game in a GFE mode is one line")
            << 4301 << 21 << u"APP-GAME resume failed"_qs
            << u"영상 연결을 초기화하지 못했습니다. APP-GAME"_qs;
        // Runs of spaces, tabs and line breaks shrink to one space and the ends are trimmed, so a
        // multi-line engine text can't break the layout.
        QTest::newRow("unknown code shows the text on one line")
            << 4061 << 11 << u"  seat   said\n\tno  "_qs << u"seat said no"_qs;
        // The text reaches the user for codes without a message, so the host word and the IPv4
        // address are replaced while the words around them stay.
        QTest::newRow("unknown code hides seat addresses")
            << 4061 << 11 << u"sunshine at 192.168.0.17 refused"_qs
            << u"원격 호스트 at [보호된 IP] refused"_qs;
        // A text of nothing but white space is treated as no text, which leads to the general
        // sentence instead of an empty message.
        QTest::newRow("unknown code without text")
            << 4000 << 11 << u" \n "_qs << u"원격 접속 중 알 수 없는 문제가 발생했습니다."_qs;
        // Without the time window marker the clock code gives this two-line message. With the
        // marker it gives the three lines checked in timeMismatch().
        QTest::newRow("clock without the time window")
            << 4096 << 11 << u"clock check failed"_qs
            << u"고객 PC 또는 PC방 좌석의 시간 확인에 실패했습니다.\n[시간 동기화]를 실행한 뒤 다시 접속해 주세요."_qs;
    }

    void messages()
    {
        QFETCH(int, legacyCode);
        QFETCH(int, gameMode);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const FailureMessageContext context{gameMode, 20, std::nullopt};
        QCOMPARE(connectFailureMessage(legacyCode, text, context), message);
    }

    void timeMismatch_data()
    {
        QTest::addColumn<OptionalOffset>("offset");
        QTest::addColumn<QString>("middleLine");

        // The offset is what must be added to the local clock, so a negative one means that the
        // local clock is fast. 3725.4 seconds round to 3725, which is 1 hour, 2 minutes and 5
        // seconds.
        QTest::newRow("local clock ahead by an hour")
            << OptionalOffset(-3725400ms)
            << u"고객님 시스템의 시간이 중앙 서버와 대략 1시간 2분 5초가량 틀립니다. 고객 PC 시간이 약 1시간 2분 5초 빠릅니다."_qs;
        QTest::newRow("local clock behind")
            << OptionalOffset(2001ms)
            << u"고객님 시스템의 시간이 중앙 서버와 대략 2초가량 틀립니다. 고객 PC 시간이 약 2초 느립니다."_qs;
        QTest::newRow("small difference ahead of the server")
            << OptionalOffset(1500ms)
            << u"중앙 서버와 확인한 시간 차이는 약 2초입니다. 차이가 작다면 PC방 좌석의 시간이 틀렸을 수 있습니다."_qs;
        // The limit is tested on the milliseconds and not on the rounded text: 2000 and 2001 both
        // print as 2 seconds, yet only 2001 blames the local clock.
        QTest::newRow("exactly two seconds behind is still small")
            << OptionalOffset(-2000ms)
            << u"중앙 서버와 확인한 시간 차이는 약 2초입니다. 차이가 작다면 PC방 좌석의 시간이 틀렸을 수 있습니다."_qs;
        QTest::newRow("no offset measured")
            << OptionalOffset()
            << u"중앙 서버와의 정확한 시간 차이는 이번 응답에서 확인하지 못했습니다."_qs;
    }

    void timeMismatch()
    {
        QFETCH(OptionalOffset, offset);
        QFETCH(QString, middleLine);
        const FailureMessageContext context{11, 45, offset};
        // The marker is in mixed case here to show that it is matched without regard to case.
        const QString message =
            connectFailureMessage(4096, u"seat refused: Invalid_Time_Window"_qs, context);
        const QStringList lines = message.split(u'\n');
        // The size is checked first because a failed comparison leaves the function, and at() must
        // not be called with an index beyond the list.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), u"고객 PC와 PC방 좌석의 시간이 접속 허용 범위를 벗어났습니다."_qs);
        QCOMPARE(lines.at(1), middleLine);
        QCOMPARE(
            lines.at(2),
            u"[시간 동기화]를 누르고 Windows 권한 확인창에서 [예]를 선택한 뒤 다시 접속해 주세요."_qs);
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("millis");
        QTest::addColumn<QString>("text");

        QTest::newRow("half a second rounds up") << qint64(1500) << u"2초"_qs;
        QTest::newRow("just under half") << qint64(499) << u"0초"_qs;
        // The sign is dropped and the half goes away from zero. Rounding upwards would turn -1.5
        // into -1 and print 1 second.
        QTest::newRow("negative half away from zero") << qint64(-1500) << u"2초"_qs;
        QTest::newRow("minute and seconds") << qint64(65000) << u"1분 5초"_qs;
        // Larger units that are zero are left out, but once the hours are shown the minutes and
        // seconds follow even when they are zero.
        QTest::newRow("whole hour keeps its zeros") << qint64(3600000) << u"1시간 0분 0초"_qs;
        // Rounding to whole seconds comes before the split into units. 59.5 becomes 60 and then 1
        // minute 0 seconds, never "60 seconds".
        QTest::newRow("rounding carries into the minute") << qint64(59500) << u"1분 0초"_qs;
    }

    void durations()
    {
        QFETCH(qint64, millis);
        QFETCH(QString, text);
        QCOMPARE(formatDurationKorean(std::chrono::milliseconds(millis)), text);
    }

    void ownerConflictRemap_data()
    {
        QTest::addColumn<int>("legacyCode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("remapped");
        QTest::addColumn<bool>("switchesSeat");

        QTest::newRow("conflict") << 4096 << u"owner_conflict"_qs << 4077 << false;
        // Maps to the same code as a plain conflict, so the code alone can't tell whether to
        // switch seats; the text is needed too.
        QTest::newRow("conflict needing a reboot")
            << 4096 << u"OWNER_CONFLICT_REBOOT_REQUIRED"_qs << 4077 << true;
        QTest::newRow("not bound") << 4096 << u"OWNER_NOT_BOUND"_qs << 4077 << false;
        QTest::newRow("no owner words") << 4096 << u"bind timed out"_qs << 4088 << true;
        // The time window marker wins over the owner words, so a real clock failure keeps its code
        // and its advice to synchronise.
        QTest::newRow("time window stays a clock failure")
            << 4096 << u"INVALID_TIME_WINDOW OWNER_CONFLICT"_qs << 4096 << false;
        QTest::newRow("other codes unchanged") << 4001 << u"OWNER_CONFLICT"_qs << 4001 << false;
        QTest::newRow("4077 from the engine itself") << 4077 << u"locked"_qs << 4077 << false;
    }

    void ownerConflictRemap()
    {
        QFETCH(int, legacyCode);
        QFETCH(QString, text);
        QFETCH(int, remapped);
        QFETCH(bool, switchesSeat);
        const int code = remapOwnerConflictCode(legacyCode, text);
        QCOMPARE(code, remapped);
        // Takes the remapped code, not the one from the engine: "bind timed out" arrives as 4096
        // and switches seats as 4088. Both calls need the same original text.
        QCOMPARE(isOwnerConflictSwitch(code, text), switchesSeat);
    }
};

QTEST_GUILESS_MAIN(TestFailureTexts)
#include "tst_failuretexts.moc"
