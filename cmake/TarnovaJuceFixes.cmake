# Fixes to JUCE's own code that the plug-in is built with. JUCE trees are never modified: the plug-in
# compiles a fixed copy of the file in the build folder instead of the original. When a JUCE tree's
# file no longer looks as expected, configuring stops: an unfixed wrapper would build and load, and
# fail only in the hosts the fixes are for.

# Stops configuring, naming the JUCE release whose file a fix does not fit.
function (tarnova_juce_fix_does_not_fit file fix)
    file (STRINGS "${tarnovaJuceSource}/CMakeLists.txt" projectLine REGEX "project *\\(JUCE VERSION")
    string (REGEX MATCH "[0-9]+(\\.[0-9]+)+" version "${projectLine}")

    if (NOT version)
        set (version "of unknown version")
    endif()

    message (FATAL_ERROR "Tarnova: JUCE ${version} (${tarnovaJuceSource}) has a ${file} that the fix for "
                         "${fix} does not fit. The fixes in cmake/juce-fixes are made for JUCE 8.0.6 to "
                         "8.0.10: set JUCE_DIR to one of those, or bring cmake/juce-fixes up to date with "
                         "this JUCE.")
endfunction()

# JUCE's VST3 wrapper copies every block into buffers sized for the maximum the host announced, so a
# host that sends a longer block overruns the heap before the plug-in runs. The fixed copy hands such
# a block to the plug-in in pieces of the announced size (juce-fixes/vst3-process-in-pieces.inc).
function (tarnova_fix_juce_vst3_wrapper)
    if (NOT TARGET juce_audio_plugin_client_VST3)
        return()
    endif()

    set (clientFolder "${tarnovaJuceSource}/modules/juce_audio_plugin_client")
    set (fixFolder "${CMAKE_BINARY_DIR}/juce-fixes")
    file (READ "${clientFolder}/juce_audio_plugin_client_VST3.cpp" wrapper)
    file (READ "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-fixes/vst3-process-in-pieces.inc" inPieces)

    set (calls "processAudio<float>  (data)" "processAudio<double> (data)")
    set (definition "    void processAudio (Vst::ProcessData& data)")

    foreach (anchor IN LISTS calls definition)
        string (FIND "${wrapper}" "${anchor}" first)
        string (FIND "${wrapper}" "${anchor}" last REVERSE)

        if (first EQUAL -1 OR NOT first EQUAL last)
            tarnova_juce_fix_does_not_fit (juce_audio_plugin_client_VST3.cpp "oversized host blocks")
        endif()
    endforeach()

    foreach (call IN LISTS calls)
        string (REPLACE "processAudio<" "processAudioInPieces<" fixedCall "${call}")
        string (REPLACE "${call}" "${fixedCall}" wrapper "${wrapper}")
    endforeach()

    # The template line before the original definition now introduces the new function.
    string (REPLACE "${definition}" "${inPieces}    template <typename FloatType>\n${definition}" wrapper "${wrapper}")

    file (MAKE_DIRECTORY "${fixFolder}")
    # Rewritten only when it changes, so that configuring again does not rebuild the wrapper.
    file (WRITE "${fixFolder}/juce_audio_plugin_client_VST3.cpp.new" "${wrapper}")
    file (COPY_FILE "${fixFolder}/juce_audio_plugin_client_VST3.cpp.new" "${fixFolder}/juce_audio_plugin_client_VST3.cpp" ONLY_IF_DIFFERENT)
    # On macOS the wrapper is an .mm that includes the .cpp beside it: beside it is now the fixed one.
    configure_file ("${clientFolder}/juce_audio_plugin_client_VST3.mm" "${fixFolder}/juce_audio_plugin_client_VST3.mm" COPYONLY)

    get_target_property (sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list (TRANSFORM sources REPLACE "^.*/juce_audio_plugin_client/(juce_audio_plugin_client_VST3\\.(cpp|mm))$" "${fixFolder}/\\1")
    set_target_properties (juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${sources}")
    message (STATUS "Tarnova: VST3 wrapper built from ${fixFolder}")
endfunction()
