#include "platform/win32/win32codesignature.h"

#include "platform/win32/widetext.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

namespace kavnir::platform {

namespace {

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

std::string signerName(HANDLE stateData)
{
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(stateData);
    CRYPT_PROVIDER_SGNR *signer =
        provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain ||
        !signer->pasCertChain[0].pCert) {
        return {};
    }
    PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
    const DWORD size =
        CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    if (size <= 1)
        return {};
    std::vector<wchar_t> name(size);
    CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
    return toUtf8(name.data(), size - 1);
}

SignatureVerdict verify(HANDLE file, const std::wstring &path, const std::string &publisher)
{
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();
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
    if (status == ERROR_SUCCESS) {
        verdict = !publisher.empty() && signerName(trust.hWVTStateData) == publisher
                      ? SignatureVerdict::trusted
                      : SignatureVerdict::wrongPublisher;
    }
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(nullptr, &action, &trust);
    return verdict;
}

} // namespace

SignatureCheck Win32CodeSignature::openVerified(const std::string &path,
                                                const std::string &publisher)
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
