#pragma once

#include "ParametricFilters.h"

#include <Parameters.h>

#include <optional>

/** Which of Tarnova's five bands plays which filter of a filter text, when the bands can play the
    text exactly.

    A text Tarnova wrote itself (exactly five Filter lines, line N inside band N's ranges) maps line
    N to band N, OFF lines as disabled bands that keep their values; all five OFF with the bypass
    comment the writer adds is the bypass with the bands it names enabled. Any other text is played
    by its ON filters alone: at most five, each inside the Q and gain ranges and some band's
    frequency range. Filters in series commute, so the first assignment of filters to bands (in file
    order, lowest band first) that fits every range is taken; the other bands are disabled.
*/
namespace ExactMapping
{
/** The comment that marks a bypassed setting, followed by the bands that are on ("1 3 5" or "none"). */
inline constexpr const char* bypassComment = "Tarnova bypassed; bands on:";

struct Result
{
    std::array<std::optional<ParametricFilters::Filter>, Parameters::numBands> bands; // nothing: the band is disabled
    bool bypass = false;
    juce::String error; // one line naming why, and tarnova-fit; empty when the bands play the text

    bool ok() const noexcept { return error.isEmpty(); }
};

Result assign (const ParametricFilters::FilterSet&);
} // namespace ExactMapping
