#pragma once

#include "BandDesign.h"
#include "Parameters.h"

/** The five read-only factory programs. Every program enables all five bands and switches bypass off. */
namespace FactoryPrograms
{
struct Band
{
    BandType type;
    float frequency, q, gain;
};

struct Program
{
    const char* name;
    std::array<Band, Parameters::numBands> bands;
};

constexpr int numPrograms = 5;

/** Index 0 is "Init", whose values equal the parameter defaults. */
const Program& get (int index);

/** The program's name, or "Init" for an index outside the table. */
juce::String getName (int index);
} // namespace FactoryPrograms
