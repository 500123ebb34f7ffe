/*
 * Runs the audio through the enabled bands and looks after the parameters, factory programs and
 * saved state. Parameter values reach the audio thread as atomics whose addresses are looked up
 * once in the constructor. Each block compares them with the inputs of the last design and
 * recalculates just the enabled bands that differ, then filters in place through processCascade.
 * Programs and restored states go in through the parameters, so the host, the editor and the next
 * block all see them the same way.
 */
#include "PluginProcessor.h"

#include "BandDesign.h"
#include "FactoryPrograms.h"
#include "NumberText.h"
#include "PluginEditor.h"
#include "PluginState.h"

namespace
{
// Switches are stored as floats, 0 for off and 1 for on, so the middle separates them.
bool isOn (const std::atomic<float>& value) noexcept
{
    return value.load() > 0.5f;
}

} // namespace

//==============================================================================
TarnovaAudioProcessor::TarnovaAudioProcessor()
    : AudioProcessor (
        BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, PluginState::rootTag, Parameters::createLayout())
{
    using namespace Parameters;

    // The pointers stay valid as long as the parameters object lives. Looking them up here spares
    // the audio thread from building ID strings, which would allocate memory.
    for (int index = 0; index < numBands; ++index)
    {
        const auto number = index + 1;
        bandValues[(size_t) index] = { parameters.getRawParameterValue (bandId (Prefix::type, number)),
                                       parameters.getRawParameterValue (bandId (Prefix::freq, number)),
                                       parameters.getRawParameterValue (bandId (Prefix::q, number)),
                                       parameters.getRawParameterValue (bandId (Prefix::gain, number)),
                                       parameters.getRawParameterValue (bandId (Prefix::enabled, number)) };
    }

    bypassValue = parameters.getRawParameterValue (bypass);
    bypassParameter = parameters.getParameter (bypass);

    startParametersOnTheirGrid();
}

void TarnovaAudioProcessor::startParametersOnTheirGrid()
{
    // JUCE starts a parameter's raw value at its default without snapping it to the range's steps,
    // so 250 Hz on a skewed range reads 250.000015 until first written. Start every parameter on its
    // grid instead: a new instance then sounds exactly like "Init" and like a restored copy of itself.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            // The default is kept as a 0 to 1 proportion; converting it back also snaps it to the
            // range's steps.
            const auto value = ranged->convertFrom0to1 (ranged->getDefaultValue());
            // The state tree and the raw value are separate copies, so both are written: the tree
            // is what gets saved, the raw value is what the audio reads.
            parameters.state.getChildWithProperty ("id", ranged->getParameterID()).setProperty ("value", value, nullptr);
            parameters.getRawParameterValue (ranged->getParameterID())->store (value);
        }
    }
}

TarnovaAudioProcessor::~TarnovaAudioProcessor()
{
    // On the message thread itself no timer call can be running.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->isThisTheMessageThread())
        teardownLock.emplace();
}

//==============================================================================
bool TarnovaAudioProcessor::Design::matches (const Design& other) const noexcept
{
    // Exact comparison is right here, as both sides are plain copies of the same stored values and
    // not results of arithmetic. The sample rate counts too, so a new rate forces a new design.
    return type == other.type && juce::exactlyEqual (frequency, other.frequency) && juce::exactlyEqual (q, other.q)
           && juce::exactlyEqual (gain, other.gain) && juce::exactlyEqual (sampleRate, other.sampleRate);
}

TarnovaAudioProcessor::Design TarnovaAudioProcessor::currentDesign (size_t band, double sampleRate) const noexcept
{
    const auto& values = bandValues[band];
    // The values are loaded one at a time, so a block may catch a change half made. The next block
    // that uses the band sees the difference and designs it again.
    return { (int) values.type->load(), values.frequency->load(), values.q->load(), values.gain->load(), sampleRate };
}

void TarnovaAudioProcessor::design (size_t band, const Design& inputs) noexcept
{
    // Coefficients and recorded inputs must change together, or matches would vouch for a filter
    // that was never designed. The section's memories are left alone, so the filter runs on
    // through a parameter change.
    updateFilter (bandFilters[band], inputs.type, inputs.frequency, inputs.q, inputs.gain, inputs.sampleRate);
    designs[band] = inputs;
}

void TarnovaAudioProcessor::updateFilter (StereoBiquad& filters, int type, float frequency, float q, float gain, double sampleRate) noexcept
{
    filters.setCoefficients (designBand (type, frequency, q, gain, sampleRate));
}

void TarnovaAudioProcessor::prepareToPlay (double sampleRate, int)
{
    preparedSampleRate = sampleRate;

    // Designs disabled bands as well, so every entry of designs is valid before the first block
    // compares against it. The block size is unused, since the cascade works sample by sample.
    for (size_t band = 0; band < bandFilters.size(); ++band)
    {
        bandFilters[band].reset();
        design (band, currentDesign (band, sampleRate));
    }
}

void TarnovaAudioProcessor::releaseResources() {}

bool TarnovaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The input layout isn't checked, so a mono input or none at all is accepted; routeMonoInput
    // deals with both.
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TarnovaAudioProcessor::routeMonoInput (juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto numInputs = getTotalNumInputChannels();

    // The second condition also protects the copy below, which writes to channel 1.
    if (numInputs >= numFilteredChannels || buffer.getNumChannels() < numFilteredChannels)
        return;

    // A mono input feeds both outputs; with no input at all the outputs start silent.
    if (numInputs == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    else
        buffer.clear();
}

void TarnovaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Filter memories fade towards zero after the sound stops, and arithmetic on denormal numbers
    // can be very slow.
    juce::ScopedNoDenormals noDenormals;

    // Goes before the bypass check, so that a bypassed mono input is still heard on both outputs.
    routeMonoInput (buffer);

    if (isOn (*bypassValue))
        return;

    const auto sampleRate = getSampleRate();
    std::array<StereoBiquad*, Parameters::numBands> enabled {};
    int numEnabled = 0;

    for (size_t band = 0; band < bandFilters.size(); ++band)
    {
        if (! isOn (*bandValues[band].enabled))
            continue;

        // Designs are deterministic, so a band whose values have not moved keeps its coefficients.
        if (const auto inputs = currentDesign (band, sampleRate); ! inputs.matches (designs[band]))
            design (band, inputs);

        // Enabled bands are packed at the front in band order: with only bands 2 and 4 on, entries
        // 0 and 1 point to them and numEnabled is 2.
        enabled[(size_t) numEnabled++] = &bandFilters[band];
    }

    // Channels beyond the filter bank pass through unchanged.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), numFilteredChannels);
    auto* const* channels = buffer.getArrayOfWritePointers();

    // A missing channel is passed as a null pointer, and numChannels tells the cascade how many to
    // touch.
    processCascade (enabled.data(), numEnabled, numChannels > 0 ? channels[0] : nullptr, numChannels > 1 ? channels[1] : nullptr,
                    numChannels, buffer.getNumSamples());
}

//==============================================================================
juce::AudioProcessorEditor* TarnovaAudioProcessor::createEditor()
{
    return new TarnovaAudioProcessorEditor (*this);
}

bool TarnovaAudioProcessor::hasEditor() const
{
    return true;
}

//==============================================================================
const juce::String TarnovaAudioProcessor::getName() const
{
    return "Tarnova";
}

juce::AudioProcessorParameter* TarnovaAudioProcessor::getBypassParameter() const
{
    // The host's own bypass control thus drives the parameter that processBlock reads.
    return bypassParameter;
}

bool TarnovaAudioProcessor::acceptsMidi() const
{
    return false;
}
bool TarnovaAudioProcessor::producesMidi() const
{
    return false;
}
bool TarnovaAudioProcessor::isMidiEffect() const
{
    return false;
}
double TarnovaAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

//==============================================================================
int TarnovaAudioProcessor::getNumPrograms()
{
    return FactoryPrograms::numPrograms;
}

int TarnovaAudioProcessor::getCurrentProgram()
{
    // Names the program last chosen or restored; editing a parameter afterwards doesn't change it.
    return currentProgram;
}

void TarnovaAudioProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    // Set before the parameters are written, so a listener that asks for the program during those
    // writes already gets the new one.
    currentProgram = index;
    loadPreset (index);

    // Hosts that show a program (VST3's program parameter) follow it; the editor's selector too.
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    programChanges.sendChangeMessage();
}

const juce::String TarnovaAudioProcessor::getProgramName (int index)
{
    return FactoryPrograms::getName (index);
}

void TarnovaAudioProcessor::changeProgramName (int, const juce::String&) {}

void TarnovaAudioProcessor::loadPreset (int index)
{
    using namespace Parameters;

    // Takes plain units such as Hz or dB, while the host expects a proportion: a gain of 0 dB
    // between -24 and 24 is sent as 0.5. An unknown ID is skipped.
    const auto write = [this] (const juce::String& id, float plainValue)
    {
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    };

    const auto writeLevels = [&] (int number, const FactoryPrograms::Band& band)
    {
        write (bandId (Prefix::gain, number), band.gain);
        // Programs hold no on/off choice here: loading one switches all five bands on.
        write (bandId (Prefix::enabled, number), 1.0f);
    };

    const auto writeShape = [&] (int number, const FactoryPrograms::Band& band)
    {
        write (bandId (Prefix::type, number), (float) band.type);
        write (bandId (Prefix::freq, number), band.frequency);
        write (bandId (Prefix::q, number), band.q);
    };

    if (juce::isPositiveAndBelow (index, FactoryPrograms::numPrograms))
    {
        const auto& bands = FactoryPrograms::get (index).bands;

        if (index == 0)
        {
            // "Init" levels every band before it reshapes any.
            for (int number = 1; number <= numBands; ++number)
                writeLevels (number, bands[(size_t) number - 1]);

            for (int number = 1; number <= numBands; ++number)
                writeShape (number, bands[(size_t) number - 1]);
        }
        else
        {
            // Shape before level within each band, so a new gain meets the type, frequency and Q
            // it belongs to.
            for (int number = 1; number <= numBands; ++number)
            {
                writeShape (number, bands[(size_t) number - 1]);
                writeLevels (number, bands[(size_t) number - 1]);
            }
        }
    }

    // Ends a bypass, so that the chosen program is heard.
    write (bypass, 0.0f);
}

//==============================================================================
void TarnovaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The program index is saved beside the values, because edited values no longer tell which
    // program they came from.
    PluginState::write (parameters, currentProgram, destData);
}

void TarnovaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A negative size would turn into a huge one when cast to size_t, so it is raised to zero
    // first.
    const auto xml = PluginState::readXml (data, (size_t) juce::jmax (0, sizeInBytes));

    // Data that can't be read or has another root tag leaves everything as it was.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        // Parameters are matched by ID, so their order in the data doesn't matter. One that is
        // absent or holds no valid number keeps its present value.
        if (const auto* entry = xml->getChildByAttribute ("id", ranged->getParameterID()))
            if (const auto value = NumberText::parse (entry->getStringAttribute ("value")))
            {
                const auto& range = ranged->getNormalisableRange();
                // Limited as a double, before narrowing, because a value such as 1e300 doesn't fit
                // a float. On band 1, a stored 900 Hz becomes 500.
                const auto plain = (float) juce::jlimit ((double) range.start, (double) range.end, *value);
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (plain));
            }
    }

    const auto program = xml->getStringAttribute ("program").trim();

    // Takes exactly one digit, 0 to 9. The length check also turns away a missing attribute, whose
    // empty text passes containsOnly.
    if (program.containsOnly ("0123456789") && program.length() == 1)
        if (juce::isPositiveAndBelow (program.getIntValue(), getNumPrograms()))
        {
            // Sets the index without loadPreset, which would overwrite the values just restored.
            // The message brings an open editor's selector up to date.
            currentProgram = program.getIntValue();
            programChanges.sendChangeMessage();
        }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in wrapper calls this for each new instance and takes ownership of the result.
    return new TarnovaAudioProcessor();
}
