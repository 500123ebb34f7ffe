# Sanitizer and fuzzing builds, each in a build folder of its own (scripts/sanitizers.sh):
#   TARNOVA_SANITIZE=address  AddressSanitizer with UndefinedBehaviorSanitizer
#   TARNOVA_SANITIZE=thread   ThreadSanitizer
#   TARNOVA_FUZZ=ON           coverage for libFuzzer and the fuzz targets (clang only)
#
# The flags apply to everything built from here on: the plug-in's shared code with its JUCE, the
# format wrappers, JUCE's bundle helpers (they load the instrumented plug-in) and the tests. JUCE's
# own build tool, configured before, stays uninstrumented.

set (TARNOVA_SANITIZE "" CACHE STRING "Sanitizer build: empty, address (with undefined) or thread")
set_property (CACHE TARNOVA_SANITIZE PROPERTY STRINGS "" address thread)
option (TARNOVA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if (TARNOVA_SANITIZE STREQUAL "address")
    set (tarnovaSanitizerFlags -fsanitize=address,undefined -fno-sanitize-recover=undefined)

    if (CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set (tarnovaIgnoreList "${PROJECT_SOURCE_DIR}/tests/sanitizers/ubsan-ignore.txt")
        list (APPEND tarnovaSanitizerFlags "-fsanitize-ignorelist=${tarnovaIgnoreList}")
        # The compiler cache hashes neither the list's path, which differs from clone to clone, nor
        # its contents (cmake/TarnovaCompilerCache.cmake): the contents' hash as a definition has
        # everything compiled again when the list changes, and configuring again is what notices.
        file (MD5 "${tarnovaIgnoreList}" tarnovaIgnoreListHash)
        set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tarnovaIgnoreList}")
        add_compile_definitions (TARNOVA_SANITIZER_IGNORELIST_MD5=${tarnovaIgnoreListHash})
    endif()
elseif (TARNOVA_SANITIZE STREQUAL "thread")
    set (tarnovaSanitizerFlags -fsanitize=thread)
elseif (TARNOVA_SANITIZE)
    message (FATAL_ERROR "TARNOVA_SANITIZE must be empty, address or thread, not ${TARNOVA_SANITIZE}")
endif()

if (TARNOVA_SANITIZE)
    add_compile_options (${tarnovaSanitizerFlags} -fno-omit-frame-pointer)
    add_link_options (${tarnovaSanitizerFlags})
endif()

if (TARNOVA_FUZZ)
    if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message (FATAL_ERROR "TARNOVA_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()

    # Coverage for libFuzzer in all our code; only the fuzz targets link its main.
    add_compile_options (-fsanitize=fuzzer-no-link)
endif()

# clang leaves the sanitizer runtimes out of shared objects: the executable that loads a plug-in
# bundle (a host test, JUCE's bundle helpers) provides them. JUCE links its plug-in wrappers with
# --no-undefined, which would refuse those symbols at link time.
function (tarnova_sanitize_plugin_wrappers)
    if (NOT (TARNOVA_SANITIZE OR TARNOVA_FUZZ) OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()

    foreach (wrapper ${ARGN})
        if (TARGET ${wrapper})
            get_target_property (options ${wrapper} LINK_OPTIONS)
            list (REMOVE_ITEM options "-Wl,--no-undefined")
            set_target_properties (${wrapper} PROPERTIES LINK_OPTIONS "${options}")
        endif()
    endforeach()
endfunction()
