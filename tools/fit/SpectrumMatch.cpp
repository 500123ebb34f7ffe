/*
 * Turns two recordings into a target curve: the reference's level over the source's, in dB, from
 * 20 Hz up. Each file is decoded in half-overlapping frames whose power spectra are averaged,
 * leaving silent frames out. Both averages are then smoothed and divided at points evenly spaced
 * in octaves. The reference is read first, and the first failure ends the match with one line of
 * text and no target.
 */
#include "SpectrumMatch.h"

#include <ResponseGrid.h>
#include <juce_dsp/juce_dsp.h>

namespace SpectrumMatch
{
namespace
{
    // Frames quieter than this below the loudest frame, or than this absolute level, count as silence.
    constexpr double silenceBelowLoudestDb = 60.0;
    constexpr double silenceFloorDbfs = -90.0;
    constexpr int levelClasses = 200; // 1 dB each, from 0 dBFS (and above) down

    // About 3 Hz per bin at the common rates: fine enough for 1/6 octave at 20 Hz.
    int fftOrderFor (double sampleRate)
    {
        // At 48000 Hz, log2 (16000) is 13.97, so the order is 14: 16384 points and bins of 2.93
        // Hz. The limits keep the size between 1024 and 65536 points.
        return juce::jlimit (10, 16, (int) std::ceil (std::log2 (sampleRate / 3.0)));
    }

    // WAV and AIFF announce their data size: a file shorter than that was cut off.
    bool isTruncated (juce::AudioFormatReader& reader, const juce::File& file)
    {
        const auto name = reader.getFormatName();

        // For other formats, such as compressed FLAC, the file size says nothing about the sample
        // count.
        if (! (name.containsIgnoreCase ("WAV") || name.containsIgnoreCase ("AIFF")))
            return false;

        // The bytes of the samples alone: ten seconds of 16-bit stereo at 44100 Hz need 441000 * 2
        // * 2 = 1764000.
        const auto bytes = reader.lengthInSamples * (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
        return file.getSize() < bytes;
    }
} // namespace

std::variant<Spectrum, juce::String> averageSpectrum (juce::AudioFormatManager& formats, const juce::File& file)
{
    const auto name = file.getFullPathName();

    if (! file.existsAsFile())
        return name + ": no such file";

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return name + ": not a WAV, AIFF or FLAC file, or unreadable";

    if (reader->sampleRate <= 0.0 || reader->numChannels == 0)
        return name + ": has no audio";

    // A second is also more than one frame at the common rates, 48000 samples against 16384, so at
    // least one full frame is measured.
    if ((double) reader->lengthInSamples < reader->sampleRate)
        return name + ": shorter than one second";

    if (isTruncated (*reader, file))
        return name + ": the file is truncated";

    const auto order = fftOrderFor (reader->sampleRate);
    const auto size = 1 << order;
    const auto hop = size / 2;
    const auto bins = size / 2 + 1;

    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);

    juce::AudioBuffer<float> block ((int) reader->numChannels, hop);
    // The transform works in place and needs twice the frame's size.
    std::vector<float> frame ((size_t) size, 0.0f), work ((size_t) size * 2, 0.0f);

    // Spectra summed per frame level, so the silence gate can be set once the loudest frame is known.
    std::vector<std::vector<double>> sums ((size_t) levelClasses);
    std::vector<int> counts ((size_t) levelClasses, 0);
    auto filled = 0;
    // One past the quietest class, so the first frame measured always replaces it.
    auto loudestClass = levelClasses;

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += hop)
    {
        const auto count = (int) std::min ((juce::int64) hop, reader->lengthInSamples - position);

        if (! reader->read (&block, 0, count, position, true, true))
            return name + ": cannot be decoded";

        // The oldest half makes way for the new one; channels are summed.
        std::copy (frame.begin() + hop, frame.end(), frame.begin());

        for (int i = 0; i < hop; ++i)
        {
            auto sum = 0.0f;

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                sum += i < count ? block.getSample (channel, i) : 0.0f;

            frame[(size_t) (hop + i)] = sum;
        }

        filled += count;

        // Waits until a whole frame has been read, so that the zeros it starts with do not count;
        // the last block is measured in any case.
        if (filled < size && position + hop < reader->lengthInSamples)
            continue;

        std::copy (frame.begin(), frame.end(), work.begin());
        std::fill (work.begin() + size, work.end(), 0.0f);

        auto energy = 0.0;

        for (int i = 0; i < size; ++i)
            energy += (double) work[(size_t) i] * work[(size_t) i];

        // The level is the mean square before windowing. A frame at -20.5 dB falls in class 20,
        // one above 0 dB in class 0; the small constant keeps the logarithm finite for digital
        // silence, which ends in class 199.
        const auto levelDb = 10.0 * std::log10 (energy / size + 1.0e-30);
        const auto levelClass = juce::jlimit (0, levelClasses - 1, (int) std::floor (-levelDb));

        window.multiplyWithWindowingTable (work.data(), (size_t) size);
        // Leaves magnitudes in the first bins, which are squared below because power is what adds
        // up over frames.
        fft.performFrequencyOnlyForwardTransform (work.data(), true);

        auto& sum = sums[(size_t) levelClass];
        sum.resize ((size_t) bins, 0.0);

        for (int bin = 0; bin < bins; ++bin)
            sum[(size_t) bin] += (double) work[(size_t) bin] * work[(size_t) bin];

        ++counts[(size_t) levelClass];
        loudestClass = std::min (loudestClass, levelClass);
    }

    Spectrum spectrum;
    spectrum.power.assign ((size_t) bins, 0.0);
    spectrum.sampleRate = reader->sampleRate;
    spectrum.binWidthHz = reader->sampleRate / size;
    auto frames = 0;

    // Classes run from loud to quiet. With the loudest at 12, classes 12 to 72 count; with it at
    // 40, the absolute floor ends the loop before 90. If the loudest is itself at 90 or beyond, no
    // frame is left and the file is reported as silent.
    for (int levelClass = loudestClass; levelClass < levelClasses; ++levelClass)
    {
        if (levelClass > loudestClass + (int) silenceBelowLoudestDb || levelClass >= (int) -silenceFloorDbfs)
            break;

        // A class without frames has an empty sum, which the loop below must not index.
        if (counts[(size_t) levelClass] == 0)
            continue;

        for (int bin = 0; bin < bins; ++bin)
            spectrum.power[(size_t) bin] += sums[(size_t) levelClass][(size_t) bin];

        frames += counts[(size_t) levelClass];
    }

    if (frames == 0)
        return name + ": is silent";

    // The mean per frame makes recordings of different lengths comparable.
    for (auto& power : spectrum.power)
        power /= frames;

    return spectrum;
}

namespace
{
    // The mean power of the bins inside a band centred on the frequency. One octave at 1000 Hz
    // spans 707 to 1414 Hz, which with 2.93 Hz bins is bins 242 to 482, 241 of them.
    double smoothedPower (const Spectrum& spectrum, double frequency, double octaves)
    {
        const auto low = frequency * std::exp2 (-octaves / 2), high = frequency * std::exp2 (octaves / 2);
        const auto last = (int) spectrum.power.size() - 1;
        const auto first = juce::jlimit (0, last, (int) std::ceil (low / spectrum.binWidthHz));
        const auto end = juce::jlimit (0, last, (int) std::floor (high / spectrum.binWidthHz));

        // A narrow band can fall between two bins: 19 to 20.5 Hz with 3 Hz bins gives first 7 and
        // end 6. The nearest bin then stands in, which also avoids dividing by zero.
        if (end < first)
            return spectrum.power[(size_t) juce::jlimit (0, last, juce::roundToInt (frequency / spectrum.binWidthHz))];

        auto sum = 0.0;

        for (auto bin = first; bin <= end; ++bin)
            sum += spectrum.power[(size_t) bin];

        return sum / (end - first + 1);
    }
} // namespace

EqualiserFit::Target difference (const Spectrum& reference, const Spectrum& source, const Options& options)
{
    // Up to where both recordings still carry audio, short of their Nyquist limits.
    const auto top = std::min (20000.0, 0.45 * std::min (reference.sampleRate, source.sampleRate));
    constexpr auto pointsPerOctave = ResponseGrid::densePointsPerOctave;
    EqualiserFit::Target target;

    // Multiplying by a fixed ratio spaces the points evenly in octaves. Recordings at 44100 and
    // 48000 Hz stop at 0.45 * 44100 = 19845 Hz.
    for (auto frequency = 20.0; frequency <= top; frequency *= std::exp2 (1.0 / pointsPerOctave))
    {
        // Added to both sides, so two empty bands give 0 dB and an empty source still gives a
        // finite level.
        constexpr auto tiny = 1.0e-30;
        const auto level = 10.0
                           * std::log10 ((smoothedPower (reference, frequency, options.smoothingOctaves) + tiny)
                                         / (smoothedPower (source, frequency, options.smoothingOctaves) + tiny));
        target.frequencies.push_back (frequency);
        // Where one recording has next to nothing the ratio runs away; with a limit of 24, a level
        // of 30 dB is held at 24 and -30 at -24.
        target.levelsDb.push_back (juce::jlimit (-options.limitDb, options.limitDb, level));
    }

    return target;
}

Outcome match (const juce::File& referenceFile, const juce::File& sourceFile, const Options& options)
{
    juce::AudioFormatManager formats;
    // The manager knows no format until this is called, and would then find no reader for any
    // file.
    formats.registerBasicFormats();

    Outcome outcome;
    auto reference = averageSpectrum (formats, referenceFile);

    if (auto* error = std::get_if<juce::String> (&reference))
    {
        outcome.error = *error;
        return outcome;
    }

    auto source = averageSpectrum (formats, sourceFile);

    if (auto* error = std::get_if<juce::String> (&source))
    {
        outcome.error = *error;
        return outcome;
    }

    outcome.target = difference (std::get<Spectrum> (reference), std::get<Spectrum> (source), options);
    return outcome;
}
} // namespace SpectrumMatch
