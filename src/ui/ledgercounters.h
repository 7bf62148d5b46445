#pragma once

#include "ledger/sessionevent.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The counts the session LOG page shows over the kept ledger entries.
struct LedgerCounters
{
    int total = 0;
    int remoteClose = 0;
    int warnings = 0;
    int errors = 0;

    friend bool operator==(const LedgerCounters &, const LedgerCounters &) = default;
};

LedgerCounters countLedgerEntries(const QList<SessionEvent> &entries);

// The three counter tiles and the copy button, as the page draws them.
struct LedgerCounterTiles
{
    Q_GADGET
    QML_VALUE_TYPE(ledgerCounterTiles)
    Q_PROPERTY(QString totalText MEMBER totalText)
    Q_PROPERTY(QColor totalColor MEMBER totalColor)
    Q_PROPERTY(QString remoteCloseText MEMBER remoteCloseText)
    Q_PROPERTY(QColor remoteCloseColor MEMBER remoteCloseColor)
    Q_PROPERTY(QString warnErrorText MEMBER warnErrorText)
    Q_PROPERTY(QColor warnErrorColor MEMBER warnErrorColor)
    Q_PROPERTY(bool copyEnabled MEMBER copyEnabled)

public:
    QString totalText;
    QColor totalColor;
    QString remoteCloseText;
    QColor remoteCloseColor;
    QString warnErrorText;
    QColor warnErrorColor;
    bool copyEnabled = false;
};

LedgerCounterTiles deriveLedgerCounterTiles(const LedgerCounters &counters);

} // namespace kavnir
