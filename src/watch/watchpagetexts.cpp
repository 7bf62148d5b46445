/*
 * Turns watch state and settings into the Korean texts and drop-down entries of the spectating
 * page. The functions keep no state of their own: an answer depends on the arguments and two
 * constant choice tables, so a caller has to ask again once the time or the settings change. The
 * item lists and the index functions work in pairs, an index being a position in the matching
 * list, so the two sides must change together.
 */
#include "watch/watchpagetexts.h"

#include <QVariantMap>

#include <algorithm>

namespace kavnir {

namespace {

// Same values in the same order as watchQualityItems, because watchQualityIndex answers with a
// position in this table.
const int qualityChoices[] = {38, 45, 60};
const int intervalChoices[] = {5, 10};

QVariantMap item(int value, const QString &label)
{
    return QVariantMap{{u"value"_qs, value}, {u"label"_qs, label}};
}

QString wholeKilobytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0, 'f', 0);
}

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

QString watchTrafficLine(const WatchTrafficInputs &inputs)
{
    // An interval of 0 or less would otherwise divide by zero or give negative rates below.
    const int interval = std::max(inputs.intervalSeconds, 1);
    if (!inputs.frameBytes) {
        return u"NAS 이미지 중계 없음 · 좌석 PC와 암호화 직접 연결 · 기본 "_qs +
               QString::number(interval) + u"초 간격"_qs;
    }
    const double bytes = double(*inputs.frameBytes);
    // A detail frame is rated over a fixed 3 s, not over the interval: 153600 bytes show as 150 KB
    // and 153600 * 8 / 1000 / 3 = 409.6 kbps.
    if (inputs.lastFrameWasDetail) {
        return u"상세 모드 · 최근 "_qs + wholeKilobytes(*inputs.frameBytes) +
               u"KB · 3초 간격 · 순간 약 "_qs + oneDecimal(bytes * 8 / 1000 / 3) + u"kbps · "_qs +
               (inputs.detailFramesLeft == 0 ? u"상세 종료 · 일반 화면 갱신 대기"_qs
                                             : u"15초 후 자동 복귀"_qs);
    }
    // At 10 s, 153600 bytes give 122.9 kbps and, with 360 frames an hour, 52.7 MB. Kilobits count
    // 1000 bits, while KB and MB use powers of 1024.
    return u"최근 "_qs + wholeKilobytes(*inputs.frameBytes) + u"KB · "_qs +
           QString::number(interval) + u"초 간격 · 평균 약 "_qs +
           oneDecimal(bytes * 8 / 1000 / interval) + u"kbps · "_qs +
           oneDecimal(bytes * (3600.0 / interval) / 1048576.0) + u"MB/시간"_qs;
}

QString watchFrameChipText(const QDateTime &capturedAt, qint64 frameBytes, bool stale)
{
    QString text = capturedAt.toLocalTime().toString(u"HH:mm:ss"_qs) + u" 촬영 · "_qs +
                   wholeKilobytes(frameBytes) + u"KB"_qs;
    if (stale)
        text += u" · 오래된 화면"_qs;
    return text;
}

int watchDetailCooldownSeconds(const std::optional<QDateTime> &cooldownEnd, const QDateTime &now)
{
    if (!cooldownEnd)
        return 0;
    // Integer division drops the fraction toward zero, so the first second past the end
    // still counts as 0 whole seconds.
    const qint64 whole = now.msecsTo(*cooldownEnd) / 1000;
    // With 2500 ms left this is 2 + 1 = 3; 500 ms past the end it is 0 + 1 = 1, and from 1000 ms
    // past the end it is 0.
    return whole < 0 ? 0 : int(whole + 1);
}

QString watchDetailButtonText(bool burstRunning, int detailFramesReceived, int cooldownSeconds)
{
    // A running burst is tested first, so its progress shows even when a cooldown is passed as
    // well.
    if (burstRunning)
        return u"상세 보기 중 · "_qs + QString::number(detailFramesReceived) + u"/5"_qs;
    if (cooldownSeconds > 0)
        return u"상세 보기 재사용 "_qs + QString::number(cooldownSeconds) + u"초"_qs;
    return u"15초간 큰 화면으로 자세히 보기"_qs;
}

bool isWatchFrameStale(qint64 frameAgeMs, int intervalSeconds)
{
    // 5 s gives 15000 ms, raised to 20000; 10 s gives 30000 unchanged; from 15 s on the limit
    // stays at 45000. An age equal to the limit is not old yet.
    const qint64 limit = std::clamp<qint64>(qint64(intervalSeconds) * 3000, 20000, 45000);
    return frameAgeMs > limit;
}

QVariantList watchCaptureItems()
{
    QVariantList items;
    for (auto backend : {WatchCaptureBackend::automatic, WatchCaptureBackend::wgc,
                         WatchCaptureBackend::dxgi, WatchCaptureBackend::gdi}) {
        items.append(item(int(backend), watchCaptureBackendLabel(backend)));
    }
    return items;
}

QVariantList watchSizeItems(WatchAspectRatioMode aspect)
{
    QVariantList items;
    // Outside widescreen the steps 0 to 2 share one size, so only the middle step is offered.
    const QList<int> steps =
        aspect == WatchAspectRatioMode::widescreen ? QList<int>{0, 1, 2} : QList<int>{1};
    for (int step : steps) {
        const QSize size = watchSizePreset(step, aspect);
        items.append(item(step, QString::number(size.width()) + u'×' +
                                    QString::number(size.height()) + u" · "_qs +
                                    watchSizeStepName(step)));
    }
    return items;
}

QVariantList watchQualityItems()
{
    return {item(38, u"38 · 최소 트래픽"_qs), item(45, u"45 · 균형 (기본)"_qs),
            item(60, u"60 · 선명"_qs)};
}

QVariantList watchIntervalItems()
{
    QVariantList items;
    for (int seconds : intervalChoices)
        items.append(item(seconds, QString::number(seconds) + u"초마다"_qs));
    return items;
}

QVariantList watchAspectItems()
{
    QVariantList items;
    for (auto aspect : {WatchAspectRatioMode::widescreen, WatchAspectRatioMode::classic,
                        WatchAspectRatioMode::standard}) {
        items.append(item(int(aspect), watchAspectRatioLabel(aspect)));
    }
    return items;
}

int watchSizeIndex(const WatchSettings &settings)
{
    // The other aspect modes list a single entry, so the index is 0 there although the step itself
    // is 1.
    return settings.aspectMode() == WatchAspectRatioMode::widescreen ? watchSizeStep(settings) : 0;
}

int watchQualityIndex(const WatchSettings &settings)
{
    const auto *found =
        std::find(std::begin(qualityChoices), std::end(qualityChoices), settings.jpegQuality());
    // A quality that is not offered, such as 50, shows as entry 1 (45); the settings keep their
    // own value.
    return found == std::end(qualityChoices) ? 1 : int(found - std::begin(qualityChoices));
}

int watchIntervalIndex(const WatchSettings &settings)
{
    const auto *found = std::find(std::begin(intervalChoices), std::end(intervalChoices),
                                  int(settings.interval().count()));
    // An interval in between, such as 7 s, likewise shows as entry 1, which is 10 s.
    return found == std::end(intervalChoices) ? 1 : int(found - std::begin(intervalChoices));
}

QString watchCaptureNote(WatchCaptureBackend backend)
{
    if (backend == WatchCaptureBackend::gdi)
        return u"호환용 GDI는 일부 게임·전체화면이 검게 보일 수 있습니다."_qs;
    return u"자동 캡처는 DXGI를 우선하고 WGC를 사용하며, GDI로 자동 전환하지 않습니다."_qs;
}

} // namespace kavnir
