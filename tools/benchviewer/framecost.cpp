/*
 * Measures what fetching and decoding a frame costs, beside decoding alone. A seat process is
 * started with a random key, a client is built around a ready-made grant holding the same key, and
 * frames are fetched one at a time. The last JPEG received is then decoded equally often for the
 * floor. Both sides of the connection must agree on the grant ID, the client ID and the key.
 */
#include "framecost.h"

#include "watch/watchframefetch.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kavnir::bench {

namespace {

using namespace std::chrono_literals;

// These frames are fetched but not reported, which keeps one-off costs such as loading Qt's image
// plugin out of the average.
constexpr int warmUpFrames = 10;
const QString grantId = QStringLiteral("bench-grant");
const QString clientId = QStringLiteral("bench-viewer");

// The settings a member starts with: 16:9 "균형" at quality 45.
WatchSettings memberSettings()
{
    return WatchSettings(WatchCaptureBackend::automatic, WatchAspectRatioMode::widescreen, 960, 540,
                         45, 5s);
}

qint64 processCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

qint64 wallNs()
{
    return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Seat
{
    int port = 0;
    QString pin;
};

struct Totals
{
    qint64 cpuNs = 0;
    qint64 wallNs = 0;
};

// The parameters are taken by value because a coroutine keeps copies of them in its frame, while
// references could dangle once it is suspended. The same grant is given whether or not a new one
// is forced.
QCoro::Task<WatchGrantResult> grantFor(WatchGrant grant, WatchSettings settings, bool)
{
    grant.normalSettings = settings;
    co_return WatchGrantResult{
        WatchGrantStatus::ready, std::make_shared<const WatchGrant>(grant), {}, std::nullopt};
}

std::shared_ptr<WatchFrameClient> clientFor(const Seat &seat, const QByteArray &secret)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    WatchGrant grant;
    grant.frameUri = QUrl(QStringLiteral("https://127.0.0.1:%1/kavnir/watch-frame").arg(seat.port));
    grant.clientId = clientId;
    // The credential's ID and key are the ones startSeat writes to the seat.
    grant.currentCredential = WatchCredential{grantId, secret, now.addSecs(3600)};
    grant.identityNumber = 1;
    grant.identityDigest = QString(64, u'0');
    grant.certificatePin = seat.pin;
    grant.deliveryDeadline = now.addSecs(-1);
    grant.expiry = now.addSecs(3600);
    WatchGrantProvider provider = [grant](WatchSettings settings, bool force) {
        return grantFor(grant, settings, force);
    };
    return std::make_shared<WatchFrameClient>(std::move(provider), u"127.0.0.1"_qs, seat.port);
}

// Starts the seat process and hands it the grant's key; none when it does not answer.
std::optional<Seat> startSeat(QProcess &process, const QString &program, const QByteArray &secret)
{
    // The seat's complaints appear on this process's standard error, while its standard output
    // stays a pipe for the reply.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {u"seat"_qs});
    const WatchSettings settings = memberSettings();
    // The order is the one runBenchSeat parses: the two IDs, 64 hexadecimal digits for the 32-byte
    // key, then 960 540 45.
    process.write(QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                      .arg(grantId, clientId, QString::fromLatin1(secret.toHex()))
                      .arg(settings.width())
                      .arg(settings.height())
                      .arg(settings.jpegQuality())
                      .toUtf8());
    if (!process.waitForReadyRead(30000))
        return std::nullopt;
    const QList<QByteArray> words = process.readLine().trimmed().split(' ');
    // The reply is "seat PORT PIN BYTES"; the size is not kept.
    if (words.size() != 4 || words.at(0) != "seat")
        return std::nullopt;
    return Seat{words.at(1).toInt(), QString::fromLatin1(words.at(2))};
}

// One frame as the page gets it: fetched, verified, decrypted, then decoded.
QCoro::Task<QByteArray> fetchAndDecode(std::shared_ptr<WatchFrameClient> client, Totals *totals)
{
    const qint64 cpu = processCpuNs();
    const qint64 wall = wallNs();
    const WatchFetchResult result =
        co_await fetchWithWatchGrant(client, WatchFetchRequest{memberSettings(), false});
    // A frame that did not arrive adds nothing to the totals and is reported as an empty array, as
    // is one that cannot be decoded, so the caller has a single test for failure.
    if (result.kind != WatchFrameResultKind::frame || !result.frame)
        co_return QByteArray();
    const QImage image = QImage::fromData(result.frame->jpeg, "JPEG");
    totals->cpuNs += processCpuNs() - cpu;
    totals->wallNs += wallNs() - wall;
    co_return image.isNull() ? QByteArray() : result.frame->jpeg;
}

QCoro::Task<int> measure(std::shared_ptr<WatchFrameClient> client, int frames)
{
    Totals warmUp;
    for (int i = 0; i < warmUpFrames; ++i)
        co_await fetchAndDecode(client, &warmUp);
    Totals viewer;
    QByteArray jpeg;
    for (int i = 0; i < frames; ++i) {
        // The last frame stays in jpeg for the floor; the seat serves one picture, so it stands
        // for the others as well.
        jpeg = co_await fetchAndDecode(client, &viewer);
        if (jpeg.isEmpty()) {
            std::fprintf(stderr, "viewer: frame %d was not shown\n", i);
            co_return 1;
        }
    }
    Totals floor;
    for (int i = 0; i < frames; ++i) {
        const qint64 cpu = processCpuNs();
        const qint64 wall = wallNs();
        const QImage image = QImage::fromData(jpeg, "JPEG");
        floor.cpuNs += processCpuNs() - cpu;
        floor.wallNs += wallNs() - wall;
        if (image.isNull())
            co_return 1;
    }
    // Totals become whole microseconds per frame: 250,000,000 ns over 100 frames is 2,500,000 ns
    // each, printed as 2500. Fractions are dropped.
    std::printf("viewer frames %d bytes %lld viewer_cpu_us %lld viewer_wall_us %lld floor_cpu_us "
                "%lld floor_wall_us %lld\n",
                frames, static_cast<long long>(jpeg.size()),
                static_cast<long long>(viewer.cpuNs / frames / 1000),
                static_cast<long long>(viewer.wallNs / frames / 1000),
                static_cast<long long>(floor.cpuNs / frames / 1000),
                static_cast<long long>(floor.wallNs / frames / 1000));
    co_return 0;
}

} // namespace

// `frames` must be above zero, since the averages divide by it; main checks this.
int runFrameCost(const QString &program, int frames)
{
    QByteArray secret(32, '\0');
    // Eight 32-bit values fill the 32 bytes, the only key length the seat accepts.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), 8);
    QProcess seatProcess;
    const std::optional<Seat> seat = startSeat(seatProcess, program, secret);
    if (!seat) {
        std::fprintf(stderr, "viewer: the bench seat did not start\n");
        return 1;
    }
    // waitFor runs an event loop until the coroutine ends, so a QCoreApplication must exist.
    const int status = QCoro::waitFor(measure(clientFor(*seat, secret), frames));
    // Closing the pipe ends the seat's standard input, which makes it quit by itself; the wait
    // gives it up to five seconds.
    seatProcess.closeWriteChannel();
    seatProcess.waitForFinished(5000);
    return status;
}

} // namespace kavnir::bench
