/*
 * Follows a sound request from playSound() through the name filter and SoundChannel to a handler
 * and on to the system's player. Fakes stand at two depths: FakeSoundHandler replaces everything
 * behind the channel, while FakeSoundPlayer sits behind the real NativeSoundHandler. Both record
 * their calls and can be told to fail. The channel's handler is static state shared by all tests,
 * so cleanup() removes it after each one. Errors travel as exceptions through the awaited tasks,
 * and failureOf() turns them into words to compare.
 */
#include "platform/soundplayer.h"
#include "system/nativesoundhandler.h"
#include "system/playsound.h"
#include "system/soundchannel.h"
#include "system/standinsoundhandler.h"
#include "taskwait.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// The outcome FakeSoundHandler gives once it resumes. The two errors are kept apart because
// playSound() swallows the first and passes on the second.
enum class Answer
{
    ok,
    channelError,
    otherError
};

// A native side that answers on a later event-loop turn, as the host's handler does.
class FakeSoundHandler : public kavnir::SoundChannelHandler
{
public:
    // The arguments are taken by value because the coroutine suspends below; references could
    // outlive what the caller passed.
    QCoro::Task<void> handle(QString method, QVariantMap arguments) override
    {
        // Recorded before suspending, so failing calls are logged too. The form is method:sound,
        // which makes a stop without arguments "stop:".
        calls << (method + u':' + arguments.value(u"sound"_qs).toString());
        QTimer turn;
        turn.setSingleShot(true);
        // A zero timeout fires on a later pass of the event loop, so the caller really has to wait
        // for the answer.
        turn.start(0);
        co_await turn;
        // Thrown after the suspension, the error reaches the caller when it awaits the task, not
        // from the call that created it.
        if (answer == Answer::channelError)
            throw kavnir::SoundChannelError("device busy");
        if (answer == Answer::otherError)
            throw std::logic_error("broken caller");
    }

    QStringList calls;
    Answer answer = Answer::ok;
};

// What a task failed with, as a word a table compares; none when it completed.
QCoro::Task<QString> failureOf(QCoro::Task<void> task)
{
    try {
        // An exception from the task is rethrown at this await, which is why the await has to be
        // inside the try block.
        co_await std::move(task);
    } catch (const kavnir::SoundChannelError &) {
        co_return u"channel"_qs;
    } catch (const std::logic_error &) {
        co_return u"logic"_qs;
    }
    // Completion gives an empty text; an exception of another type is not caught and passes to
    // whoever awaits this task.
    co_return QString();
}

// The system's player, recording what it was asked.
class FakeSoundPlayer : public kavnir::platform::SoundPlayer
{
public:
    bool play(const std::string &sound) override
    {
        // The call is recorded even when the player is set to refuse it, so a test can tell a
        // refusal from a request that never arrived.
        calls << u"play:"_qs + QString::fromStdString(sound);
        return works;
    }
    bool stop() override
    {
        // Has no colon, unlike the "stop:" that FakeSoundHandler records.
        calls << u"stop"_qs;
        return works;
    }

    QStringList calls;
    // False makes both play() and stop() report failure.
    bool works = true;
};

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestPlaySound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void normalize_data();
    void normalize();
    void channelCalls_data();
    void channelCalls();
    void channelErrorsAreIgnored_data();
    void channelErrorsAreIgnored();
    void otherErrorsPassOn();
    void standInAnswersPlayAndStop();
    void nativeHandlerDrivesThePlayer_data();
    void nativeHandlerDrivesThePlayer();
    void playSoundReachesTheNativePlayer();
};

void TestPlaySound::cleanup()
{
    // Without this a handler would carry over into the next test, and the rows that expect no
    // handler would find one.
    kavnir::SoundChannel::setHandler(nullptr);
}

void TestPlaySound::normalize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The text after the last slash or backslash is trimmed, lower-cased and freed of one .wav
    // ending: C:\\sounds\\E444.WAV gives e444.
    QTest::newRow("windows path upper case") << u"C:\\sounds\\E444.WAV"_qs << u"e444"_qs;
    QTest::newRow("bare e444") << u"e444"_qs << u"e444"_qs;
    QTest::newRow("111 with wav and blanks") << u"  111.wav "_qs << u"111"_qs;
    QTest::newRow("forward-slash path") << u"assets/sounds/111.wav"_qs << u"111"_qs;
    QTest::newRow("mixed separators") << u"a/b\\c/E444"_qs << u"e444"_qs;
    // Only known names pass. This one is turned down with or without its extension.
    QTest::newRow("bing") << u"bing"_qs << QString();
    QTest::newRow("bing.wav") << u"bing.wav"_qs << QString();
    QTest::newRow("other extension") << u"e444.mp3"_qs << QString();
    // Only one ending is removed, which leaves e444.wav, and that is not a known name.
    QTest::newRow("double wav") << u"e444.wav.wav"_qs << QString();
    // Nothing follows the last separator, so the name is empty and the folder's name is not used
    // in its place.
    QTest::newRow("trailing separator") << u"sounds/e444/"_qs << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestPlaySound::normalize()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // A rejected name is an empty optional; value_or() maps it to the empty text the table uses.
    QCOMPARE(kavnir::normalizeSoundName(name).value_or(QString()), expected);
}

void TestPlaySound::channelCalls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("path plays e444") << u"C:\\sounds\\E444.WAV"_qs << QStringList{u"play:e444"_qs};
    QTest::newRow("111 plays") << u"111"_qs << QStringList{u"play:111"_qs};
    // An unknown name makes no call at all, so it does not stop a sound that is already playing.
    QTest::newRow("bing makes no call") << u"bing"_qs << QStringList{};
    QTest::newRow("unknown wav makes no call") << u"ding.wav"_qs << QStringList{};
    // Empty or blank text is a request to stop, which sets it apart from an unknown name.
    QTest::newRow("empty stops") << QString() << QStringList{u"stop:"_qs};
    QTest::newRow("blank stops") << u"   "_qs << QStringList{u"stop:"_qs};
}

void TestPlaySound::channelCalls()
{
    QFETCH(QString, name);
    QFETCH(QStringList, calls);
    // The test keeps its own share of the handler so that it can read the recorded calls
    // afterwards.
    auto handler = std::make_shared<FakeSoundHandler>();
    kavnir::SoundChannel::setHandler(handler);
    kavnir::test::waitForTask(kavnir::playSound(name));
    QCOMPARE(handler->calls, calls);
}

void TestPlaySound::channelErrorsAreIgnored_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("name");
    QTest::newRow("no handler, play") << false << u"e444"_qs;
    QTest::newRow("no handler, stop") << false << QString();
    QTest::newRow("handler reports an error, play") << true << u"e444"_qs;
    QTest::newRow("handler reports an error, stop") << true << QString();
}

void TestPlaySound::channelErrorsAreIgnored()
{
    QFETCH(bool, registered);
    QFETCH(QString, name);
    auto handler = std::make_shared<FakeSoundHandler>();
    handler->answer = Answer::channelError;
    if (registered)
        kavnir::SoundChannel::setHandler(handler);
    // An empty text means playSound() completed normally although the channel had failed.
    QCOMPARE(kavnir::test::waitForTask(failureOf(kavnir::playSound(name))), QString());
    // The count shows that the failing handler was really reached when registered, so the row did
    // not pass merely because no call was made.
    QCOMPARE(handler->calls.size(), registered ? 1 : 0);
}

void TestPlaySound::otherErrorsPassOn()
{
    auto handler = std::make_shared<FakeSoundHandler>();
    handler->answer = Answer::otherError;
    kavnir::SoundChannel::setHandler(handler);
    // Only channel errors are swallowed; a std::logic_error must reach the caller.
    QCOMPARE(kavnir::test::waitForTask(failureOf(kavnir::playSound(u"e444"_qs))), u"logic"_qs);
}

void TestPlaySound::standInAnswersPlayAndStop()
{
    kavnir::SoundChannel::setHandler(std::make_shared<kavnir::StandInSoundHandler>());
    // Calls the channel directly, because playSound() would hide the errors this test looks for.
    QCOMPARE(kavnir::test::waitForTask(failureOf(
                 kavnir::SoundChannel::invokeMethod(u"play"_qs, {{u"sound"_qs, u"e444"_qs}}))),
             QString());
    QCOMPARE(kavnir::test::waitForTask(failureOf(kavnir::SoundChannel::invokeMethod(u"stop"_qs))),
             QString());
    // An unsupported method is reported as a channel error, not silently accepted.
    QCOMPARE(kavnir::test::waitForTask(failureOf(kavnir::SoundChannel::invokeMethod(u"pause"_qs))),
             u"channel"_qs);
}

void TestPlaySound::nativeHandlerDrivesThePlayer_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantMap>("arguments");
    QTest::addColumn<bool>("works");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("failure");
    const QVariantMap e444{{u"sound"_qs, u"e444"_qs}};
    QTest::newRow("play") << u"play"_qs << e444 << true << QStringList{u"play:e444"_qs}
                          << QString();
    // The player is asked once and returns false, which the handler turns into a channel error.
    QTest::newRow("play refused") << u"play"_qs << e444 << false << QStringList{u"play:e444"_qs}
                                  << u"channel"_qs;
    QTest::newRow("stop") << u"stop"_qs << QVariantMap() << true << QStringList{u"stop"_qs}
                          << QString();
    QTest::newRow("stop refused") << u"stop"_qs << QVariantMap() << false << QStringList{u"stop"_qs}
                                  << u"channel"_qs;
    // Without a sound the request fails before the player is called, hence the empty call list
    // even though the player works.
    QTest::newRow("play without a sound")
        << u"play"_qs << QVariantMap() << true << QStringList() << u"channel"_qs;
    QTest::newRow("unknown method")
        << u"pause"_qs << e444 << true << QStringList() << u"channel"_qs;
}

void TestPlaySound::nativeHandlerDrivesThePlayer()
{
    QFETCH(QString, method);
    QFETCH(QVariantMap, arguments);
    QFETCH(bool, works);
    QFETCH(QStringList, calls);
    QFETCH(QString, failure);
    // The handler works on this very object, so the calls it makes can be read from it below.
    FakeSoundPlayer player;
    player.works = works;
    kavnir::SoundChannel::setHandler(std::make_shared<kavnir::NativeSoundHandler>(player));
    QCOMPARE(
        kavnir::test::waitForTask(failureOf(kavnir::SoundChannel::invokeMethod(method, arguments))),
        failure);
    QCOMPARE(player.calls, calls);
}

void TestPlaySound::playSoundReachesTheNativePlayer()
{
    FakeSoundPlayer player;
    kavnir::SoundChannel::setHandler(std::make_shared<kavnir::NativeSoundHandler>(player));
    kavnir::test::waitForTask(kavnir::playSound(u"C:\\sounds\\E444.WAV"_qs));
    kavnir::test::waitForTask(kavnir::playSound(u"bing"_qs));
    kavnir::test::waitForTask(kavnir::playSound(QString()));
    // Three requests lead to two calls: the path becomes e444, bing is dropped by the name filter,
    // and the empty name becomes a stop.
    QCOMPARE(player.calls, (QStringList{u"play:e444"_qs, u"stop"_qs}));
    // The refusal becomes a channel error in the handler and is then swallowed by playSound(), so
    // the caller notices nothing.
    player.works = false;
    QCOMPARE(kavnir::test::waitForTask(failureOf(kavnir::playSound(u"e444"_qs))), QString());
}

QTEST_GUILESS_MAIN(TestPlaySound)
#include "tst_playsound.moc"
