#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavnir {

// The three modal dialogs of a take-over as the window shows them, and the answers the
// waiting flow has not picked up yet.
struct HandoffDialogState
{
    bool confirmOpen = false;
    QString confirmText;
    std::optional<bool> confirmAnswer;

    bool codeOpen = false;
    QString maskedPhone;
    QDateTime codeExpiresAt;
    // The digits typed; an empty text is the cancel button.
    std::optional<QString> codeAnswer;

    bool releaseWaitOpen = false;
    QString releaseWaitText;
    bool releaseWaitCancelled = false;
};

} // namespace kavnir
