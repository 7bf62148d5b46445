/*
 * Packs the connector's options and owner data into one encrypted "--ctx=" argument, so they don't
 * stand readable on the command line. buildConnectorArguments checks the options and makes the
 * argument list, sealLaunchContext adds the expiry time and a fresh nonce, and launchContextToken
 * encrypts and encodes the result. A broken rule throws, and the error reaches the caller when it
 * awaits the task, before any argument exists.
 */
#include "engine/launchcontextseal.h"

#include "buildsettings.h"
#include "common/clock.h"
#include "common/launchererror.h"
#include "common/orderedjson.h"
#include "common/randomkeys.h"
#include "engine/chacha20poly1305.h"
#include "engine/reconnectowneridentity.h"

#include <QJsonArray>

namespace kavnir {

namespace {

// ChaCha20-Poly1305 in its standard form takes a nonce of 12 bytes.
constexpr int nonceSize = 12;
constexpr qint64 maxOwnerClockOffsetMs = 30000;

bool isMouseSpeed(int speed)
{
    return speed >= 0 && speed <= 20;
}

void checkLaunchOptions(const ConnectorLaunchOptions &options)
{
    if (options.resume != options.ownerCheck) {
        throw StateError(u"재연결 모드와 소유자 확인 지시가 일치하지 않습니다."_qs);
    }
    if (!options.test && !isCanonicalOwnerIdentity(options.ownerIdentity)) {
        throw StateError(u"보호된 재연결 소유자 정보가 없습니다."_qs);
    }
    // The check above lets a test launch through without an identity; this one still refuses a
    // test launch whose identity is present but malformed.
    if (!options.ownerIdentity.isEmpty() && !isCanonicalOwnerIdentity(options.ownerIdentity)) {
        throw StateError(u"보호된 재연결 소유자 정보 형식이 올바르지 않습니다."_qs);
    }
    // Both ends are allowed: 30000 ms passes, 30001 ms throws.
    if (options.ownerClockOffsetMs < -maxOwnerClockOffsetMs ||
        options.ownerClockOffsetMs > maxOwnerClockOffsetMs) {
        throw StateError(u"중앙 서버 시간 보정값 범위가 올바르지 않습니다."_qs);
    }
    if (!isMouseSpeed(options.mouseSpeedAbsolute) || !isMouseSpeed(options.mouseSpeedRelative)) {
        throw StateError(u"마우스 속도 정책 범위가 올바르지 않습니다."_qs);
    }
}

} // namespace

QByteArray launchContextPlaintext(const QStringList &optionList, qint64 expiresAtMs,
                                  const QString &ownerIdentity, bool ownerCheck,
                                  int mouseSpeedAbsolute, int mouseSpeedRelative)
{
    QJsonArray options;
    for (const QString &entry : optionList) {
        options.append(entry);
    }
    // QJsonObject would sort the members by name; here they are inserted in a chosen order,
    // version first.
    OrderedJsonObject document;
    document.insert(u"v"_qs, 1)
        .insert(u"exp"_qs, expiresAtMs)
        .insert(u"args"_qs, options)
        .insert(u"owner_identity"_qs, ownerIdentity)
        .insert(u"reconnect_owner_check"_qs, ownerCheck)
        .insert(u"mouse_speed_absolute"_qs, mouseSpeedAbsolute)
        .insert(u"mouse_speed_relative"_qs, mouseSpeedRelative);
    return document.toJson();
}

// The key is the same for each call, so the nonce must be new for each token; using one twice
// would break the encryption. The dots can't occur in base64url text, so the four parts split
// cleanly, and a 12-byte nonce takes 16 characters.
QString launchContextToken(const QByteArray &plaintext, const QByteArray &nonce)
{
    const AeadSealed sealed =
        sealChaCha20Poly1305(QByteArray(build::launchContextKey), nonce,
                             QByteArray(build::launchContextLabel), plaintext);
    return u"v1."_qs + encodeBase64UrlNoPad(nonce) + u'.' +
           encodeBase64UrlNoPad(sealed.ciphertext) + u'.' + encodeBase64UrlNoPad(sealed.tag);
}

// Checks only for an empty list and the token's length. A direct caller must bring values that
// already meet checkLaunchOptions.
QCoro::Task<QString> sealLaunchContext(QStringList optionList, int mouseSpeedAbsolute,
                                       int mouseSpeedRelative, QString ownerIdentity,
                                       bool ownerCheck)
{
    if (optionList.isEmpty()) {
        throw InvalidArgumentError(u"originalArgs"_qs, u"접속 인수가 없습니다."_qs);
    }
    const QByteArray plaintext =
        launchContextPlaintext(optionList, wallClockMsecsSinceEpoch() + launchContextLifetimeMs,
                               ownerIdentity, ownerCheck, mouseSpeedAbsolute, mouseSpeedRelative);
    const QString token = launchContextToken(plaintext, secureRandomBytes(nonceSize));
    // The limit applies to the token alone; the 6 characters of "--ctx=" come on top.
    if (token.size() > maxLaunchContextTokenLength) {
        throw StateError(u"암호화된 접속 정보가 허용 길이를 초과했습니다."_qs);
    }
    co_return u"--ctx="_qs + token;
}

QCoro::Task<QStringList> buildConnectorArguments(ConnectorLaunchOptions options)
{
    checkLaunchOptions(options);
    const QString argument = co_await sealLaunchContext(
        buildConnectorArgumentList(options), options.mouseSpeedAbsolute, options.mouseSpeedRelative,
        options.ownerIdentity, options.ownerCheck);
    co_return QStringList{argument};
}

} // namespace kavnir
