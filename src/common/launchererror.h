#pragma once

#include <QString>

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

private:
    QString m_argument;
};

// A value that does not have the shape its reader or builder requires.
class FormatError : public LauncherError
{
public:
    using LauncherError::LauncherError;
};

// An operation asked for in a state that does not allow it.
class StateError : public LauncherError
{
public:
    using LauncherError::LauncherError;
};

} // namespace kavnir
