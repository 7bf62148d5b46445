/*
 * Points LOCALAPPDATA at a temporary folder for the object's lifetime; a variable that was unset
 * before is removed again rather than left behind empty.
 */
#include "scopeduserfolder.h"

#include <QtGlobal>

namespace kavnir::test {

namespace {
const char userFolderVariable[] = "LOCALAPPDATA";
} // namespace

ScopedUserFolder::ScopedUserFolder()
{
    if (qEnvironmentVariableIsSet(userFolderVariable))
        m_saved = qgetenv(userFolderVariable);
    qputenv(userFolderVariable, m_folder.path().toUtf8());
}

ScopedUserFolder::~ScopedUserFolder()
{
    if (m_saved)
        qputenv(userFolderVariable, *m_saved);
    else
        qunsetenv(userFolderVariable);
}

} // namespace kavnir::test
