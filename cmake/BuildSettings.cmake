# Values that differ between development and release builds. The defaults are
# development values shared with the stand-in service and connector; a release build
# passes the real ones with -D. None of them may be logged, shown or sent beyond the
# place that needs it.
set(KAVNIR_VERSION_TEXT "v260915c" CACHE STRING "Built-in launcher version text")
set(KAVNIR_LAUNCH_CONTEXT_KEY "dev-launch-context-key-32-bytes!" CACHE STRING "32-character key of the sealed launch context")
set(KAVNIR_LAUNCH_CONTEXT_LABEL "KVNCTX-DEV-v1" CACHE STRING "13-character label of the sealed launch context")
set(KAVNIR_SERVER_SCRAMBLE_KEY "dev-server-scramble-key-30char" CACHE STRING "30-character key of values the service scrambles")
set(KAVNIR_LOCAL_SCRAMBLE_BYTE "0x5A" CACHE STRING "One byte of the older stored form of remembered values")
set(KAVNIR_ADMIN_CLIENT_MARKER "kavnir-dev-adm1" CACHE STRING "15-character marker of the admin console's requests")
set(KAVNIR_ADMIN_TEST_PIN "123456789" CACHE STRING "9-digit PIN the admin console starts with")
set(KAVNIR_ADMIN_ADDRESS_HINT "192.168.0.10" CACHE STRING "Example seat address the admin console shows as its hint")
set(KAVNIR_WATCH_HKDF_SALT "kavnir-watch-dev-v1" CACHE STRING "19-character HKDF salt label of watch frames")
set(KAVNIR_TEST_MODE_CODE "KVTESTMODE1" CACHE STRING "11-character test-admission code")
set(KAVNIR_SUPPORT_PHONE "1588-0000" CACHE STRING "Support phone number shown on the sidebar card")
set(KAVNIR_SERVICE_HOST "https://127.0.0.1:47443" CACHE STRING "Scheme, host and port of the remote seat service")
set(KAVNIR_HOMEPAGE_URL "https://127.0.0.1:47443/" CACHE STRING "Homepage address where members download the launcher by hand")
# An installer starts only when its code signature names this publisher exactly (the
# signer certificate's display name).
set(KAVNIR_INSTALLER_PUBLISHER "Ortelin Co., Ltd." CACHE STRING "Pinned publisher of the launcher's installer")
# ... and only when the signer certificate's public key is this one: SHA-256 of its DER
# SubjectPublicKeyInfo in lower-case hex. Empty takes the stand-in publisher's key, which
# the build makes.
set(KAVNIR_INSTALLER_PUBLISHER_KEY_SHA256 "" CACHE STRING "Pinned public-key digest of the installer's publisher")
if(NOT KAVNIR_INSTALLER_PUBLISHER_KEY_SHA256 STREQUAL ""
   AND NOT KAVNIR_INSTALLER_PUBLISHER_KEY_SHA256 MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "KAVNIR_INSTALLER_PUBLISHER_KEY_SHA256 must be lower-case hex")
endif()
string(LENGTH "${KAVNIR_INSTALLER_PUBLISHER_KEY_SHA256}" kavnir_pin_length)
if(NOT kavnir_pin_length EQUAL 0 AND NOT kavnir_pin_length EQUAL 64)
    message(FATAL_ERROR "KAVNIR_INSTALLER_PUBLISHER_KEY_SHA256 must be 64 hex digits")
endif()
# The remote-support program starts only when its code signature names this publisher.
set(KAVNIR_REMOTE_SUPPORT_PUBLISHER "AnyDesk Software GmbH" CACHE STRING "Pinned publisher of the remote-support program")
set(KAVNIR_REMOTE_SUPPORT_DOWNLOAD_URL "https://anydesk.com/ko/downloads/windows" CACHE STRING "Download page of the remote-support program")

# The hidden staff markers: folder names and the sixth tab's label, kept in the program only
# in scrambled form (bytes XOR an 8-bit linear congruential keystream started from a seed).
set(KAVNIR_STAFF_KEYSTREAM_MULTIPLIER "141" CACHE STRING "Multiplier of the staff markers' keystream")
set(KAVNIR_STAFF_KEYSTREAM_INCREMENT "77" CACHE STRING "Increment of the staff markers' keystream")
set(KAVNIR_STAFF_BASE_FOLDER_WINDOWS "0x1A,0x68,0x2B,0x88,0x37,0x21,0x24,0x46,0x90,0x67,0x8B,0x31,0x29,0xE7,0x47,0x67,0xE8,0xB4,0x49,0xA1,0x07,0xFA,0x96,0x52,0x7D,0x09,0x0B,0x21,0xEB,0x90" CACHE STRING "Scrambled staff base folder on Windows")
set(KAVNIR_STAFF_BASE_FOLDER_WINDOWS_SEED "60" CACHE STRING "Seed of the Windows staff base folder")
set(KAVNIR_STAFF_BASE_FOLDER_LINUX "0xC5,0x59,0x51,0xCF,0x49,0x0F,0x61,0x99,0x8D,0xEC,0xC9,0xA3,0xF0,0x3A,0x76,0xAC,0x3E,0xBA,0x56,0xC0,0xA5,0x5F,0x9D,0x7F,0x74" CACHE STRING "Scrambled staff base folder on Linux")
set(KAVNIR_STAFF_BASE_FOLDER_LINUX_SEED "81" CACHE STRING "Seed of the Linux staff base folder")
set(KAVNIR_STAFF_FIRST_FOLDER "0x27,0x85,0x5B,0x01,0xC5,0xD5,0x95,0x8D" CACHE STRING "Scrambled name of the first staff folder")
set(KAVNIR_STAFF_FIRST_FOLDER_SEED "167" CACHE STRING "Seed of the first staff folder")
set(KAVNIR_STAFF_SECOND_FOLDER "0x7F,0x56,0xF1,0x6B,0x7A,0x62,0x9D,0xDF,0xAF,0xFD" CACHE STRING "Scrambled name of the second staff folder")
set(KAVNIR_STAFF_SECOND_FOLDER_SEED "25" CACHE STRING "Seed of the second staff folder")
set(KAVNIR_STAFF_TAB_LABEL "0x2D,0x5C,0x95,0x35,0x35,0xE8,0x2D,0x04,0x8F,0x40,0xC1,0xAB,0xF3,0xD0,0xDF,0xC6" CACHE STRING "Scrambled label of the staff tab")
set(KAVNIR_STAFF_TAB_LABEL_SEED "226" CACHE STRING "Seed of the staff tab label")

foreach(setting KAVNIR_LAUNCH_CONTEXT_KEY:32 KAVNIR_LAUNCH_CONTEXT_LABEL:13 KAVNIR_SERVER_SCRAMBLE_KEY:30
        KAVNIR_ADMIN_CLIENT_MARKER:15 KAVNIR_ADMIN_TEST_PIN:9 KAVNIR_WATCH_HKDF_SALT:19 KAVNIR_TEST_MODE_CODE:11)
    string(REPLACE ":" ";" pair "${setting}")
    list(GET pair 0 name)
    list(GET pair 1 expected)
    string(LENGTH "${${name}}" actual)
    if(NOT actual EQUAL expected)
        message(FATAL_ERROR "${name} must be ${expected} characters long, not ${actual}")
    endif()
    if("${${name}}" MATCHES "[\"\\\\]")
        message(FATAL_ERROR "${name} must not contain quotes or backslashes")
    endif()
endforeach()

set(KAVNIR_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildsettings.h.in ${KAVNIR_GENERATED_DIR}/buildsettings.h @ONLY)
