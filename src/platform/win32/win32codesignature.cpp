/*
 * Opens a program file, checks its Authenticode signature and publisher while holding it, and
 * passes the open handle on inside the result. openVerified opens the file, and verify asks
 * WinVerifyTrust about the signature and then isPinnedPublisher about the signer. A file that
 * fails is closed again before the verdict is returned.
 */
#include "platform/win32/win32codesignature.h"

#include "platform/win32/widetext.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

namespace kavnir::platform {

namespace {

// Owns the open handle of a verified program. The sharing lock lasts as long as this object, so
// the caller must keep it until the program has started. Copying is deleted because two copies
// would close the same handle twice.
class HeldFile : public VerifiedProgram
{
public:
    HeldFile(HANDLE file, std::string path)
        : m_file(file)
        , m_path(std::move(path))
    {}
    ~HeldFile() override { CloseHandle(m_file); }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;
    std::string startPath() const override { return m_path; }

private:
    HANDLE m_file;
    std::string m_path;
};

// Returns the first signer's own certificate, element 0 of its chain, or null when the state holds
// none. The pointer belongs to the trust state, so callers must neither free it nor use it after
// that state is closed.
PCCERT_CONTEXT signerCertificate(HANDLE stateData)
{
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(stateData);
    CRYPT_PROVIDER_SGNR *signer =
        provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain)
        return nullptr;
    return signer->pasCertChain[0].pCert;
}

std::string signerName(PCCERT_CONTEXT certificate)
{
    const DWORD size =
        CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    // The size counts the ending NUL, so 1 means an empty name.
    if (size <= 1)
        return {};
    std::vector<wchar_t> name(size);
    CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
    return toUtf8(name.data(), size - 1);
}

// SHA-256 of the DER SubjectPublicKeyInfo, in lower-case hex.
std::string publicKeyDigest(PCCERT_CONTEXT certificate)
{
    CERT_PUBLIC_KEY_INFO *info = &certificate->pCertInfo->SubjectPublicKeyInfo;
    DWORD size = 0;
    if (!CryptEncodeObject(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, info, nullptr, &size))
        return {};
    std::vector<BYTE> der(size);
    if (!CryptEncodeObject(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, info, der.data(), &size))
        return {};
    BYTE digest[32] = {};
    DWORD digestSize = sizeof digest;
    if (!CryptHashCertificate2(L"SHA256", 0, nullptr, der.data(), size, digest, &digestSize) ||
        digestSize != sizeof digest) {
        return {};
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two digits, high half first: 0xA7 becomes "a7", and 32 bytes become 64
    // characters.
    for (const BYTE byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 0x0F];
    }
    return text;
}

bool isPinnedPublisher(HANDLE stateData, const PublisherPin &publisher)
{
    PCCERT_CONTEXT certificate = signerCertificate(stateData);
    if (!certificate || publisher.name.empty() || signerName(certificate) != publisher.name)
        return false;
    // An empty key pin leaves the name as the only test. With a pin set, a failed digest comes
    // back empty and so can't match it.
    return publisher.keySha256.empty() || publicKeyDigest(certificate) == publisher.keySha256;
}

SignatureVerdict verify(HANDLE file, const std::wstring &path, const PublisherPin &publisher)
{
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();
    // With the handle given, the check reads the file already held instead of opening the path
    // again.
    fileInfo.hFile = file;
    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &fileInfo;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(nullptr, &action, &trust);
    SignatureVerdict verdict = SignatureVerdict::untrusted;
    // A valid signature is only half the answer: a signer other than the pinned one gets a verdict
    // of its own.
    if (status == ERROR_SUCCESS) {
        verdict = isPinnedPublisher(trust.hWVTStateData, publisher)
                      ? SignatureVerdict::trusted
                      : SignatureVerdict::wrongPublisher;
    }
    // The verify call leaves state allocated whatever its result. This second call frees it, so it
    // must come after the certificate has been read.
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(nullptr, &action, &trust);
    return verdict;
}

} // namespace

SignatureCheck Win32CodeSignature::openVerified(const std::string &path,
                                                const PublisherPin &publisher)
{
    const std::wstring widePath = toWide(path);
    // Read sharing only: the elevated start may read and run it, nobody may write, rename
    // or delete it while it is held.
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {SignatureVerdict::unreadable, nullptr};
    const SignatureVerdict verdict = verify(file, widePath, publisher);
    if (verdict != SignatureVerdict::trusted) {
        CloseHandle(file);
        return {verdict, nullptr};
    }
    return {verdict, std::make_unique<HeldFile>(file, path)};
}

} // namespace kavnir::platform
