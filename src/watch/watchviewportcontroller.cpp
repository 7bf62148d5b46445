#include "watch/watchviewportcontroller.h"

#include "common/clock.h"
#include "common/timings.h"
#include "watch/watchframefetch.h"
#include "watch/watchpagetexts.h"

#include <QPointer>

namespace kavnir {

namespace {

using Kind = WatchFrameResultKind;
using std::chrono::milliseconds;

constexpr int detailFramesPerBurst = 5;

} // namespace

WatchViewportController::WatchViewportController(std::shared_ptr<WatchFrameClient> client,
                                                 WatchSettings settings,
                                                 WatchViewportListener listener, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_listener(std::move(listener))
    , m_settings(settings)
{
    m_pollTimer.setSingleShot(true);
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { watchPollStep(m_scheduledGeneration); });
    // The frame's age and the detail cooldown change with time alone.
    m_viewTick.setInterval(timings().countdownTick);
    connect(&m_viewTick, &QTimer::timeout, this, &WatchViewportController::changed);
}

WatchViewportController::~WatchViewportController()
{
    disposeWatchViewport();
}

void WatchViewportController::startWatchViewport()
{
    if (m_disposed || m_active)
        return;
    m_active = true;
    m_state = WatchViewportState::running;
    m_message = u"좌석 화면을 불러오는 중입니다."_qs;
    m_viewTick.start();
    notify();
    watchPollStep(m_generation);
}

void WatchViewportController::scheduleWatchPoll(milliseconds delay, quint64 generation)
{
    if (!m_active || m_disposed || generation != m_generation)
        return;
    m_pollTimer.stop();
    m_scheduledGeneration = generation;
    m_pollTimer.start(std::max(delay, timings().watchPollFloor));
    notify();
}

void WatchViewportController::pollWatchNow()
{
    if (!m_active || m_disposed || m_requestInFlight)
        return;
    m_pollTimer.stop();
    watchPollStep(m_generation);
}

void WatchViewportController::watchPollStep(quint64 generation)
{
    if (!m_active || m_disposed || m_requestInFlight || generation != m_generation)
        return;
    const bool detail = m_detailFramesLeft > 0;
    if (detail) {
        if (burstSpanPassed()) {
            endDetailBurst();
            scheduleWatchPoll(intervalDelay(), generation);
            return;
        }
        --m_detailFramesLeft;
    }
    m_requestInFlight = true;
    notify();
    runPollStep(this, m_client, WatchFetchRequest{m_settings, detail}, generation);
}

QCoro::Task<> WatchViewportController::runPollStep(QPointer<WatchViewportController> self,
                                                   std::shared_ptr<WatchFrameClient> client,
                                                   WatchFetchRequest request, quint64 generation)
{
    WatchFetchResult result;
    try {
        result = co_await fetchWithWatchGrant(client, request);
    } catch (...) {
        result = WatchFetchResult::failure(Kind::networkError,
                                           u"관전 화면 요청을 완료하지 못했습니다."_qs);
    }
    if (self)
        self->finishPollStep(result, request.detail, generation);
}

void WatchViewportController::finishPollStep(const WatchFetchResult &result, bool detail,
                                             quint64 generation)
{
    if (m_disposed || generation != m_generation)
        return;
    m_requestInFlight = false;
    if (m_active) {
        switch (result.kind) {
        case Kind::frame:
            if (result.frame)
                acceptFrame(*result.frame, detail, generation);
            else
                onRecoverableWatchFailure({}, generation);
            break;
        case Kind::accessPending:
            handlePending(result, detail, generation);
            break;
        case Kind::rateLimited:
            m_state = WatchViewportState::rateLimited;
            m_message = result.message;
            scheduleWatchPoll(result.retryAfter.value_or(timings().watchRateLimitRetry),
                              generation);
            break;
        case Kind::accessDenied:
            stopWatchWithState(WatchViewportState::accessDenied,
                               WatchViewportEventType::accessDenied, result.message);
            break;
        case Kind::sessionEnded:
            stopWatchWithState(WatchViewportState::sessionEnded,
                               WatchViewportEventType::sessionEnded, result.message);
            break;
        case Kind::serverError:
        case Kind::invalidResponse:
        case Kind::networkError:
            onRecoverableWatchFailure(result.message, generation);
            break;
        }
    }
    notify();
}

void WatchViewportController::acceptFrame(const WatchFrame &frame, bool detail, quint64 generation)
{
    m_lastFrame = frame;
    m_lastFrameWasDetail = detail;
    m_pendingSince.reset();
    m_failuresInRow = 0;
    if (detail)
        ++m_detailFramesReceived;
    if (m_detailFramesLeft == 0) {
        m_state = WatchViewportState::running;
        m_message = u"저트래픽 관전 중 · 스트리밍 연결 없음"_qs;
    } else {
        m_state = WatchViewportState::detailBurst;
        m_message = u"상세 화면 "_qs + QString::number(m_detailFramesReceived) + u'/' +
                    QString::number(detailFramesPerBurst);
    }
    emitEvent(WatchViewportEventType::frameReceived, {}, frame);
    scheduleAfterFrame(detail, generation);
}

void WatchViewportController::handlePending(const WatchFetchResult &result, bool detail,
                                            quint64 generation)
{
    if (detail)
        m_detailFramesLeft = std::min(m_detailFramesLeft + 1, detailFramesPerBurst);
    const QDateTime now = wallClockNow();
    if (!m_pendingSince)
        m_pendingSince = now;
    if (m_pendingSince->msecsTo(now) < timings().watchPendingLimit.count()) {
        m_state = WatchViewportState::accessPending;
        m_message =
            result.message.isEmpty() ? u"관전 권한을 좌석에 전달 중입니다."_qs : result.message;
        emitEvent(WatchViewportEventType::accessPending, m_message);
        scheduleWatchPoll(result.retryAfter.value_or(timings().watchPendingRetry), generation);
        return;
    }
    m_state = WatchViewportState::error;
    m_message = u"25초 안에 좌석 관전 권한이 활성화되지 않았습니다."_qs;
    m_active = false;
    m_pollTimer.stop();
    emitEvent(WatchViewportEventType::recoverableError, m_message);
}

void WatchViewportController::scheduleAfterFrame(bool detail, quint64 generation)
{
    if (detail && m_detailFramesLeft > 0 && !burstSpanPassed()) {
        scheduleWatchPoll(timings().watchDetailInterval, generation);
        return;
    }
    if (detail)
        endDetailBurst();
    scheduleWatchPoll(intervalDelay(), generation);
}

void WatchViewportController::onRecoverableWatchFailure(const QString &message, quint64 generation)
{
    ++m_failuresInRow;
    m_state = m_lastFrame ? WatchViewportState::stale : WatchViewportState::offline;
    m_message = message.isEmpty() ? u"좌석 화면을 잠시 가져오지 못했습니다."_qs : message;
    emitEvent(WatchViewportEventType::recoverableError, m_message);
    const Timings &t = timings();
    milliseconds delay = m_failuresInRow == 1   ? t.watchBackoffFirst
                         : m_failuresInRow == 2 ? t.watchBackoffSecond
                         : m_failuresInRow == 3 ? t.watchBackoffThird
                                                : t.watchBackoffLast;
    if (m_detailFramesLeft > 0) {
        delay = std::max(delay, t.watchDetailInterval);
        if (burstSpanPassed())
            endDetailBurst();
    }
    scheduleWatchPoll(delay, generation);
}

void WatchViewportController::stopWatchWithState(WatchViewportState state,
                                                 WatchViewportEventType type,
                                                 const QString &message)
{
    m_active = false;
    m_pollTimer.stop();
    m_detailFramesLeft = 0;
    m_state = state;
    m_message = message;
    emitEvent(type, message);
}

bool WatchViewportController::canStartDetailBurst() const
{
    return m_active && !m_requestInFlight && m_detailFramesLeft == 0 && m_lastFrame &&
           (!m_detailCooldownEnd || wallClockNow() >= *m_detailCooldownEnd);
}

bool WatchViewportController::startDetailBurst()
{
    if (!canStartDetailBurst())
        return false;
    m_pollTimer.stop();
    const QDateTime now = wallClockNow();
    m_burstStart = now;
    m_detailCooldownEnd = now.addMSecs(timings().watchDetailCooldown.count());
    m_detailFramesLeft = detailFramesPerBurst;
    m_detailFramesReceived = 0;
    m_state = WatchViewportState::detailBurst;
    m_message = u"15초 상세 보기 · 3초 간격 고화질 화면을 확인합니다."_qs;
    emitEvent(WatchViewportEventType::detailStarted, {});
    notify();
    watchPollStep(m_generation);
    return true;
}

void WatchViewportController::endDetailBurst()
{
    m_detailFramesLeft = 0;
    m_burstStart.reset();
    m_state = m_lastFrame ? WatchViewportState::running : WatchViewportState::offline;
    m_message = u"15초 상세 보기가 끝났습니다. 저트래픽 관전으로 돌아갑니다."_qs;
    emitEvent(WatchViewportEventType::detailCompleted,
              QString::number(m_detailFramesReceived) + u"장 확인"_qs);
}

bool WatchViewportController::burstSpanPassed() const
{
    return !m_burstStart ||
           m_burstStart->msecsTo(wallClockNow()) >= timings().watchDetailSpan.count();
}

void WatchViewportController::applyWatchSettings(const WatchSettings &settings)
{
    if (m_disposed || settings == m_settings)
        return;
    m_settings = settings;
    m_client->dropCachedGrant();
    notify();
    if (m_active && m_detailFramesLeft == 0)
        pollWatchNow();
}

void WatchViewportController::closeWatchViewport()
{
    if (m_disposed)
        return;
    ++m_generation;
    m_active = false;
    m_requestInFlight = false;
    m_pollTimer.stop();
    m_detailFramesLeft = 0;
    m_state = WatchViewportState::closed;
    m_message = u"관전 화면을 닫았습니다."_qs;
    m_client->closeFrameClient();
    emitEvent(WatchViewportEventType::stopped, {});
    notify();
}

void WatchViewportController::disposeWatchViewport()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_generation;
    m_active = false;
    m_pollTimer.stop();
    m_viewTick.stop();
    m_client->closeFrameClient();
    m_listener = nullptr;
}

void WatchViewportController::chooseCaptureBackend(int index)
{
    if (index >= 0 && index <= int(WatchCaptureBackend::gdi))
        applyWatchSettings(m_settings.withCaptureBackend(WatchCaptureBackend(index)));
}

void WatchViewportController::chooseSizeStep(int index)
{
    const QVariantList items = sizeItems();
    if (index >= 0 && index < items.size())
        applyWatchSettings(
            m_settings.withSizeStep(items.at(index).toMap().value(u"value"_qs).toInt()));
}

void WatchViewportController::chooseJpegQuality(int index)
{
    const QVariantList items = qualityItems();
    if (index >= 0 && index < items.size())
        applyWatchSettings(
            m_settings.withJpegQuality(items.at(index).toMap().value(u"value"_qs).toInt()));
}

void WatchViewportController::chooseInterval(int index)
{
    const QVariantList items = intervalItems();
    if (index >= 0 && index < items.size()) {
        applyWatchSettings(m_settings.withInterval(
            std::chrono::seconds(items.at(index).toMap().value(u"value"_qs).toInt())));
    }
}

void WatchViewportController::chooseAspectMode(int index)
{
    if (index >= 0 && index <= int(WatchAspectRatioMode::standard))
        applyWatchSettings(m_settings.withAspectMode(WatchAspectRatioMode(index)));
}

QString WatchViewportController::stateName() const
{
    static const char *const names[] = {
        "running",      "detailBurst", "stale",        "offline", "accessPending",
        "accessDenied", "rateLimited", "sessionEnded", "error",   "closed"};
    return QString::fromLatin1(names[int(m_state)]);
}

std::optional<milliseconds> WatchViewportController::scheduledDelay() const
{
    if (!m_pollTimer.isActive())
        return std::nullopt;
    return milliseconds(m_pollTimer.interval());
}

QByteArray WatchViewportController::frameJpeg() const
{
    return m_lastFrame ? m_lastFrame->jpeg : QByteArray();
}

qint64 WatchViewportController::frameAgeMs() const
{
    if (!m_lastFrame)
        return 0;
    return std::max<qint64>(m_lastFrame->receivedAt.msecsTo(wallClockNow()), 0);
}

bool WatchViewportController::isFrameStale() const
{
    return m_lastFrame && isWatchFrameStale(frameAgeMs(), int(m_settings.interval().count()));
}

QString WatchViewportController::frameChipText() const
{
    if (!m_lastFrame)
        return {};
    return watchFrameChipText(m_lastFrame->capturedAt, m_lastFrame->jpeg.size(), isFrameStale());
}

QString WatchViewportController::statusTone() const
{
    switch (m_state) {
    case WatchViewportState::stale:
    case WatchViewportState::offline:
    case WatchViewportState::rateLimited:
    case WatchViewportState::accessDenied:
    case WatchViewportState::sessionEnded:
    case WatchViewportState::error:
        return u"warning"_qs;
    default:
        return m_detailFramesLeft > 0 ? u"burst"_qs : u"normal"_qs;
    }
}

bool WatchViewportController::placeholderWarning() const
{
    return m_state == WatchViewportState::offline || m_state == WatchViewportState::accessDenied ||
           m_state == WatchViewportState::sessionEnded || m_state == WatchViewportState::error;
}

int WatchViewportController::detailCooldownSeconds() const
{
    return watchDetailCooldownSeconds(m_detailCooldownEnd, wallClockNow());
}

QString WatchViewportController::detailButtonText() const
{
    return watchDetailButtonText(m_detailFramesLeft > 0, m_detailFramesReceived,
                                 detailCooldownSeconds());
}

QString WatchViewportController::trafficLine() const
{
    WatchTrafficInputs inputs;
    if (m_lastFrame)
        inputs.frameBytes = m_lastFrame->jpeg.size();
    inputs.intervalSeconds = int(m_settings.interval().count());
    inputs.lastFrameWasDetail = m_lastFrameWasDetail;
    inputs.detailFramesLeft = m_detailFramesLeft;
    return watchTrafficLine(inputs);
}

double WatchViewportController::aspectRatio() const
{
    return watchAspectRatio(m_settings.aspectMode());
}

QString WatchViewportController::captureNote() const
{
    return watchCaptureNote(m_settings.captureBackend());
}

bool WatchViewportController::captureNoteWarning() const
{
    return m_settings.captureBackend() == WatchCaptureBackend::gdi;
}

QVariantList WatchViewportController::captureItems() const
{
    return watchCaptureItems();
}

QVariantList WatchViewportController::sizeItems() const
{
    return watchSizeItems(m_settings.aspectMode());
}

QVariantList WatchViewportController::qualityItems() const
{
    return watchQualityItems();
}

QVariantList WatchViewportController::intervalItems() const
{
    return watchIntervalItems();
}

QVariantList WatchViewportController::aspectItems() const
{
    return watchAspectItems();
}

int WatchViewportController::captureIndex() const
{
    return int(m_settings.captureBackend());
}

int WatchViewportController::sizeIndex() const
{
    return watchSizeIndex(m_settings);
}

int WatchViewportController::qualityIndex() const
{
    return watchQualityIndex(m_settings);
}

int WatchViewportController::intervalIndex() const
{
    return watchIntervalIndex(m_settings);
}

int WatchViewportController::aspectIndex() const
{
    return int(m_settings.aspectMode());
}

milliseconds WatchViewportController::intervalDelay() const
{
    return m_settings.interval().count() * timings().watchIntervalSecond;
}

void WatchViewportController::emitEvent(WatchViewportEventType type, const QString &message,
                                        std::optional<WatchFrame> frame)
{
    if (m_listener)
        m_listener(WatchViewportEvent{type, message, std::move(frame)});
}

void WatchViewportController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

} // namespace kavnir
