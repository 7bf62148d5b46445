/*
 * Fixes in tables how the connector's raw output becomes typed engine events. Bytes are split into
 * lines, a line from either stream gives at most one event, an error file gives a failure, and the
 * stream log is searched for signs of a closed window. Which events are let through then depends
 * on flags kept from the events before. Each stage is tested alone on plain values, without a
 * process or a file, and an empty optional stands for no event.
 */
#include "engine/connectorlinesplitter.h"
#include "engine/enginelineprotocol.h"
#include "engine/engineseenflags.h"

#include <QTest>

#include <csignal>

using namespace kavnir;
using Type = EngineRuntimeEventType;
using OptionalEvent = std::optional<EngineEvent>;

Q_DECLARE_METATYPE(OptionalEvent)
Q_DECLARE_METATYPE(kavnir::EngineRuntimeEventType)
Q_DECLARE_METATYPE(QList<kavnir::EngineRuntimeEventType>)

namespace {

// The code is the final one, after small numbers have been moved into the 4000s, so a row for
// "ERROR|12" passes 4012.
OptionalEvent failure(int code, const QString &message, const QString &source)
{
    return EngineEvent{Type::failure, code, message, source};
}

// Gives the failure text for the comparisons below, which use QVERIFY2 so that both events can be
// shown in full.
QString describe(const OptionalEvent &event)
{
    if (!event) {
        return u"none"_qs;
    }
    // Message and source go in through one arg call, so a %4 inside a message is not replaced by
    // the source.
    return u"%1 %2 [%3] %4"_qs.arg(engineRuntimeEventTypeText(event->type))
        .arg(event->code)
        .arg(event->message, event->source);
}

} // namespace

class TestEngineLineProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void engineCode_data();
    void engineCode();
    void stdoutLine_data();
    void stdoutLine();
    void stderrLine_data();
    void stderrLine();
    void errorFile_data();
    void errorFile();
    void closeSignal_data();
    void closeSignal();
    void closeSignalSplitAcrossEveryReadBoundary();
    void lineSplitting_data();
    void lineSplitting();
    void deduplication_data();
    void deduplication();
    void exitCode_data();
    void exitCode();
    void eventTypeText();
};

void TestEngineLineProtocol::engineCode_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<int>("defaultCode");
    QTest::addColumn<int>("expected");
    // This is the Windows status 0xC0000005 read as a signed 32-bit number. Its magnitude is
    // beyond 9999, so the default is used.
    QTest::newRow("access violation") << qint64(-1073741819) << 4499 << 4499;
    QTest::newRow("4401 stays") << qint64(4401) << 4499 << 4401;
    QTest::newRow("10000") << qint64(10000) << 4499 << 4499;
    QTest::newRow("9999 stays") << qint64(9999) << 4499 << 9999;
    // The sign is dropped before the number is moved up: -7 becomes 7 and then 4007.
    QTest::newRow("-7") << qint64(-7) << 4499 << 4007;
    // 399 is the last number to have 4000 added, giving 4399. From 400 to 9999 a number is kept,
    // and from 10000 on the default replaces it.
    QTest::newRow("399") << qint64(399) << 4499 << 4399;
    QTest::newRow("400") << qint64(400) << 4499 << 400;
    QTest::newRow("0 takes the default") << qint64(0) << 4401 << 4401;
    QTest::newRow("-12") << qint64(-12) << 4499 << 4012;
    // This number has no positive counterpart in 64 bits, and negating it would overflow. It has
    // to end at the default like other oversized numbers.
    QTest::newRow("lowest 64-bit") << std::numeric_limits<qint64>::min() << 4401 << 4401;
}

void TestEngineLineProtocol::engineCode()
{
    QFETCH(qint64, number);
    QFETCH(int, defaultCode);
    QFETCH(int, expected);
    QCOMPARE(normalizeEngineCode(number, defaultCode), expected);
}

void TestEngineLineProtocol::stdoutLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OptionalEvent>("expected");
    const QString closed = u"원격 화면 창 닫힘 신호가 확인되었습니다."_qs;
    // White space around the line, including the CR of a CRLF, does not count.
    QTest::newRow("ready") << u"  KAVNIR_EVENT:PROCESS_READY \r"_qs
                           << OptionalEvent(EngineEvent{
                                  Type::processReady, 0, {}, u"stdout:PROCESS_READY"_qs});
    // Readiness is accepted only without further fields; a code after it makes the line no event
    // at all.
    QTest::newRow("ready with a code is nothing")
        << u"KAVNIR_EVENT:PROCESS_READY|1"_qs << OptionalEvent();
    QTest::newRow("first frame") << u"KAVNIR_EVENT: FIRST_FRAME"_qs
                                 << OptionalEvent(
                                        EngineEvent{Type::firstFrame, 0, {}, u"stdout"_qs});
    QTest::newRow("visual ok") << u"KAVNIR_EVENT:VISUAL_OK|0| picture ok "_qs
                               << OptionalEvent(EngineEvent{Type::visualOk, 0, u"picture ok"_qs,
                                                            u"stdout"_qs});
    // The kind may be in any case, but the prefix may not, as the row with the prefix in lower
    // case shows.
    QTest::newRow("visual ok bare")
        << u"KAVNIR_EVENT:visual_ok"_qs
        << OptionalEvent(EngineEvent{Type::visualOk, 0, {}, u"stdout"_qs});
    // 123 is replaced by 4400 here and not moved up to 4123 as an error code would be. The 4410 in
    // the next row is kept.
    QTest::newRow("view closed, small code")
        << u"KAVNIR_EVENT:VIEW_CLOSED|123|user"_qs
        << OptionalEvent(EngineEvent{Type::viewClosed, 4400, u"user"_qs, u"stdout"_qs});
    // Only the first two bars separate fields; later ones belong to the text.
    QTest::newRow("view closed, own code, text with bars")
        << u"KAVNIR_EVENT:view_closed|4410|a|b"_qs
        << OptionalEvent(EngineEvent{Type::viewClosed, 4410, u"a|b"_qs, u"stdout"_qs});
    QTest::newRow("view closed, no text")
        << u"KAVNIR_EVENT:VIEW_CLOSED"_qs
        << OptionalEvent(EngineEvent{Type::viewClosed, 4400, closed, u"stdout"_qs});
    QTest::newRow("black screen") << u"KAVNIR_EVENT:BLACK_SCREEN"_qs
                                  << failure(4001, u"블랙화면이 감지되었습니다."_qs, u"stdout"_qs);
    // The code of a black screen is fixed at 4001, so the 77 is ignored, while a given text
    // replaces the default one.
    QTest::newRow("black screen keeps its own text, not its code")
        << u"KAVNIR_EVENT:BLACK_SCREEN|77|dark"_qs << failure(4001, u"dark"_qs, u"stdout"_qs);
    // An error without text keeps an empty message, unlike a black screen or a closed view, which
    // have default texts.
    QTest::newRow("error 12, no text")
        << u"KAVNIR_EVENT:ERROR|12"_qs << failure(4012, QString(), u"stdout"_qs);
    // An unreadable code does not lose the event: it becomes 4499 and the text is kept.
    QTest::newRow("error, code not a number")
        << u"KAVNIR_EVENT:ERROR|x|boom"_qs << failure(4499, u"boom"_qs, u"stdout"_qs);
    // Hexadecimal is understood: 0x1F is 31, which becomes 4031.
    QTest::newRow("error, hex code")
        << u"KAVNIR_EVENT:ERROR|0x1F|hex"_qs << failure(4031, u"hex"_qs, u"stdout"_qs);
    QTest::newRow("unknown kind") << u"KAVNIR_EVENT:SOMETHING|1|x"_qs << OptionalEvent();
    QTest::newRow("no prefix") << u"VISUAL_OK|0|x"_qs << OptionalEvent();
    QTest::newRow("prefix in lower case") << u"kavnir_event:VISUAL_OK"_qs << OptionalEvent();
    QTest::newRow("input fallback")
        << u" KAVNIR_INPUT_FALLBACK|11 "_qs
        << OptionalEvent(EngineEvent{
               Type::inputFallback, 0,
               u"원격 HID 입력을 사용할 수 없어 11번 기본 입력으로 자동 전환했습니다."_qs,
               u"stdout:INPUT_FALLBACK"_qs});
    // Only a fallback to mode 11 is reported; another number gives no event.
    QTest::newRow("input fallback to another mode")
        << u"KAVNIR_INPUT_FALLBACK|12"_qs << OptionalEvent();
}

void TestEngineLineProtocol::stdoutLine()
{
    QFETCH(QString, line);
    QFETCH(OptionalEvent, expected);
    const OptionalEvent actual = parseEngineStdoutLine(line);
    QVERIFY2(actual == expected, qPrintable(describe(actual) + u" != "_qs + describe(expected)));
}

void TestEngineLineProtocol::stderrLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OptionalEvent>("expected");
    // The minus belongs to the number, so -12 becomes 12 and then 4012.
    QTest::newRow("example") << u"[ERR-12] decoder lost"_qs
                             << failure(4012, u"decoder lost"_qs, u"stderr"_qs);
    QTest::newRow("no space, trimmed line")
        << u"  [ERR4050]boom  "_qs << failure(4050, u"boom"_qs, u"stderr"_qs);
    QTest::newRow("no message") << u"[ERR97]"_qs << failure(4097, QString(), u"stderr"_qs);
    // Too long even for 64 bits. The line is still reported as a failure, with the default code.
    QTest::newRow("too big for an integer")
        << u"[ERR99999999999999999999] x"_qs << failure(4499, u"x"_qs, u"stderr"_qs);
    // Unlike the event kinds on stdout, the tag has to be in capitals, and it has to open the
    // trimmed line.
    QTest::newRow("lower case tag") << u"[err-12] x"_qs << OptionalEvent();
    QTest::newRow("text before the tag") << u"note [ERR-12] x"_qs << OptionalEvent();
    QTest::newRow("no number") << u"[ERR] x"_qs << OptionalEvent();
    QTest::newRow("plain line") << u"decoder warming up"_qs << OptionalEvent();
}

void TestEngineLineProtocol::stderrLine()
{
    QFETCH(QString, line);
    QFETCH(OptionalEvent, expected);
    const OptionalEvent actual = parseEngineStderrLine(line);
    QVERIFY2(actual == expected, qPrintable(describe(actual) + u" != "_qs + describe(expected)));
}

void TestEngineLineProtocol::errorFile_data()
{
    QTest::addColumn<QString>("text");
    // While this is false the file may still be growing, and the parser may answer with nothing.
    // Once it is true, each row expects a failure.
    QTest::addColumn<bool>("settled");
    QTest::addColumn<OptionalEvent>("expected");
    const QString source = u"error.txt"_qs;
    // Both lines hold a code and the later 7 wins, giving 4007. The message is the whole trimmed
    // text, not just the line with the winning code.
    const QString twoCodes = u"CODE=4050 first\ncode = 7\n"_qs;
    QTest::newRow("last code wins, complete line")
        << twoCodes << false << failure(4007, twoCodes.trimmed(), source);
    // Without a line end the 7 could be the start of a longer number such as 75, so the code is
    // not used until the file has settled. The earlier complete 4050 is not reported in its place.
    const QString lastLineOpen = u"CODE=4050 first\ncode = 7"_qs;
    QTest::newRow("last code still being written") << lastLineOpen << false << OptionalEvent();
    QTest::newRow("last code, settled")
        << lastLineOpen << true << failure(4007, lastLineOpen, source);
    QTest::newRow("code with CR line end")
        << u"Code=-12\r"_qs << false << failure(4012, u"Code=-12"_qs, source);
    // The number itself is finished here, but its line is not, and the line end is what counts.
    QTest::newRow("text after the code on its line, unfinished")
        << u"CODE=4040 pairing"_qs << false << OptionalEvent();
    QTest::newRow("no code, fresh") << u"something broke\n"_qs << false << OptionalEvent();
    QTest::newRow("no code, settled")
        << u" something broke\n"_qs << true << failure(4499, u"something broke"_qs, source);
    // Even an empty file is a failure once it has settled.
    QTest::newRow("empty, settled") << QString() << true << failure(4499, QString(), source);
}

void TestEngineLineProtocol::errorFile()
{
    QFETCH(QString, text);
    QFETCH(bool, settled);
    QFETCH(OptionalEvent, expected);
    const OptionalEvent actual = parseErrorFileText(text, settled);
    QVERIFY2(actual == expected, qPrintable(describe(actual) + u" != "_qs + describe(expected)));
}

void TestEngineLineProtocol::closeSignal_data()
{
    // The carry is the tail of what was read earlier and fresh is the new read. A signal is
    // reported only if it needs at least some of the fresh bytes.
    QTest::addColumn<QByteArray>("carry");
    QTest::addColumn<QByteArray>("fresh");
    QTest::addColumn<bool>("found");
    QTest::newRow("window close") << QByteArray() << QByteArray("x Window close event y") << true;
    QTest::newRow("sdl quit") << QByteArray() << QByteArray("SDL_QUIT received") << true;
    QTest::newRow("toolbar") << QByteArray() << QByteArray("Toolbar X clicked\n") << true;
    QTest::newRow("hotkey") << QByteArray() << QByteArray("Ctrl+Alt+Shift+Q") << true;
    QTest::newRow("session ended") << QByteArray() << QByteArray("=== SESSION ENDED ===") << true;
    QTest::newRow("wrong case") << QByteArray() << QByteArray("window close event") << false;
    QTest::newRow("ordinary log") << QByteArray() << QByteArray("frame 120 decoded") << false;
    QTest::newRow("split over two reads")
        << QByteArray("...SDL_QU") << QByteArray("IT received") << true;
    // The read that brought these bytes has already reported the signal, so finding it again would
    // count one closing twice.
    QTest::newRow("already found, wholly in the carry")
        << QByteArray("Ctrl+Alt+Shift+Q") << QByteArray(" more log") << false;
    // 0xE2 opens a three-byte character that is never completed. It must not swallow the letters
    // behind it.
    QTest::newRow("after invalid UTF-8")
        << QByteArray() << QByteArray("\xe2Window close event") << true;
}

void TestEngineLineProtocol::closeSignal()
{
    QFETCH(QByteArray, carry);
    QFETCH(QByteArray, fresh);
    QFETCH(bool, found);
    QCOMPARE(streamLogHasCloseSignal(carry, fresh), found);
}

void TestEngineLineProtocol::closeSignalSplitAcrossEveryReadBoundary()
{
    const QByteArray log = "log line one\nrenderer: === SESSION ENDED ===\n";
    // Both parts keep at least one byte, so each step is a true split into two reads.
    for (qsizetype cut = 1; cut < log.size(); ++cut) {
        const QByteArray first = log.left(cut);
        const QByteArray second = log.mid(cut);
        const bool inFirst = streamLogHasCloseSignal(QByteArray(), first);
        // The carry is made from the first read alone, as a reader would do it between two reads.
        const QByteArray carry = streamLogCarry(QByteArray(), first);
        const bool inSecond = streamLogHasCloseSignal(carry, second);
        // Exactly one of the two reads has to report the signal. A cut inside "SESSION" leaves it
        // to the second; a cut before the last line feed gives it to the first, and the carry must
        // not bring it up again.
        QVERIFY2(inFirst != inSecond, qPrintable(u"cut at %1"_qs.arg(cut)));
    }
}

void TestEngineLineProtocol::lineSplitting_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("lines");
    // The "d" has no line end, so it comes out only through finish().
    QTest::newRow("LF, CRLF and CR")
        << QList<QByteArray>{"a\nb\r\nc\rd"} << QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs};
    // The LF opening the second chunk completes the CR before it and must not add an empty line
    // between "a" and "b".
    QTest::newRow("CRLF split between chunks")
        << QList<QByteArray>{"a\r", "\nb\n"} << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("line split between chunks")
        << QList<QByteArray>{"KAVNIR_EVENT:FIR", "ST_FRAME\n"}
        << QStringList{u"KAVNIR_EVENT:FIRST_FRAME"_qs};
    // The first character is the three bytes EC A0 95 and is cut after the second. Decoding each
    // chunk separately would damage it, so the splitter has to hold back the incomplete bytes.
    QTest::newRow("UTF-8 character split between chunks")
        << QList<QByteArray>{"\xec\xa0", "\x95\xec\x83\x81\n"} << QStringList{u"정상"_qs};
    // The literal is written in two pieces because "\xffb" would be read as one longer hex escape.
    QTest::newRow("malformed byte replaced") << QList<QByteArray>{"a\xff"
                                                                  "b\n"}
                                             << QStringList{u"a\ufffdb"_qs};
    QTest::newRow("empty lines kept")
        << QList<QByteArray>{"\n\n"} << QStringList{QString(), QString()};
}

void TestEngineLineProtocol::lineSplitting()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, lines);
    // One splitter takes all the chunks of a row, since it has to remember an unfinished line or a
    // trailing CR from one to the next.
    ConnectorLineSplitter splitter;
    QStringList actual;
    for (const QByteArray &chunk : chunks) {
        actual << splitter.feed(chunk);
    }
    // Returns the last line if it never got a line end, and nothing if the input ended cleanly.
    if (const auto last = splitter.finish()) {
        actual << *last;
    }
    QCOMPARE(actual, lines);
}

void TestEngineLineProtocol::deduplication_data()
{
    QTest::addColumn<QList<Type>>("offered");
    QTest::addColumn<QList<Type>>("passed");
    QTest::newRow("each kind once")
        << QList<Type>{Type::processReady, Type::processReady, Type::firstFrame,
                       Type::firstFrame,   Type::visualOk,     Type::visualOk}
        << QList<Type>{Type::processReady, Type::firstFrame, Type::visualOk};
    // The first failure shuts out the picture events as well as any further failure.
    QTest::newRow("no picture events after a failure")
        << QList<Type>{Type::processReady, Type::failure, Type::firstFrame, Type::visualOk,
                       Type::failure}
        << QList<Type>{Type::processReady, Type::failure};
    // Once visualOk has passed, a failure is dropped; a first frame alone does not have that
    // effect, as a later row shows.
    QTest::newRow("no failure after the picture is confirmed")
        << QList<Type>{Type::firstFrame, Type::visualOk, Type::failure}
        << QList<Type>{Type::firstFrame, Type::visualOk};
    // The early viewClosed is dropped without using up its one turn, so the one after the first
    // frame still passes.
    QTest::newRow("view closed only after the first frame, once")
        << QList<Type>{Type::viewClosed, Type::firstFrame, Type::viewClosed, Type::viewClosed}
        << QList<Type>{Type::firstFrame, Type::viewClosed};
    QTest::newRow("failure after the first frame still counts")
        << QList<Type>{Type::firstFrame, Type::failure, Type::visualOk}
        << QList<Type>{Type::firstFrame, Type::failure};
    // A fallback is neither held back by a failure nor limited to one.
    QTest::newRow("input fallbacks always pass")
        << QList<Type>{Type::inputFallback, Type::failure, Type::inputFallback}
        << QList<Type>{Type::inputFallback, Type::failure, Type::inputFallback};
}

void TestEngineLineProtocol::deduplication()
{
    QFETCH(QList<Type>, offered);
    QFETCH(QList<Type>, passed);
    // The flags start empty for each row and are carried through its whole sequence, so the order
    // of the offered events decides the result.
    EngineSeenFlags seen;
    QList<Type> actual;
    for (Type type : offered) {
        if (admitEngineEvent(seen, type)) {
            actual << type;
        }
    }
    QCOMPARE(actual, passed);
}

void TestEngineLineProtocol::exitCode_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QProcess::ExitStatus>("status");
    QTest::addColumn<int>("expected");
    QTest::newRow("normal 0") << 0 << QProcess::NormalExit << 0;
    QTest::newRow("normal 97") << 97 << QProcess::NormalExit << 97;
    QTest::newRow("Windows access violation as such")
        << accessViolationExitCode << QProcess::NormalExit << accessViolationExitCode;
#ifdef Q_OS_UNIX
    // After a crash on Unix, QProcess gives the signal number as the exit code. SIGSEGV, SIGBUS
    // and SIGABRT are reported as the Windows access violation, so callers see one crash code on
    // both platforms.
    QTest::newRow("segfault") << int(SIGSEGV) << QProcess::CrashExit << accessViolationExitCode;
    QTest::newRow("bus error") << int(SIGBUS) << QProcess::CrashExit << accessViolationExitCode;
    QTest::newRow("abort") << int(SIGABRT) << QProcess::CrashExit << accessViolationExitCode;
    // Other signals follow the shell's habit of 128 plus the signal number: SIGKILL is 9 and gives
    // 137.
    QTest::newRow("killed") << int(SIGKILL) << QProcess::CrashExit << 128 + SIGKILL;
    QTest::newRow("terminated") << int(SIGTERM) << QProcess::CrashExit << 128 + SIGTERM;
#endif
}

void TestEngineLineProtocol::exitCode()
{
    QFETCH(int, exitCode);
    QFETCH(QProcess::ExitStatus, status);
    QFETCH(int, expected);
    QCOMPARE(connectorExitCode(exitCode, status), expected);
}

void TestEngineLineProtocol::eventTypeText()
{
    QCOMPARE(engineRuntimeEventTypeText(Type::processReady),
             u"EngineRuntimeEventType.processReady"_qs);
    QCOMPARE(engineRuntimeEventTypeText(Type::failure), u"EngineRuntimeEventType.failure"_qs);
    // Pins the number as well as the names, so a kind inserted ahead of viewClosed would show up
    // here.
    QCOMPARE(int(Type::viewClosed), 4);
}

QTEST_GUILESS_MAIN(TestEngineLineProtocol)
#include "tst_enginelineprotocol.moc"
