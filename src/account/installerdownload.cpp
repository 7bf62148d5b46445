/*
 * Downloads an installer over HTTPS into a ".part" file and gives it its final name only once the
 * transfer has ended well. Address, folder and response headers are checked first, then a loop
 * moves arriving data to disk under size and time limits. The steps hand back a failure whose text
 * is meant for the member. The partial file object lives in the coroutine frame, so an early
 * return deletes what was written.
 */
#include "account/installerdownload.h"

#include "account/updatelogging.h"
#include "account/updaterequest.h"
#include "common/signalwait.h"
#include "common/timings.h"
#include "service/abortingreply.h"
#include "service/serviceendpoint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <memory>
#include <variant>

namespace kavnir {

namespace {

using std::chrono::milliseconds;

constexpr qint64 chunkSize = 64 * 1024;
const QString fallbackName = u"kavnir_setup.exe"_qs;

// A download failure carrying the member's message.
struct Failure
{
    QString message;
};

QString genericFailure()
{
    return u"설치파일을 다운로드하지 못했습니다."_qs;
}

// The partial file: closed and deleted when the download does not hand it on.
class PartialFile
{
public:
    explicit PartialFile(const QString &path)
        : m_file(path)
    {}
    // Runs on every exit that did not call keep(). Closing comes first because Windows does not
    // let go of a file that is still open here.
    ~PartialFile()
    {
        if (!m_kept) {
            m_file.close();
            QFile::remove(m_file.fileName());
        }
    }
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    QFile &file() { return m_file; }
    // Must follow a successful rename: from then on the QFile carries the final name, and without
    // this call the destructor would delete the finished installer.
    void keep() { m_kept = true; }

private:
    QFile m_file;
    bool m_kept = false;
};

QNetworkRequest installerRequest(const QUrl &address)
{
    QNetworkRequest request = buildNoCacheRequest(address, noCacheStamp());
    request.setRawHeader("Accept", "application/octet-stream");
    // Naming the encoding keeps Qt from asking for gzip and unpacking it by itself, so the stated
    // length and the received count measure the same bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

std::optional<qint64> statedLength(const QNetworkReply &reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    // A missing header gives none, which checkHeaders lets through; a stated 0 is refused there as
    // too small.
    if (!length.isValid())
        return std::nullopt;
    return length.toLongLong();
}

std::optional<Failure> checkHeaders(std::optional<int> status, std::optional<qint64> length)
{
    if (!status)
        return Failure{genericFailure()};
    // Only 200 passes, so a partial-content 206 fails too.
    if (*status != 200)
        return Failure{u"설치파일 서버 응답이 정상이 아닙니다. ("_qs + QString::number(*status) +
                       u")"_qs};
    if (length && !isAcceptableInstallerLength(*length))
        return Failure{u"설치파일 크기가 정상 범위가 아닙니다."_qs};
    return std::nullopt;
}

struct BodyCopy
{
    QNetworkReply *reply = nullptr;
    QFile *file = nullptr;
    InstallerProgress progress;
    std::optional<qint64> total;
    InstallerDownloadLimits limits;
};

// Moves what has arrived into the file; the count grows before each write so that an
// oversized body stops before its excess reaches the disk.
std::optional<Failure> drain(BodyCopy &copy, qint64 &received)
{
    while (copy.reply->bytesAvailable() > 0) {
        const QByteArray chunk = copy.reply->read(chunkSize);
        received += chunk.size();
        if (received > installerMaximumSize)
            return Failure{u"설치파일이 허용 크기를 초과했습니다."_qs};
        // A short write, as on a full disk, ends the download; the bytes already written go with
        // the partial file.
        if (copy.file->write(chunk) != chunk.size())
            return Failure{genericFailure()};
        if (copy.progress)
            copy.progress(received, copy.total);
    }
    return std::nullopt;
}

// The body until the reply ends, with the idle and total limits. Gives the count.
QCoro::Task<std::variant<qint64, Failure>> copyBody(BodyCopy copy)
{
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 received = 0;
    for (;;) {
        if (const auto failure = drain(copy, received))
            co_return *failure;
        // Checked after draining, so the last bytes of a finished reply are in the file before the
        // loop ends.
        if (copy.reply->isFinished())
            break;
        const milliseconds left = copy.limits.total - milliseconds(elapsed.elapsed());
        if (left <= milliseconds::zero()) {
            qCWarning(lcUpdate) << "installer download ran past its total limit";
            co_return Failure{genericFailure()};
        }
        const qint64 before = copy.reply->bytesAvailable();
        // The wait is cut to the time left: with 3 s left and an idle limit of 10 s it lasts at
        // most 3 s.
        co_await waitForAnySignal(copy.reply, std::min(left, copy.limits.idle),
                                  &QNetworkReply::readyRead, &QNetworkReply::finished);
        // No new data and no end means a stall, unless the total limit has been reached meanwhile.
        // In that case the loop goes round and fails on the total limit instead, so the log names
        // the right cause.
        if (copy.reply->bytesAvailable() == before && !copy.reply->isFinished() &&
            milliseconds(elapsed.elapsed()) < copy.limits.total) {
            qCWarning(lcUpdate) << "installer download stalled";
            co_return Failure{genericFailure()};
        }
    }
    // A broken transfer also counts as finished, so the error has to be looked at before the count
    // is handed on.
    if (copy.reply->error() != QNetworkReply::NoError) {
        qCWarning(lcUpdate) << "installer download cut:" << copy.reply->errorString();
        co_return Failure{genericFailure()};
    }
    co_return received;
}

std::optional<Failure> finishFile(PartialFile &partial, qint64 received, const QString &target)
{
    QFile &file = partial.file();
    // QFile::close() ignores errors of its own flush, so flushing first is what makes a failed
    // last write visible.
    const bool flushed = file.flush();
    file.close();
    if (!flushed || file.error() != QFile::NoError)
        return Failure{genericFailure()};
    // Exactly 100 KB, 102400 bytes, is still refused; 102401 is the first size that passes.
    if (received < installerMinimumSize)
        return Failure{u"다운로드된 설치파일이 100KB 이하입니다."_qs};
    // QFile::rename does not overwrite, so an older installer of that name has to go first.
    if (QFile::exists(target) && !QFile::remove(target))
        return Failure{genericFailure()};
    if (!file.rename(target))
        return Failure{genericFailure()};
    partial.keep();
    return std::nullopt;
}

InstallerDownload failed(const Failure &failure)
{
    return InstallerDownload{std::nullopt, failure.message};
}

} // namespace

InstallerDownloadLimits InstallerDownloadLimits::fromTimings()
{
    return {timings().installerHeaders, timings().installerIdle, timings().installerTotal};
}

QString installerFileName(const QUrl &address)
{
    // The segment is cut before decoding, so an encoded slash stays inside the name.
    QString name =
        QUrl::fromPercentEncoding(address.path(QUrl::FullyEncoded).section(u'/', -1).toUtf8());
    // "a%2Fb.exe" has become "a/b.exe" by now and leaves this loop as "a_b.exe", so the name
    // cannot point into another folder.
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c))
            c = u'_';
    }
    // Five characters is the shortest name with a stem: "a.exe" passes, ".exe" gets the fallback.
    if (name.size() < 5 || !name.endsWith(u".exe"_qs, Qt::CaseInsensitive))
        return fallbackName;
    return name;
}

bool isAcceptableInstallerLength(qint64 statedLength)
{
    return statedLength >= installerMinimumSize && statedLength <= installerMaximumSize;
}

QCoro::Task<InstallerDownload> downloadInstaller(QUrl address, InstallerProgress progress,
                                                 QString targetFolder,
                                                 InstallerDownloadLimits limits)
{
    if (!isSecureDownloadUrl(address))
        co_return failed({u"안전한 HTTPS 다운로드 주소가 아닙니다."_qs});
    if (!QDir().mkpath(targetFolder))
        co_return failed({genericFailure()});
    const QString target = QDir(targetFolder).filePath(installerFileName(address));
    PartialFile partial(target + u".part"_qs);
    // A leftover from an earlier attempt that cannot be removed stops the download before a
    // request is sent.
    if (QFile::exists(partial.file().fileName()) && !QFile::remove(partial.file().fileName()))
        co_return failed({genericFailure()});

    QCoro::Task<UpdateResponse> sending =
        sendUpdateRequest(installerRequest(address), limits.headers, 4 * chunkSize);
    const UpdateResponse response = co_await std::move(sending);
    QNetworkReply *reply = response.reply.get();
    const std::optional<qint64> total = response.status ? statedLength(*reply) : std::nullopt;
    if (const auto failure = checkHeaders(response.status, total))
        co_return failed(*failure);
    if (!partial.file().open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return failed({genericFailure()});

    QCoro::Task<std::variant<qint64, Failure>> copying =
        copyBody(BodyCopy{reply, &partial.file(), std::move(progress), total, limits});
    const auto copied = co_await std::move(copying);
    if (const auto *failure = std::get_if<Failure>(&copied))
        co_return failed(*failure);
    if (const auto failure = finishFile(partial, std::get<qint64>(copied), target))
        co_return failed(*failure);
    co_return InstallerDownload{target, {}};
}

QCoro::Task<InstallerDownload> downloadInstaller(QUrl address, InstallerProgress progress,
                                                 QString targetFolder)
{
    return downloadInstaller(std::move(address), std::move(progress), std::move(targetFolder),
                             InstallerDownloadLimits::fromTimings());
}

} // namespace kavnir
