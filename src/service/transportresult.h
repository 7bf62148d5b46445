#pragma once

#include <QJsonObject>
#include <QNetworkReply>
#include <QString>

#include <optional>

namespace kavnir {

// The ways a session or wait-queue request can fail. A refusal by the service is not
// among them: it arrives as a reply object with `ok` false.
enum class TransportFailureKind
{
    programExitPending, // the program-exit gate refused the operation
    timeout,            // the exchange outlasted its time-out
    httpStatus,         // a status outside 200-299
    format,             // the body is not JSON, or not a JSON object
    network,            // the HTTP client's own failure, passed on unchanged
};

struct TransportFailure
{
    TransportFailureKind kind;
    QString message;
    int httpStatus = 0;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
};

// Either the reply object or exactly one failure.
class TransportResult
{
public:
    TransportResult(QJsonObject reply)
        : m_reply(std::move(reply))
    {}
    TransportResult(TransportFailure failure)
        : m_failure(std::move(failure))
    {}

    bool isReply() const { return m_reply.has_value(); }
    const QJsonObject &reply() const { return *m_reply; }
    const TransportFailure &failure() const { return *m_failure; }

    // True only for a reply whose `ok` is the JSON true.
    bool isOk() const;

private:
    std::optional<QJsonObject> m_reply;
    std::optional<TransportFailure> m_failure;
};

inline constexpr char16_t programExitPendingState[] = u"PROGRAM_EXIT_1_PENDING";

} // namespace kavnir
