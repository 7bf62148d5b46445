# Source lists of the Qt-free layer, shared by the Linux build and the mingw-w64 build.
set(kavnir_platform_common_sources
    ${CMAKE_CURRENT_LIST_DIR}/adapterchoice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platformservices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settingsstore.cpp)
set(kavnir_platform_posix_sources
    ${CMAKE_CURRENT_LIST_DIR}/posix/fileregistry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/posixchildlifetime.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/gcmdataprotector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/nativeservices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/posixcodesignature.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/posixelevatedrunner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/posixfilesystem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/posixnetworkadapters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/posixshellopener.cpp)
set(kavnir_platform_win32_sources
    ${CMAKE_CURRENT_LIST_DIR}/win32/nativeservices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/widetext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/win32codesignature.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/win32childlifetime.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/win32dataprotector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/win32elevatedrunner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/win32filesystem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/win32networkadapters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/win32registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/win32shellopener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/win32soundplayer.cpp)
set(kavnir_platform_win32_libraries advapi32 crypt32 iphlpapi ole32 shell32 winmm wintrust)
