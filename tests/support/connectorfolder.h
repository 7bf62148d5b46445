#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kavnir {
class EngineSupervisor;
}

namespace kavnir::test {

// The stand-in connector copied into a folder of its own under the name the launcher
// starts, the supervisor that runs it from there, and the files that steer what it
// plays. Throws when the copy fails, which fails the test instead of letting it run
// without a connector; the scenario hook is cleared when it leaves scope, so no later
// test plays this one's scenario.
class ConnectorFolder
{
public:
    explicit ConnectorFolder(const QString &connectorFile);
    ~ConnectorFolder();
    ConnectorFolder(const ConnectorFolder &) = delete;
    ConnectorFolder &operator=(const ConnectorFolder &) = delete;

    EngineSupervisor *engine() const { return m_engine.get(); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // The steps the next connector started plays, one a line.
    void useScenario(const QByteArray &steps);
    // The running connector's member closes the remote window, in a scenario that
    // waits for this cue.
    void cueWindowClose();

private:
    QTemporaryDir m_folder;
    // Declared after the folder, so it goes before the folder its connector runs from.
    std::unique_ptr<EngineSupervisor> m_engine;
};

} // namespace kavnir::test
