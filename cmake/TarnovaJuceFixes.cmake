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

# Stops configuring unless the anchor stands in the text exactly once. (One anchor a call: a list
# would split an anchor that holds a semicolon.)
function (tarnova_juce_fix_expect_once text anchor fix)
    string (FIND "${text}" "${anchor}" first)
    string (FIND "${text}" "${anchor}" last REVERSE)

    if (first EQUAL -1 OR NOT first EQUAL last)
        tarnova_juce_fix_does_not_fit (juce_audio_plugin_client_VST3.cpp "${fix}")
    endif()
endfunction()

# JUCE's VST3 wrapper copies every block into buffers sized for the maximum the host announced, so a
# host that sends a longer block overruns the heap before the plug-in runs. The fixed copy hands such
# a block to the plug-in in pieces of the announced size (juce-fixes/vst3-process-in-pieces.inc).
#
# JUCE's edit controller calls the host's restartComponent from within setComponentState. Ardour 7.3
# (Debian 12's) holds a lock while it restores a preset that its restartComponent takes again, and
# freezes. The fixed copy posts that restart to the message thread, so that every host still hears
# of the new values, just after setComponentState has returned
# (juce-fixes/vst3-restart-after-set-component-state.inc).
function (tarnova_fix_juce_vst3_wrapper)
    if (NOT TARGET juce_audio_plugin_client_VST3)
        return()
    endif()

    set (clientFolder "${tarnovaJuceSource}/modules/juce_audio_plugin_client")
    set (fixFolder "${CMAKE_BINARY_DIR}/juce-fixes")
    file (READ "${clientFolder}/juce_audio_plugin_client_VST3.cpp" wrapper)
    # JUCE's sources have CRLF line ends; the anchors below are matched line by line with LF.
    string (REPLACE "\r\n" "\n" wrapper "${wrapper}")
    set (fixes "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-fixes")
    file (READ "${fixes}/vst3-process-in-pieces.inc" inPieces)
    file (READ "${fixes}/vst3-restart-after-set-component-state.inc" restartAfter)
    # A fix that is edited is applied at the next build, not only when CMake is run by hand.
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                  "${fixes}/vst3-process-in-pieces.inc" "${fixes}/vst3-restart-after-set-component-state.inc")

    set (calls "processAudio<float>  (data)" "processAudio<double> (data)")
    set (definition "    void processAudio (Vst::ProcessData& data)")

    foreach (anchor IN LISTS calls definition)
        tarnova_juce_fix_expect_once ("${wrapper}" "${anchor}" "oversized host blocks")
    endforeach()

    foreach (call IN LISTS calls)
        string (REPLACE "processAudio<" "processAudioInPieces<" fixedCall "${call}")
        string (REPLACE "${call}" "${fixedCall}" wrapper "${wrapper}")
    endforeach()

    # The template line before the original definition now introduces the new function.
    string (REPLACE "${definition}" "${inPieces}    template <typename FloatType>\n${definition}" wrapper "${wrapper}")

    # The edit controller's restart from within setComponentState, and the restarter it posts it to.
    set (setComponentState "    tresult PLUGIN_API setComponentState (IBStream*) override\n")
    set (immediateRestart "        if (auto* handler = getComponentHandler())\n            handler->restartComponent (")
    set (restarter "    ComponentRestarter componentRestarter { *this };\n")

    foreach (anchor IN ITEMS "${setComponentState}" "${immediateRestart}" "${restarter}")
        tarnova_juce_fix_expect_once ("${wrapper}" "${anchor}" "restarts from setComponentState")
    endforeach()

    # The restart must be setComponentState's own: nothing between them may end a member function.
    string (FIND "${wrapper}" "${setComponentState}" begin)
    string (FIND "${wrapper}" "${immediateRestart}" end)
    set (endOfFunction 0)

    if (begin LESS end)
        math (EXPR length "${end} - ${begin}")
        string (SUBSTRING "${wrapper}" ${begin} ${length} body)
        string (FIND "${body}" "\n    }\n" endOfFunction)
    endif()

    if (NOT endOfFunction EQUAL -1)
        tarnova_juce_fix_does_not_fit (juce_audio_plugin_client_VST3.cpp "restarts from setComponentState")
    endif()

    string (REPLACE "${immediateRestart}"
                    "        if (getComponentHandler() != nullptr)\n            restartAfterSetComponentState.post ("
                    wrapper "${wrapper}")
    string (REPLACE "${restarter}" "${restarter}${restartAfter}" wrapper "${wrapper}")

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
