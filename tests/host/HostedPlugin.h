#pragma once

#include "BufferCompare.h"
#include "ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

/** Loads the built bundles through JUCE's hosting and views them as a host does. */
namespace Host
{
/** "VST3" or "LV2": the name of a JUCE plug-in format, and so of the bundle built for it. */
using FormatName = const char*;

inline constexpr FormatName allFormats[] { "VST3", "LV2" };

/** Scans the bundle built for the format. */
juce::OwnedArray<juce::PluginDescription> scan (FormatName);

/** Lets JUCE's LV2 host (lilv) read one more bundle, e.g. of presets: instances made afterwards list
    the presets in it that apply to them as programs.
*/
void addLv2Bundle (const juce::File& bundle);

/** Creates an instance on the calling (message) thread; fails the test if none can be made. */
std::unique_ptr<juce::AudioPluginInstance> load (FormatName, double sampleRate = 48000.0, int blockSize = 512);

/** Prepares the instance for playback. */
void prepare (juce::AudioPluginInstance&, double sampleRate, int blockSize);

/** Selects a program by name. JUCE's LV2 host numbers the presets in whatever order lilv lists
    them, which differs from one instance to the next, so a program's index means nothing there.
*/
void selectProgram (juce::AudioPluginInstance&, const juce::String& name);

/** Stops and prepares again, which restarts the plug-in from silence. */
void restart (juce::AudioPluginInstance&, double sampleRate, int blockSize);

//==============================================================================
/** The plug-in's own 26 parameters on a hosted instance, with the format's mapping between the host's
    normalised values and the plug-in's plain values.
*/
class Parameters
{
public:
    Parameters (juce::AudioPluginInstance&, FormatName);

    /** Parameters the format's wrapper adds of its own, not ours. */
    const juce::Array<juce::AudioProcessorParameter*>& extras() const { return wrapperParameters; }

    int size() const { return ours.size(); }
    juce::AudioProcessorParameter& operator[] (int index) const { return *ours[index]; }

    int indexOf (const juce::String& id) const;

    float plain (int index) const;
    float normalised (int index, float plainValue) const;
    juce::NormalisableRange<float> hostRange (int index) const;

    void setPlain (const juce::String& id, float plainValue) const;

    /** Writes a random value into every parameter, as automation would. */
    void randomise (juce::Random&) const;

private:
    juce::Array<juce::AudioProcessorParameter*> ours, wrapperParameters;
    bool plainValuesOnTheWire = false;
};

//==============================================================================
/** Test noise in [-0.5, 0.5), reproducible from its seed. */
void fillWithNoise (juce::AudioBuffer<float>&, juce::Random&);

/** The first non-finite sample, or -1. */
int firstNonFinite (const juce::AudioBuffer<float>&);

/** The first subnormal sample, or -1. */
int firstSubnormal (const juce::AudioBuffer<float>&);

/** Processes the buffer in one call with an empty MIDI buffer. */
void processOnce (juce::AudioPluginInstance&, juce::AudioBuffer<float>&);

/** Processes one silent block and lets the message thread run. Changes travel between host and
    plug-in inside the process call (LV2, and VST3 towards the processor) or through the message
    thread, so a host sees a change, or gets it into a saved state, only after that.
*/
void settle (juce::AudioPluginInstance&);

//==============================================================================
/** Names a parameterised test by its format. */
struct FormatNamer
{
    std::string operator() (const ::testing::TestParamInfo<FormatName>& info) const { return info.param; }
};
} // namespace Host

#define TARNOVA_FOR_EACH_FORMAT(suite) \
    INSTANTIATE_TEST_SUITE_P (Formats, suite, ::testing::ValuesIn (Host::allFormats), Host::FormatNamer())
