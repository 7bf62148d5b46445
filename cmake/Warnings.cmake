# Every target of ours compiles with the same strict flags; Qt's and QCoro's headers
# come in as system headers through their imported targets.
# Warnings turn into errors where the code is checked (the presets and CI set
# KAVNIR_WARNINGS_AS_ERRORS); a configuration of a user's own choosing, with another
# compiler or optimisation level, still builds when that compiler finds something new.
option(KAVNIR_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
add_library(kavnir_warnings INTERFACE)
target_compile_options(kavnir_warnings INTERFACE -Wall -Wextra)
if(KAVNIR_WARNINGS_AS_ERRORS)
    target_compile_options(kavnir_warnings INTERFACE -Werror)
endif()
target_compile_definitions(kavnir_warnings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_KEYWORDS
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER)

option(KAVNIR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KAVNIR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz preset's build (clang): libFuzzer's coverage and both sanitizers everywhere;
# the targets in tests/fuzz link libFuzzer itself.
option(KAVNIR_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)
if(KAVNIR_FUZZ)
    # clang 14 cannot lay out the function-type check's prologue data beside coroutine
    # frames ("Cannot represent a difference across sections"); every other check stays.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
