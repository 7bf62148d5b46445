#pragma once

#include "common/clock.h"
#include "watch/watchframeclient.h"
#include "watch/watchgrant.h"

#include <QBuffer>
#include <QImage>
#include <QList>

#include <memory>

namespace kavnir::test {

// A grant provider that answers from a script and records how it was asked.
struct ScriptedGrants
{
    QList<WatchGrantResult> answers; // taken front first; the last one repeats
    int calls = 0;
    QList<bool> forced;
    QList<WatchSettings> settings;
};

inline QCoro::Task<WatchGrantResult> answerFromScript(std::shared_ptr<ScriptedGrants> script,
                                                      WatchSettings settings, bool force)
{
    ++script->calls;
    script->forced.append(force);
    script->settings.append(settings);
    if (script->answers.size() > 1)
        co_return script->answers.takeFirst();
    co_return script->answers.value(0);
}

inline WatchGrantProvider scriptedProvider(std::shared_ptr<ScriptedGrants> script)
{
    return [script](WatchSettings settings, bool force) {
        return answerFromScript(script, settings, force);
    };
}

inline WatchGrantResult ready(const WatchGrant &grant)
{
    return WatchGrantResult{
        WatchGrantStatus::ready, std::make_shared<const WatchGrant>(grant), {}, std::nullopt};
}

inline WatchGrantResult answer(WatchGrantStatus status, const QString &message = {})
{
    return WatchGrantResult{status, nullptr, message, std::nullopt};
}

inline QByteArray secretOf(char first)
{
    QByteArray secret(32, '\0');
    for (int i = 0; i < 32; ++i)
        secret[i] = char(first + i);
    return secret;
}

inline WatchCredential credential(const QString &grantId, char secretSeed, qint64 expiresInMs)
{
    return {grantId, secretOf(secretSeed), wallClockNow().addMSecs(expiresInMs)};
}

// A grant for a seat at `uri`, valid for ten minutes and already delivered.
inline WatchGrant seatGrant(const QUrl &uri, const QString &grantId = u"grant-a"_qs,
                            char secretSeed = 'A')
{
    WatchGrant grant;
    grant.frameUri = uri;
    grant.clientId = u"launcher-client-1"_qs;
    grant.currentCredential = credential(grantId, secretSeed, 600000);
    grant.identityNumber = 7;
    grant.identityDigest = QString(64, u'a');
    grant.deliveryDeadline = wallClockNow().addSecs(-1);
    grant.expiry = wallClockNow().addSecs(600);
    grant.carryOverAllowed = true;
    grant.grace = std::chrono::seconds(30);
    return grant;
}

// A small real picture, so the page can decode what the seat sends.
inline QByteArray sampleJpeg(const QColor &colour = Qt::darkCyan)
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace kavnir::test
