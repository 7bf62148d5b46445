#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace kavnir {

// One row of the built-in table of stream window sizes and encodings. The id is the
// preset number the connector receives and the value kept in lastStreamingPreset.
struct StreamingPreset
{
    int id = 0;
    QString sizeName;
    int windowWidth = 0;
    int windowHeight = 0;
    int resolutionWidth = 0;
    int resolutionHeight = 0;
    int fps = 0;
    int kbps = 0;
    int recommendRank = 0;
};

inline constexpr int defaultStreamingPresetId = 7;

// All 13 presets, in table order.
std::span<const StreamingPreset> streamingPresets();
std::optional<StreamingPreset> findStreamingPreset(int id);

// The presets the lobby offers, in table order.
QList<StreamingPreset> lobbyStreamingPresets();

QString formatPresetLabel(const StreamingPreset &preset);

} // namespace kavnir
