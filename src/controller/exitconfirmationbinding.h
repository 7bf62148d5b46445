#pragma once

#include "common/exitquestionport.h"
#include "ui/exitconfirmationview.h"
#include "ui/exitquestion.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace kavnir {

// The one modal exit question of the main window. A caller awaits the member's answer;
// only the yes button answers yes. One question at a time: a second one asked while the
// first is open is answered no at once and never shown.
class ExitConfirmationBinding : public QObject, public ExitQuestionPort
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(kavnir::ExitConfirmationView view READ view NOTIFY changed)

public:
    // `mounted` tells whether the main window still stands; without it nothing is asked.
    ExitConfirmationBinding(std::function<bool()> mounted, QObject *parent);

    bool isOpen() const { return m_open; }
    ExitConfirmationView view() const { return m_view; }

    // The red dialog with the caller's question; true only for yes.
    QCoro::Task<bool> showExitConfirmation(ExitQuestion question);

    // ExitQuestionPort.
    QCoro::Task<bool> confirmPlainExit() override;
    QCoro::Task<bool> confirmParkedExit() override;
    QCoro::Task<bool> confirmFullExit() override;
    QCoro::Task<bool> confirmParkExit() override;
    QCoro::Task<bool> askExitQuestion(QString title, QString question, QString summary,
                                      QString yesLabel) override;

    // The dialog's buttons; any way of closing it other than yes answers no.
    Q_INVOKABLE void answer(bool yes);

Q_SIGNALS:
    void changed();
    void answered();

private:
    static QCoro::Task<bool> ask(QPointer<ExitConfirmationBinding> self, ExitConfirmationView view);

    std::function<bool()> m_mounted;
    bool m_open = false;
    std::optional<bool> m_answer;
    ExitConfirmationView m_view;
};

} // namespace kavnir
