#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>

class QHttpServerRequest;
class QHttpServerResponder;

namespace kavnir::standin {

class StandinService;

// The admin PIN look-up: checks the admin client marker and the admin password on the
// service side, answers a seat's PIN scrambled as the service scrambles values, and
// answers each wrong password in a row later than the one before.
class StandinAdminPin : public QObject
{
public:
    explicit StandinAdminPin(StandinService &service);

    static QString developmentPassword() { return QStringLiteral("admin-dev-pass"); }
    // The wait before the answer to the `failures`-th wrong password in a row.
    static std::chrono::milliseconds refusalDelay(int failures);

    int lookups() const { return m_lookups; }
    int failuresInARow() const { return m_failuresInARow; }

private:
    void serve(const QHttpServerRequest &request, QHttpServerResponder &&responder);

    StandinService &m_service;
    int m_lookups = 0;
    int m_failuresInARow = 0;
};

} // namespace kavnir::standin
