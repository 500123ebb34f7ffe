#include "HostedPlugin.h"
#include "../BuiltPaths.h"

#include <cmath>
#include <cstring>

namespace Host
{
namespace
{
    juce::AudioPluginFormatManager& formatManager()
    {
        static auto* manager = []
        {
            auto* m = new juce::AudioPluginFormatManager();
            m->addFormat (new juce::VST3PluginFormat());
            m->addFormat (new juce::LV2PluginFormat());
            return m;
        }();

        return *manager;
    }

    juce::AudioPluginFormat& format (FormatName name)
    {
        for (auto* f : formatManager().getFormats())
            if (f->getName() == name)
                return *f;

        throw std::invalid_argument (name);
    }

    // The built bundles, unless the environment names others (the package test's unpacked ones).
    juce::String bundleFor (FormatName name)
    {
        const auto vst3 = juce::String (name) == "VST3";
        return juce::SystemStats::getEnvironmentVariable (vst3 ? "TARNOVA_VST3_BUNDLE" : "TARNOVA_LV2_BUNDLE",
                                                          vst3 ? built::vst3Bundle : built::lv2Bundle);
    }

    // Parameters the format's wrapper adds of its own: JUCE's VST3 wrapper a program switch ('prst')
    // when the plug-in has programs (and a bypass of its own, 'byps', only when the plug-in names
    // none, which would then count as one of ours too many); JUCE's LV2 wrapper a control port
    // designated lv2:enabled, which JUCE's LV2 host takes as its bypass.
    juce::StringArray wrapperParameterIds (FormatName name)
    {
        if (juce::String (name) == "VST3")
            return { juce::String (0x70727374) };

        return { "sym:enabled" };
    }
} // namespace

//==============================================================================
juce::OwnedArray<juce::PluginDescription> scan (FormatName name)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format (name).findAllTypesForFile (found, juce::File (bundleFor (name)).getFullPathName());
    return found;
}

void addLv2Bundle (const juce::File& bundle)
{
    // JUCE's LV2 host loads the bundle at any absolute path it is asked to scan.
    juce::OwnedArray<juce::PluginDescription> found;
    format ("LV2").findAllTypesForFile (found, bundle.getFullPathName());
}

std::unique_ptr<juce::AudioPluginInstance> load (FormatName name, double sampleRate, int blockSize)
{
    const auto found = scan (name);

    if (found.size() != 1)
    {
        ADD_FAILURE() << name << ": expected one plug-in in " << bundleFor (name) << ", found " << found.size();
        return {};
    }

    juce::String error;
    auto instance = formatManager().createPluginInstance (*found[0], sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << name << ": " << error;
    return instance;
}

void prepare (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    // Not setRateAndBufferSizeDetails first, as JUCE's own graph and player do: JUCE's VST3 host
    // skips prepareToPlay on an active plug-in whose rate and size it already holds, so a rate
    // change set that way never reaches the plug-in.
    instance.prepareToPlay (sampleRate, blockSize);
}

void selectProgram (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
    {
        if (instance.getProgramName (i) == name)
        {
            instance.setCurrentProgram (i);
            return;
        }
    }

    ADD_FAILURE() << "no program named " << name;
}

void restart (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.releaseResources();
    instance.prepareToPlay (sampleRate, blockSize);
}

//==============================================================================

Parameters::Parameters (juce::AudioPluginInstance& instance, FormatName name)
    // LV2 carries plain values, which JUCE's LV2 host maps linearly onto 0..1; VST3 carries the
    // plug-in's own normalised values.
    : plainValuesOnTheWire (juce::String (name) == "LV2")
{
    const auto wrapperIds = wrapperParameterIds (name);
    juce::Array<juce::AudioProcessorParameter*> inHostOrder;

    for (auto* parameter : instance.getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);

        if (hosted != nullptr && wrapperIds.contains (hosted->getParameterID()))
            wrapperParameters.add (parameter);
        else
            inHostOrder.add (parameter);
    }

    if (! plainValuesOnTheWire)
    {
        ours = inHostOrder;
        return;
    }

    // LV2 parameters are an unordered set of URIs (JUCE's LV2 host lists them sorted), so ours are
    // found by their URI, which ends in the parameter's ID.
    for (const auto& row : parameterTable)
    {
        for (auto* parameter : inHostOrder)
        {
            const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);

            if (hosted != nullptr && hosted->getParameterID().endsWith (juce::String (":") + row.id))
            {
                ours.add (parameter);
                inHostOrder.removeFirstMatchingValue (parameter);
                break;
            }
        }
    }

    // Anything left is neither ours nor the wrapper's; keep it visible to the count.
    ours.addArray (inHostOrder);
}

int Parameters::indexOf (const juce::String& id) const
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (id == parameterTable[i].id)
            return (int) i;

    jassertfalse;
    return -1;
}

juce::NormalisableRange<float> Parameters::hostRange (int index) const
{
    const auto& row = parameterTable[(size_t) index];

    if (plainValuesOnTheWire)
        return { row.start, row.end };

    return { row.start, row.end, row.interval, row.skew };
}

float Parameters::plain (int index) const
{
    return hostRange (index).convertFrom0to1 (ours[index]->getValue());
}

float Parameters::normalised (int index, float plainValue) const
{
    return hostRange (index).convertTo0to1 (plainValue);
}

void Parameters::setPlain (const juce::String& id, float plainValue) const
{
    const auto index = indexOf (id);
    ours[index]->setValueNotifyingHost (normalised (index, plainValue));
}

void Parameters::randomise (juce::Random& random) const
{
    for (auto* parameter : ours)
        parameter->setValueNotifyingHost (random.nextFloat());
}

//==============================================================================
void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = random.nextFloat() - 0.5f;
    }
}

namespace
{
    template <typename Predicate>
    int findSample (const juce::AudioBuffer<float>& buffer, Predicate&& predicate)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (predicate (buffer.getSample (c, i)))
                    return c * buffer.getNumSamples() + i;

        return -1;
    }
} // namespace

int firstNonFinite (const juce::AudioBuffer<float>& buffer)
{
    return findSample (buffer, [] (float x) { return ! std::isfinite (x); });
}

int firstSubnormal (const juce::AudioBuffer<float>& buffer)
{
    return findSample (buffer, [] (float x) { return std::fpclassify (x) == FP_SUBNORMAL; });
}

void processOnce (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

void settle (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> silence (juce::jmax (2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
                                      juce::jmax (1, instance.getBlockSize()));
    silence.clear();
    processOnce (instance, silence);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}
} // namespace Host
