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

# Stops configuring unless the anchor stands in the file's text exactly once. (One anchor a call: a
# list would split an anchor that holds a semicolon.)
function (tarnova_juce_fix_expect_once file text anchor fix)
    string (FIND "${text}" "${anchor}" first)
    string (FIND "${text}" "${anchor}" last REVERSE)

    if (first EQUAL -1 OR NOT first EQUAL last)
        tarnova_juce_fix_does_not_fit ("${file}" "${fix}")
    endif()
endfunction()

# Reads a plug-in client file of JUCE's, with LF line ends (JUCE's sources have CRLF; the anchors
# are matched line by line with LF).
function (tarnova_juce_fix_read_client file variable)
    file (READ "${tarnovaJuceSource}/modules/juce_audio_plugin_client/${file}" text)
    string (REPLACE "\r\n" "\n" text "${text}")
    set (${variable} "${text}" PARENT_SCOPE)
endfunction()

# Reads a piece of code from juce-fixes/; a piece that is edited is applied at the next build, not
# only when CMake is run by hand.
function (tarnova_juce_fix_read_piece name variable)
    set (path "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-fixes/${name}")
    file (READ "${path}" text)
    set_property (DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    set (${variable} "${text}" PARENT_SCOPE)
endfunction()

# Replaces the anchor, which must stand in the text exactly once, with the replacement.
function (tarnova_juce_fix_replace file textVariable anchor replacement fix)
    tarnova_juce_fix_expect_once ("${file}" "${${textVariable}}" "${anchor}" "${fix}")
    string (REPLACE "${anchor}" "${replacement}" text "${${textVariable}}")
    set (${textVariable} "${text}" PARENT_SCOPE)
endfunction()

# Writes a fixed file to the build folder, only when it changes, so that configuring again rebuilds
# nothing.
function (tarnova_juce_fix_write file text)
    set (fixFolder "${CMAKE_BINARY_DIR}/juce-fixes")
    file (MAKE_DIRECTORY "${fixFolder}")
    file (WRITE "${fixFolder}/${file}.new" "${text}")
    file (COPY_FILE "${fixFolder}/${file}.new" "${fixFolder}/${file}" ONLY_IF_DIFFERENT)
endfunction()

# Builds a JUCE target from the fixed text of one of its module's files, written to the build
# folder, in place of JUCE's file.
function (tarnova_juce_fix_use_fixed_copy target module file text)
    set (fixFolder "${CMAKE_BINARY_DIR}/juce-fixes")
    tarnova_juce_fix_write ("${file}" "${text}")

    # On macOS a module's file is an .mm that includes the .cpp beside it: beside it is now the fixed one.
    get_filename_component (stem "${file}" NAME_WLE)
    set (objectiveC "${tarnovaJuceSource}/modules/${module}/${stem}.mm")

    if (EXISTS "${objectiveC}")
        configure_file ("${objectiveC}" "${fixFolder}/${stem}.mm" COPYONLY)
    endif()

    get_target_property (sources ${target} INTERFACE_SOURCES)
    list (TRANSFORM sources REPLACE "^.*/${module}/(${stem}\\.(cpp|mm))$" "${fixFolder}/\\1")
    set_target_properties (${target} PROPERTIES INTERFACE_SOURCES "${sources}")
    message (STATUS "Tarnova: ${file} built from ${fixFolder}")
endfunction()

# The plug-in's message thread on Linux, which JUCE's LV2 and VST3 wrappers start with the first
# instance. JUCE's polls its queue and sleeps a millisecond whenever it is empty: a thousand
# wake-ups a second while the host idles. It also opens the X display before the first instance is
# ready, loading a dozen X11 libraries and, with no display, trying to connect to one. The fixed
# copy sleeps until a message, a timer callback or a display event is due, and is woken to stop
# (juce-fixes/message-thread-sleeps.inc); the display is opened when an editor first needs it.
# Written beside the fixed wrappers, which include it in place of JUCE's.
function (tarnova_juce_fix_message_thread)
    set (file detail/juce_LinuxMessageThread.h)
    tarnova_juce_fix_read_client (${file} thread)
    tarnova_juce_fix_read_piece (message-thread-sleeps.inc sleeps)
    set (fix "a message thread that sleeps")

    set (opening "#if JUCE_LINUX || JUCE_BSD\n\nnamespace juce::detail\n{\n")
    tarnova_juce_fix_replace (${file} thread "${opening}"
                              "#if JUCE_LINUX || JUCE_BSD\n\n#include <fcntl.h>\n#include <poll.h>\n#include <unistd.h>\n#include <juce_events/native/juce_EventLoopInternal_linux.h>\n\nnamespace juce::detail\n{\n" "${fix}")
    tarnova_juce_fix_replace (${file} thread "        XWindowSystem::getInstance();\n\n        threadInitialised.signal();\n"
                              "        threadInitialised.signal();\n" "${fix}")
    set (polling "            if (! dispatchNextMessageOnSystemQueue (true))\n                Thread::sleep (1);\n")
    tarnova_juce_fix_replace (${file} thread "${polling}"
                              "            if (! dispatchNextMessageOnSystemQueue (true))\n                sleepUntilWoken();\n" "${fix}")
    tarnova_juce_fix_replace (${file} thread "        signalThreadShouldExit();\n        stopThread (-1);\n"
                              "        signalThreadShouldExit();\n        wake();\n        stopThread (-1);\n" "${fix}")
    set (members "private:\n    WaitableEvent threadInitialised;\n")
    tarnova_juce_fix_replace (${file} thread "${members}" "private:\n${sleeps}\n    WaitableEvent threadInitialised;\n" "${fix}")

    tarnova_juce_fix_write (juce_LinuxMessageThread.h "${thread}")
endfunction()

# Has a fixed wrapper include the fixed message thread beside it, which brings the event loop's
# internal header (which has no include guard) with it.
function (tarnova_juce_fix_include_message_thread file textVariable)
    tarnova_juce_fix_message_thread()
    tarnova_juce_fix_replace ("${file}" ${textVariable} "#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>\n"
                              "#include \"juce_LinuxMessageThread.h\"\n" "a message thread that sleeps")
    set (eventLoop " #include <juce_events/native/juce_EventLoopInternal_linux.h>\n")
    string (FIND "${${textVariable}}" "${eventLoop}" found)

    if (NOT found EQUAL -1)
        tarnova_juce_fix_replace ("${file}" ${textVariable} "${eventLoop}" "" "a message thread that sleeps")
    endif()
    set (${textVariable} "${${textVariable}}" PARENT_SCOPE)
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

    set (file juce_audio_plugin_client_VST3.cpp)
    tarnova_juce_fix_read_client (${file} wrapper)
    tarnova_juce_fix_read_piece (vst3-process-in-pieces.inc inPieces)
    tarnova_juce_fix_read_piece (vst3-restart-after-set-component-state.inc restartAfter)

    set (calls "processAudio<float>  (data)" "processAudio<double> (data)")
    set (definition "    void processAudio (Vst::ProcessData& data)")

    foreach (anchor IN LISTS calls definition)
        tarnova_juce_fix_expect_once (${file} "${wrapper}" "${anchor}" "oversized host blocks")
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
        tarnova_juce_fix_expect_once (${file} "${wrapper}" "${anchor}" "restarts from setComponentState")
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
        tarnova_juce_fix_does_not_fit (${file} "restarts from setComponentState")
    endif()

    string (REPLACE "${immediateRestart}"
                    "        if (getComponentHandler() != nullptr)\n            restartAfterSetComponentState.post ("
                    wrapper "${wrapper}")
    string (REPLACE "${restarter}" "${restarter}${restartAfter}" wrapper "${wrapper}")

    tarnova_juce_fix_include_message_thread (${file} wrapper)
    tarnova_juce_fix_use_fixed_copy (juce_audio_plugin_client_VST3 juce_audio_plugin_client ${file} "${wrapper}")
endfunction()

# JUCE's LV2 wrapper sends a parameter's value to the host only when the plug-in changes it, and
# leaves a host's patch:Get unanswered, so a host that asks (a generic editor, jalv) knows only the
# values it has set itself and shows 0 for the rest. The fixed copy answers patch:Get, for every
# parameter or the one asked for, and announces every value after instantiation, activation and a
# restored state or preset, so that a host that only listens starts right too
# (juce-fixes/lv2-announce-parameters.inc, juce-fixes/lv2-answer-patch-get.inc).
#
# Where the plug-in names a bypass parameter, JUCE's wrapper writes the host's lv2:enabled port into
# it before every block, which undoes every change made to that parameter any other way (patch:Set,
# the editor). The fixed copy moves the parameter only when the port's value changes.
function (tarnova_fix_juce_lv2_wrapper)
    if (NOT TARGET juce_audio_plugin_client_LV2)
        return()
    endif()

    set (file juce_audio_plugin_client_LV2.cpp)
    tarnova_juce_fix_read_client (${file} wrapper)
    tarnova_juce_fix_read_piece (lv2-announce-parameters.inc announce)
    tarnova_juce_fix_read_piece (lv2-answer-patch-get.inc answerGet)

    set (fix "announcing parameter values")
    set (options "    struct Options\n    {\n        bool parameterValue, gestureBegin, gestureEnd;\n    };\n")
    tarnova_juce_fix_replace (${file} wrapper "${options}" "${announce}${options}" "${fix}")

    set (constructed "        prepare (sampleRate, (int) maxBlockSize);\n    }\n")
    tarnova_juce_fix_replace (${file} wrapper "${constructed}"
                              "        prepare (sampleRate, (int) maxBlockSize);\n        parameters.announceAll();\n    }\n" "${fix}")
    tarnova_juce_fix_replace (${file} wrapper "    void activate() {}\n" "    void activate() { parameters.announceAll(); }\n" "${fix}")

    foreach (restored IN ITEMS "            processor->setCurrentProgram (programIndex);\n"
                               "        processor->setStateInformation (block.getData(), (int) block.getSize());\n")
        string (REGEX MATCH "^ +" indent "${restored}")
        tarnova_juce_fix_replace (${file} wrapper "${restored}" "${restored}${indent}parameters.announceAll();\n" "${fix}")
    endforeach()

    set (patchSet "            patchSetHelper.processPatchSet (event, Callback { *this });\n")
    tarnova_juce_fix_replace (${file} wrapper "${patchSet}" "${patchSet}            answerPatchGet (event);\n" "${fix}")
    tarnova_juce_fix_replace (${file} wrapper "    void deactivate() {}\n" "${answerGet}    void deactivate() {}\n" "${fix}")

    set (urids "    X (LV2_PATCH__Set)\n    X (LV2_STATE__StateChanged)\n")
    tarnova_juce_fix_replace (${file} wrapper "${urids}" "${urids}    X (LV2_PATCH__Get)\n    X (LV2_ATOM__Blank)\n" "${fix}")

    # The bypass parameter follows the host's lv2:enabled port only when the port changes.
    set (fix "the bypass parameter and the lv2:enabled port")
    set (everyBlock "                    param->setValueNotifyingHost (isEnabled ? 0.0f : 1.0f);\n")
    tarnova_juce_fix_replace (${file} wrapper "${everyBlock}"
                              "                    if (std::exchange (hostEnabled, isEnabled) != isEnabled)\n    ${everyBlock}" "${fix}")
    set (lastMember "    std::atomic<bool> shouldSendStateChange { false };\n")
    tarnova_juce_fix_replace (${file} wrapper "${lastMember}"
                              "${lastMember}    // The lv2:enabled port's value at the last block; the port starts enabled.\n    bool hostEnabled = true;\n" "${fix}")

    # No MIDI buffer for a plug-in that takes and makes no MIDI, and so no MIDI from a host that sends
    # it anyway, which would allocate on the audio thread.
    set (fix "MIDI for a plug-in without MIDI")
    set (takesMidi "(processor->acceptsMidi() || processor->producesMidi() || processor->isMidiEffect())")
    tarnova_juce_fix_replace (${file} wrapper "        midi.ensureSize (8192);\n"
                              "        if ${takesMidi}\n            midi.ensureSize (8192);\n" "${fix}")
    tarnova_juce_fix_replace (${file} wrapper "            if (event->body.type == mLV2_MIDI__MidiEvent)\n"
                              "            if (event->body.type == mLV2_MIDI__MidiEvent && ${takesMidi})\n" "${fix}")

    tarnova_juce_fix_include_message_thread (${file} wrapper)
    tarnova_juce_fix_use_fixed_copy (juce_audio_plugin_client_LV2 juce_audio_plugin_client ${file} "${wrapper}")
endfunction()

# The parameter state copies the parameters' values into its tree on a timer that backs off, while
# nothing changes, only to twice a second: with a hundred instances idling, two hundred timer
# callbacks a second wake the host's process. The fixed copy doubles the interval up to eight
# seconds instead. Nothing of the plug-in's reads the tree between those copies: copyState(), which
# a saved state comes from, copies the values first. JUCE's module is compiled from a copy of its
# file that includes every other file from JUCE's tree and the fixed one from the build folder.
function (tarnova_fix_juce_parameter_state_timer)
    if (NOT TARGET juce_audio_processors)
        return()
    endif()

    set (moduleFolder "${tarnovaJuceSource}/modules/juce_audio_processors")
    set (fixFolder "${CMAKE_BINARY_DIR}/juce-fixes")
    set (fix "a parameter state timer that backs off")

    set (file utilities/juce_AudioProcessorValueTreeState.cpp)
    file (READ "${moduleFolder}/${file}" state)
    string (REPLACE "\r\n" "\n" state "${state}")
    tarnova_juce_fix_replace (${file} state "                                : jlimit (50, 500, getTimerInterval() + 20));\n"
                              "                                : jlimit (50, 8000, getTimerInterval() * 2));\n" "${fix}")

    set (file juce_audio_processors.cpp)
    file (READ "${moduleFolder}/${file}" module)
    string (REPLACE "\r\n" "\n" module "${module}")
    set (stateInclude "#include \"utilities/juce_AudioProcessorValueTreeState.cpp\"\n")
    tarnova_juce_fix_replace (${file} module "${stateInclude}" "@TARNOVA_FIXED_STATE@" "${fix}")
    # Relative to the copy, so that a clone in another folder compiles the same text (and hits the
    # compiler cache).
    file (RELATIVE_PATH moduleFromCopy "${fixFolder}" "${moduleFolder}")
    string (REPLACE "#include \"" "#include \"${moduleFromCopy}/" module "${module}")
    string (REPLACE "@TARNOVA_FIXED_STATE@" "#include \"juce_AudioProcessorValueTreeState.cpp\"\n" module "${module}")

    tarnova_juce_fix_write (juce_AudioProcessorValueTreeState.cpp "${state}")
    tarnova_juce_fix_use_fixed_copy (juce_audio_processors juce_audio_processors ${file} "${module}")
endfunction()
