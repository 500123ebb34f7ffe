#pragma once

#include "EqualiserFit.h"

#include <BandDesign.h>
#include <ResponseGrid.h>

#include <optional>

/** The fit's problem: the error of a set of bands against the target, its gradient, and the scales
    the optimiser moves the bands' values on.
*/
namespace EqualiserFit
{
// The optimiser works on values scaled to 0..1 per parameter: log frequency over the band's range,
// log Q, and gain. Equal steps then matter about equally to the response.
struct Scales
{
    explicit Scales (int bandIndex)
        : frequency (Parameters::frequencyRange (bandIndex))
        , q (Parameters::qRange())
        , gain (Parameters::gainRange())
    {
    }

    float frequencyAt (double u) const
    {
        return (float) (frequency.start * std::pow ((double) frequency.end / frequency.start, juce::jlimit (0.0, 1.0, u)));
    }

    double uOfFrequency (float f) const
    {
        return std::log ((double) f / frequency.start) / std::log ((double) frequency.end / frequency.start);
    }

    float qAt (double u) const { return (float) (q.start * std::pow ((double) q.end / q.start, juce::jlimit (0.0, 1.0, u))); }
    double uOfQ (float value) const { return std::log ((double) value / q.start) / std::log ((double) q.end / q.start); }
    float gainAt (double u) const { return (float) (gain.start + (gain.end - gain.start) * juce::jlimit (0.0, 1.0, u)); }
    double uOfGain (float value) const { return ((double) value - gain.start) / (gain.end - gain.start); }

    juce::NormalisableRange<float> frequency, q, gain;
};

std::vector<FrequencyTerms> termsFor (const std::vector<double>& frequencies, double sampleRate);

using ResponseGrid::logGrid;

/** Adds the levels in dB of the bands switched on, from the sections the equaliser plays. */
void addPlayedLevels (const Settings&, const std::vector<FrequencyTerms>&, double sampleRate, std::vector<double>& levels);

/** The highest gain a fitted band may have: the parameter's, or the gain or boost limit when lower. */
double highestGain (const Options&);

/** The lowest gain a fitted band may have: the parameter's, or the gain limit when higher. */
double lowestGain (const Options&);

/** The frequencies the boost limit holds at: the whole audible range, also where the target is silent. */
std::vector<double> boostGrid (const Options&);

/** The highest level of some bands switched on over the boost grid, as played. */
double bandsPeakDb (const Settings&, const Options&);

/** The highest fader level the boost limit leaves over bands whose highest level is given: bands and
    fader together stay at or below it, as the table's headroom line counts them (from 0 dB where the
    bands only cut). The options' own highest level where there is no limit.
*/
double levelCeiling (const Options&, double bandsPeakDb);

/** The fader level for a difference between target and response: its mean, within the limits and
    at most the ceiling, but never below the lowest level.
*/
double levelOf (const std::vector<double>& difference, const Options&, double ceilingDb = std::numeric_limits<double>::infinity());

/** The bands the options give a role. */
std::vector<int> bandsWithRole (const Options&, BandRole);

/** Whether a pair of bands, one of them free, opposes by the rule of opposedExcess. */
bool opposedAmong (const Settings&, const std::vector<int>& freeBands);

/** Those of the bands that are switched on. */
std::vector<int> enabledOf (const Settings&, const std::vector<int>& bands);

/** The error measure of a set of bands against the target, with the bands not in play summed in
    once, so that each evaluation designs only the bands being fitted.
*/
class Problem
{
public:
    Problem (const Target&, const Options&);

    /** Sets the bands that stay put while others are fitted. */
    void setBackground (const Settings&, const std::vector<int>& movingBands);

    /** The cost of the moving bands as given, with the background as set. */
    double cost (const Settings&, const std::vector<int>& movingBands);

    /** The cost and its gradient over the scaled values of the moving bands, by forward
        differences of each band alone, on the precise designs: the bands multiply, so a band's
        values change only its own factor, and a small relative change of power is its change
        in level without a logarithm.
    */
    double costAndGradient (const Settings&, const std::vector<int>& movingBands, const std::vector<double>& values,
                            const std::vector<double>& upper, std::vector<double>& gradient, std::vector<double>* levelGradient = nullptr);

    /** The fader level of the last cost evaluated. */
    double level() const { return levelOf (difference, options, levelCeilingDb); }

    /** The mean square error of the last cost evaluated, without the penalties. */
    double meanSquare() const { return lastMeanSquare; }

    /** What the last cost evaluated paid for breaking a rule: the boost limit, the range left alone,
        bands opposed by the rule. 0 for settings that keep to them all.
    */
    double rulePenalty() const { return lastRulePenalty; }

    /** The cost of all bands, the background set to none. */
    double totalCost (const Settings&);

    static std::vector<int> allBands();

    const Options& options;
    std::vector<double> grid, targetDb;
    std::vector<FrequencyTerms> gridTerms, limitTerms, outsideTerms;
    /** Whether the levels come from the precise designs; see addLevelsOf. */
    bool precise = false;

private:
    // Steep enough that the fit never trades a visible overshoot for a smaller error.
    static constexpr auto boostWeight = 1000.0;

    /** The bands' levels over the boost grid, and the ceiling they leave the fader. */
    void findLevelCeiling (const Settings&, const std::vector<int>& movingBands);

    /** What the bands and the fader together add beyond the boost limit: only where the fader is held
        at its lowest level above the ceiling.
    */
    double boostPenalty (double level) const;

    /** Where the range is part of the audible one: what the bands and the fader change the response
        by from an octave beyond each edge outwards, beyond Budget::outsideChangeDb.
    */
    double outsidePenalty (const Settings&, const std::vector<int>& movingBands);

    /** Bands working against each other (see opposition), so that of near-equal fits the plainer
        one wins. Over every pair switched on: kept bands stay, so their pairs only add a constant. */
    static double oppositionPenalty (const Settings&);

    /** Pairs that oppose by the rule of opposedExcess, unless the options allow them: steep, so that
        the fit keeps to the rule wherever it can, and settling then enforces it exactly.
    */
    double opposedPenalty (const Settings&) const;

    /** Adds the levels of some bands, those played or the precise ones, as one logarithm of the
        product of their powers per point.
    */
    void addLevelsOf (const Settings&, const std::vector<int>& bands, const std::vector<FrequencyTerms>&, std::vector<double>& levels);

    /** A band's precise section, designed again only when its values change: an evaluation needs it
        for the error's grid, the boost limit's and the outside's, and its gradient once more.
    */
    const std::array<double, 5>& preciseSection (int index, const Band&);

    std::array<std::optional<std::pair<Band, std::array<double, 5>>>, Parameters::numBands> designedBands;
    double lastMeanSquare = 0.0, lastRulePenalty = 0.0;
    // The fader's ceiling under the boost limit as the last cost found it, and where the bands peak.
    double levelCeilingDb = std::numeric_limits<double>::infinity();
    size_t peakIndex = 0;
    std::vector<double> background, limitBackground, outsideBackground, difference, limitLevels, outsideLevels, moving, powers;
    // The gradient's weights per point, kept between evaluations.
    std::vector<double> weights, limitWeights, outsideWeights;
};
} // namespace EqualiserFit
