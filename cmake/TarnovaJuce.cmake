# Finds the JUCE 8 tree to build against, in this order:
#   1. JUCE_DIR (a CMake or environment setting): any JUCE 8 source tree, e.g. upstream for AU builds;
#   2. third_party/juce, the Debian source package that scripts/setup.sh unpacks;
#   3. upstream JUCE fetched at a fixed tag (macOS, or anywhere Debian's package is not available).

if (NOT JUCE_DIR AND DEFINED ENV{JUCE_DIR})
    set (JUCE_DIR "$ENV{JUCE_DIR}")
endif()

set (JUCE_DIR "${JUCE_DIR}" CACHE PATH "A JUCE 8 source tree to build against (empty: find one)")

get_filename_component (tarnovaDebianJuce "${CMAKE_CURRENT_LIST_DIR}/../third_party/juce" ABSOLUTE)

if (JUCE_DIR)
    add_subdirectory ("${JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
    set (tarnovaJuceSource "${JUCE_DIR}")
elseif (EXISTS "${tarnovaDebianJuce}/CMakeLists.txt" AND NOT APPLE)
    add_subdirectory ("${tarnovaDebianJuce}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
    set (tarnovaJuceSource "${tarnovaDebianJuce}")
else()
    include (FetchContent)
    FetchContent_Declare (juce
        GIT_REPOSITORY https://github.com/juce-framework/JUCE.git
        GIT_TAG 8.0.10
        GIT_SHALLOW TRUE)
    FetchContent_MakeAvailable (juce)
    set (tarnovaJuceSource "${juce_SOURCE_DIR}")
endif()

# Debian's tree has its bundled codecs removed and expects the system's; it also marks itself with
# a debian/ folder, which upstream trees do not have.
if (EXISTS "${tarnovaJuceSource}/debian/patches")
    set (TARNOVA_DEBIAN_JUCE ON)
else()
    set (TARNOVA_DEBIAN_JUCE OFF)
endif()

message (STATUS "Tarnova: JUCE from ${tarnovaJuceSource}")
