#pragma once

#include "FilterCascade.h"
#include "Parameters.h"
#include "PluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

/** The equaliser: five second-order bands in series per channel, and a global bypass. */
class TarnovaAudioProcessor final : public juce::AudioProcessor
{
public:
    TarnovaAudioProcessor();
    ~TarnovaAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    /** Designs one band into its section, which serves both channels. Only the coefficients change,
        never the memories, and nothing is allocated.
    */
    static void updateFilter (StereoBiquad& filters, int type, float frequency, float q, float gain, double sampleRate) noexcept;

    /** The sample rate the filters were last prepared for, 0 before the first prepareToPlay. Safe to
        read from any thread, e.g. by the editor's response display while the host prepares playback.
    */
    double getPreparedSampleRate() const noexcept { return preparedSampleRate.load(); }

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    //==============================================================================
    const juce::String getName() const override;

    /** The plug-in's own "bypass", which hosts offer as their bypass switch: a host's switch then
        moves it and plays the plug-in's own bit-exact bypass, and the wrappers add none of theirs.
    */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    //==============================================================================
    /** Saves every parameter and the current program as the parameter tree, in JUCE's XML-in-binary form. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores what getStateInformation saved. Anything unreadable is ignored: entries that are missing
        or not numbers keep the current value, numbers out of range are clamped by their parameter.
    */
    void setStateInformation (const void* data, int sizeInBytes) override;

    static constexpr int stateFormatVersion = PluginState::formatVersion;

    /** Sends a change message whenever the current program changes, from whichever thread changed it.
        Its listeners are called on the message thread only, so one that goes away there is never
        called afterwards (unlike an AudioProcessorListener, which a host thread may still be calling).
    */
    juce::ChangeBroadcaster& getProgramChanges() noexcept { return programChanges; }

private:
    // The host, the editor and a restored state may set it from different threads.
    std::atomic<int> currentProgram { 0 };

    // Held from the destructor's start until the members below are gone, when the processor is deleted
    // off the message thread. Some wrappers (JUCE's LV2 one) do so while the message thread may be
    // inside the parameter state's timer; under the message manager's lock no such call can be running.
    // Its place before `parameters` is deliberate: members go in reverse order, so the lock is let go
    // only after the parameter state and its timer. Taking it waits for the message thread, so the
    // thread that deletes the processor must never be one the message thread waits on.
    std::optional<juce::MessageManagerLock> teardownLock;

public:
    juce::AudioProcessorValueTreeState parameters;

private:
    // After the lock above, so that a pending message is cancelled while the lock is held.
    juce::ChangeBroadcaster programChanges;

    //==============================================================================
    struct BandValues
    {
        std::atomic<float>* type;
        std::atomic<float>* frequency;
        std::atomic<float>* q;
        std::atomic<float>* gain;
        std::atomic<float>* enabled;
    };

    /** The values a band's coefficients were last designed from. */
    struct Design
    {
        int type = -1;
        float frequency = 0, q = 0, gain = 0;
        double sampleRate = 0;

        bool matches (const Design& other) const noexcept;
    };

    static constexpr int numFilteredChannels = 2;

    void startParametersOnTheirGrid();
    Design currentDesign (size_t band, double sampleRate) const noexcept;
    void design (size_t band, const Design&) noexcept;
    void loadPreset (int index);
    void routeMonoInput (juce::AudioBuffer<float>&) const noexcept;

    std::array<BandValues, Parameters::numBands> bandValues;
    std::atomic<float>* bypassValue = nullptr;
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    std::atomic<double> preparedSampleRate { 0.0 };

    // Each band's section runs both channels; the filter bank covers two channels.
    std::array<StereoBiquad, Parameters::numBands> bandFilters;
    std::array<Design, Parameters::numBands> designs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnovaAudioProcessor)
};
