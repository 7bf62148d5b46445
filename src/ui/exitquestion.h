#pragma once

#include <QString>

namespace kavnir {

// One exit question as its caller words it; the summary is shown in a box of its own.
struct ExitQuestion
{
    QString title;
    QString question;
    QString summary;
    QString yesLabel;
    int yesWidth = 230;

    friend bool operator==(const ExitQuestion &, const ExitQuestion &) = default;
};

// Closing with nothing to end.
ExitQuestion plainExitQuestion();
// Closing only the launcher while the kept seat runs on.
ExitQuestion parkedExitQuestion();
// Ending the session and then the launcher.
ExitQuestion fullExitQuestion();
// Parking the live seat and closing the launcher: the orange dialog's fixed texts.
ExitQuestion parkExitQuestion();

} // namespace kavnir
