// Soak: one hour of 48 kHz audio through the built LV2 bundle, automated at every block, with
// stretches of silence. Reports whether the output stayed finite and whether the time per block
// stayed flat: denormal numbers after silence, or anything that grows, would show as a slow-down.
//
//   TarnovaSoak [minutes of audio, default 60]

#include "../tests/BuiltPaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerMinute = (int) (sampleRate * 60.0) / blockSize;

// Ten seconds of noise, then ten of silence, over and over.
constexpr int blocksPerStretch = (int) (sampleRate * 10.0) / blockSize;

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    const auto middle = values.begin() + (std::ptrdiff_t) values.size() / 2;
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

// Medians rather than means: a busy machine adds rare long blocks, while denormal arithmetic
// would slow every block of a silent stretch.
struct Minute
{
    std::vector<double> noiseNanoseconds, silenceNanoseconds;
    double slowestNanoseconds = 0;
};

int soak (int minutes)
{
    // An empty home, so that an installed copy of the plug-in in ~/.lv2 cannot shadow the built one.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::LV2PluginFormat());

    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, built::lv2Bundle);

    if (found.size() != 1)
    {
        std::printf ("soak: expected one plug-in in %s, found %d\n", built::lv2Bundle, found.size());
        return 1;
    }

    juce::String error;
    auto instance = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        std::printf ("soak: %s\n", error.toRawUTF8());
        return 1;
    }

    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    // Every band parameter is automated; neither our bypass nor the one JUCE's LV2 host makes of
    // the wrapper's "enabled" port, so that the equaliser runs all the time.
    juce::Array<juce::AudioProcessorParameter*> parameters;

    for (auto* parameter : instance->getParameters())
    {
        const auto id = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter)->getParameterID();

        if (! id.endsWith (":bypass") && id != "sym:enabled")
            parameters.add (parameter);
    }

    juce::Random random (60);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<Minute> report ((size_t) minutes);
    long nonFinite = 0, subnormal = 0;

    for (int block = 0; block < minutes * blocksPerMinute; ++block)
    {
        const auto silent = (block / blocksPerStretch) % 2 == 1;

        // Automation at every block.
        parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        if (silent)
        {
            buffer.clear();
        }
        else
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, (random.nextFloat() - 0.5f) * 0.5f);
        }

        const auto start = std::chrono::steady_clock::now();
        instance->processBlock (buffer, midi);
        const auto nanoseconds =
            (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample (c, i);
                nonFinite += std::isfinite (sample) ? 0 : 1;
                subnormal += std::fpclassify (sample) == FP_SUBNORMAL ? 1 : 0;
            }
        }

        auto& minute = report[(size_t) (block / blocksPerMinute)];
        (silent ? minute.silenceNanoseconds : minute.noiseNanoseconds).push_back (nanoseconds);
        minute.slowestNanoseconds = juce::jmax (minute.slowestNanoseconds, nanoseconds);
    }

    instance->releaseResources();
    instance.reset();
    home.deleteRecursively();

    std::printf ("minute  median us/block (noise)  median us/block (silence)  slowest us\n");

    std::vector<double> allNoise;

    for (const auto& minute : report)
        allNoise.insert (allNoise.end(), minute.noiseNanoseconds.begin(), minute.noiseNanoseconds.end());

    // Flat: no minute's median, in noise or in silence, above 1.5 times the whole run's in noise.
    const auto reference = median (allNoise);
    auto worst = 0.0;

    for (size_t m = 0; m < report.size(); ++m)
    {
        const auto noise = median (report[m].noiseNanoseconds), silence = median (report[m].silenceNanoseconds);
        std::printf ("%6zu  %23.2f  %25.2f  %10.1f\n", m + 1, noise / 1000.0, silence / 1000.0, report[m].slowestNanoseconds / 1000.0);
        worst = juce::jmax (worst, noise / reference, silence / reference);
    }

    const auto flat = worst < 1.5;
    std::printf ("\n%d minutes of audio at %.0f Hz, blocks of %d, automated every block: %ld non-finite and %ld subnormal "
                 "samples out; median %.2f us per block, worst minute %.2f times that: %s\n",
                 minutes, sampleRate, blockSize, nonFinite, subnormal, reference / 1000.0, worst, flat ? "flat" : "NOT flat");

    return nonFinite == 0 && subnormal == 0 && flat ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return soak (argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 60);
}
