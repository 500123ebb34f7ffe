# JUCE once more, configured as a plug-in host (VST3 and LV2 hosting on), for the programs that load
# the built bundles: the host tests and the soak benchmark. Nothing of the plug-in is compiled in.
function (tarnova_add_juce_host)
    if (TARGET tarnova_juce_host)
        return()
    endif()

    add_library (tarnova_juce_host STATIC)

    target_link_libraries (tarnova_juce_host
        PRIVATE
            juce::juce_audio_processors
        PUBLIC
            juce::juce_recommended_config_flags)

    target_compile_definitions (tarnova_juce_host
        PUBLIC
            JUCE_PLUGINHOST_VST3=1
            JUCE_PLUGINHOST_LV2=1
            JUCE_PLUGINHOST_LADSPA=0
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_STANDALONE_APPLICATION=1
        INTERFACE
            $<TARGET_PROPERTY:tarnova_juce_host,COMPILE_DEFINITIONS>)

    target_include_directories (tarnova_juce_host INTERFACE $<TARGET_PROPERTY:tarnova_juce_host,INCLUDE_DIRECTORIES>)

    # Debian's tree has its bundled image codecs removed and expects the system's.
    if (TARNOVA_DEBIAN_JUCE AND TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries (tarnova_juce_host PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()

    if (CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        # The VST3 SDK that JUCE bundles spells its four-character codes as multi-character constants.
        target_compile_options (tarnova_juce_host PRIVATE -Wno-multichar)
    endif()
endfunction()
