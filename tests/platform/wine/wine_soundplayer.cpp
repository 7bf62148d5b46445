/*
 * Plays and stops alert sounds through Win32SoundPlayer, with wave files the tests write
 * themselves. They go into a temp folder named after the process id, so two runs at once do not
 * share files. A file being present is not enough for it to play: the name must be an accepted
 * one.
 */
#include "platform/win32/win32soundplayer.h"
#include "winetest.h"

#include <windows.h>

#include <cstdint>
#include <fstream>

using namespace kavnir::platform;

namespace {

std::string temporaryFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder =
        std::wstring(buffer) + L"kavnir-sounds-" + std::to_wstring(GetCurrentProcessId());
    // The cases share one folder, so after the first this call fails because the folder exists,
    // and the path still holds.
    CreateDirectoryW(folder.c_str(), nullptr);
    char utf8[MAX_PATH * 4] = {};
    WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
    return utf8;
}

void put32(std::string &bytes, std::uint32_t value)
{
    // Lowest byte first, as RIFF wants: 8000 is 0x1F40 and is written 40 1F 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char((value >> shift) & 0xFF);
}

void put16(std::string &bytes, std::uint16_t value)
{
    bytes += char(value & 0xFF);
    bytes += char(value >> 8);
}

// A tenth of a second of 8 kHz, 8-bit mono silence.
void writeSilentWave(const std::string &path)
{
    const std::uint32_t samples = 800;
    std::string bytes = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 44 of header and 800 samples make
    // 844, so 836 is written.
    put32(bytes, 36 + samples);
    bytes += "WAVEfmt ";
    put32(bytes, 16);
    put16(bytes, 1);
    put16(bytes, 1);
    put32(bytes, 8000);
    put32(bytes, 8000);
    put16(bytes, 1);
    put16(bytes, 8);
    bytes += "data";
    put32(bytes, samples);
    // Unsigned 8-bit samples rest at 0x80; zeros would be the lowest level, not silence.
    bytes += std::string(samples, char(0x80));
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

WINE_TEST(alertSoundFromTheFolderPlays)
{
    const std::string folder = temporaryFolder();
    writeSilentWave(folder + "\\e444.wav");
    Win32SoundPlayer player(folder);
    WINE_CHECK(player.play("e444"));
    WINE_CHECK(player.stop());
}

WINE_TEST(missingSoundFileDoesNotPlay)
{
    Win32SoundPlayer player(temporaryFolder());
    WINE_CHECK(!player.play("111"));
}

WINE_TEST(onlyTheAlertNamesArePlayed)
{
    const std::string folder = temporaryFolder();
    writeSilentWave(folder + "\\bing.wav");
    writeSilentWave(folder + "\\e444.wav");
    Win32SoundPlayer player(folder);
    // bing.wav exists, so the refusal comes from the name.
    WINE_CHECK(!player.play("bing"));
    WINE_CHECK(!player.play("..\\e444"));
    // Windows ignores case in file names, so E444 would find the file if the name were not
    // compared exactly.
    WINE_CHECK(!player.play("E444"));
    WINE_CHECK(!player.play(""));
}

WINE_TEST(stopWithNothingPlayingSucceeds)
{
    Win32SoundPlayer player(temporaryFolder());
    WINE_CHECK(player.stop());
}

WINE_TEST_MAIN()
