/*
 * Turns a sound name into a play or stop request on the sound channel. SoundChannelError is caught
 * here, so a caller awaiting playSound() does not see it.
 */
#include "system/playsound.h"

#include "system/soundchannel.h"

namespace kavnir {

std::optional<QString> normalizeSoundName(const QString &name)
{
    QString normalized = name.trimmed().toLower().replace(u'\\', u'/');
    // Without a slash lastIndexOf() gives -1, and adding 1 keeps the whole name.
    // "C:\Media\E444.WAV" is "c:/media/e444.wav" by now, becomes "e444.wav" here and "e444" after
    // the chop.
    normalized = normalized.mid(normalized.lastIndexOf(u'/') + 1);
    if (normalized.endsWith(u".wav"_qs))
        normalized.chop(4);
    if (normalized == u"111"_qs || normalized == u"e444"_qs)
        return normalized;
    return std::nullopt;
}

QCoro::Task<void> playSound(QString name)
{
    try {
        // Must come before normalizing, which would turn a blank name into nullopt and so ignore
        // it instead of stopping the sound.
        if (name.trimmed().isEmpty()) {
            co_await SoundChannel::invokeMethod(u"stop"_qs);
            co_return;
        }
        const std::optional<QString> sound = normalizeSoundName(name);
        if (!sound)
            co_return;
        QVariantMap arguments;
        arguments.insert(u"sound"_qs, *sound);
        co_await SoundChannel::invokeMethod(u"play"_qs, arguments);
    } catch (const SoundChannelError &) {
        // A missing or failing sound must never disturb the flow that asked for it.
    }
}

} // namespace kavnir
