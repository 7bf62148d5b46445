#include "testenvironment.h"

#include "common/clock.h"
#include "common/timings.h"

#include <QCoreApplication>

namespace kavnir::test {

QString binaryDir()
{
    const QString fromEnv = qEnvironmentVariable("KAVNIR_TEST_BINARY_DIR");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

ScopedTimings::~ScopedTimings()
{
    resetTimings();
    resetWallClock();
}

} // namespace kavnir::test
