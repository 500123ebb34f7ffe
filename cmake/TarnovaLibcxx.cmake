# A clang build on LLVM's libc++ (TARNOVA_LIBCXX=ON), the standard library the Mac builds use, with
# GoogleTest built from source against it (the system's is built for libstdc++).
#
# It also turns Apple's availability markings on: libc++ keeps them in its __availability header
# behind __APPLE__, so that a use of what Apple's libc++ has only from a later macOS than the
# deployment target (floating-point to_chars and std::format from 13.3, the C++20 waits, latches,
# barriers and semaphores from 11, std::filesystem's classes from 10.15) compiles on Linux and fails
# to build for the Mac. The list is libc++'s own, kept in that header for Apple's platforms. A copy of that header with the markings made errors on any platform, generated from
# the compiler's own libc++ at configure time, goes first on the include path of everything built
# here, so the compiler names the use, its file and line, and the macOS release it needs.
option (TARNOVA_LIBCXX "Build with clang on LLVM's libc++, refusing what Apple's libc++ lacks at the deployment target" OFF)

if (NOT TARNOVA_LIBCXX)
    return()
endif()

if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message (FATAL_ERROR "TARNOVA_LIBCXX needs clang (CC=clang-16 CXX=clang++-16)")
endif()

add_compile_options ($<$<COMPILE_LANGUAGE:CXX>:-stdlib=libc++>)
add_link_options (-stdlib=libc++)

get_filename_component (tarnovaCompilerDir "${CMAKE_CXX_COMPILER}" REALPATH)
get_filename_component (tarnovaCompilerDir "${tarnovaCompilerDir}" DIRECTORY)
find_file (TARNOVA_LIBCXX_AVAILABILITY __availability
           HINTS "${tarnovaCompilerDir}/../include/c++/v1" NO_DEFAULT_PATH NO_CACHE REQUIRED)

file (READ "${TARNOVA_LIBCXX_AVAILABILITY}" availability)

# Apple's branch applies wherever the header is read, with the deployment target for the checks that
# switch feature-test macros off.
string (REPLACE "#elif defined(__APPLE__)" "#elif 1 // Apple's markings, on any platform" availability "${availability}")
string (REGEX REPLACE "\\.([0-9])$" "0\\1" tarnovaMacTarget "${CMAKE_OSX_DEPLOYMENT_TARGET}")
string (REPLACE "." "" tarnovaMacTarget "${tarnovaMacTarget}")
string (CONCAT tarnovaPrologue
        "#include <__config>\n\n"
        "// Generated from ${TARNOVA_LIBCXX_AVAILABILITY} for macOS ${CMAKE_OSX_DEPLOYMENT_TARGET}: see cmake/TarnovaLibcxx.cmake.\n"
        "#undef _LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS\n"
        "#ifndef __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__\n"
        "#  define __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__ ${tarnovaMacTarget}00\n"
        "#endif\n")
string (REPLACE "#include <__config>\n" "${tarnovaPrologue}" availability "${availability}")

# A marking of a release after the deployment target becomes an error that names the release; earlier
# ones stay as they are, and clang ignores them away from Apple's platforms. std::filesystem's stay
# too: libc++ marks its headers as a whole with "#pragma clang attribute", which takes no
# "unavailable", and its own code in them uses the classes it marks one by one, which would then fail
# every file that includes <fstream>. scripts/sanitizers.sh looks for std::filesystem instead, and
# for std::pmr, which libc++ 16 does not mark at all.
string (REGEX MATCHALL "define _LIBCPP_AVAILABILITY_[A-Z_]+[ ]+\\\\\n[ ]+__attribute__\\(\\(availability\\(macos,strict,introduced=[0-9.]+\\)"
        markings "${availability}")

foreach (marking IN LISTS markings)
    string (REGEX REPLACE "define ([A-Z_]+) .*" "\\1" macro "${marking}")
    string (REGEX REPLACE ".*introduced=([0-9.]+)\\)" "\\1" release "${marking}")

    if (release VERSION_GREATER CMAKE_OSX_DEPLOYMENT_TARGET AND NOT macro MATCHES "FILESYSTEM")
        string (REPLACE "availability(macos,strict,introduced=${release})" "unavailable(\"introduced in macOS ${release}\")" error "${marking}")
        string (REPLACE "${marking}" "${error}" availability "${availability}")
    endif()
endforeach()

# libc++ 16 marks floating-point to_chars and std::format unavailable on every Apple release; Apple's
# own libc++ has both from macOS 13.3.
string (REPLACE "__attribute__((unavailable))" "__attribute__((unavailable(\"introduced in macOS 13.3\")))" availability "${availability}")

set (tarnovaAvailabilityDir "${CMAKE_BINARY_DIR}/apple-availability")
file (WRITE "${tarnovaAvailabilityDir}/__availability.new" "${availability}")
file (COPY_FILE "${tarnovaAvailabilityDir}/__availability.new" "${tarnovaAvailabilityDir}/__availability" ONLY_IF_DIFFERENT)
file (REMOVE "${tarnovaAvailabilityDir}/__availability.new")

add_compile_options ($<$<COMPILE_LANGUAGE:CXX>:-isystem${tarnovaAvailabilityDir}>)

message (STATUS "Tarnova: libc++, refusing what Apple's libc++ lacks before macOS ${CMAKE_OSX_DEPLOYMENT_TARGET}")
