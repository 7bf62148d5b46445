/*
 * Turns an alert name into the path of a .wav file and hands it to PlaySoundW. The name must be in
 * a fixed list before a path is built, and the path must exist and not be a directory before
 * playback starts. Playback is asynchronous, so play returns while the sound is still running and
 * stop can cut it short.
 */
#include "platform/win32/win32soundplayer.h"

#include "platform/win32/widetext.h"

#include <windows.h>

#include <mmsystem.h>

#include <array>

namespace kavnir::platform {

namespace {

// Only these names ever become part of a path.
bool isAlertSound(const std::string &sound)
{
    static const std::array<std::string, 2> sounds{"111", "e444"};
    for (const std::string &known : sounds) {
        if (sound == known)
            return true;
    }
    return false;
}

std::wstring executableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        // A truncated result reports the buffer size itself, so only a smaller length proves that
        // the whole path fitted. A path too long for MAX_PATH, 260, is asked for again with 520
        // characters.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

} // namespace

Win32SoundPlayer::Win32SoundPlayer(std::string soundsFolder)
    : m_soundsFolder(std::move(soundsFolder))
{}

bool Win32SoundPlayer::play(const std::string &sound)
{
    if (!isAlertSound(sound))
        return false;
    const std::wstring folder =
        m_soundsFolder.empty() ? executableFolder() + L"\\sounds" : toWide(m_soundsFolder);
    const std::wstring file = folder + L"\\" + toWide(sound) + L".wav";
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // SND_NODEFAULT: a sound that cannot be played stays silent instead of the system beep.
    return ::PlaySoundW(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT) != FALSE;
}

bool Win32SoundPlayer::stop()
{
    // A null sound name tells PlaySoundW to stop the waveform sound that is playing.
    return ::PlaySoundW(nullptr, nullptr, 0) != FALSE;
}

} // namespace kavnir::platform
