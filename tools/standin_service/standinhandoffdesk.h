#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavnir::standin {

class StandinParkBook;
class StandinService;
struct StandinRequest;

// One take-over of a running seat by another computer, as the service keeps it.
struct StandinHandoff
{
    QString handoffId;
    QString userId;
    QString sessionKey;
    QString beginRequestKey;
    QString resumeToken;
    QString ownerToken;
    QString deviceId; // the computer taking the seat over
    QString code;     // the one-time code sent by text message
    QString state;    // otp_sent, awaiting_release_ack, claimed, locked, release_failed
    int wrongCodes = 0;
    qint64 expiresAtMs = 0;
    QString commandId; // of the transfer_release pushed to the holding computer
    QJsonObject beginReply;
    QString lastVerifyKey;
    QJsonObject lastVerifyReply;
    int releaseAcks = 0;
};

// Who holds a seat session now: its owner generation rises with every move.
struct StandinSeatOwner
{
    qint64 generation = 1;
    QString deviceId;
    QString ownerToken;
    QString resumeToken;
};

// The hand-over operations of the stand-in service: `handoff_probe`, `handoff_begin`,
// `handoff_verify`, `handoff_status` and `handoff_release_ack`. The seat moves to the new
// computer only once the computer holding it acknowledged that its stream is closed; from
// then on the seat's own operations answer the former owner that the seat has moved.
// Install after the seat (and park) handlers.
class StandinHandoffDesk : public QObject
{
    Q_OBJECT

public:
    // Installs the operations on `service`, which owns the desk.
    explicit StandinHandoffDesk(StandinService &service);

    // Hands `transfer_release` to the control socket of the computer holding the seat;
    // the push socket server sets it. Without it the command is only kept here.
    using ReleasePush = std::function<void(const QString &sessionKey, const QJsonObject &message)>;
    void setReleasePush(ReleasePush push) { m_releasePush = std::move(push); }

    // Told every one-time code sent, as a phone would be (the demo prints it).
    using CodeAnnouncer = std::function<void(const QString &userId, const QString &code)>;
    void setCodeAnnouncer(CodeAnnouncer announcer) { m_announcer = std::move(announcer); }

    // A moved seat is kept in `parks` for its new owner, who resumes it as a parked seat
    // with the resume token of the hand-over; the former owner's resume is refused.
    void keepMovedSeatsIn(std::shared_ptr<StandinParkBook> parks);

    // "moved" for a request on a seat that has moved to another computer, unless it
    // carries the new owner's token and generation.
    std::optional<QJsonObject> refuseFormerOwner(const QString &sessionKey,
                                                 const StandinRequest &request) const;

    // Test controls.
    const QList<StandinHandoff> &handoffs() const { return m_handoffs; }
    std::optional<QString> lastCode(const QString &userId) const;
    StandinSeatOwner owner(const QString &sessionKey) const;
    // The transfer_release messages pushed, oldest first.
    const QList<QJsonObject> &pushedReleases() const { return m_pushed; }
    // The newest one again, as a socket that delivers twice would.
    void pushLastReleaseAgain();
    void expireHandoffs();

private:
    QJsonObject probe(const QString &userId, const QString &deviceId);
    QJsonObject begin(const QString &userId, const QHash<QString, QString> &fields);
    QJsonObject verify(const QString &userId, const QHash<QString, QString> &fields);
    QJsonObject status(const QString &userId, const QString &handoffId);
    QJsonObject releaseAck(const QString &userId, const QHash<QString, QString> &fields);

    StandinHandoff *handoff(const QString &userId, const QString &handoffId);
    // The owner generation the seat's holder proves now: its latest move or resume.
    qint64 currentGeneration(const QString &sessionKey) const;
    void gateOwnedOperations();
    void keepMovedSeat(const StandinHandoff &handoff, qint64 generation);
    QJsonObject statusReply(const StandinHandoff &handoff) const;
    void pushRelease(StandinHandoff &handoff);

    StandinService &m_service;
    QList<StandinHandoff> m_handoffs;
    QHash<QString, StandinSeatOwner> m_owners;
    QList<QJsonObject> m_pushed;
    ReleasePush m_releasePush;
    CodeAnnouncer m_announcer;
    std::shared_ptr<StandinParkBook> m_parks;
};

} // namespace kavnir::standin
