#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kavnir::standin {

class StandinService;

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
// computer only once the computer holding it acknowledged that its stream is closed.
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
    QJsonObject statusReply(const StandinHandoff &handoff) const;
    void pushRelease(StandinHandoff &handoff);

    StandinService &m_service;
    QList<StandinHandoff> m_handoffs;
    QHash<QString, StandinSeatOwner> m_owners;
    QList<QJsonObject> m_pushed;
    ReleasePush m_releasePush;
    CodeAnnouncer m_announcer;
};

} // namespace kavnir::standin
