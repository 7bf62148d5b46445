#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

class SeatSession;
class ShellPort;

// The seat-reassignment panel's two buttons: the one retry on another seat once the
// countdown is over, and program exit.
class AlternateSeatBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")

public:
    AlternateSeatBinding(SeatSession &seat, ShellPort &shell, QObject *parent);

    // "다시 접속하기": the connect that avoids the failed seat, under the busy lock.
    Q_INVOKABLE void retryWithAlternateSeat();

private:
    SeatSession &m_seat;
    ShellPort &m_shell;
};

} // namespace kavnir
