/*
 * Hands DPAPI protection and file replacement to the platform services and turns their outcomes
 * into launcher exceptions or a bool. Both directions of protection go through one function, so
 * they share the same checks and messages. The service is looked up at each call; when it is
 * missing, protection throws, while the shape test and the file replacement answer false.
 */
#include "system/dataprotection.h"

#include "common/launchererror.h"
#include "platform/platformservices.h"

namespace kavnir {

namespace {

enum class Direction
{
    protect,
    unprotect
};

QByteArray runDataProtection(Direction direction, const QByteArray &input)
{
    // Checked before the service is looked up, so an empty input is reported as an argument error
    // even where there is no protector.
    if (input.isEmpty())
        throw InvalidArgumentError(u"input"_qs);
    platform::ProtectionResult result;
    try {
        platform::DataProtector *protector = platform::services().dataProtector;
        if (!protector)
            throw LauncherError(u"Windows DPAPI 처리에 실패했습니다."_qs);
        // This copy can run out of memory too, so it sits inside the try and gets the same message
        // as the inputMemory outcome.
        const platform::Bytes bytes(input.begin(), input.end());
        result = direction == Direction::protect ? protector->protect(bytes)
                                                 : protector->unprotect(bytes);
    } catch (const std::bad_alloc &) {
        throw LauncherError(u"DPAPI 입력 메모리를 준비하지 못했습니다."_qs);
    }
    switch (result.error) {
    case platform::ProtectionError::none:
        // The explicit length keeps zero bytes inside the data, and QByteArray makes its own copy,
        // so it outlives `result`.
        return QByteArray(reinterpret_cast<const char *>(result.bytes.data()),
                          qsizetype(result.bytes.size()));
    case platform::ProtectionError::emptyInput:
        throw InvalidArgumentError(u"input"_qs);
    case platform::ProtectionError::inputMemory:
        throw LauncherError(u"DPAPI 입력 메모리를 준비하지 못했습니다."_qs);
    case platform::ProtectionError::outputMemory:
        throw LauncherError(u"DPAPI 출력 메모리를 준비하지 못했습니다."_qs);
    case platform::ProtectionError::systemFailure:
        // Leaves the switch for the general message below, where a value outside the listed cases
        // would also end up.
        break;
    }
    throw LauncherError(u"Windows DPAPI 처리에 실패했습니다."_qs);
}

} // namespace

QByteArray protectWithDpapi(const QByteArray &input)
{
    return runDataProtection(Direction::protect, input);
}

QByteArray unprotectWithDpapi(const QByteArray &input)
{
    return runDataProtection(Direction::unprotect, input);
}

bool isProtectedBlob(const QByteArray &bytes)
{
    platform::DataProtector *protector = platform::services().dataProtector;
    return protector && protector->hasProtectedShape(platform::Bytes(bytes.begin(), bytes.end()));
}

bool replaceFileAtomically(const QString &from, const QString &to)
{
    platform::FileSystem *fileSystem = platform::services().fileSystem;
    if (!fileSystem)
        return false;
    // Starting with pathMemory means that a bad_alloc, from converting the paths or from the call,
    // leaves this value in place and is reported as a path memory failure.
    platform::ReplaceOutcome outcome = platform::ReplaceOutcome::pathMemory;
    try {
        outcome = fileSystem->replaceFileAtomically(from.toStdString(), to.toStdString());
    } catch (const std::bad_alloc &) {
    }
    if (outcome == platform::ReplaceOutcome::pathMemory)
        throw LauncherError(u"파일 경로 메모리를 준비하지 못했습니다."_qs);
    // Running out of path memory throws, but every other unsuccessful outcome is just false, so
    // callers must check the result.
    return outcome == platform::ReplaceOutcome::replaced;
}

} // namespace kavnir
