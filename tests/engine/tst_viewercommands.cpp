#include "common/timings.h"
#include "engine/enginesupervisor.h"
#include "engine/viewercommands.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

const QString requestName = u"zzzviewer_request.txt"_qs;
const QString ackName = u"zzzviewer_ack.txt"_qs;
// Compared word for word with the result. acknowledgement() also uses it to pick the rows whose
// elapsed time is checked.
const QString timedOut = u"원격 화면 명령 응답 시간이 초과되었습니다."_qs;
const QString refused = u"원격 화면 명령이 거부되었습니다."_qs;

} // namespace

// The viewer command files against the real stand-in connector: the test plays the
// viewer's side of the files itself where a row needs an exact answer.
class TestViewerCommands : public QObject
{
    Q_OBJECT

private:
    // Lives from init() to cleanup(), so the shortened waits hold for the whole row.
    std::optional<test::ScopedTimings> m_timings;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Works inside m_folder, so it has to go before the folder does.
    std::unique_ptr<EngineSupervisor> m_supervisor;

    QString folderPath(const QString &name) const { return m_folder->filePath(name); }

    // Starts the stand-in connector in `mode` playing `steps`; its events go to `listener`.
    void launch(const QStringList &steps, int mode = 11,
                EngineSupervisor::EventListener listener = {})
    {
        const QString scenario = folderPath(u"scenario.txt"_qs);
        QFile file(scenario);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(steps.join(u'\n').toUtf8());
        // Closing flushes the buffered text, so the whole scenario is on disk before the process
        // starts.
        file.close();
        // Has to be set before launchConnector(), as a process takes its environment when it
        // starts.
        qputenv("KAVNIR_STANDIN_SCENARIO", QFile::encodeName(scenario));
        ConnectorLaunchOptions options;
        options.test = true;
        options.basePort = 38989;
        options.gameMode = mode;
        const EngineLaunchResult result =
            test::waitForTask(m_supervisor->launchConnector(std::move(listener), {}, options));
        QVERIFY2(result.ok, qPrintable(result.message));
    }

    // The id of the request the launcher just wrote.
    QString requestedId(const QString &command)
    {
        // The expected content is the command, a bar, the id and a newline: "RESTORE|abc\n" gives
        // "abc". A missing file, another command or a line without its newline gives an empty
        // string, which callers check for.
        QFile request(folderPath(requestName));
        if (!request.open(QIODevice::ReadOnly))
            return {};
        const QString line = QString::fromUtf8(request.readAll());
        if (!line.endsWith(u'\n') || !line.startsWith(command + u'|'))
            return {};
        return line.trimmed().section(u'|', 1);
    }

    void answer(const QString &text)
    {
        // Replaces an earlier acknowledgement. The text reaches the disk when the QFile closes at
        // the end of the function.
        QFile ack(folderPath(ackName));
        QVERIFY(ack.open(QIODevice::WriteOnly));
        ack.write(text.toUtf8());
    }

private Q_SLOTS:
    void init()
    {
        m_timings.emplace();
        // Short enough that the rows that run into the time-out end quickly, with about 30 polls
        // of 20 ms in one wait.
        timings().viewerCommandWait = 600ms;
        timings().viewerCommandPoll = 20ms;
        timings().viewerGracefulExitWait = 500ms;
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(QFile::copy(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR),
                            folderPath(u"VaskelV4.exe"_qs)));
        m_supervisor = std::make_unique<EngineSupervisor>(m_folder->path());
    }

    void cleanup()
    {
        qunsetenv("KAVNIR_STANDIN_SCENARIO");
        // The supervisor goes before the folder it works in, and the timings go last, after their
        // users.
        m_supervisor.reset();
        m_folder.reset();
        m_timings.reset();
    }

    void commandIdIsARandomVersionFourUuid()
    {
        // The 4 opening the third group is the UUID version, and 8, 9, a or b opening the fourth
        // is the variant. Upper-case digits fail.
        static const QRegularExpression shape(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_qs);
        QSet<QString> seen;
        for (int i = 0; i < 64; ++i) {
            const QString id = newViewerCommandId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A repeated id would collapse in the set and leave fewer than 64.
        QCOMPARE(seen.size(), 64);
    }

    void acknowledgement_data()
    {
        QTest::addColumn<QString>("ack"); // %1 stands for the request's own id
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ackStays");

        const QString otherId = u"0f8fad5b-d9cb-469f-a165-70867728950e"_qs;
        // The newline is optional: the refusals below and the reply in
        // secondCommandWhileOneWaits() are taken without one.
        QTest::newRow("matching id") << u"OK|RESTORE|%1\n"_qs << true << QString() << false;
        // This text has no %1, so it is written as it stands and its id differs from the
        // request's.
        QTest::newRow("other id waits for the time-out")
            << u"OK|RESTORE|"_qs + otherId << false << timedOut << true;
        QTest::newRow("other command waits for the time-out")
            << u"OK|GRACEFUL_EXIT|%1"_qs << false << timedOut << true;
        // Two fields without an id count as a file still being written, so it is neither taken nor
        // removed.
        QTest::newRow("unfinished write waits for the time-out")
            << u"OK|RESTORE"_qs << false << timedOut << true;
        // With the command and id matching, a first field other than OK is a refusal. It ends the
        // wait at once, and the fixed text fills in for the missing message.
        QTest::newRow("refusal without message")
            << u"BUSY|RESTORE|%1"_qs << false << refused << false;
        QTest::newRow("refusal with a blank message")
            << u"NO|RESTORE|%1|   "_qs << false << refused << false;
        // Everything after the third bar is the message, and just its ends are trimmed.
        QTest::newRow("refusal message with bars comes whole")
            << u"NO|RESTORE|%1| window busy | try later \n"_qs << false
            << u"window busy | try later"_qs << false;
        QTest::newRow("lower-case ok is a refusal")
            << u"ok|RESTORE|%1"_qs << false << refused << false;
    }

    void acknowledgement()
    {
        QFETCH(QString, ack);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(bool, ackStays);
        // The scenario has no answer step, so the acknowledgement comes from the test alone.
        launch({u"hang"_qs});

        QElapsedTimer clock;
        clock.start();
        // A QCoro task runs at once up to its first suspension, so the request is already on disk
        // when this call returns and can be read without the event loop.
        QCoro::Task<ViewerCommandResult> sending =
            sendViewerCommand(m_supervisor.get(), u"RESTORE"_qs);
        const QString id = requestedId(u"RESTORE"_qs);
        QVERIFY(!id.isEmpty());
        // No temporary file named after the request and its id may remain beside the finished
        // request.
        QVERIFY(!QFileInfo::exists(folderPath(requestName + u'.' + id + u".tmp"_qs)));
        // arg() warns when a text has no place marker, so it is called just for rows with %1.
        answer(ack.contains(u"%1"_qs) ? ack.arg(id) : ack);
        const ViewerCommandResult result = test::waitForTask(std::move(sending));

        QCOMPARE(result, (ViewerCommandResult{ok, message}));
        // An acknowledgement that was taken is deleted, while one that was ignored stays in the
        // folder.
        QCOMPARE(QFileInfo::exists(folderPath(ackName)), ackStays);
        if (message == timedOut)
            QVERIFY(clock.elapsed() >= timings().viewerCommandWait.count());
        // The busy mark has to clear after success, refusal and time-out alike, or the next
        // command would be refused.
        QVERIFY(!m_supervisor->commandBusy());
    }

    // A command sent while another waits is refused at once and leaves the first alone.
    void secondCommandWhileOneWaits()
    {
        launch({u"hang"_qs});
        QCoro::Task<ViewerCommandResult> first =
            sendViewerCommand(m_supervisor.get(), u"RESTORE"_qs);
        const QString id = requestedId(u"RESTORE"_qs);
        QVERIFY(!id.isEmpty());

        // The 50 ms allowed here are far below the 600 ms command wait, so a second command that
        // queued behind the first would fail the test.
        const ViewerCommandResult second =
            test::waitForTask(sendViewerCommand(m_supervisor.get(), u"GRACEFUL_EXIT"_qs), 50ms);
        QCOMPARE(second, (ViewerCommandResult{false, u"이전 원격 화면 명령을 처리 중입니다."_qs}));
        // The request file still holds the first id, so the refused command did not overwrite it.
        QCOMPARE(requestedId(u"RESTORE"_qs), id);

        answer(u"OK|RESTORE|"_qs + id);
        QCOMPARE(test::waitForTask(std::move(first)), (ViewerCommandResult{true, {}}));
        // The next command goes out again.
        QCoro::Task<ViewerCommandResult> third =
            sendViewerCommand(m_supervisor.get(), u"RESTORE"_qs);
        QVERIFY(!requestedId(u"RESTORE"_qs).isEmpty());
        // A fresh id keeps a late acknowledgement of the first command from matching the third.
        QVERIFY(requestedId(u"RESTORE"_qs) != id);
        // Nobody answers the third command, so it has to run into its own time-out.
        QCOMPARE(test::waitForTask(std::move(third)).message, timedOut);
    }

    void withoutConnectorNothingIsWritten()
    {
        const ViewerCommandResult result =
            test::waitForTask(sendViewerCommand(m_supervisor.get(), u"RESTORE"_qs));
        QCOMPARE(result,
                 (ViewerCommandResult{false, u"원격 화면 프로세스가 실행 중이 아닙니다."_qs}));
        // The check for a running process comes before the write, so no request is left for a
        // later viewer to find.
        QVERIFY(!QFileInfo::exists(folderPath(requestName)));
    }

    void gracefulStop_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stillRunning");

        QTest::newRow("acknowledged and ended")
            << QStringList{u"serve"_qs} << true
            << u"GFE 정상 정리와 프로세스 종료를 확인했습니다."_qs << false;
        // The message names 4 seconds as fixed text, although init() cuts the real wait to 500 ms.
        QTest::newRow("acknowledged but stays")
            << QStringList{u"keep-running-after-exit"_qs, u"serve"_qs} << false
            << u"GFE 정상 종료 응답 뒤 프로세스가 4초 안에 종료되지 않았습니다."_qs << true;
        // The answer step stands before serve, so it is in force when the command arrives.
        QTest::newRow("never acknowledged")
            << QStringList{u"answer GRACEFUL_EXIT none"_qs, u"serve"_qs} << false << timedOut
            << true;
        QTest::newRow("refused with a message")
            << QStringList{u"answer GRACEFUL_EXIT DENIED streaming|locked"_qs, u"serve"_qs} << false
            << u"streaming|locked"_qs << true;
    }

    void gracefulStop()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(bool, stillRunning);
        launch(steps, 21);

        const ViewerCommandResult result =
            test::waitForTask(gracefulStopViewer(m_supervisor.get()));
        QCOMPARE(result, (ViewerCommandResult{ok, message}));
        // A stop never kills: a viewer that stays is left to its owner.
        QCOMPARE(m_supervisor->process() != nullptr, stillRunning);
        // Ends the process that the graceful stop left running, before cleanup() removes its
        // folder.
        if (stillRunning)
            QVERIFY(test::waitForTask(m_supervisor->stopEngineProcess()));
    }

    void gracefulStopWithoutConnector()
    {
        // With no process the goal is already met, so this is a success, whereas
        // sendViewerCommand() reports a failure in the same state.
        QCOMPARE(test::waitForTask(gracefulStopViewer(m_supervisor.get())),
                 (ViewerCommandResult{true, u"원격 화면 프로세스가 이미 종료되었습니다."_qs}));
    }

    // Only a viewer of modes 21 and 22 whose window closed is restored, and a later close
    // of the restored window counts again.
    void restoreInPlace_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("windowClosed");
        QTest::addColumn<bool>("ok");
        QTest::newRow("mode 21, window closed") << 21 << true << true;
        QTest::newRow("mode 22, window closed") << 22 << true << true;
        QTest::newRow("mode 21, window open") << 21 << false << false;
        QTest::newRow("mode 11, window closed") << 11 << true << false;
    }

    void restoreInPlace()
    {
        QFETCH(int, mode);
        QFETCH(bool, windowClosed);
        QFETCH(bool, ok);
        QStringList steps{u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"out KAVNIR_EVENT:FIRST_FRAME"_qs};
        if (windowClosed)
            steps << u"out KAVNIR_EVENT:VIEW_CLOSED|4400|closed"_qs;
        launch(steps << u"serve"_qs, mode);
        // The events arrive through the event loop after the launch, so the restore has to wait
        // until they are seen. Otherwise a row with a closed window could be judged as open.
        QTRY_VERIFY(m_supervisor->seen().processReady);
        if (windowClosed)
            QTRY_VERIFY(m_supervisor->seen().viewClosed);

        const ViewerCommandResult result =
            test::waitForTask(restoreViewerInPlace(m_supervisor.get()));
        QCOMPARE(result.ok, ok);
        if (!ok) {
            // An open window and an unsuitable mode give the same message, and both are turned
            // down before a request is written.
            QCOMPARE(result.message, u"복원할 GFE 원격 화면이 없습니다."_qs);
            QVERIFY(!QFileInfo::exists(folderPath(requestName)));
        } else {
            // Success clears both records of the close. If one stayed set, a later close could not
            // be told from the old one.
            QVERIFY(!m_supervisor->gfeViewerClosed());
            QVERIFY(!m_supervisor->seen().viewClosed);
        }
        QVERIFY(test::waitForTask(m_supervisor->stopEngineProcess()));
    }

    // The viewer reports one close on its output and in its stream log; the output line
    // stops the log tail before it reaches the log's line. The restore must not read that
    // line afterwards as a second close, while a close after the restore still counts.
    void restoreNeverReadsAnEarlierCloseAgain()
    {
        int closes = 0;
        launch({u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"out KAVNIR_EVENT:FIRST_FRAME"_qs,
                u"append stremlog.txt first frame shown\\n"_qs, u"sleep 300"_qs,
                u"out KAVNIR_EVENT:VIEW_CLOSED|4400|closed"_qs,
                u"append stremlog.txt Window close event\\n"_qs, u"serve"_qs},
               21, [&closes](const EngineEvent &event) {
                   if (event.type == EngineRuntimeEventType::viewClosed)
                       ++closes;
               });
        QTRY_COMPARE(closes, 1);
        // A log that does not exist yet gives false, so QTRY_VERIFY simply tries again.
        const auto logHolds = [this](const QByteArray &text) {
            QFile log(folderPath(u"stremlog.txt"_qs));
            return log.open(QIODevice::ReadOnly) && log.readAll().contains(text);
        };
        // The log's close line must exist before the restore. Written later, it would be a new
        // close and not the old one this test is about.
        QTRY_VERIFY(logHolds("Window close event"));

        QVERIFY(test::waitForTask(restoreViewerInPlace(m_supervisor.get())).ok);
        // Several marker polls pass over the log.
        QTest::qWait(int(timings().markerPoll.count()) * 4);
        QCOMPARE(closes, 1);
        QVERIFY(!m_supervisor->gfeViewerClosed());

        // Appending keeps the earlier close line in place, so the count reaches 2 only if the new
        // line alone is read as a close.
        QFile log(folderPath(u"stremlog.txt"_qs));
        QVERIFY(log.open(QIODevice::Append));
        log.write("SDL_QUIT received\n");
        log.close();
        QTRY_COMPARE(closes, 2);
        QVERIFY(m_supervisor->gfeViewerClosed());
        QVERIFY(test::waitForTask(m_supervisor->stopEngineProcess()));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestViewerCommands)
#include "tst_viewercommands.moc"
