#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <functional>

namespace kavnir::standin {

class StandinService;

// The service operator's console of the stand-in run by hand or by the benchmark, one
// command a line on standard input:
//   end USERID   ends the member's running seat session as an operator's kick does and
//                pushes terminate_session to the launcher's control socket
// Each command is answered through `report`; an input that ends closes the console only.
class StandinOperatorConsole : public QObject
{
    Q_OBJECT

public:
    StandinOperatorConsole(StandinService &service, std::function<void(const QString &)> report,
                           QObject *parent = nullptr);

private:
    void readInput();
    void run(const QString &line);
    QString endMemberSession(const QString &userId);

    StandinService &m_service;
    std::function<void(const QString &)> m_report;
    QSocketNotifier m_input;
    QByteArray m_buffer;
    int m_commandCount = 0;
};

} // namespace kavnir::standin
