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
set(KAVNIR_WATCH_HKDF_SALT "kavnir-watch-dev-v1" CACHE STRING "19-character HKDF salt label of watch frames")
set(KAVNIR_TEST_MODE_CODE "KVTESTMODE1" CACHE STRING "11-character test-admission code")
set(KAVNIR_SERVICE_HOST "https://127.0.0.1:47443" CACHE STRING "Scheme, host and port of the remote seat service")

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
