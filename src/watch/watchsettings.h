#pragma once

#include <QSize>
#include <QString>

#include <chrono>

namespace kavnir {

// The name of each value is its wire text, except that `auto` is a C++ keyword.
enum class WatchCaptureBackend
{
    automatic,
    wgc,
    dxgi,
    gdi,
};

enum class WatchAspectRatioMode
{
    widescreen,
    classic,
    standard,
};

// The capture settings of one kind of frame. Every value is clamped when it is made, so
// a seat is never asked for more than the viewer allows.
class WatchSettings
{
public:
    WatchSettings() = default;
    WatchSettings(WatchCaptureBackend backend, WatchAspectRatioMode aspect, int width, int height,
                  int jpegQuality, std::chrono::milliseconds interval);

    WatchCaptureBackend captureBackend() const { return m_captureBackend; }
    WatchAspectRatioMode aspectMode() const { return m_aspectMode; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int jpegQuality() const { return m_jpegQuality; }
    std::chrono::seconds interval() const { return m_interval; }

    // Changed copies, clamped again.
    WatchSettings withCaptureBackend(WatchCaptureBackend backend) const;
    WatchSettings withSizeStep(int step) const;
    WatchSettings withJpegQuality(int quality) const;
    WatchSettings withInterval(std::chrono::milliseconds interval) const;
    WatchSettings withAspectMode(WatchAspectRatioMode aspect) const;

    bool operator==(const WatchSettings &) const = default;

private:
    WatchCaptureBackend m_captureBackend = WatchCaptureBackend::automatic;
    WatchAspectRatioMode m_aspectMode = WatchAspectRatioMode::widescreen;
    int m_width = 960;
    int m_height = 540;
    int m_jpegQuality = 45;
    std::chrono::seconds m_interval{10};
};

// "auto", "wgc", "dxgi" or "gdi".
QString watchCaptureBackendName(WatchCaptureBackend backend);
QString watchCaptureBackendLabel(WatchCaptureBackend backend);
QString watchAspectRatioLabel(WatchAspectRatioMode aspect);
// Width over height of the picture in this aspect mode.
double watchAspectRatio(WatchAspectRatioMode aspect);

// The picture size of a size step in an aspect mode; any other step gives 960 x 540.
QSize watchSizePreset(int step, WatchAspectRatioMode aspect);
// The step a settings value shows as.
int watchSizeStep(const WatchSettings &settings);
// "절약", "균형" or "선명".
QString watchSizeStepName(int step);

} // namespace kavnir
