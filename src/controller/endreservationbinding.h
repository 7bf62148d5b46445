/*
 * Exposes an end reservation to QML as read-only properties and a few invokable steps. Two signals
 * split the properties: changed() covers the box and the busy flag, dialogChanged() covers the
 * dialog and the cancel question. The box is a stored snapshot renewed by refresh(), while the
 * dialog texts are computed on reading from m_now and the chosen hours and minutes. Requests run
 * as detached coroutines, with m_busy keeping them to one at a time.
 */
#pragma once

#include "service/servicesession.h"
#include "ui/endreservationbox.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kavnir {

class LauncherController;

// The connected screen's end-reservation box, its dialog and its cancel question: the
// member asks the service to end the session at a chosen time, or cancels that.
class EndReservationBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool hasReservation READ hasReservation NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(bool setEnabled READ isSetEnabled NOTIFY changed)
    Q_PROPERTY(bool cancelEnabled READ isCancelEnabled NOTIFY changed)
    Q_PROPERTY(bool cancelHighlighted READ isCancelHighlighted NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool dialogOpen READ isDialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(bool dialogConfirmStep READ isDialogConfirmStep NOTIFY dialogChanged)
    Q_PROPERTY(int dialogHours READ dialogHours NOTIFY dialogChanged)
    Q_PROPERTY(int dialogMinutes READ dialogMinutes NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogNowText READ dialogNowText NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogPreviewText READ dialogPreviewText NOTIFY dialogChanged)
    Q_PROPERTY(bool dialogPreviewValid READ isDialogPreviewValid NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogScheduledText READ dialogScheduledText NOTIFY dialogChanged)
    Q_PROPERTY(bool cancelQuestionOpen READ isCancelQuestionOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString cancelQuestionText READ cancelQuestionText NOTIFY dialogChanged)

public:
    explicit EndReservationBinding(LauncherController &controller);
    ~EndReservationBinding() override;

    // The box getters read the last snapshot in m_box, not the session, so they change only
    // through refresh().
    bool hasReservation() const { return m_box.hasReservation; }
    QString timeText() const { return m_box.timeText; }
    bool isSetEnabled() const { return m_box.setEnabled; }
    bool isCancelEnabled() const { return m_box.cancelEnabled; }
    bool isCancelHighlighted() const { return m_box.cancelHighlighted; }
    bool isBusy() const { return m_busy; }
    // There is no separate open flag: the dialog is open exactly while it holds a session, and the
    // cancel question works the same way.
    bool isDialogOpen() const { return m_dialogSession != nullptr; }
    bool isDialogConfirmStep() const { return m_confirmStep; }
    int dialogHours() const { return m_hours; }
    int dialogMinutes() const { return m_minutes; }
    QString dialogNowText() const;
    QString dialogPreviewText() const;
    bool isDialogPreviewValid() const;
    QString dialogScheduledText() const;
    bool isCancelQuestionOpen() const { return m_cancelSession != nullptr; }
    QString cancelQuestionText() const;

    // The box's "종료 예약 걸기": the dialog, or a toast while the picture is not confirmed.
    Q_INVOKABLE void setEndReservation();
    // The box's "종료 예약 해제": the cancel question.
    Q_INVOKABLE void cancelEndReservation();

    // Out-of-range values are clamped, not refused: hours to 0..72, minutes to 0..59.
    Q_INVOKABLE void chooseHours(int hours);
    Q_INVOKABLE void chooseMinutes(int minutes);
    // Does nothing when the dialog is closed or the total is not reservable. closeDialog sends
    // only from this step.
    Q_INVOKABLE void showConfirmStep();
    Q_INVOKABLE void showChooseStep();
    // Closes the dialog; with `confirmed` the chosen time is sent.
    Q_INVOKABLE void closeDialog(bool confirmed);
    // Closes the question with either answer; the request goes out only on yes, with the same
    // session still live and no other request running.
    Q_INVOKABLE void answerCancelQuestion(bool yes);

    // Runs on the controller's stateChanged and whenever the busy flag is set or cleared.
    void refresh();

Q_SIGNALS:
    void changed();
    void dialogChanged();

private:
    // Both coroutines take what they need as parameters, which live in the coroutine frame, so
    // they can outlast the binding.
    static QCoro::Task<> submitSet(QPointer<EndReservationBinding> self,
                                   std::shared_ptr<ServiceSession> session, int minutes);
    static QCoro::Task<> submitCancel(QPointer<EndReservationBinding> self,
                                      std::shared_ptr<ServiceSession> session);
    std::shared_ptr<ServiceSession> liveSession() const;
    // True only while the controller is mounted and this very session object is the live one.
    bool isStillLive(const std::shared_ptr<ServiceSession> &session) const;
    bool boxEnabled() const;
    void setBusy(bool busy);
    void showToast(const QString &text, std::chrono::milliseconds duration,
                   const QColor &accent = {});

    // Also the QObject parent, so the reference stays valid for the life of the binding.
    LauncherController &m_controller;
    EndReservationBox m_box;
    bool m_busy = false;
    // Shared ownership keeps the session readable while the dialog is open, even after the seat
    // has moved on to another one.
    std::shared_ptr<ServiceSession> m_dialogSession;
    std::shared_ptr<ServiceSession> m_cancelSession;
    bool m_confirmStep = false;
    int m_hours = 2;
    int m_minutes = 0;
    // Set on opening and by the clock timer, so all dialog texts are computed from the same
    // moment.
    QDateTime m_now;
    QTimer m_clockTimer;
};

} // namespace kavnir
