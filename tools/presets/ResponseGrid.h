#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

/** Log-spaced frequency grids: the one the APO text's responses are compared and measured on, and
    the grids the fit measures its error on and computes its targets on.
*/
namespace ResponseGrid
{
/** From one frequency to another in equal steps of log frequency, at least pointsPerOctave to the
    octave, both ends included.
*/
inline std::vector<double> logGrid (double from, double to, int pointsPerOctave)
{
    const auto octaves = std::log2 (to / from);
    // A whole number of octaves must not gain a step from the rounding of the logarithm.
    const auto steps = std::max (1, (int) std::ceil (octaves * pointsPerOctave - 1.0e-9));
    std::vector<double> grid;

    for (int i = 0; i <= steps; ++i)
        grid.push_back (from * std::exp2 (octaves * i / steps));

    return grid;
}

/** The points per octave of a response the tools compute or smooth themselves: dense enough that
    interpolating between them changes nothing a 1/24-octave fit sees.
*/
inline constexpr int densePointsPerOctave = 48;

/** The APO text's grid is at 48 kHz, whatever rate the text is later played at. */
inline constexpr double sampleRate = 48000.0;

/** 20 Hz to 20 kHz, 1/24 octave apart, for the APO text. */
inline std::vector<float> frequencies()
{
    std::vector<float> grid;

    for (const auto frequency : logGrid (20.0, 20000.0, 24))
        grid.push_back ((float) frequency);

    return grid;
}

/** The largest level of a response on that grid, and 0 when nothing is boosted: what the APO text's
    preamp takes back.
*/
template <typename Curve>
float largestBoostDb (const Curve& curve)
{
    auto boost = 0.0f;

    for (const auto frequency : frequencies())
        boost = std::max (boost, curve.levelDbAt (frequency));

    return boost;
}

/** The level that takes back a boost, rounded down to 0.1 dB, so that the output never rises above
    the input.
*/
inline float preampFor (float boostDb)
{
    return -std::ceil (boostDb * 10.0f) / 10.0f;
}
} // namespace ResponseGrid
