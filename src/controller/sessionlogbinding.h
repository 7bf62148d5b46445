#pragma once

#include "ledger/sessionevent.h"
#include "ui/ledgercounters.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kavnir {

class Notifier;
class SessionEventLedger;

// The controller's ledger mirror and what the session LOG page shows of it: the kept
// entries as one text, their counts, and the copy of the whole log.
class SessionLogBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int totalEvents READ totalEvents NOTIFY changed)
    Q_PROPERTY(int remoteCloseEvents READ remoteCloseEvents NOTIFY changed)
    Q_PROPERTY(int warningEvents READ warningEvents NOTIFY changed)
    Q_PROPERTY(int errorEvents READ errorEvents NOTIFY changed)

public:
    SessionLogBinding(Notifier &notifier, QObject *parent);

    // Follows `ledger` from now on and mirrors it at once.
    void attach(SessionEventLedger *ledger);
    void detach();

    // Formatted when read, so that entries written while nobody shows the page cost no
    // formatting of the whole log.
    QString text() const;
    int totalEvents() const { return m_counters.total; }
    int remoteCloseEvents() const { return m_counters.remoteClose; }
    int warningEvents() const { return m_counters.warnings; }
    int errorEvents() const { return m_counters.errors; }

    // Puts the stored lines of the entries the page shows on the clipboard; what was
    // edited in the field is not copied.
    Q_INVOKABLE void copyAll();

Q_SIGNALS:
    void changed();

private:
    void refresh();

    Notifier &m_notifier;
    QPointer<SessionEventLedger> m_ledger;
    QMetaObject::Connection m_listener;
    QList<SessionEvent> m_entries;
    LedgerCounters m_counters;
    mutable std::optional<QString> m_text;
};

} // namespace kavnir
