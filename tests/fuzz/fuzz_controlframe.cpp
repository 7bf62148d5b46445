// A frame of the push control socket, as text and as bytes.

#include "fuzzsupport.h"
#include "seat/controlcommand.h"

#include <QJsonDocument>

#include <climits>
#include <cmath>

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

const QString sessionKey = u"3f2a9c4e-8b1d-4e6f-a7c2-5d9e0b4f1a36"_qs;
// A fixed clock makes the freshness check repeatable, so an input that fails once fails again.
constexpr qint64 nowMs = 1'781'000'000'000;

// A missing key or a value of another type gives an empty object, so nested lookups end in an
// undefined value.
QJsonObject objectOf(const QJsonObject &parent, const QString &key)
{
    const QJsonValue value = parent.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

// The whole part of what the sender wrote, never wrapped or rounded on the way.
bool takenExactly(long double taken, const QJsonValue &written)
{
    // A written 7.9 must be taken as 7. A value that is no number fails.
    const std::optional<long double> number = exactNumber(written);
    return number && taken == std::trunc(*number);
}

void checkCommand(const ControlCommand &command, const QByteArray &bytes)
{
    require(command.commandId.size() >= 8 && command.commandId.size() <= 64 &&
                consistsOf(command.commandId, "abcdefghijklmnopqrstuvwxyz0123456789-"),
            "a command id is 8 to 64 of a-z, 0-9 and '-', nothing else");
    // The frame is parsed again here, independently of parseControlFrame(), to compare the command
    // with what was sent.
    const QJsonObject message = QJsonDocument::fromJson(bytes).object();
    const QJsonObject data = objectOf(message, u"data"_qs);
    const long double ts = std::trunc(exactNumber(message.value(u"ts")).value_or(0));
    // A ttl_sec of 30.9 counts as 30 and allows 30000 ms either side of nowMs. A missing one
    // allows none, so ts must equal nowMs.
    const long double ttlMs = std::trunc(exactNumber(data.value(u"ttl_sec")).value_or(0)) * 1000;
    require(ts >= nowMs - ttlMs && ts <= nowMs + ttlMs, "a taken command is fresh");
    if (command.action == u"transfer_release") {
        require(command.handoffId.size() == 36 &&
                    consistsOf(command.handoffId, "0123456789abcdef-"),
                "a handoff id is 36 of 0-9, a-f and '-'");
        require(command.ownerGeneration >= 0 &&
                    takenExactly(command.ownerGeneration,
                                 objectOf(data, u"params"_qs).value(u"owner_generation")),
                "the owner generation is the one sent");
        return;
    }
    require(command.action == u"terminate_session", "only the two actions are taken");
    const std::optional<long double> code =
        exactNumber(objectOf(data, u"targets"_qs).value(u"result_code"));
    // The range is tested in long double, before any narrowing: 3.7 fits and gives 3, while 1e12
    // does not fit and gives 9.
    const bool fits = code && std::trunc(*code) >= INT_MIN && std::trunc(*code) <= INT_MAX;
    require(fits ? command.resultCode == std::trunc(*code) : command.resultCode == 9,
            "the result code is the one sent, or 9 when none fits");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    for (const bool binary : {false, true}) {
        const std::optional<ControlCommand> command =
            parseControlFrame(ControlFrame{bytes, binary}, sessionKey, nowMs);
        // A text frame passes through QString, which replaces malformed UTF-8, so the check must
        // parse that replaced text and not the raw bytes.
        if (command)
            checkCommand(*command, binary ? bytes : QString::fromUtf8(bytes).toUtf8());
    }
    return 0;
}
