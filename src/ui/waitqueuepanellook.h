#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The wait-queue card of the lobby, derived from the entry's status and whether a queue
// operation or a connection is under way.
struct WaitQueuePanelLook
{
    Q_GADGET
    QML_VALUE_TYPE(waitQueuePanelLook)
    Q_PROPERTY(bool offered MEMBER offered)
    Q_PROPERTY(bool clickable MEMBER clickable)
    Q_PROPERTY(bool buttonsEnabled MEMBER buttonsEnabled)
    Q_PROPERTY(QString headline MEMBER headline)
    Q_PROPERTY(QString guide MEMBER guide)
    Q_PROPERTY(QColor idleFill MEMBER idleFill)
    Q_PROPERTY(QColor hoverFill MEMBER hoverFill)
    Q_PROPERTY(QColor pressedFill MEMBER pressedFill)
    Q_PROPERTY(QColor borderColor MEMBER borderColor)
    Q_PROPERTY(QColor textColor MEMBER textColor)

public:
    bool offered = false;
    bool clickable = false;
    bool buttonsEnabled = false;
    QString headline;
    QString guide;
    QColor idleFill;
    QColor hoverFill;
    QColor pressedFill;
    QColor borderColor;
    QColor textColor;
};

// status is the entry's status name as the queue reports it ("offered", "notifying", ...).
WaitQueuePanelLook deriveWaitQueuePanelLook(const QString &status, const QString &countdownText,
                                            bool busy);

} // namespace kavnir
