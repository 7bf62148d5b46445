# Our libraries compile in batches: the Qt, QCoro and standard templates a batch of files
# shares are instantiated and compiled once per batch instead of once per file, which
# makes a whole build about three times faster. A file that cannot share a batch (a
# file-local name another file also uses) says so with SKIP_UNITY_BUILD_INCLUSION.
option(KAVNIR_UNITY_BUILD "Compile our libraries in batches of files" ON)
function(kavnir_unity_build target)
    if(NOT KAVNIR_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # A batch includes our .cpp files, so GCC takes their file-local types for a header's
    # and would warn about every coroutine frame that holds one.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
