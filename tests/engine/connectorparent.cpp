// A launcher in miniature for the lifetime test: starts the connector found in the folder
// given as its one argument through the real supervisor, prints the connector's process
// id and then waits until it is killed.
#include "engine/enginesupervisor.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QCoro::Task<> startConnector(kavnir::EngineSupervisor *supervisor)
{
    kavnir::ConnectorLaunchOptions options;
    options.test = true;
    options.basePort = 38989;
    const kavnir::EngineSupervisor::EventListener listener = [](const kavnir::EngineEvent &) {
    };
    const kavnir::EngineSupervisor::ExitCallback onExit = [](int) {
        QCoreApplication::exit(3);
    };
    auto launch = supervisor->launchConnector(listener, onExit, options);
    const kavnir::EngineLaunchResult result = co_await std::move(launch);
    if (!result.ok || !supervisor->process()) {
        std::fprintf(stderr, "launch failed: %s\n", qPrintable(result.message));
        QCoreApplication::exit(2);
        co_return;
    }
    std::printf("CONNECTOR %lld\n", static_cast<long long>(supervisor->process()->processId()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 1;
    kavnir::EngineSupervisor supervisor(QString::fromLocal8Bit(argv[1]));
    QCoro::Task<> running = startConnector(&supervisor);
    return app.exec();
}
