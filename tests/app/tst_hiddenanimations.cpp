#include "common/timings.h"
#include "connectorfolder.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "seat/seatsession.h"
#include "service/memberprofile.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// Every QML animation, animator and behaviour's animation derives from this class, which
// is private to Qt Quick; its name is enough to find them.
bool isAnimation(const QObject *object)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), "QQuickAbstractAnimation") == 0)
            return true;
    }
    return false;
}

// The item an animation draws on: the nearest item among its object parents (a
// property value source hangs off its item, a behaviour's animation off the behaviour).
QQuickItem *ownerItem(QObject *animation)
{
    for (QObject *node = animation->parent(); node; node = node->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(node))
            return item;
    }
    return nullptr;
}

// Walks the object tree and the visual tree, since items made by repeaters and loaders
// may hang only off the second.
void collectAnimations(QObject *node, QSet<QObject *> &seen, QList<QObject *> &found)
{
    if (seen.contains(node))
        return;
    seen.insert(node);
    if (isAnimation(node))
        found.append(node);
    for (QObject *child : node->children())
        collectAnimations(child, seen, found);
    if (auto *item = qobject_cast<QQuickItem *>(node)) {
        for (QQuickItem *child : item->childItems())
            collectAnimations(child, seen, found);
    }
}

QList<QObject *> runningAnimations(const LoadedMainWindow &main)
{
    QSet<QObject *> seen;
    QList<QObject *> found;
    collectAnimations(main.window(), seen, found);
    collectAnimations(main.window()->contentItem(), seen, found);
    QList<QObject *> running;
    for (QObject *animation : std::as_const(found)) {
        if (animation->property("running").toBool())
            running.append(animation);
    }
    return running;
}

bool drawsOnShownItem(QObject *animation)
{
    QQuickItem *item = ownerItem(animation);
    return item && item->isVisible() && item->window() && item->window()->isVisible();
}

QString describe(QObject *animation)
{
    QQuickItem *item = ownerItem(animation);
    const QQmlContext *context = qmlContext(animation);
    return QString::fromLatin1(animation->metaObject()->className()) + u" in "_qs +
           (context ? context->baseUrl().fileName() : u"?"_qs) + u" on "_qs +
           (item ? QString::fromLatin1(item->metaObject()->className()) : u"no item"_qs);
}

// The running animations that draw on nothing the member can see, described.
QStringList hiddenRunningAnimations(const LoadedMainWindow &main)
{
    QStringList hidden;
    for (QObject *animation : runningAnimations(main)) {
        if (!drawsOnShownItem(animation))
            hidden.append(describe(animation));
    }
    return hidden;
}

// A connector that reports its process but never its picture, keeping the screen on
// its endless progress bar.
constexpr char stalledScenario[] = "out KAVNIR_EVENT:PROCESS_READY\nsleep 30000\nexit 0\n";

// A healthy picture until the test's cue, then the member closes the remote window.
constexpr char closingScenario[] = "preset member-closes-window\n";

} // namespace

// An animation that keeps running while hidden makes the renderer draw without pause
// for as long as the state lasts: every screen state the member can sit in must leave
// only animations that are seen.
class TestHiddenAnimations : public QObject
{
    Q_OBJECT

public:
    enum class Stage
    {
        loginPage,
        lobby,
        connecting,
        connected,
        failure,
        remoteClosed
    };
    Q_ENUM(Stage)

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;

    void driveTo(const LoadedMainWindow &main, Stage stage)
    {
        switch (stage) {
        case Stage::loginPage:
            QTRY_VERIFY(isShown(main.findByViewKey(u"login-id-field"_qs)));
            return;
        case Stage::lobby:
            logIn(main);
            return;
        case Stage::connecting:
            logInAndConnect(main, m_connector->engine());
            QTRY_VERIFY(m_connector->engine()->process());
            return;
        case Stage::connected:
            logInAndConnect(main, m_connector->engine());
            QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs),
                                      u"STREAM ONLINE"_qs, 15000);
            return;
        case Stage::remoteClosed: {
            connectToBilling(main, m_connector->engine());
            if (QTest::currentTestFailed())
                return;
            m_connector->cueWindowClose();
            QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"detached-usage-orbit"_qs)),
                                     10000);
            QTRY_VERIFY_WITH_TIMEOUT(main.findByViewKey(u"detached-usage-orbit-opacity"_qs)
                                             ->property("opacity")
                                             .toReal() == 1.0,
                                     10000);
            return;
        }
        case Stage::failure:
            logInAndConnect(main, m_connector->engine());
            QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"ERROR 155"_qs,
                                      10000);
            QVERIFY(isShown(main.findByViewKey(u"connection-failure-lobby-button"_qs)));
            return;
        }
    }

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        forgetLoginFields();

        m_timings.emplace();
        useRoadTimings();
        timings().watchdogConnectLimit = 20000ms;
        m_service =
            std::make_unique<test::StandinFixture>(test::demoState(), test::StandinPart::seat);
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
    }

    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        m_timings.reset();
    }

    void noAnimationRunsUnseen_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::newRow("login page") << Stage::loginPage;
        QTest::newRow("lobby") << Stage::lobby;
        QTest::newRow("connecting") << Stage::connecting;
        QTest::newRow("connected") << Stage::connected;
        QTest::newRow("failure pane") << Stage::failure;
        QTest::newRow("remote screen closed") << Stage::remoteClosed;
    }

    void noAnimationRunsUnseen()
    {
        QFETCH(Stage, stage);
        if (stage == Stage::failure)
            m_service->state().refuseNext(u"start"_qs, u"NO_FREE_SEAT"_qs);
        if (stage == Stage::connecting || stage == Stage::remoteClosed)
            m_connector->useScenario(stage == Stage::connecting ? stalledScenario
                                                                : closingScenario);
        LoadedMainWindow main;
        QVERIFY(main.window());
        driveTo(main, stage);
        if (QTest::currentTestFailed())
            return;

        if (stage == Stage::remoteClosed) {
            // The orbit turns while billing goes on: the walk must see it running.
            const auto orbitTurns = [&main] {
                const QList<QObject *> running = runningAnimations(main);
                return std::any_of(running.cbegin(), running.cend(), [](QObject *animation) {
                    QQuickItem *item = ownerItem(animation);
                    return item && item->objectName() == u"detached-usage-orbit"_qs;
                });
            };
            QTRY_VERIFY(orbitTurns());
        }
        if (stage == Stage::connecting) {
            // The endless bar is the one animation a member watches here: the walk
            // must see it running, or the check below would prove nothing.
            QTRY_VERIFY(!runningAnimations(main).isEmpty());
        }
        // A transition may still be finishing when the state is reached; an animation
        // that runs on unseen after that never stops.
        QStringList hidden;
        QTRY_VERIFY2((hidden = hiddenRunningAnimations(main)).isEmpty(),
                     qPrintable(hidden.join(u", "_qs)));
        SeatSession *seat = controllerOf(main)->seat();
        if (seat->hasSession()) {
            // Every heartbeat turns the time checks off and on again, hidden or not, and
            // heartbeats go on for as long as the state lasts: just after one has come
            // back, nothing it changed may still be moving out of sight.
            QTRY_VERIFY(seat->isHeartbeatInFlight());
            QTRY_VERIFY(!seat->isHeartbeatInFlight());
            hidden = hiddenRunningAnimations(main);
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u", "_qs)));
        }
        saveScreenshot(main.window(),
                       QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') +
                           u".png"_qs);
        stopConnector(controllerOf(main), m_connector->engine());
    }
};

QTEST_MAIN(TestHiddenAnimations)
#include "tst_hiddenanimations.moc"
