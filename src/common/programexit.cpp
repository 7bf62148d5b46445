/*
 * Keeps one process-wide exit handler that scopes swap in and put back, with a plain event-loop
 * exit when none is set.
 */
#include "common/programexit.h"

#include <QCoreApplication>

namespace kavnir {

namespace {

std::function<void(int)> &installedHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

} // namespace

void requestProgramExit(int code)
{
    if (const std::function<void(int)> &handler = installedHandler())
        handler(code);
    else
        QCoreApplication::exit(code);
}

// Nested scopes must end in reverse order of creation, since each puts back the handler it
// replaced.
ScopedProgramExitHandler::ScopedProgramExitHandler(std::function<void(int code)> handler)
    : m_previous(std::exchange(installedHandler(), std::move(handler)))
{}

ScopedProgramExitHandler::~ScopedProgramExitHandler()
{
    installedHandler() = std::move(m_previous);
}

} // namespace kavnir
