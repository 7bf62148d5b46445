/*
 * Logs play and stop requests instead of making a sound. A play request without a usable sound
 * falls through to the same error as an unknown method.
 */
#include "system/standinsoundhandler.h"

#include "common/logcategories.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

namespace kavnir {

QCoro::Task<void> StandInSoundHandler::handle(QString method, QVariantMap arguments)
{
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    // The zero timer fires on a later pass, so this thread needs a running event loop or the call
    // never completes.
    co_await turn;
    if (method == u"play"_qs && arguments.value(u"sound"_qs).canConvert<QString>()) {
        qCInfo(lcSystem) << "play" << arguments.value(u"sound"_qs).toString();
        co_return;
    }
    if (method == u"stop"_qs) {
        qCInfo(lcSystem) << "stop";
        co_return;
    }
    throw SoundChannelError("unknown method on kavnir/audio");
}

} // namespace kavnir
