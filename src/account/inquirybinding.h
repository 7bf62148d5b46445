/*
 * Shows one inquiry dialog to QML as read-only values behind a single change signal, and takes the
 * member's actions as invokable calls. The member and error values are copies made when the dialog
 * opens, and they keep their last content after it closes. A generation number ties a running send
 * to the dialog that started it.
 */
#pragma once

#include "account/customerinquiry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace kavnir {

class SeatSession;
class ShellPort;
struct ServiceSession;

// The connection screen's two inquiry buttons and the inquiry dialog they open: who
// asks, about which failure, and the send that records the inquiry with the service.
class InquiryBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY changed)
    Q_PROPERTY(bool failureKind READ failureKind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString customerName READ customerName NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString memberId READ memberId NOTIFY changed)
    Q_PROPERTY(QString category READ category NOTIFY changed)
    Q_PROPERTY(int supportCode READ supportCode NOTIFY changed)
    Q_PROPERTY(QString initialQuestion READ initialQuestion NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // Both references are kept for the object's lifetime, so seat and shell must outlive it.
    InquiryBinding(SeatSession &seat, ShellPort &shell, QObject *parent);

    bool dialogOpen() const { return m_open; }
    bool failureKind() const { return m_kind == InquiryKind::failure; }
    QString title() const;
    QString customerName() const { return m_customerName; }
    QString phone() const { return m_phone; }
    QString memberId() const { return m_memberId; }
    QString category() const { return inquiryCategory(m_kind); }
    int supportCode() const { return m_supportCode; }
    // Built from kind and support code on each read, so it does not reflect what the member has
    // typed.
    QString initialQuestion() const { return initialInquiryQuestion(m_kind, m_supportCode); }
    bool sending() const { return m_sending; }
    QString error() const { return m_error; }

    // Both inquiry buttons: "failure" or "general".
    Q_INVOKABLE void openInquiry(const QString &kind);
    Q_INVOKABLE void send(const QString &question);
    // The member typed: an error the question no longer has goes away.
    Q_INVOKABLE void questionEdited(const QString &question);
    // Closes the dialog with no.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();

private:
    // Static with a guarded pointer, so that the coroutine does not rely on a `this` that may be
    // destroyed during the wait.
    static QCoro::Task<> sendInquiry(QPointer<InquiryBinding> self, quint64 generation,
                                     QString question);
    QString passwordForInquiry() const;
    std::shared_ptr<ServiceSession> sessionForInquiry(const QString &password) const;
    void closeWithYes();

    SeatSession &m_seat;
    ShellPort &m_shell;
    bool m_open = false;
    // Grows on each open, cancel and successful close; a send that kept an older value leaves the
    // dialog alone.
    quint64 m_generation = 0;
    InquiryKind m_kind = InquiryKind::failure;
    QString m_customerName;
    QString m_phone;
    QString m_memberId;
    int m_legacyCode = 0;
    int m_supportCode = 0;
    QString m_failureText;
    QString m_eventKey;
    // Shared ownership keeps the session alive while the dialog is open, even if the seat drops
    // its own.
    std::shared_ptr<ServiceSession> m_session;
    bool m_sending = false;
    // Empty means there is no error to show.
    QString m_error;
};

} // namespace kavnir
