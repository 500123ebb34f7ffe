#pragma once

#include "EqualiserFit.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** The correction that makes one recording's long-term average spectrum like another's: Welch's
    method (Hann windows, half overlapping) over the channels summed, near-silent frames left out,
    smoothed over a fraction of an octave.
*/
namespace SpectrumMatch
{
struct Options
{
    double smoothingOctaves = 1.0 / 6.0;
    double limitDb = 12.0;
};

/** A long-term average power spectrum, one value per FFT bin. */
struct Spectrum
{
    std::vector<double> power;
    double binWidthHz = 0.0, sampleRate = 0.0;
};

struct Outcome
{
    EqualiserFit::Target target;
    juce::String error; // empty on success
};

/** Reads a file into its average spectrum, or says why it cannot. */
std::variant<Spectrum, juce::String> averageSpectrum (juce::AudioFormatManager&, const juce::File&);

/** Reference over source in dB on a 1/48-octave grid, smoothed and held within the limit. */
EqualiserFit::Target difference (const Spectrum& reference, const Spectrum& source, const Options&);

Outcome match (const juce::File& reference, const juce::File& source, const Options&);
} // namespace SpectrumMatch
