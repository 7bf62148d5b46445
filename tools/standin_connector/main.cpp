// A stand-in for the streaming connector: opens its sealed launch context and plays
// a scenario of event lines, marker files and viewer-command answers, so the
// launcher's engine supervisor can be run against a real child process.

#include "buildsettings.h"
#include "scenarioplayer.h"
#include "standinlaunchcontext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cstdio>

using namespace kavnir::standin;

namespace {

// The launcher reads this error number as an invalid launch context.
constexpr int invalidContextExitCode = 97;

int refuseContext(const QString &why)
{
    const QByteArray line = "[ERR4097] launch context invalid: " + why.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return invalidContextExitCode;
}

QStringList scenarioSteps()
{
    const QString path = qEnvironmentVariable("KAVNIR_STANDIN_SCENARIO");
    if (path.isEmpty()) {
        return ScenarioPlayer::healthySteps();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {u"err standin: scenario file cannot be read"_qs, u"exit 2"_qs};
    }
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 1) {
        return refuseContext(u"expected exactly one argument"_qs);
    }
    LaunchContextOpening opening = openLaunchContext(
        arguments.first(), QByteArray(kavnir::build::launchContextKey),
        QByteArray(kavnir::build::launchContextLabel), QDateTime::currentMSecsSinceEpoch());
    if (!opening.context) {
        return refuseContext(opening.error);
    }
    ScenarioPlayer player(QDir(QCoreApplication::applicationDirPath()), *opening.context,
                          arguments);
    return player.play(scenarioSteps());
}
