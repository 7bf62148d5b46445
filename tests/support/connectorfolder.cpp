/*
 * Sets up a temporary folder from which a supervisor can run a copy of the connector. The
 * connector's steps go into a file whose path is put in an environment variable, so a scenario
 * must be written before the connector starts; the window cue is an empty file that can be added
 * while it runs.
 */
#include "connectorfolder.h"

#include "engine/enginesupervisor.h"

#include <QFile>
#include <QtGlobal>

#include <stdexcept>

namespace kavnir::test {

namespace {

const char scenarioVariable[] = "KAVNIR_STANDIN_SCENARIO";

[[noreturn]] void failSetUp(const QString &why)
{
    // QtTest reports only that an exception escaped; the log says which.
    qCritical("connector set-up failed: %s", qPrintable(why));
    throw std::runtime_error(why.toStdString());
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        failSetUp(u"cannot write "_qs + path);
}

} // namespace

ConnectorFolder::ConnectorFolder(const QString &connectorFile)
{
    if (!m_folder.isValid())
        failSetUp(u"no temporary folder"_qs);
    if (!QFile::copy(connectorFile, m_folder.filePath(u"VaskelV4.exe"_qs)))
        failSetUp(u"cannot copy "_qs + connectorFile);
    m_engine = std::make_unique<EngineSupervisor>(m_folder.path());
}

ConnectorFolder::~ConnectorFolder()
{
    qunsetenv(scenarioVariable);
}

void ConnectorFolder::useScenario(const QByteArray &steps)
{
    const QString scenario = m_folder.filePath(u"scenario.txt"_qs);
    // A second call replaces the earlier steps, since opening for writing empties the file.
    writeFile(scenario, steps);
    qputenv(scenarioVariable, QFile::encodeName(scenario));
}

void ConnectorFolder::cueWindowClose()
{
    writeFile(m_folder.filePath(u"standin_close_window.txt"_qs), QByteArray());
}

} // namespace kavnir::test
