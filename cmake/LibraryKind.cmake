# The core, the platform layer and the stand-in service are static in a member's build,
# so the launcher stays one program. Test builds make them shared: every test program
# then holds only its own code instead of a whole copy of the core.
option(KAVNIR_SHARED_LIBS "Build the core, the platform layer and the stand-in service as shared libraries" OFF)
if(KAVNIR_SHARED_LIBS)
    set(KAVNIR_LIBRARY_KIND SHARED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # Beside the programs, so the launcher's folder holds everything it loads.
    set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
else()
    set(KAVNIR_LIBRARY_KIND STATIC)
endif()
