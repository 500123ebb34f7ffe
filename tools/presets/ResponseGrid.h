#pragma once

#include <cmath>
#include <vector>

/** The frequencies the APO text's responses are compared and measured on: 1/24 octave apart from
    20 Hz up to 20 kHz, at 48 kHz, whatever rate the text is later played at.
*/
namespace ResponseGrid
{
inline constexpr double sampleRate = 48000.0;

inline std::vector<float> frequencies()
{
    std::vector<float> grid;

    for (int step = 0;; ++step)
    {
        const auto frequency = 20.0 * std::exp2 (step / 24.0);

        if (frequency > 20000.0)
            break;

        grid.push_back ((float) frequency);
    }

    grid.push_back (20000.0f);
    return grid;
}
} // namespace ResponseGrid
