#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

class LauncherController;

// The seat-reassignment panel's two buttons: the one retry on another seat once the
// countdown is over, and program exit.
class AlternateSeatBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")

public:
    explicit AlternateSeatBinding(LauncherController &controller);

    // "다시 접속하기": the connect that avoids the failed seat, under the busy lock.
    Q_INVOKABLE void retryWithAlternateSeat();

private:
    LauncherController &m_controller;
};

} // namespace kavnir
