/*
 * Holds the factory programs as a compile-time table and looks them up by index. Both lookups
 * accept any index, but they treat one outside the table differently: get moves it to the nearest
 * end, while getName falls back to the first entry.
 */
#include "FactoryPrograms.h"

namespace FactoryPrograms
{
namespace
{
    using enum BandType;

    // A program's position is its index, so moving a row changes what that index selects. The
    // first row has to match the parameter defaults. The passes carry a gain of 0, which their
    // designs ignore.
    constexpr std::array<Program, numPrograms> programs { {
        { "Init",
          { { { HighPass, 80.0f, 0.707f, 0.0f },
              { LowShelf, 250.0f, 0.707f, 0.0f },
              { Peak, 1500.0f, 1.0f, 0.0f },
              { HighShelf, 4000.0f, 0.707f, 0.0f },
              { LowPass, 10000.0f, 0.707f, 0.0f } } } },
        { "Bright Air",
          { { { HighPass, 60.0f, 0.707f, 0.0f },
              { LowShelf, 200.0f, 0.707f, -2.0f },
              { Peak, 3000.0f, 1.5f, 4.0f },
              { Peak, 8000.0f, 1.2f, 3.0f },
              { HighShelf, 12000.0f, 0.707f, 5.0f } } } },
        { "Warm Body",
          { { { HighPass, 40.0f, 0.707f, 0.0f },
              { LowShelf, 120.0f, 0.707f, 4.0f },
              { Peak, 500.0f, 1.2f, 2.0f },
              { Peak, 3000.0f, 0.8f, -1.0f },
              { HighShelf, 10000.0f, 0.707f, -3.0f } } } },
        { "Vocal Clarity",
          { { { HighPass, 80.0f, 0.707f, 0.0f },
              { Peak, 250.0f, 1.5f, -3.0f },
              { Peak, 1800.0f, 1.8f, 5.0f },
              { Peak, 5000.0f, 1.0f, 3.0f },
              { HighShelf, 12000.0f, 0.707f, 1.0f } } } },
        { "Bass Tighten",
          { { { HighPass, 50.0f, 0.707f, 0.0f },
              { Peak, 80.0f, 1.5f, -4.0f },
              { Peak, 200.0f, 1.2f, 3.0f },
              { Peak, 1000.0f, 0.8f, 1.0f },
              { LowPass, 12000.0f, 0.707f, 0.0f } } } },
    } };
} // namespace

// The reference points into the static table and stays valid. Index -1 gives the first program and
// 9 the last.
const Program& get (int index)
{
    return programs[(size_t) juce::jlimit (0, numPrograms - 1, index)];
}

// Index 9 gives "Init" here, not the last name.
juce::String getName (int index)
{
    return juce::isPositiveAndBelow (index, numPrograms) ? programs[(size_t) index].name : programs[0].name;
}
} // namespace FactoryPrograms
