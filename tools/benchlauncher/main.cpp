/*
 * Runs the launcher with the benchmark's driver attached to its window; the tally and the
 * shortened timings are set up before the application object exists.
 */
#include "app/startup.h"
#include "benchdriver.h"
#include "benchtimings.h"
#include "processcounts.h"
#include "ui/embeddedbrowser.h"

#include <QGuiApplication>

#include "app/staticqmlplugin.h"

int main(int argc, char *argv[])
{
    kavnir::bench::startObjectTally();
    // An unset variable converts to 0, which changes no timing.
    kavnir::bench::shrinkSessionTimings(qEnvironmentVariable("KAVNIR_BENCH_SHRINK").toDouble());
    kavnir::prepareEmbeddedBrowser();
    QGuiApplication app(argc, argv);
    const kavnir::StartedLauncher started =
        kavnir::startLauncher(app, kavnir::parseStartupOptions(app));
    if (!started.window)
        return 1;
    kavnir::bench::BenchDriver driver(started.window);
    return app.exec();
}
