/*
 * Checks the signature of a downloaded installer and, if it passes, starts it elevated and silent.
 * A missing file, a missing platform service or a failed check gives false with nothing started.
 * The request and its result are logged next to the installer, where the installer is also told to
 * write its own log.
 */
#include "account/installerlaunch.h"

#include "account/updatelogging.h"
#include "buildsettings.h"
#include "common/clock.h"
#include "platform/platformservices.h"
#include "publisherkeypin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavnir {

namespace {

const QString handoffLogName = u"kavnir_update_handoff.log"_qs;
const QString installLogName = u"kavnir_update_install.log"_qs;

QString verdictText(platform::SignatureVerdict verdict)
{
    switch (verdict) {
    case platform::SignatureVerdict::trusted:
        return u"trusted"_qs;
    case platform::SignatureVerdict::untrusted:
        return u"untrusted"_qs;
    case platform::SignatureVerdict::wrongPublisher:
        return u"wrong publisher"_qs;
    case platform::SignatureVerdict::unreadable:
        // Leaves the switch for the shared return below, which also covers a value outside the
        // listed ones.
        break;
    }
    return u"unreadable"_qs;
}

} // namespace

QString installerParameters(const QString &installerFolder)
{
    // The path is quoted below so that a folder with spaces stays one argument: C:\My Files gives
    // /LOG="C:\My Files\kavnir_update_install.log".
    const QString log = QDir::toNativeSeparators(QDir(installerFolder).filePath(installLogName));
    return u"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /LOG=\""_qs + log + u"\""_qs;
}

void appendHandoffLog(const QString &installerFolder, const QString &text)
{
    QFile log(QDir(installerFolder).filePath(handoffLogName));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line =
        wallClockNow().toLocalTime().toString(Qt::ISODate) + u' ' + text + u"\r\n"_qs;
    log.write(line.toUtf8());
    log.flush();
}

bool launchInstallerElevated(const QString &installerFile)
{
    const QFileInfo info(installerFile);
    const platform::Services services = platform::services();
    if (!info.isFile() || !services.codeSignature || !services.elevatedRunner)
        return false;
    const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    platform::SignatureCheck check = services.codeSignature->openVerified(
        path.toStdString(), {build::installerPublisher, build::installerPublisherKeySha256});
    // Even a trusted verdict is refused without the checked program, because the start path below
    // comes from it and not from `path`.
    if (check.verdict != platform::SignatureVerdict::trusted || !check.program) {
        qCWarning(lcUpdate) << "installer not started, signature" << verdictText(check.verdict);
        return false;
    }
    // Written before the start, so a request line without a result line shows that the start did
    // not return.
    appendHandoffLog(folder, u"REQUEST file="_qs + path);
    const platform::ElevatedStart start = services.elevatedRunner->start(
        check.program->startPath(), installerParameters(folder).toStdString(),
        folder.toStdString());
    appendHandoffLog(folder, u"SHELLEXECUTE result="_qs + QString::number(start.resultCode) +
                                 u" accepted="_qs + (start.accepted ? u"true"_qs : u"false"_qs));
    return start.accepted;
}

} // namespace kavnir
