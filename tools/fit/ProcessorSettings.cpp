/*
 * Copies band settings out of and into the plug-in's parameters, one parameter per prefix and
 * band. Values are read in plain units but set through each parameter's 0..1 range, so what is
 * read back may be snapped or limited to that range.
 */
#include "ProcessorSettings.h"

namespace ProcessorSettings
{
namespace
{
    // Bands count from 0 here and from 1 in the parameter ids: band 0 has the id made with 1.
    juce::RangedAudioParameter& parameter (TarnovaAudioProcessor& processor, const char* prefix, int band)
    {
        auto* found = processor.parameters.getParameter (Parameters::bandId (prefix, band + 1));
        jassert (found != nullptr);
        return *found;
    }

    float plain (TarnovaAudioProcessor& processor, const char* prefix, int band)
    {
        return processor.parameters.getRawParameterValue (Parameters::bandId (prefix, band + 1))->load();
    }

    void set (TarnovaAudioProcessor& processor, const char* prefix, int band, float value)
    {
        auto& p = parameter (processor, prefix, band);
        // The host's side takes only 0..1 values, hence the conversion first.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
} // namespace

EqualiserFit::Settings read (TarnovaAudioProcessor& processor)
{
    using namespace Parameters;
    EqualiserFit::Settings settings;

    // Every parameter is held as a float: the type is cut to its integer and the switch counts as
    // on above 0.5.
    for (int band = 0; band < numBands; ++band)
        settings[(size_t) band] = { static_cast<BandType> ((int) plain (processor, Prefix::type, band)),
                                    plain (processor, Prefix::freq, band), plain (processor, Prefix::q, band),
                                    plain (processor, Prefix::gain, band), plain (processor, Prefix::enabled, band) > 0.5f };

    return settings;
}

void apply (TarnovaAudioProcessor& processor, const EqualiserFit::Settings& settings)
{
    using namespace Parameters;

    for (int band = 0; band < numBands; ++band)
    {
        const auto& b = settings[(size_t) band];
        set (processor, Prefix::type, band, (float) b.type);
        set (processor, Prefix::freq, band, b.frequency);
        set (processor, Prefix::q, band, b.q);
        set (processor, Prefix::gain, band, b.gainDb);
        set (processor, Prefix::enabled, band, b.enabled ? 1.0f : 0.0f);
    }
}
} // namespace ProcessorSettings
