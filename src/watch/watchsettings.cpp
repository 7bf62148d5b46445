/*
 * Holds the capture settings as a value that is clamped whenever it is built from parts, and maps
 * sizes, aspect modes and backends to steps, ratios and texts. The "with" methods build a changed
 * copy through the clamping constructor, so the ranges hold for them too. Sizes are not stored as
 * steps: watchSizePreset turns a step into a size, and watchSizeStep finds the step again from the
 * stored width and height.
 */
#include "watch/watchsettings.h"

#include <algorithm>

namespace kavnir {

// The interval is cut to whole seconds before it is clamped: 5900 ms becomes 5 s, 4999 ms becomes
// 4 and then 5 s, and 12 s becomes 10 s. Width and height are clamped separately, without regard
// to the aspect mode.
WatchSettings::WatchSettings(WatchCaptureBackend backend, WatchAspectRatioMode aspect, int width,
                             int height, int jpegQuality, std::chrono::milliseconds interval)
    : m_captureBackend(backend)
    , m_aspectMode(aspect)
    , m_width(std::clamp(width, 640, 1280))
    , m_height(std::clamp(height, 360, 720))
    , m_jpegQuality(std::clamp(jpegQuality, 30, 60))
    , m_interval(std::clamp(std::chrono::floor<std::chrono::seconds>(interval),
                            std::chrono::seconds(5), std::chrono::seconds(10)))
{}

WatchSettings WatchSettings::withCaptureBackend(WatchCaptureBackend backend) const
{
    return {backend, m_aspectMode, m_width, m_height, m_jpegQuality, m_interval};
}

WatchSettings WatchSettings::withSizeStep(int step) const
{
    const QSize size = watchSizePreset(step, m_aspectMode);
    return {m_captureBackend, m_aspectMode, size.width(), size.height(), m_jpegQuality, m_interval};
}

WatchSettings WatchSettings::withJpegQuality(int quality) const
{
    return {m_captureBackend, m_aspectMode, m_width, m_height, quality, m_interval};
}

WatchSettings WatchSettings::withInterval(std::chrono::milliseconds interval) const
{
    return {m_captureBackend, m_aspectMode, m_width, m_height, m_jpegQuality, interval};
}

WatchSettings WatchSettings::withAspectMode(WatchAspectRatioMode aspect) const
{
    // Carries the size step over to the new mode. Outside widescreen the step is 1, so going from
    // 1280 x 720 to classic and back ends at 960 x 540.
    const QSize size = watchSizePreset(watchSizeStep(*this), aspect);
    return {m_captureBackend, aspect, size.width(), size.height(), m_jpegQuality, m_interval};
}

// These texts are also compared with the backend a seat reports, so changing one makes matching
// answers fail.
QString watchCaptureBackendName(WatchCaptureBackend backend)
{
    switch (backend) {
    case WatchCaptureBackend::automatic:
        return u"auto"_qs;
    case WatchCaptureBackend::wgc:
        return u"wgc"_qs;
    case WatchCaptureBackend::dxgi:
        return u"dxgi"_qs;
    case WatchCaptureBackend::gdi:
        return u"gdi"_qs;
    }
    return u"auto"_qs;
}

QString watchCaptureBackendLabel(WatchCaptureBackend backend)
{
    switch (backend) {
    case WatchCaptureBackend::automatic:
        return u"자동 (DXGI/WGC)"_qs;
    case WatchCaptureBackend::wgc:
        return u"WGC"_qs;
    case WatchCaptureBackend::dxgi:
        return u"DXGI"_qs;
    case WatchCaptureBackend::gdi:
        return u"GDI 호환"_qs;
    }
    return {};
}

QString watchAspectRatioLabel(WatchAspectRatioMode aspect)
{
    switch (aspect) {
    case WatchAspectRatioMode::widescreen:
        return u"16:9 (기본)"_qs;
    case WatchAspectRatioMode::classic:
        return u"4:3 호환"_qs;
    case WatchAspectRatioMode::standard:
        return u"16:10"_qs;
    }
    return {};
}

double watchAspectRatio(WatchAspectRatioMode aspect)
{
    switch (aspect) {
    case WatchAspectRatioMode::widescreen:
        return 16.0 / 9.0;
    case WatchAspectRatioMode::classic:
        return 4.0 / 3.0;
    case WatchAspectRatioMode::standard:
        return 16.0 / 10.0;
    }
    return 16.0 / 9.0;
}

QSize watchSizePreset(int step, WatchAspectRatioMode aspect)
{
    // Also keeps the array index below in range.
    if (step < 0 || step > 2)
        return {960, 540};
    switch (aspect) {
    case WatchAspectRatioMode::widescreen: {
        static const QSize sizes[] = {{640, 360}, {960, 540}, {1280, 720}};
        return sizes[step];
    }
    case WatchAspectRatioMode::classic:
        // Steps 0 to 2 give the same size here and in standard mode.
        return {960, 720};
    case WatchAspectRatioMode::standard:
        return {960, 600};
    }
    return {960, 540};
}

int watchSizeStep(const WatchSettings &settings)
{
    if (settings.aspectMode() != WatchAspectRatioMode::widescreen)
        return 1;
    // The limits lie between the presets: width 1280 gives 2, 960 gives 1 and 640 x 360 gives 0. A
    // narrow but tall 800 x 540 still counts as 1.
    if (settings.width() >= 1100)
        return 2;
    return settings.width() >= 900 || settings.height() >= 540 ? 1 : 0;
}

QString watchSizeStepName(int step)
{
    switch (step) {
    case 0:
        return u"절약"_qs;
    case 2:
        return u"선명"_qs;
    // Unknown steps share the middle name, in line with the 960 x 540 they get from
    // watchSizePreset.
    default:
        return u"균형"_qs;
    }
}

} // namespace kavnir
