#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <optional>

namespace kavnir::test {

// A user folder of its own for the recovery store, which the launcher keeps in the
// member's local application data; the earlier folder comes back when it leaves scope.
class ScopedUserFolder
{
public:
    ScopedUserFolder();
    ~ScopedUserFolder();
    ScopedUserFolder(const ScopedUserFolder &) = delete;
    ScopedUserFolder &operator=(const ScopedUserFolder &) = delete;

private:
    std::optional<QByteArray> m_saved;
    QTemporaryDir m_folder;
};

} // namespace kavnir::test
