/*
 * Builds the in-process service a test talks to. Construction installs the chosen handler sets,
 * opens a port, and last writes the service's address and certificate file into the environment;
 * destruction puts the saved variables back. Set-up that cannot go on throws through failSetUp,
 * and so do the two state builders when their JSON cannot be read.
 */
#include "standinfixture.h"

#include "service/serviceendpoint.h"
#include "standincontrolchannel.h"
#include "standinseathandlers.h"
#include "standinwaitqueuehandlers.h"
#include "standinwatchhandlers.h"

#include <QtGlobal>

#include <stdexcept>

namespace kavnir::test {

namespace {

[[noreturn]] void failSetUp(const QString &why)
{
    // QtTest reports only that an exception escaped; the log says which.
    qCritical("stand-in set-up failed: %s", qPrintable(why));
    throw std::runtime_error(why.toStdString());
}

standin::StandinState checked(std::optional<standin::StandinState> state, const QString &error)
{
    if (!state) {
        failSetUp(u"fixture unreadable: "_qs + error);
    }
    // failSetUp does not return, so the optional holds a value here.
    return std::move(*state);
}

} // namespace

StandinFixture::StandinFixture(standin::StandinState state, StandinParts parts)
    : StandinService(std::move(state))
{
    install(parts);
    if (!listen(0)) {
        failSetUp(u"no loopback port to listen on"_qs);
    }
    // Port 0 leaves the choice to the system, so the address is known only once listen() has
    // succeeded. A throw above skips this class's destructor; since no variable has been changed
    // by then, there is nothing to put back.
    pointTheLauncherHere();
}

StandinFixture::~StandinFixture()
{
    // An optional holding empty bytes means the variable was set but empty, which differs from a
    // variable that was not set at all.
    for (const SavedVariable &saved : std::as_const(m_saved)) {
        if (saved.value) {
            qputenv(saved.name, *saved.value);
        } else {
            qunsetenv(saved.name);
        }
    }
}

QList<standin::StandinRequest> StandinFixture::requestsOf(const QString &op) const
{
    QList<standin::StandinRequest> found;
    for (const standin::StandinRequest &request : requests()) {
        if (request.op() == op) {
            found << request;
        }
    }
    return found;
}

standin::StandinSeatSession *StandinFixture::onlySeatSession()
{
    const QList<standin::StandinSeatSession> &sessions = state().seatSessions();
    // The list is const, so the single entry's key is looked up again to get a pointer the caller
    // can write through.
    return sessions.size() == 1 ? state().seatSession(sessions.constFirst().sessionKey) : nullptr;
}

void StandinFixture::install(StandinParts parts)
{
    if (parts.testFlag(StandinPart::seat)) {
        standin::installSeatHandlers(*this);
    }
    if (parts.testFlag(StandinPart::waitQueue)) {
        standin::installWaitQueueHandlers(*this);
    }
    if (parts.testFlag(StandinPart::reports)) {
        m_reports = standin::installReportHandlers(*this);
    }
    if (parts.testFlag(StandinPart::watch)) {
        standin::installWatchHandlers(*this);
    }
    if (parts.testFlag(StandinPart::parking)) {
        m_parkBook = standin::installParkHandlers(*this);
    }
    if (parts.testFlag(StandinPart::updateSite)) {
        m_updateSite = new standin::StandinUpdateSite(*this);
    }
    if (parts.testFlag(StandinPart::accountSite)) {
        m_accountSite = new standin::StandinAccountSite(*this);
    }
    if (parts.testFlag(StandinPart::inquiries)) {
        m_inquiries = standin::installInquiryHandler(*this);
    }
    if (parts.testFlag(StandinPart::handoffs)) {
        m_handoffDesk = new standin::StandinHandoffDesk(*this);
        // The park book is filled in by the parking branch, which therefore has to run before this
        // one. With handoffs but without parking, the desk is handed a null book.
        m_handoffDesk->keepMovedSeatsIn(m_parkBook);
        standin::StandinControlChannel *channel = &controlChannel();
        // The callback holds a plain pointer to the channel, so the channel must live for as long
        // as the desk may push a release.
        m_handoffDesk->setReleasePush(
            [channel](const QString &sessionKey, const QJsonObject &message) {
                channel->push(sessionKey, message);
            });
    }
}

void StandinFixture::pointTheLauncherHere()
{
    const QList<std::pair<const char *, QByteArray>> hooks{
        {serviceHostEnvironment, baseUrl().toString().toUtf8()},
        {serviceCaFileEnvironment, QByteArrayLiteral(KAVNIR_STANDIN_CA_FILE)}};
    for (const auto &[name, value] : hooks) {
        // Saved before qputenv overwrites it. Only the pointer to the name is kept, so the names
        // must outlive the fixture.
        SavedVariable saved{name, std::nullopt};
        if (qEnvironmentVariableIsSet(name)) {
            saved.value = qgetenv(name);
        }
        m_saved << saved;
        qputenv(name, value);
    }
}

standin::StandinState oneSeatState()
{
    QString error;
    auto state = standin::StandinState::fromJson(
        R"({"members": [{"userid": "demo1234", "password": "demo5678", "remainingMinutes": 600}],
            "seats": [{"shopCode": "PB001", "shopName": "데모", "seatNumber": "1",
                       "address": "127.0.0.1", "pin": "4821"}]})",
        &error);
    return checked(std::move(state), error);
}

standin::StandinState demoState()
{
    QString error;
    auto state =
        standin::StandinState::fromFile(QString::fromUtf8(KAVNIR_STANDIN_DEMO_FIXTURE), &error);
    return checked(std::move(state), error);
}

} // namespace kavnir::test
