# kavnir_add_test(<name> LABEL unit|ui|e2e SOURCES <files...> [LIBRARIES <targets...>])
# Builds a QtTest executable against the core library and registers it with CTest.
# ui and e2e tests also get the QML module and run on the offscreen platform.
function(kavnir_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
    if(NOT ARG_LABEL MATCHES "^(unit|ui|e2e)$")
        message(FATAL_ERROR "kavnir_add_test(${name}): LABEL must be unit, ui or e2e")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE kavnir_core kavnir_testsupport Qt6::Test kavnir_warnings ${ARG_LIBRARIES})
    kavnir_use_test_pch(${name})
    if(ARG_LABEL STREQUAL "ui" OR ARG_LABEL STREQUAL "e2e")
        target_link_libraries(${name} PRIVATE kavnir_qml)
        add_dependencies(${name} kavnir_browser)
    endif()
    add_test(NAME ${name}
        COMMAND ${PROJECT_SOURCE_DIR}/tests/support/runisolated.sh
                ${CMAKE_BINARY_DIR}/testhome/${name} $<TARGET_FILE:${name}>)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS ${ARG_LABEL}
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;KAVNIR_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};QML_IMPORT_PATH=${KAVNIR_QML_PLUGIN_DIR}")
endfunction()

# Every test program reuses one precompiled header. Qt's test library defines the test's
# own folders for QFINDTESTDATA, which would make the header differ per folder; our tests
# get their paths from CMake instead, so the two names are dropped. A test whose flags no
# longer match the header would silently parse every header again: -Winvalid-pch makes
# that an error.
#
# A test's own code gains nothing from the optimiser's slower passes: in an optimised
# build it compiles at -O1, the core it tests keeps the build's level.
function(kavnir_use_test_pch target)
    target_compile_options(${target} PRIVATE
        -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR -Winvalid-pch
        $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
    if(NOT target STREQUAL "kavnir_testpch")
        target_precompile_headers(${target} REUSE_FROM kavnir_testpch)
    endif()
    kavnir_skip_moc_of_pch(kavnir_testpch)
    # A test includes its own moc output, so its moc file is empty; loading the header
    # for it would cost more than the file itself.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
