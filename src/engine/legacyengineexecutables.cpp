/*
 * Walks a fixed list of names and skips the absent ones; a failed removal returns at once, so the
 * names after it are not tried in that call.
 */
#include "engine/legacyengineexecutables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavnir {

void deleteLegacyEngineExecutables(const QString &launcherFolder)
{
    static const QStringList retired{u"lyra71q4z8.exe"_qs, u"brisk.exe"_qs, u"varnok.exe"_qs};
    const QDir folder(launcherFolder);
    for (const QString &name : retired) {
        const QString path = folder.filePath(name);
        if (!QFileInfo::exists(path))
            continue;
        if (!QFile::remove(path))
            return;
    }
}

} // namespace kavnir
