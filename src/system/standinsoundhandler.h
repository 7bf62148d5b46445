#pragma once

#include "system/soundchannel.h"

#include <QLoggingCategory>

namespace kavnir {

Q_DECLARE_LOGGING_CATEGORY(lcSound)

// The host's sound handler where the launcher has no native one: it answers like the real
// handler on a later turn of the event loop and notes the request in the log instead of
// making a sound. Unknown methods are reported as channel errors, as the native side does.
class StandInSoundHandler : public SoundChannelHandler
{
public:
    QCoro::Task<void> handle(QString method, QVariantMap arguments) override;
};

} // namespace kavnir
