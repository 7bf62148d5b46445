#pragma once

#include "system/dataprotection.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kavnir {

// The system operations the recovery store builds on. Defaults to the platform's
// current-user protection and atomic replace; tests swap in ones that fail on demand.
struct DataProtectionBinding
{
    std::function<QByteArray(const QByteArray &)> protect = &protectWithDpapi;
    std::function<QByteArray(const QByteArray &)> unprotect = &unprotectWithDpapi;
    std::function<bool(const QString &, const QString &)> replace = &replaceFileAtomically;
};

} // namespace kavnir
