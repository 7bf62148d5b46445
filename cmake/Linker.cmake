# gold links our libraries and programs about three times faster than the default linker,
# which counts most for the many test programs; a toolchain without it keeps its own.
include(CheckLinkerFlag)
option(KAVNIR_GOLD_LINKER "Link with gold when the toolchain has it" ON)
if(KAVNIR_GOLD_LINKER)
    check_linker_flag(CXX "-fuse-ld=gold" KAVNIR_HAS_GOLD_LINKER)
    if(KAVNIR_HAS_GOLD_LINKER)
        add_link_options(-fuse-ld=gold)
    endif()
endif()
