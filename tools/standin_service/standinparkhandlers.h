#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavnir::standin {

class StandinService;
struct StandinRequest;

// The service's record of one seat kept for a member between park and resume.
struct StandinParkRecord
{
    enum class Stage
    {
        prepared,
        parked,
        resumed,
        cleared
    };

    QString sessionKey;
    QString userId;
    QString intentId;
    QString deviceId;
    QString resumeToken; // the current one; each resume replaces it
    QString prepareEventKey;
    QString commitEventKey;
    Stage stage = Stage::prepared;
    qint64 expiresMs = 0;
    int prepareRequests = 0;
    int commitRequests = 0;
    int resumes = 0;
    qint64 ownerGeneration = 1;
    // Each resume's reply by its event key, so a repeated resume answers the same.
    QHash<QString, QJsonObject> resumeReplies;
};

// What the park operations keep, and the controls tests turn on it.
class StandinParkBook
{
public:
    StandinParkRecord *recordOfSession(const QString &sessionKey);
    StandinParkRecord *recordOfToken(const QString &resumeToken);
    const QHash<QString, StandinParkRecord> &records() const { return m_records; }
    StandinParkRecord &add(StandinParkRecord record);

    // The parked seat's hold has run out: the service ends the seat and answers
    // PARK_EXPIRED from now on.
    void expire(StandinService &service, const QString &sessionKey);
    // The parked seat is gone without a trace (NO_PARKED_SESSION from now on).
    void remove(StandinService &service, const QString &sessionKey);

    // How long a park is held.
    qint64 holdMs = 30 * 60 * 1000;
    // Any other length answers resumes with a rotated token the client must refuse; the
    // service then keeps the seat's current token.
    int rotatedTokenLength = 64;
    // The seat is reopened and its token rotated, but the reopen payload names no
    // usable seat address.
    bool unusableReopenPayload = false;

    // Asked before a kept seat is probed or resumed: a refusal when the request does not
    // come from the computer that owns the seat now. None lets every owner through.
    using OwnerGate = std::function<std::optional<QJsonObject>(const QString &sessionKey,
                                                               const StandinRequest &request)>;
    OwnerGate ownerGate;

private:
    QHash<QString, StandinParkRecord> m_records; // by session key
};

// `park_prepare`, `park_commit`, `resume_probe` and `resume`, and the resume markers on
// `ready` and `heartbeat`: a heartbeat or ready that carries the resume's event key
// after a resume answers `park_cleared`. Install after the seat handlers.
std::shared_ptr<StandinParkBook> installParkHandlers(StandinService &service);

} // namespace kavnir::standin
