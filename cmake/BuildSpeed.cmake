# How fast the project builds, without changing what is built: a faster linker. (Precompiled headers were measured
# and did not pay: the units spend their time generating code, and loading a large header image cost as much as
# it saved; bench/README.md, "Building on two cores".)

include(CheckLinkerFlag)

# The linker: mold, else lld, else the compiler's own. MORPHLANE_LINKER names one (mold, lld, gold) or "default".
set(MORPHLANE_LINKER "auto" CACHE STRING "Linker: auto (mold, then lld, then the compiler's own), mold, lld, gold or default")
set_property(CACHE MORPHLANE_LINKER PROPERTY STRINGS auto mold lld gold default)
if(MORPHLANE_LINKER STREQUAL "auto")
    set(morphlane_linkers mold lld)
elseif(MORPHLANE_LINKER STREQUAL "default")
    set(morphlane_linkers "")
else()
    set(morphlane_linkers ${MORPHLANE_LINKER})
endif()
foreach(linker IN LISTS morphlane_linkers)
    check_linker_flag(CXX "-fuse-ld=${linker}" MORPHLANE_HAVE_LINKER_${linker})
    if(MORPHLANE_HAVE_LINKER_${linker})
        add_link_options("-fuse-ld=${linker}")
        message(STATUS "Linking with ${linker}")
        break()
    elseif(NOT MORPHLANE_LINKER STREQUAL "auto")
        message(FATAL_ERROR "MORPHLANE_LINKER=${MORPHLANE_LINKER}: the compiler cannot link with it")
    endif()
endforeach()
