#pragma once

#include "controller/notificationlistmodel.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace kavnir {

// Toasts and timed messages. Text arrives as one string in which "|" separates lines,
// the form service messages come in.
class Notifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(kavnir::NotificationListModel *toasts READ toasts CONSTANT)
    Q_PROPERTY(kavnir::NotificationListModel *timedMessages READ timedMessages CONSTANT)

public:
    static inline const QColor defaultToastBorder{0x3B, 0x42, 0x48};

    explicit Notifier(QObject *parent = nullptr);

    NotificationListModel *toasts() { return &m_toasts; }
    NotificationListModel *timedMessages() { return &m_timedMessages; }

    // Shows a toast and returns at once; it goes when its own time is up, whatever
    // other toasts do. Without a duration it stays for the default toast time.
    void showToast(const QString &text,
                   std::optional<std::chrono::milliseconds> duration = std::nullopt,
                   const QColor &borderColor = defaultToastBorder);

    // Shows a modal message that closes itself `duration` after it is first shown, or
    // earlier by a click outside. Completes once, when it has closed either way.
    QCoro::Task<void> showTimedMessage(QString text, std::chrono::milliseconds duration,
                                       QString title);

    // Called by the dialog when it is first on screen; starts its timer.
    Q_INVOKABLE void timedMessageShown(int id);
    // Called by the dialog when it closed, and by the timer.
    Q_INVOKABLE void closeTimedMessage(int id);

Q_SIGNALS:
    void timedMessageClosed(int id);

private:
    int nextId() { return ++m_lastId; }

    NotificationListModel m_toasts;
    NotificationListModel m_timedMessages;
    QHash<int, std::chrono::milliseconds> m_timedMessageDurations;
    int m_lastId = 0;
};

} // namespace kavnir
