# Flags shared by every target of ours.
add_library (tarnova_flags INTERFACE)

target_link_libraries (tarnova_flags INTERFACE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# The same arithmetic on every machine: baseline target, no contraction into fused multiply-adds,
# so that two paths written with the same operations round the same way.
if (CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options (tarnova_flags INTERFACE -ffp-contract=off)
endif()

# Lets a test, benchmark or tool use the plug-in's shared code the way JUCE's own format wrappers
# do: the module headers and definitions without compiling JUCE again.
function (tarnova_use_shared_code target)
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:Tarnova,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:Tarnova,COMPILE_DEFINITIONS>)
    target_link_libraries (${target} PRIVATE Tarnova tarnova_flags)
endfunction()

# GCC makes some of the C++ library's inline variables and template statics unique global symbols
# (STB_GNU_UNIQUE), and the dynamic linker never unloads a shared object that has one: a host that
# closes the plug-in, or loads it again after a rebuild, would keep the old one mapped. Compiled
# without them they are plain weak symbols. For everything the plug-in binaries are made of: the
# shared code (the plug-in's sources and JUCE's modules) and each format's wrapper. (clang makes
# none.)
function (tarnova_compile_for_unloading)
    if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT APPLE)
        foreach (target IN LISTS ARGN)
            if (TARGET ${target})
                target_compile_options (${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
            endif()
        endforeach()
    endif()
endfunction()
