// Runs the stand-in service on a loopback port for trying the launcher by hand:
//   kavnir_standin_service <fixture.json> [port]
// Prints the base URL to give the launcher, then one line per request.
// KAVNIR_STANDIN_MINUTES_PER_SECOND speeds up billed time for a demo (e.g. 1 bills a
// minute every real second). KAVNIR_STANDIN_PUBLISHED_VERSION publishes that version
// text in version.txt (e.g. v260916a, newer than the launcher) with the signed stand-in
// installer. KAVNIR_STANDIN_STAMPS=1 starts each request line with "@" and the monotonic
// clock in nanoseconds, for the benchmark's latencies. Standard input takes operator
// commands (standinoperatorconsole.h).
#include "standinaccountsite.h"
#include "standinadminpin.h"
#include "standincontrolchannel.h"
#include "standinhandoffdesk.h"
#include "standininquiryhandler.h"
#include "standinnoticesite.h"
#include "standinoperatorconsole.h"
#include "standinparkhandlers.h"
#include "standinreporthandlers.h"
#include "standinseathandlers.h"
#include "standinservice.h"
#include "standinupdatesite.h"
#include "standinwaitqueuehandlers.h"
#include "standinwatchhandlers.h"

#include <QCoreApplication>
#include <QTextStream>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || arguments.size() > 3) {
        err << "usage: kavnir_standin_service <fixture.json> [loopback port]\n";
        return 2;
    }
    bool portOk = true;
    const uint port = arguments.size() == 3 ? arguments.at(2).toUInt(&portOk) : 0;
    if (!portOk || port > 65535) {
        err << "port must be a number from 0 to 65535\n";
        return 2;
    }
    QString error;
    auto state = kavnir::standin::StandinState::fromFile(arguments.at(1), &error);
    if (!state) {
        err << error << '\n';
        return 1;
    }
    kavnir::standin::StandinService service(std::move(*state));
    kavnir::standin::installSeatHandlers(service);
    kavnir::standin::installWaitQueueHandlers(service);
    auto *updates = new kavnir::standin::StandinUpdateSite(service);
    if (const QString version = qEnvironmentVariable("KAVNIR_STANDIN_PUBLISHED_VERSION");
        !version.isEmpty()) {
        updates->config().publishedVersion = version;
    }
    kavnir::standin::installReportHandlers(service);
    kavnir::standin::installInquiryHandler(service);
    new kavnir::standin::StandinAccountSite(service);
    kavnir::standin::StandinNoticeSite notices(service);
    new kavnir::standin::StandinAdminPin(service);
    kavnir::standin::installWatchHandlers(service);
    auto parks = kavnir::standin::installParkHandlers(service);
    // Stands in for the member's phone: the code a hand-over sends is shown here to type.
    auto *handoffs = new kavnir::standin::StandinHandoffDesk(service);
    handoffs->keepMovedSeatsIn(parks);
    handoffs->setCodeAnnouncer([&out](const QString &userId, const QString &code) {
        out << "hand-over code for " << userId << ": " << code << Qt::endl;
    });
    kavnir::standin::StandinControlChannel *channel = &service.controlChannel();
    handoffs->setReleasePush([channel](const QString &sessionKey, const QJsonObject &message) {
        channel->push(sessionKey, message);
    });
    bool factorOk = false;
    const double factor =
        qEnvironmentVariable("KAVNIR_STANDIN_MINUTES_PER_SECOND").toDouble(&factorOk);
    if (factorOk && factor > 0)
        service.state().setMinutesPerSecond(factor);
    const bool stamped = qEnvironmentVariableIntValue("KAVNIR_STANDIN_STAMPS") == 1;
    const auto print = [&out, stamped](const QString &line) {
        if (stamped) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            out << '@' << qint64(std::chrono::nanoseconds(now).count()) << ' ';
        }
        out << line << Qt::endl;
    };
    QObject::connect(&service, &kavnir::standin::StandinService::requestHandled, &app, print);
    kavnir::standin::StandinOperatorConsole console(service, print);
    if (!service.listen(quint16(port))) {
        err << "cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }
    out << service.baseUrl().toString() << Qt::endl;
    return app.exec();
}
