/*
 * Runs Xvfb as a child process and learns its display number from standard output. start() has to
 * succeed before environment() is used, because the display name is empty until then.
 */
#include "virtualdisplay.h"

#include <QTest>

namespace kavnir::test {

VirtualDisplay::~VirtualDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

bool VirtualDisplay::start(int timeoutMs)
{
    const QString program = QStringLiteral(KAVNIR_XVFB);
    // CMake's find_program leaves a value ending in NOTFOUND when it finds nothing.
    if (program.isEmpty() || program.endsWith(u"NOTFOUND")) {
        qWarning("Xvfb is missing; scripts/setup.sh installs it");
        return false;
    }
    m_server.setProgram(program);
    // The display number comes on standard output once the server takes connections.
    m_server.setArguments({u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs, u"1280x800x24"_qs,
                           u"-nolisten"_qs, u"tcp"_qs});
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start();
    // The wait also ends when the server exits, so a failed start does not use up the whole
    // time-out; the line is checked for again below.
    const bool reported = QTest::qWaitFor(
        [this] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; },
        timeoutMs);
    if (!reported || !m_server.canReadLine())
        return false;
    bool number = false;
    const QString display = QString::fromLatin1(m_server.readLine()).trimmed();
    display.toUInt(&number);
    if (!number)
        return false;
    // The reported line "99\n" becomes ":99".
    m_name = u':' + display;
    return true;
}

QProcessEnvironment VirtualDisplay::environment() const
{
    QProcessEnvironment variables;
    variables.insert(u"DISPLAY"_qs, m_name);
    variables.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    return variables;
}

} // namespace kavnir::test
