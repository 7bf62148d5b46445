// The spectating viewer's benchmark (scripts/bench.sh):
//   kavnir_bench_viewer frames N   the per-frame cost against a plain decode (framecost.h)
//   kavnir_bench_viewer seat       the seat's frame endpoint alone (benchseat.h)
#include "benchseat.h"
#include "framecost.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == u"seat" && arguments.size() == 1)
        return kavnir::bench::runBenchSeat();
    bool ok = false;
    const int frames = arguments.value(1).toInt(&ok);
    if (arguments.value(0) == u"frames" && arguments.size() == 2 && ok && frames > 0)
        return kavnir::bench::runFrameCost(QCoreApplication::applicationFilePath(), frames);
    std::fprintf(stderr, "usage: kavnir_bench_viewer frames N | seat\n");
    return 2;
}
