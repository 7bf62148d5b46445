/*
 * Seals byte strings with Win32DataProtector, opens them again, and checks which inputs it turns
 * down. A refusal is read from the result's error field: systemFailure for bytes that will not
 * open, emptyInput for no bytes. The shape check is tested apart from sealing, on a header built
 * by hand.
 */
#include "platform/win32/win32dataprotector.h"
#include "winetest.h"

using namespace kavnir::platform;

WINE_TEST(roundTripGivesTheBytesBack)
{
    Win32DataProtector protector;
    // The samples include a lone zero byte, which would be lost if the data were handled as a C
    // string.
    for (const Bytes &plain :
         {Bytes{'x'}, Bytes{0}, Bytes(5000, 0xA5), Bytes{'{', '"', 'k', '"', ':', '1', '}'}}) {
        const ProtectionResult sealed = protector.protect(plain);
        WINE_CHECK(sealed.ok());
        WINE_CHECK(sealed.bytes.size() > plain.size());
        const ProtectionResult opened = protector.unprotect(sealed.bytes);
        WINE_CHECK(opened.ok());
        WINE_CHECK(opened.bytes == plain);
    }
}

WINE_TEST(tamperedBlobIsRefused)
{
    Win32DataProtector protector;
    const ProtectionResult sealed = protector.protect(Bytes{'r', 'e', 'c', 'o', 'r', 'd'});
    WINE_CHECK(sealed.ok());
    Bytes tampered = sealed.bytes;
    // One flipped bit in the last byte leaves the length and the leading bytes as they were, so
    // the refusal has to come from the content.
    tampered[tampered.size() - 1] ^= 0x01;
    const ProtectionResult opened = protector.unprotect(tampered);
    WINE_CHECK(!opened.ok());
    WINE_CHECK(opened.error == ProtectionError::systemFailure);
    WINE_CHECK(opened.bytes.empty());
    WINE_CHECK(protector.unprotect(Bytes{'n', 'o', 't', ' ', 'a', ' ', 'b', 'l', 'o', 'b'}).error ==
               ProtectionError::systemFailure);
}

WINE_TEST(blobShapeIsToldFromPlainBytes)
{
    // Wine writes its blobs in a layout of its own, so the shape check is fed the header
    // as Windows writes it: version 1, then the provider's GUID.
    Win32DataProtector protector;
    Bytes windowsBlob{0x01, 0x00, 0x00, 0x00, 0xd0, 0x8c, 0x9d, 0xdf, 0x01, 0x15,
                      0xd1, 0x11, 0x8c, 0x7a, 0x00, 0xc0, 0x4f, 0xc2, 0x97, 0xeb};
    WINE_CHECK(!protector.hasProtectedShape(windowsBlob));
    // The bare header is 20 bytes and fails above; 40 filler bytes make it 60 and it passes, so
    // length counts as well as the first bytes.
    windowsBlob.resize(windowsBlob.size() + 40, 0x5a);
    WINE_CHECK(protector.hasProtectedShape(windowsBlob));
    // The GUID starts at offset 4, after the version, so this turns its second byte from 0x8c into
    // 0x8d.
    windowsBlob[5] ^= 0x01;
    WINE_CHECK(!protector.hasProtectedShape(windowsBlob));
    WINE_CHECK(!protector.hasProtectedShape(Bytes{'p', 'w'}));
    // Sixty bytes is the length that passed above, so only the content can make this one fail.
    WINE_CHECK(!protector.hasProtectedShape(Bytes(60, 0x01)));
}

WINE_TEST(emptyInputIsRefused)
{
    Win32DataProtector protector;
    WINE_CHECK(protector.protect({}).error == ProtectionError::emptyInput);
    WINE_CHECK(protector.unprotect({}).error == ProtectionError::emptyInput);
}

WINE_TEST_MAIN()
