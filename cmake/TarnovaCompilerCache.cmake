# Compiles through ccache where it is installed, so that every build folder, and a fresh clone in
# another folder, reuses what this machine compiled before. Included before JUCE is added, so that
# JUCE's modules and its helper tool (whose build JUCE hands the launcher on to) go through it too.
#
# The cache stays where ccache keeps it by default (under the home folder, 5 GB at most): `make
# clean` leaves it alone. Paths inside the clone are made relative to it, and the working folder is
# left out of the hash of builds with debug information, so that a clone elsewhere hits the same
# entries; so is the sanitizers' ignore list, whose path ccache cannot make relative (the list's
# contents are hashed as a definition instead: cmake/TarnovaSanitizers.cmake). ccache itself keeps
# each compile's warnings and hashes the flags and every header read.
#
# A compile the cache does not have would otherwise cost a run of the preprocessor on top: a tenth
# more for a cold build here, most of it on the small sources. ccache's depend mode takes the headers
# read from the compiler's own dependency file instead (which CMake has it write). Dates and times
# are left out of the hash: a comment in one of JUCE's headers names the date macro, which would
# otherwise tie every entry to the day it was compiled. The build date JUCE compiles in may so be an
# earlier compile's; nothing of ours reads it.
#
#   -DTARNOVA_COMPILER_CACHE=OFF   compile without it (as does CCACHE_DISABLE=1 for one build)
#   -DCMAKE_CXX_COMPILER_LAUNCHER= a launcher of your own, which is then left as it is

option (TARNOVA_COMPILER_CACHE "Compile through ccache where it is installed" ON)

function (tarnova_use_compiler_cache)
    if (NOT TARNOVA_COMPILER_CACHE OR CMAKE_C_COMPILER_LAUNCHER OR CMAKE_CXX_COMPILER_LAUNCHER)
        return()
    endif()

    # Not kept in the CMake cache: a ccache removed later must not break the build folder.
    find_program (ccache ccache NO_CACHE)

    if (NOT ccache)
        return()
    endif()

    # One program rather than a command line: JUCE hands the launcher on to its helper tool's build
    # as a single setting, which a list would break apart.
    get_filename_component (root "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." ABSOLUTE)
    set (launcher "${CMAKE_BINARY_DIR}/compiler-cache/ccache-launcher")
    file (CONFIGURE OUTPUT "${launcher}.new" @ONLY CONTENT
"#!/bin/sh
CCACHE_BASEDIR='@root@' CCACHE_NOHASHDIR=true CCACHE_DEPEND=true CCACHE_SLOPPINESS=time_macros CCACHE_IGNOREOPTIONS='-fsanitize-ignorelist=*' exec '@ccache@' \"$@\"
")
    file (COPY_FILE "${launcher}.new" "${launcher}" ONLY_IF_DIFFERENT)
    file (CHMOD "${launcher}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set (CMAKE_C_COMPILER_LAUNCHER "${launcher}" PARENT_SCOPE)
    set (CMAKE_CXX_COMPILER_LAUNCHER "${launcher}" PARENT_SCOPE)
    message (STATUS "Tarnova: compiling through ${ccache}")
endfunction()

tarnova_use_compiler_cache()

# tarnova_built_paths (target NAME PATH [NAME PATH ...]): the paths into the build folder that
# tests/BuiltPaths.h declares (a built tool or bundle), defined for one target in a small source written
# here. A path differs from clone to clone: as a definition on the sources that use it, each of them
# would miss the cache in every other clone; only this source, which includes nothing, misses now.
# Give each path once per linked program: a library that defines it serves what links to it.
function (tarnova_built_paths target)
    set (text "// Written by CMake (tarnova_built_paths): paths into this build folder.\nnamespace built\n{\n")

    while (ARGN)
        list (POP_FRONT ARGN name path)
        string (APPEND text "extern const char* const ${name};\nconst char* const ${name} = \"${path}\";\n")
    endwhile()

    set (source "${CMAKE_CURRENT_BINARY_DIR}/${target}BuiltPaths.cpp")
    file (GENERATE OUTPUT "${source}" CONTENT "${text}} // namespace built\n")
    target_sources (${target} PRIVATE "${source}")
endfunction()
