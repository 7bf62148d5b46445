/*
 * Holds the fixed preset table and answers lookups, the lobby's selection and the label text from
 * it. The rows exist once, in presetTable, and the other functions go through it.
 */
#include "ui/streamingpreset.h"

#include <algorithm>
#include <array>

namespace kavnir {

namespace {

// The table is built on first use and lives until the program ends, so references and spans to it
// stay valid for callers.
const std::array<StreamingPreset, 13> &presetTable()
{
    static const std::array<StreamingPreset, 13> table{{
        {1, u"미니"_qs, 480, 270, 1280, 720, 30, 1000, 0},
        {2, u"미니"_qs, 640, 360, 1280, 720, 30, 2000, 0},
        {3, u"미니"_qs, 960, 540, 1280, 720, 30, 3000, 0},
        {4, u"미니"_qs, 1024, 576, 1280, 720, 30, 4000, 0},
        {5, u"미니"_qs, 1024, 576, 1280, 720, 60, 5000, 0},
        {6, u"작은"_qs, 1280, 720, 1280, 720, 30, 6000, 0},
        {7, u"작은"_qs, 1280, 720, 1280, 720, 60, 10000, 1},
        {8, u"작은"_qs, 1280, 720, 1280, 720, 60, 12000, 0},
        {9, u"보통"_qs, 1600, 900, 1600, 900, 30, 8000, 0},
        {10, u"보통"_qs, 1600, 900, 1600, 900, 60, 12000, 2},
        {11, u"보통"_qs, 1600, 900, 1600, 900, 60, 15000, 0},
        {12, u"큰창"_qs, 1920, 1080, 1920, 1080, 30, 10000, 3},
        {13, u"큰창"_qs, 1920, 1080, 1920, 1080, 60, 20000, 0},
    }};
    return table;
}

} // namespace

std::span<const StreamingPreset> streamingPresets()
{
    return presetTable();
}

std::optional<StreamingPreset> findStreamingPreset(int id)
{
    const auto &table = presetTable();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [id](const StreamingPreset &preset) { return preset.id == id; });
    // An unknown id gives no value; a known one is returned as a copy.
    if (it == table.end())
        return std::nullopt;
    return *it;
}

QList<StreamingPreset> lobbyStreamingPresets()
{
    // Both results are dereferenced unchecked, which holds only while rows 7 and 10 stay in the
    // table.
    return {*findStreamingPreset(7), *findStreamingPreset(10)};
}

QString formatPresetLabel(const StreamingPreset &preset)
{
    const QString badge = preset.recommendRank < 1
                              ? QString()
                              : u"★★★권장"_qs + QString::number(preset.recommendRank);
    // Preset 7 reads "07)작은◆1280×720==60F(10M★★★권장1)". The size is the window's, not the encoded
    // resolution, and kbps is cut to whole thousands.
    return QString::number(preset.id).rightJustified(2, u'0') + u')' + preset.sizeName + u"◆"_qs +
           QString::number(preset.windowWidth) + u"×"_qs + QString::number(preset.windowHeight) +
           u"=="_qs + QString::number(preset.fps) + u"F("_qs + QString::number(preset.kbps / 1000) +
           u'M' + badge + u')';
}

} // namespace kavnir
