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
