/*
 * Checks the signature verdicts for programs and the elevated start under Wine. openVerified takes
 * a path and a publisher pin and gives a verdict, plus a held program when the publisher is
 * accepted. The tests ahead of the preprocessor condition need no signed files. Those inside it
 * are compiled when the build supplies signed samples; they first add the build's root certificate
 * to the user's store and then vary the name, the key or the contents.
 */
#include "platform/win32/win32codesignature.h"
#include "platform/win32/win32elevatedrunner.h"
#include "platform/win32/win32filesystem.h"
#include "winetest.h"

#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <vector>

using namespace kavnir::platform;

namespace {

// Without a key pin where the build signed no samples; the signed-sample tests below pin it.
const PublisherPin publisher{"Ortelin Co., Ltd.", {}};

std::string systemTool(const char *name)
{
    Win32FileSystem fileSystem;
    return fileSystem.systemDirectory().value_or(std::string()) + "\\" + name;
}

std::string ownPath()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

std::string tempFile(const char *name, const char *content)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fputs(content, file);
        std::fclose(file);
    }
    return path;
}

} // namespace

WINE_TEST(unsignedProgramIsNotTrusted)
{
    Win32CodeSignature verifier;
    const SignatureCheck check = verifier.openVerified(ownPath(), publisher);
    WINE_CHECK(check.verdict == SignatureVerdict::untrusted);
    WINE_CHECK(!check.program);
}

WINE_TEST(fileThatIsNoProgramIsNotTrusted)
{
    Win32CodeSignature verifier;
    // Begins with the letters of a program but has no headers behind them. The file can be read,
    // so the verdict must be untrusted and not unreadable.
    const std::string path = tempFile("kavnir_not_a_program.exe", "MZ but nothing more");
    WINE_CHECK(verifier.openVerified(path, publisher).verdict == SignatureVerdict::untrusted);
    // Nothing stays held after a refusal: the file can be removed at once.
    WINE_CHECK(DeleteFileA(path.c_str()) != 0);
}

WINE_TEST(missingFileIsUnreadable)
{
    Win32CodeSignature verifier;
    const SignatureCheck check = verifier.openVerified("C:\\no\\such\\setup.exe", publisher);
    // A file that cannot be opened has a verdict of its own, apart from one whose signature fails.
    WINE_CHECK(check.verdict == SignatureVerdict::unreadable);
}

WINE_TEST(elevatedStartIsAccepted)
{
    Win32ElevatedRunner runner;
    const ElevatedStart start = runner.start(systemTool("cmd.exe"), "/c exit 0", "");
    WINE_CHECK(start.accepted);
    // Follows the ShellExecute convention, where a value above 32 means success and anything up to
    // 32 is an error. The next test holds the refusal to the same border.
    WINE_CHECK(start.resultCode > 32);
}

WINE_TEST(elevatedStartOfAMissingProgramIsRefused)
{
    Win32ElevatedRunner runner;
    const ElevatedStart start = runner.start(systemTool("no-such-setup.exe"), "/VERYSILENT", "");
    WINE_CHECK(!start.accepted);
    WINE_CHECK(start.resultCode <= 32);
}

#ifdef KAVNIR_SIGNED_SAMPLE_PREFIX

namespace {

std::vector<char> readFile(const std::string &path)
{
    std::vector<char> bytes;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

bool writeFile(const std::string &path, const std::vector<char> &bytes)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing writes out what is still buffered, so its result counts as well. It stands first in
    // the condition so that the file is closed even after a short write.
    return std::fclose(file) == 0 && written;
}

// The build's stand-in root joins this prefix's trusted roots, as a real publisher's
// root is in every Windows trust store.
bool trustStandinRoot()
{
    std::vector<char> pem = readFile(KAVNIR_SIGNING_ROOT_FILE);
    DWORD size = 0;
    // This first call has no output buffer and gives the size; the second one fills a buffer of
    // that size. The header mode takes the BEGIN and END lines off the PEM text.
    if (pem.empty() ||
        !CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr)) {
        return false;
    }
    std::vector<BYTE> der(size);
    CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                         &size, nullptr, nullptr);
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!store)
        return false;
    // Replacing an existing entry lets the signed tests call this one after another without an
    // error.
    const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added != 0;
}

const std::string byPublisher = std::string(KAVNIR_SIGNED_SAMPLE_PREFIX) + "_publisher.exe";
const std::string byOther = std::string(KAVNIR_SIGNED_SAMPLE_PREFIX) + "_other.exe";
const std::string byImpostor = std::string(KAVNIR_SIGNED_SAMPLE_PREFIX) + "_impostor.exe";
// The same name as in publisher, with the key hash added. Using both pins shows whether the name
// or the key decided a verdict.
const PublisherPin pinnedKey{"Ortelin Co., Ltd.", KAVNIR_PUBLISHER_KEY_SHA256};

} // namespace

WINE_TEST(pinnedPublisherIsTrustedAndHeldUntilStarted)
{
    WINE_CHECK(trustStandinRoot());
    Win32CodeSignature verifier;
    SignatureCheck check = verifier.openVerified(byPublisher, pinnedKey);
    WINE_CHECK(check.verdict == SignatureVerdict::trusted);
    WINE_CHECK(check.program && check.program->startPath() == byPublisher);
    // While held, nobody can change, replace or move the checked file.
    HANDLE writer = CreateFileA(byPublisher.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The open above shares everything, so a sharing violation comes from the hold that
    // check.program has on the file. GetLastError has to be read before another call can change
    // it.
    WINE_CHECK(writer == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    const std::string moved = byPublisher + ".moved";
    WINE_CHECK(!MoveFileA(byPublisher.c_str(), moved.c_str()));
    // Letting go of the program ends the hold, and the file then opens for writing. OPEN_EXISTING
    // leaves the contents alone, so later tests can still use the sample.
    check.program.reset();
    writer = CreateFileA(byPublisher.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    WINE_CHECK(writer != INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
}

WINE_TEST(anotherPublisherIsRefused)
{
    WINE_CHECK(trustStandinRoot());
    Win32CodeSignature verifier;
    const SignatureCheck check = verifier.openVerified(byOther, publisher);
    WINE_CHECK(check.verdict == SignatureVerdict::wrongPublisher);
    WINE_CHECK(!check.program);
    // Right key, shortened name: the name has to match in full, not just as a beginning.
    WINE_CHECK(verifier.openVerified(byPublisher, {"Ortelin", pinnedKey.keySha256}).verdict ==
               SignatureVerdict::wrongPublisher);
}

// A certificate in the publisher's name on a key that is not the publisher's own.
WINE_TEST(publishersNameOnAnotherKeyIsRefused)
{
    WINE_CHECK(trustStandinRoot());
    Win32CodeSignature verifier;
    const SignatureCheck check = verifier.openVerified(byImpostor, pinnedKey);
    WINE_CHECK(check.verdict == SignatureVerdict::wrongPublisher);
    WINE_CHECK(!check.program);
    // The name alone would have let it pass.
    WINE_CHECK(verifier.openVerified(byImpostor, publisher).verdict == SignatureVerdict::trusted);
}

WINE_TEST(changedProgramIsNotTrusted)
{
    WINE_CHECK(trustStandinRoot());
    std::vector<char> bytes = readFile(byPublisher);
    // Requiring more than 0x2000 (8192) bytes keeps the changed offset 0x1000 (4096) well inside
    // the file. Flipping the lowest bit of that one byte is enough to break the signed hash.
    WINE_CHECK(bytes.size() > 0x2000);
    if (bytes.size() <= 0x2000)
        return;
    bytes[0x1000] = char(bytes[0x1000] ^ 0x01);
    const std::string changed = tempFile("kavnir_changed_setup.exe", "");
    WINE_CHECK(writeFile(changed, bytes));
    Win32CodeSignature verifier;
    // The pin without a key is used, so a key mismatch cannot be the reason for the refusal.
    WINE_CHECK(verifier.openVerified(changed, publisher).verdict == SignatureVerdict::untrusted);
}

#endif

WINE_TEST_MAIN()
