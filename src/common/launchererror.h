#pragma once

#include <QString>

#include <new>
#include <stdexcept>

namespace kavnir {

// A failure inside a flow, carrying the Korean text the member is shown. The
// controller catches it and shows it as a toast or a timed message.
class LauncherError : public std::runtime_error
{
public:
    explicit LauncherError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}

    const QString &message() const noexcept { return m_message; }

    // The kind of failure as ledger details and diagnostics name it.
    virtual QString typeName() const { return u"LauncherError"_qs; }

private:
    QString m_message;
};

// A caller broke a precondition; names the offending argument.
class InvalidArgumentError : public LauncherError
{
public:
    explicit InvalidArgumentError(const QString &argument)
        : LauncherError(u"Invalid argument(s): "_qs + argument)
        , m_argument(argument)
    {}

    InvalidArgumentError(const QString &argument, const QString &message)
        : LauncherError(message)
        , m_argument(argument)
    {}

    const QString &argument() const noexcept { return m_argument; }

    QString typeName() const override { return u"InvalidArgumentError"_qs; }

private:
    QString m_argument;
};

// An operation refused in the state things are in (a record that may not be
// overwritten, a check that failed after a write).
class StateError : public LauncherError
{
public:
    using LauncherError::LauncherError;
    QString typeName() const override { return u"StateError"_qs; }
};

// Something this computer does not offer (no usable application-data folder).
class UnsupportedOperationError : public LauncherError
{
public:
    using LauncherError::LauncherError;
    QString typeName() const override { return u"UnsupportedOperationError"_qs; }
};

// A file could not be created, written, read or removed.
class FileSystemError : public LauncherError
{
public:
    using LauncherError::LauncherError;
    QString typeName() const override { return u"FileSystemError"_qs; }
};

// Bytes or text that do not have the expected shape (malformed UTF-8, broken JSON).
class FormatError : public LauncherError
{
public:
    using LauncherError::LauncherError;
    QString typeName() const override { return u"FormatError"_qs; }
};

// The type name of any failure caught as std::exception.
inline QString failureTypeName(const std::exception &failure)
{
    if (const auto *launcherError = dynamic_cast<const LauncherError *>(&failure))
        return launcherError->typeName();
    if (dynamic_cast<const std::bad_alloc *>(&failure))
        return u"OutOfMemoryError"_qs;
    return u"Exception"_qs;
}

} // namespace kavnir
