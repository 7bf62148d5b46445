#pragma once

#include <QObject>

namespace kavnir {

// Tells the waiters of a SharedResult that its value has arrived.
class SharedResultSignal : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void finished();
};

} // namespace kavnir
