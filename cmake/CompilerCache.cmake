# A developer's rebuilds go through ccache when the machine has it. The precompiled
# headers are cached too: ccache needs to be told that their macros and time stamps may
# differ from what it last saw, and GCC to leave a mark of the header in its preprocessed
# output.
option(KAVNIR_USE_CCACHE "Compile through ccache when it is installed" ON)
find_program(KAVNIR_CCACHE_PROGRAM ccache)
if(KAVNIR_USE_CCACHE AND KAVNIR_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        ${KAVNIR_CCACHE_PROGRAM})
    add_compile_options(-fpch-preprocess)
endif()
