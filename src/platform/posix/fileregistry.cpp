/*
 * Keeps a registry-like tree of keys and values in one text file. Nothing is cached: an operation
 * takes m_mutex, loads the whole file into a Hive and, for a change, rewrites it through save().
 * The key objects handed out hold only a path and an access level and call back into the registry.
 * load() moves an unreadable file aside and only records the repair; deliverRepair() tells the
 * listener once the mutex is free. So load() and save() need the lock held, and deliverRepair()
 * needs it released.
 */
#include "platform/posix/fileregistry.h"

#include "platform/posix/posixfilesystem.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include <fcntl.h>

namespace kavnir::platform {

namespace {

// Works byte by byte; the cast keeps bytes above 127 within the range std::tolower accepts.
std::string lowered(const std::string &text)
{
    std::string result = text;
    for (char &c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Key paths compare case-blind and without stray separators at either end.
std::string keyId(const std::string &path)
{
    // "\Software\App\" becomes "software\app"; separators inside the path stay as they are.
    std::string id = lowered(path);
    while (!id.empty() && id.front() == '\\')
        id.erase(id.begin());
    while (!id.empty() && id.back() == '\\')
        id.pop_back();
    return id;
}

std::string toHex(const std::string &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, a byte above 127 would be negative and index outside the table
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::optional<std::string> fromHex(const std::string &text)
{
    if (text == "-")
        return std::string();
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        // The digit test comes first because std::stoi throws on a character that is not a number.
        const int high = std::isxdigit(static_cast<unsigned char>(text[i]))
                             ? std::stoi(text.substr(i, 1), nullptr, 16)
                             : -1;
        const int low = std::isxdigit(static_cast<unsigned char>(text[i + 1]))
                            ? std::stoi(text.substr(i + 1, 1), nullptr, 16)
                            : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        // "4b" gives 4 * 16 + 11 = 75, the letter K.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// parseLine() splits on blanks, so an empty text would vanish and shift the fields after it. It is
// written as "-", which fromHex() turns back into an empty text.
std::string hexField(const std::string &bytes)
{
    return bytes.empty() ? std::string("-") : toHex(bytes);
}

// A crash while the file was written can leave NUL bytes behind, and an editor may
// leave carriage returns or blanks.
std::string trimmedLine(const std::string &line)
{
    const auto stray = [](char c) {
        return c == '\0' || std::isspace(static_cast<unsigned char>(c));
    };
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && stray(line[begin]))
        ++begin;
    while (end > begin && stray(line[end - 1]))
        --end;
    return line.substr(begin, end - begin);
}

std::optional<std::uint32_t> typeNumber(const std::string &text)
{
    std::uint32_t number = 0;
    const char *end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, number);
    // from_chars stops at the first character that is no digit, so "1x" leaves `rest` short of the
    // end and is refused. A number beyond 32 bits sets the error.
    if (text.empty() || error != std::errc() || rest != end)
        return std::nullopt;
    return number;
}

// One decoded line of the file. `value` stays empty for a "K" line, which only says that the key
// exists.
struct HiveLine
{
    std::string keyPath;
    std::optional<std::pair<std::string, RegistryValue>> value;
};

// One line per key ("K path") and per value ("V path name type data"), every text
// hex-encoded so names and data may hold any byte.
std::optional<HiveLine> parseLine(const std::string &line)
{
    std::istringstream fields(line);
    std::string kind, path, name, type, data, extra;
    fields >> kind >> path;
    // fromHex() accepts an empty text, so a line without a path needs the separate path.empty()
    // test.
    const std::optional<std::string> keyPath = fromHex(path);
    if (path.empty() || !keyPath)
        return std::nullopt;
    // A surplus field makes the line unreadable instead of being ignored; the same holds for "V"
    // lines.
    if (kind == "K")
        return fields >> extra ? std::nullopt : std::optional<HiveLine>(HiveLine{*keyPath, {}});
    if (kind != "V" || !(fields >> name >> type >> data) || fields >> extra)
        return std::nullopt;
    const std::optional<std::string> valueName = fromHex(name);
    const std::optional<std::uint32_t> typeValue = typeNumber(type);
    const std::optional<std::string> valueData = fromHex(data);
    if (!valueName || !typeValue || !valueData)
        return std::nullopt;
    return HiveLine{
        *keyPath, std::pair{*valueName,
                            RegistryValue{static_cast<RegistryValueType>(*typeValue), *valueData}}};
}

// Unique per second and, should that name be taken, per attempt.
std::string setAsideBase(const std::string &filePath)
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // UTC keeps the stamps free of time zone and daylight saving jumps, and gmtime_r fills our own
    // struct, not one shared between threads.
    gmtime_r(&now, &parts);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    return filePath + ".unreadable-" + stamp;
}

std::string setAsideCandidate(const std::string &base, int attempt)
{
    // Attempt 1 is the plain base name, attempt 2 ends in "-2", attempt 3 in "-3".
    return attempt < 2 ? base : base + "-" + std::to_string(attempt);
}

// Moves `from` to `to` only when nothing stands at `to`: a name another hive was set
// aside under is never taken over. Where the file system cannot refuse a rename itself,
// the name is looked at first.
enum class MoveOutcome
{
    moved,
    nameTaken,
    failed
};
MoveOutcome moveWithoutReplacing(const std::string &from, const std::string &to)
{
    // RENAME_NOREPLACE makes the check and the move one step, so no file can appear at `to` in
    // between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveOutcome::moved;
    if (errno == EEXIST)
        return MoveOutcome::nameTaken;
    // EINVAL means the file system does not know the flag, ENOSYS that the kernel lacks the call;
    // only these two go on to the fallback below.
    if (errno != EINVAL && errno != ENOSYS)
        return MoveOutcome::failed;
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as a taken
    // name; the rename would replace it.
    if (std::filesystem::exists(std::filesystem::symlink_status(to, error)))
        return MoveOutcome::nameTaken;
    std::filesystem::rename(from, to, error);
    return error ? MoveOutcome::failed : MoveOutcome::moved;
}

// A handle that stores a path, not data: each call looks the key up again, so it sees changes made
// through other handles, and it fails if the key is no longer in the file. It refers to the
// registry and must not outlive it. Reading works with any access level; writing and deleting need
// fullAccess.
class FileRegistryKey : public RegistryKey
{
public:
    FileRegistryKey(FileRegistry &registry, std::string path, RegistryAccess access)
        : m_registry(registry)
        , m_path(std::move(path))
        , m_access(access)
    {}

    std::optional<RegistryValue> readValue(const std::string &name) override
    {
        return m_registry.readValue(m_path, name);
    }

    bool writeString(const std::string &name, const std::string &value) override
    {
        if (m_access != RegistryAccess::fullAccess)
            return false;
        return m_registry.writeValue(m_path, name, RegistryValue{RegistryValueType::string, value});
    }

    bool deleteValue(const std::string &name) override
    {
        if (m_access != RegistryAccess::fullAccess)
            return false;
        return m_registry.removeValue(m_path, name);
    }

private:
    FileRegistry &m_registry;
    std::string m_path;
    RegistryAccess m_access;
};

} // namespace

FileRegistry::FileRegistry(std::string filePath)
    : m_filePath(std::move(filePath))
{}

std::unique_ptr<RegistryKey> FileRegistry::openKey(const std::string &path, RegistryAccess access)
{
    // The result is carried out of the locked block so that a repair made by load() is delivered
    // even when the key is not found.
    bool found = false;
    {
        std::lock_guard lock(m_mutex);
        if (failing(openOperation))
            return nullptr;
        const std::optional<Hive> hive = load();
        found = hive && hive->contains(keyId(path));
    }
    deliverRepair();
    if (!found)
        return nullptr;
    return std::make_unique<FileRegistryKey>(*this, path, access);
}

std::unique_ptr<RegistryKey> FileRegistry::createKey(const std::string &path)
{
    bool created = false;
    {
        std::lock_guard lock(m_mutex);
        // A path made only of separators has an empty id and is refused.
        if (failing(createOperation) || keyId(path).empty())
            return nullptr;
        std::optional<Hive> hive = load();
        if (hive) {
            // Creating a key creates its parents, as the registry does.
            const std::string id = keyId(path);
            // For "a\b\c" this adds "a" and "a\b", and the line after the loop adds the full id.
            // operator[] leaves a key that already exists, and its values, untouched.
            for (std::size_t end = id.find('\\'); end != std::string::npos;
                 end = id.find('\\', end + 1))
                (*hive)[id.substr(0, end)];
            (*hive)[id];
            created = save(*hive);
        }
    }
    deliverRepair();
    if (!created)
        return nullptr;
    return std::make_unique<FileRegistryKey>(*this, path, RegistryAccess::fullAccess);
}

void FileRegistry::setRepairListener(RegistryRepairListener listener)
{
    {
        std::lock_guard lock(m_mutex);
        m_repairListener = std::move(listener);
    }
    deliverRepair();
}

// Takes the repair out under the lock, so it goes out once even when two threads arrive together;
// without a listener it stays for later. The call itself happens outside the lock, which lets the
// listener use this registry and keeps other threads from waiting for it.
void FileRegistry::deliverRepair()
{
    RegistryRepairListener listener;
    std::optional<RegistryRepair> repair;
    {
        std::lock_guard lock(m_mutex);
        if (!m_repairListener || !m_undeliveredRepair)
            return;
        listener = m_repairListener;
        repair = std::exchange(m_undeliveredRepair, std::nullopt);
    }
    listener(*repair);
}

// Two separately locked steps, each with its own load and save. If the second fails, the key
// created by the first remains.
bool FileRegistry::storeValue(const std::string &keyPath, const std::string &name,
                              const RegistryValue &value)
{
    if (!createKey(keyPath))
        return false;
    return writeValue(keyPath, name, value);
}

// Takes a bit mask of Operation values that fail from now on. It replaces the earlier mask, so 0
// lets everything work again.
void FileRegistry::failOperations(unsigned operations)
{
    std::lock_guard lock(m_mutex);
    m_failing = operations;
}

// Gives nothing alike for a missing key, a missing value and a file that could not be loaded.
std::optional<RegistryValue> FileRegistry::readValue(const std::string &keyPath,
                                                     const std::string &name)
{
    std::optional<RegistryValue> result;
    {
        std::lock_guard lock(m_mutex);
        if (failing(readOperation))
            return std::nullopt;
        const std::optional<Hive> hive = load();
        // Without a hive this is only a placeholder iterator; the `hive &&` test on the next line
        // keeps it from being used.
        const auto key = hive ? hive->find(keyId(keyPath)) : Hive::const_iterator();
        if (hive && key != hive->end()) {
            const auto value = key->second.values.find(lowered(name));
            if (value != key->second.values.end())
                result = value->second.second;
        }
    }
    deliverRepair();
    return result;
}

bool FileRegistry::writeValue(const std::string &keyPath, const std::string &name,
                              const RegistryValue &value)
{
    bool written = false;
    {
        std::lock_guard lock(m_mutex);
        if (failing(writeOperation))
            return false;
        std::optional<Hive> hive = load();
        const auto key = hive ? hive->find(keyId(keyPath)) : Hive::iterator();
        if (hive && key != hive->end()) {
            // The lower-cased map key makes "Mode" and "mode" one value, while the stored pair
            // keeps the spelling written last.
            key->second.values[lowered(name)] = {name, value};
            written = save(*hive);
        }
    }
    deliverRepair();
    return written;
}

bool FileRegistry::removeValue(const std::string &keyPath, const std::string &name)
{
    bool removed = false;
    {
        std::lock_guard lock(m_mutex);
        if (failing(writeOperation))
            return false;
        std::optional<Hive> hive = load();
        const auto key = hive ? hive->find(keyId(keyPath)) : Hive::iterator();
        // Deleting a value that is not there succeeds without touching the file; deleting one that
        // is there succeeds only if the save does. A missing key gives false.
        if (hive && key != hive->end())
            removed = key->second.values.erase(lowered(name)) == 0 || save(*hive);
    }
    deliverRepair();
    return removed;
}

bool FileRegistry::failing(Operation operation) const
{
    return (m_failing & operation) != 0;
}

// An empty hive means there is no file yet or it was just set aside. Nothing at all means there is
// no path, or the unreadable file could not be moved; callers then skip the save, so that file is
// not overwritten.
std::optional<FileRegistry::Hive> FileRegistry::load()
{
    if (m_filePath.empty())
        return std::nullopt;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(m_filePath, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return Hive();
    std::ifstream in(m_filePath, std::ios::binary);
    // A folder standing at the path, or a file that cannot be opened, is set aside as well.
    if (!std::filesystem::is_regular_file(status) || !in)
        return setAside();
    Hive hive;
    int readable = 0;
    int unreadable = 0;
    std::string line;
    while (std::getline(in, line)) {
        const std::string trimmed = trimmedLine(line);
        if (trimmed.empty())
            continue;
        const std::optional<HiveLine> parsed = parseLine(trimmed);
        if (!parsed) {
            ++unreadable;
            continue;
        }
        ++readable;
        // The path is lowered again because the file may have been edited by hand. A "V" line
        // creates its key even without a "K" line, and of two lines for the same value the later
        // one wins.
        Key &key = hive[keyId(parsed->keyPath)];
        if (parsed->value)
            key.values[lowered(parsed->value->first)] = *parsed->value;
    }
    // Single bad lines are skipped: one good line among three bad ones still loads. Only a read
    // error, or bad lines with no good one, sets the file aside; an empty file is simply an empty
    // hive.
    if (in.bad() || (readable == 0 && unreadable > 0))
        return setAside();
    return hive;
}

// Moving the file (or whatever stands at its path) aside keeps it for a person to look at
// while the launcher carries on with an empty hive.
std::optional<FileRegistry::Hive> FileRegistry::setAside()
{
    const std::string base = setAsideBase(m_filePath);
    for (int attempt = 1; attempt < std::numeric_limits<int>::max(); ++attempt) {
        const std::string target = setAsideCandidate(base, attempt);
        switch (moveWithoutReplacing(m_filePath, target)) {
        case MoveOutcome::moved:
            // Recorded only after the move succeeded, so a reported path did receive the file.
            m_undeliveredRepair = RegistryRepair{m_filePath, target};
            return Hive();
        case MoveOutcome::nameTaken:
            // Continues the for loop, not the switch, and so tries the next name.
            continue;
        case MoveOutcome::failed:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Writes the whole hive to a temporary file and then moves it over the real one, so a failed write
// leaves the old file as it was.
bool FileRegistry::save(const Hive &hive) const
{
    std::error_code error;
    const std::filesystem::path target(m_filePath);
    // An error here is not checked by itself: without the folder the stream cannot open, and the
    // flush test below reports that.
    std::filesystem::create_directories(target.parent_path(), error);
    // Lies in the same folder as the target, because a rename cannot cross file systems.
    const std::string temporary = m_filePath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const auto &[id, key] : hive) {
            out << "K " << hexField(id) << '\n';
            for (const auto &[lowerName, entry] : key.values) {
                // Key "app" with value "Mode", type number 1 and data "on" gives "V 617070
                // 4d6f6465 1 6f6e".
                out << "V " << hexField(id) << ' ' << hexField(entry.first) << ' '
                    << static_cast<std::uint32_t>(entry.second.type) << ' '
                    << hexField(entry.second.data) << '\n';
            }
        }
        // Flushing pushes out the buffered bytes, so a full disk shows up here, before the old
        // file is replaced.
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // The stream's block has ended by now, so the temporary file is closed before it is moved.
    PosixFileSystem fileSystem;
    if (fileSystem.replaceFileAtomically(temporary, m_filePath) == ReplaceOutcome::replaced)
        return true;
    std::filesystem::remove(temporary, error);
    return false;
}

} // namespace kavnir::platform
