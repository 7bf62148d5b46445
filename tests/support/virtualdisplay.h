#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace kavnir::test {

// An X server of the test's own (Xvfb), so that a launcher process draws through a window
// system as on a member's desktop rather than into memory only: the embedded browser
// takes other paths there, and a fault of the exit shows only on them. Xvfb picks a free
// display number and reports it.
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    // Stops the server.
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Starts the server; false when it is missing or did not come up in time.
    bool start(int timeoutMs = 10000);
    // The variables that send a program's windows to this display.
    QProcessEnvironment environment() const;

private:
    QProcess m_server;
    QString m_name;
};

} // namespace kavnir::test
