#include "FitProblem.h"

#include "FitBudget.h"

#include <numbers>
#include <numeric>

namespace EqualiserFit
{
namespace
{
    constexpr auto lowestAudibleHz = 20.0, highestAudibleHz = 20000.0;

    // A power's level in dB per unit of its natural logarithm.
    constexpr auto decibelsPerNeper = 10.0 / std::numbers::ln10;

    /** Adds the levels of a product of powers. */
    void addLevelsOfPowers (const std::vector<double>& powers, std::vector<double>& levels)
    {
        for (size_t i = 0; i < powers.size(); ++i)
            levels[i] += decibelsPerNeper * std::log (powers[i]); // cheaper than log10, which takes a log itself
    }

    /** Adds the levels of some bands as played, as one logarithm of the product of their powers per point. */
    void addPlayedLevelsOf (const Settings& settings, const std::vector<int>& bands, const std::vector<FrequencyTerms>& terms,
                            double sampleRate, std::vector<double>& powers, std::vector<double>& levels)
    {
        powers.assign (terms.size(), 1.0);

        for (const auto band : bands)
            if (const auto& b = settings[(size_t) band]; b.enabled)
                multiplyBandPowers (normalise (designBand ((int) b.type, b.frequency, b.q, b.gainDb, sampleRate)), terms, powers);

        addLevelsOfPowers (powers, levels);
    }

    struct LogPowerSums
    {
        std::array<double, 3> weighted {}, plain {};
    };

    /** For each of a few changes of a section's coefficients, the sum over the points of the weights
        times the change of the logarithm of the section's power there (and, when asked, the plain sum).
        The power is |N|² / |D|², so its logarithm changes by 2 Re (dN / N) less 2 Re (dD / D), which
        is linear in the coefficients' changes: the points are summed once per coefficient, and the
        changes combine those five sums.
    */
    LogPowerSums weightedLogPowerSlopes (const std::array<double, 5>& section, const std::array<std::array<double, 5>, 3>& slopes,
                                         int count, const std::vector<FrequencyTerms>& terms, const std::vector<double>& weights,
                                         bool withPlainSums)
    {
        // Named one by one, not bound as a structure, so that the lambda below may capture them.
        const auto b0 = section[0], b1 = section[1], b2 = section[2], a1 = section[3], a2 = section[4];
        LogPowerSums sums;

        if (terms.empty())
            return sums;

        // The floor bandPower holds every power at: that of a silent section.
        const auto floorPower = bandPower (std::array<double, 5> {}, terms.front());

        // Two points at a time, side by side in one vector register (SSE2, NEON) through the vector
        // extensions of GCC and clang: each lane sums its own points, so no sum is reordered, and the
        // lanes are added up at the end.
        using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));
        std::array<Pair, 5> weighted {}, plain {};

        const auto addPair = [&] (const FrequencyTerms& t0, const FrequencyTerms& t1, double w0, double w1, double secondCounts)
        {
            const Pair cos1 { t0.cos1, t1.cos1 }, sin1 { t0.sin1, t1.sin1 }, cos2 { t0.cos2, t1.cos2 }, sin2 { t0.sin2, t1.sin2 };
            const auto nr = b0 + b1 * cos1 + b2 * cos2, ni = -(b1 * sin1 + b2 * sin2);
            const auto dr = 1.0 + a1 * cos1 + a2 * cos2, di = -(a1 * sin1 + a2 * sin2);
            const auto numerator = nr * nr + ni * ni, denominator = dr * dr + di * di;

            // A section at its floor does not change there.
            const auto changes0 = numerator[0] > floorPower * denominator[0], changes1 = numerator[1] > floorPower * denominator[1];
            const Pair weight { changes0 ? w0 : 0.0, changes1 ? w1 : 0.0 }, counted { changes0 ? 1.0 : 0.0, changes1 ? secondCounts : 0.0 };
            const Pair heldNumerator { changes0 ? numerator[0] : 1.0, changes1 ? numerator[1] : 1.0 };
            const auto inverseN = 2.0 / heldNumerator, inverseD = 2.0 / denominator;

            // The change of the logarithm per unit change of each coefficient.
            const std::array<Pair, 5> perCoefficient { nr * inverseN, (nr * cos1 - ni * sin1) * inverseN,
                                                       (nr * cos2 - ni * sin2) * inverseN, -(dr * cos1 - di * sin1) * inverseD,
                                                       -(dr * cos2 - di * sin2) * inverseD };

            for (size_t c = 0; c < 5; ++c)
                weighted[c] += weight * perCoefficient[c];

            if (withPlainSums)
                for (size_t c = 0; c < 5; ++c)
                    plain[c] += counted * perCoefficient[c];
        };

        const auto pairs = terms.size() / 2;

        for (size_t pair = 0; pair < pairs; ++pair)
        {
            const auto i = 2 * pair;

            // Most of the boost limit's points weigh nothing: only the plain sums could gain from them.
            if (withPlainSums || ! (juce::exactlyEqual (weights[i], 0.0) && juce::exactlyEqual (weights[i + 1], 0.0)))
                addPair (terms[i], terms[i + 1], weights[i], weights[i + 1], 1.0);
        }

        // An odd point out pairs with a silent copy of itself.
        if (terms.size() % 2 != 0)
            addPair (terms.back(), terms.back(), weights.back(), 0.0, 0.0);

        for (size_t c = 0; c < 5; ++c)
        {
            const auto weightedSum = weighted[c][0] + weighted[c][1];
            const auto plainSum = plain[c][0] + plain[c][1];

            for (size_t p = 0; p < (size_t) count; ++p)
            {
                sums.weighted[p] += slopes[p][c] * weightedSum;
                sums.plain[p] += slopes[p][c] * plainSum;
            }
        }

        return sums;
    }

    double meanOf (const std::vector<double>& values)
    {
        return std::accumulate (values.begin(), values.end(), 0.0) / (double) values.size();
    }

    // Mean square of the difference once the fader's level is taken out.
    double meanSquareAboutLevel (const std::vector<double>& difference, double level)
    {
        auto sum = 0.0;

        for (const auto d : difference)
            sum += (d - level) * (d - level);

        return sum / (double) difference.size();
    }

} // namespace

double opposition (const Band& a, const Band& b)
{
    const auto isShelf = [] (BandType type) { return type == BandType::LowShelf || type == BandType::HighShelf; };

    if (! (a.enabled && b.enabled && usesGain (a.type) && usesGain (b.type)) || isShelf (a.type) != isShelf (b.type))
        return 0.0;

    // A shelf's step as the frequency rises.
    const auto step = [] (const Band& band) { return band.type == BandType::LowShelf ? -band.gainDb : band.gainDb; };
    const auto product = -(double) step (a) * (double) step (b);

    if (product <= 0.0)
        return 0.0;

    constexpr auto widthOctaves = 0.5;
    const auto octavesApart = std::log2 ((double) a.frequency / (double) b.frequency) / widthOctaves;
    return std::sqrt (product) * std::exp (-0.5 * octavesApart * octavesApart);
}

namespace
{
    bool isShelf (BandType type)
    {
        return type == BandType::LowShelf || type == BandType::HighShelf;
    }

    /** How far apart, in octaves, two bands may be and still oppose by the rule; 0 when their types and
        gains never do.
    */
    double opposedSpan (const Band& a, const Band& b)
    {
        if (! (a.enabled && b.enabled && usesGain (a.type) && usesGain (b.type)) || isShelf (a.type) != isShelf (b.type))
            return 0.0;

        const auto product = (double) a.gainDb * (double) b.gainDb;

        if (! isShelf (a.type))
            return product < 0.0 ? 1.0 : 0.0;

        if (a.type == b.type)
            return product < 0.0 ? 2.0 : 0.0;

        // A low shelf's step as the frequency rises is minus its gain: with gains of one sign a low
        // and a high shelf step opposite ways.
        return product > 0.0 ? 1.0 : 0.0;
    }

    double octavesApart (const Band& a, const Band& b)
    {
        return std::abs (std::log2 ((double) a.frequency / (double) b.frequency));
    }

    double weakerExcess (const Band& a, const Band& b)
    {
        return std::max (0.0, std::min (std::abs ((double) a.gainDb), std::abs ((double) b.gainDb)) - opposedGainDb);
    }

    /** The fit's penalty on a pair: its excess squared, also a little beyond the rule's distance, where
        it fades out, so that the cost stays continuous as the bands move apart.
    */
    double opposedPenaltyOf (const Band& a, const Band& b)
    {
        const auto span = opposedSpan (a, b);

        if (span <= 0.0)
            return 0.0;

        const auto fade = juce::jlimit (0.0, 1.0, (span + Budget::opposedFadeOctaves - octavesApart (a, b)) / Budget::opposedFadeOctaves);
        return fade > 0.0 ? Budget::opposedWeight * fade * juce::square (weakerExcess (a, b)) : 0.0;
    }
} // namespace

double opposedExcess (const Band& a, const Band& b)
{
    const auto span = opposedSpan (a, b);
    return span > 0.0 && octavesApart (a, b) <= span ? weakerExcess (a, b) : 0.0;
}

double largestOpposedPair (const Settings& settings)
{
    auto largest = 0.0;

    for (size_t i = 0; i < settings.size(); ++i)
        for (size_t j = i + 1; j < settings.size(); ++j)
            if (opposedExcess (settings[i], settings[j]) > 0.0)
                largest = std::max (largest, std::min (std::abs ((double) settings[i].gainDb), std::abs ((double) settings[j].gainDb)));

    return largest;
}

double totalGain (const Settings& settings, double levelDb)
{
    auto sum = std::abs (levelDb);

    for (const auto& band : settings)
        if (band.enabled && usesGain (band.type))
            sum += std::abs ((double) band.gainDb);

    return sum;
}

bool opposedAmong (const Settings& settings, const std::vector<int>& freeBands)
{
    const auto isFree = [&] (size_t band) { return std::find (freeBands.begin(), freeBands.end(), (int) band) != freeBands.end(); };

    for (size_t i = 0; i < settings.size(); ++i)
        for (size_t j = i + 1; j < settings.size(); ++j)
            if ((isFree (i) || isFree (j)) && opposedExcess (settings[i], settings[j]) > 0.0)
                return true;

    return false;
}

double largestOpposition (const Settings& settings)
{
    auto largest = 0.0;

    for (size_t i = 0; i < settings.size(); ++i)
        for (size_t j = i + 1; j < settings.size(); ++j)
            largest = std::max (largest, opposition (settings[i], settings[j]));

    return largest;
}

std::vector<FrequencyTerms> termsFor (const std::vector<double>& frequencies, double sampleRate)
{
    std::vector<FrequencyTerms> terms;
    terms.reserve (frequencies.size());

    for (const auto frequency : frequencies)
        terms.emplace_back ((float) frequency, sampleRate);

    return terms;
}

void addPlayedLevels (const Settings& settings, const std::vector<FrequencyTerms>& terms, double sampleRate, std::vector<double>& levels)
{
    std::vector<double> powers;
    addPlayedLevelsOf (settings, Problem::allBands(), terms, sampleRate, powers, levels);
}

double highestGain (const Options& options)
{
    return std::min ({ (double) Parameters::gainRange().end, options.maxBoostDb, options.maxGainDb });
}

double lowestGain (const Options& options)
{
    return std::max ((double) Parameters::gainRange().start, -options.maxGainDb);
}

std::vector<double> boostGrid (const Options& options)
{
    return logGrid (std::min (lowestAudibleHz, options.fromHz), std::max (highestAudibleHz, options.toHz), options.pointsPerOctave);
}

double bandsPeakDb (const Settings& settings, const Options& options)
{
    const auto terms = termsFor (boostGrid (options), options.sampleRate);
    std::vector<double> levels (terms.size(), 0.0);
    addPlayedLevels (settings, terms, options.sampleRate, levels);
    return *std::max_element (levels.begin(), levels.end());
}

double levelCeiling (const Options& options, double bandsPeakDb)
{
    return std::isfinite (options.maxBoostDb) ? std::min (options.highestLevelDb, options.maxBoostDb - std::max (0.0, bandsPeakDb))
                                              : options.highestLevelDb;
}

double levelOf (const std::vector<double>& difference, const Options& options, double ceilingDb)
{
    const auto mean = std::accumulate (difference.begin(), difference.end(), 0.0) / (double) difference.size();
    return std::max (options.lowestLevelDb, std::min (options.levelWithinLimits (mean), ceilingDb));
}

std::vector<int> bandsWithRole (const Options& options, BandRole role)
{
    std::vector<int> bands;

    for (int band = 0; band < Parameters::numBands; ++band)
        if (options.roles[(size_t) band] == role)
            bands.push_back (band);

    return bands;
}

std::vector<int> enabledOf (const Settings& settings, const std::vector<int>& bands)
{
    std::vector<int> enabled;

    for (const auto band : bands)
        if (settings[(size_t) band].enabled)
            enabled.push_back (band);

    return enabled;
}

Problem::Problem (const Target& target, const Options& opts)
    : options (opts)
{
    grid = errorGrid (target, options);
    gridTerms = termsFor (grid, options.sampleRate);

    for (const auto frequency : grid)
        targetDb.push_back (levelAt (target, frequency));

    if (std::isfinite (options.maxBoostDb))
        limitTerms = termsFor (boostGrid (options), options.sampleRate);

    // A fit over part of the range leaves the rest alone: from an octave beyond each edge outwards.
    std::vector<double> outside;

    if (options.fromHz / 2.0 > lowestAudibleHz)
        outside = logGrid (lowestAudibleHz, options.fromHz / 2.0, options.pointsPerOctave);

    if (options.toHz * 2.0 < highestAudibleHz)
        for (const auto frequency : logGrid (options.toHz * 2.0, highestAudibleHz, options.pointsPerOctave))
            outside.push_back (frequency);

    outsideTerms = termsFor (outside, options.sampleRate);
    difference.resize (grid.size());
    limitLevels.resize (limitTerms.size());
}

void Problem::setBackground (const Settings& settings, const std::vector<int>& movingBands)
{
    background.assign (grid.size(), 0.0);
    limitBackground.assign (limitTerms.size(), 0.0);
    std::vector<int> still;

    for (int band = 0; band < Parameters::numBands; ++band)
    {
        if (std::find (movingBands.begin(), movingBands.end(), band) != movingBands.end())
            continue;

        still.push_back (band);
    }

    addLevelsOf (settings, still, gridTerms, background);
    addLevelsOf (settings, still, limitTerms, limitBackground);
    outsideBackground.assign (outsideTerms.size(), 0.0);
    addLevelsOf (settings, still, outsideTerms, outsideBackground);
}

double Problem::cost (const Settings& settings, const std::vector<int>& movingBands)
{
    for (size_t i = 0; i < grid.size(); ++i)
        difference[i] = targetDb[i] - background[i];

    moving.assign (grid.size(), 0.0);
    addLevelsOf (settings, movingBands, gridTerms, moving);

    for (size_t i = 0; i < grid.size(); ++i)
        difference[i] -= moving[i];

    findLevelCeiling (settings, movingBands);
    const auto level = this->level();
    lastMeanSquare = meanSquareAboutLevel (difference, options.levelFree ? meanOf (difference) : level);
    lastRulePenalty = boostPenalty (level) + outsidePenalty (settings, movingBands) + opposedPenalty (settings);
    return lastMeanSquare + lastRulePenalty + oppositionPenalty (settings);
}

double Problem::costAndGradient (const Settings& settings, const std::vector<int>& movingBands, const std::vector<double>& values,
                                 const std::vector<double>& upper, std::vector<double>& gradient, std::vector<double>* levelGradient)
{
    jassert (precise);
    const auto value = cost (settings, movingBands);
    const auto n = (double) grid.size();
    // Whether the level is the mean or held at a limit, the error's change is the weighted sum below:
    // about the mean the level's own change adds nothing, and at a fixed limit the level does not
    // change. Held at the boost limit's ceiling, it falls as the bands' highest point rises, and the
    // error pays for the distance to the mean.
    const auto level = this->level();
    const auto mean = meanOf (difference);
    const auto levelMoves = mean > options.lowestLevelDb && mean < std::min (options.highestLevelDb, levelCeilingDb);
    const auto levelAtCeiling = ! limitTerms.empty() && mean >= levelCeilingDb && levelCeilingDb > options.lowestLevelDb
                                && levelCeilingDb < options.highestLevelDb && limitLevels[peakIndex] > 0.0;
    std::vector<FrequencyTerms> peakTerms;

    if (levelAtCeiling)
        peakTerms.push_back (limitTerms[peakIndex]);

    static const std::vector<double> peakWeight { 1.0 };

    // The weights of each point's change in level: the error about the level (about the mean where
    // the target's level is free), the excess over the boost limit, and, for the level's own change,
    // every point alike.
    weights.resize (grid.size());

    for (size_t i = 0; i < grid.size(); ++i)
        weights[i] = difference[i] - (options.levelFree ? mean : level);

    limitWeights.assign (limitTerms.size(), 0.0);
    auto limitWeightSum = 0.0;

    for (size_t i = 0; i < limitLevels.size(); ++i)
    {
        limitWeights[i] = std::max (0.0, limitLevels[i] + level - options.maxBoostDb);
        limitWeightSum += limitWeights[i];
    }

    outsideWeights.assign (outsideTerms.size(), 0.0);
    auto outsideWeightSum = 0.0;

    for (size_t i = 0; i < outsideLevels.size(); ++i)
    {
        const auto change = outsideLevels[i];
        outsideWeights[i] = std::max (0.0, std::abs (change) - Budget::outsideChangeDb) * (change < 0.0 ? -1.0 : 1.0);
        outsideWeightSum += outsideWeights[i];
    }

    size_t k = 0;

    for (const auto band : movingBands)
    {
        const Scales scales (band);
        const auto& current = settings[(size_t) band];
        const auto section = preciseSection (band, current);
        const auto parameters = usesGain (current.type) ? 3 : 2;
        std::array<Band, 3> changed { current, current, current };
        std::array<std::array<double, 5>, 3> slopes {};
        std::array<double, 3> steps {};

        // The section's coefficients are differenced, which costs one design per value; their
        // effect on the power is exact, so the grid is visited once per band.
        for (int p = 0; p < parameters; ++p)
        {
            const auto at = k + (size_t) p;
            const auto to =
                values[at] + Budget::gradientStep <= upper[at] ? values[at] + Budget::gradientStep : values[at] - Budget::gradientStep;
            auto& b = changed[(size_t) p];

            if (p == 0)
                b.frequency = scales.frequencyAt (to);
            else if (p == 1)
                b.q = scales.qAt (to);
            else
                b.gainDb = scales.gainAt (to);

            const auto moved = normalise (designBandPrecisely ((int) b.type, b.frequency, b.q, b.gainDb, options.sampleRate));
            steps[(size_t) p] = to - values[at];

            for (size_t c = 0; c < 5; ++c)
                slopes[(size_t) p][c] = (moved[c] - section[c]) / steps[(size_t) p];
        }

        // The penalties of the band's pairs as it is, worked out once for all its values.
        std::array<std::pair<double, double>, Parameters::numBands> currentPairs {};

        for (size_t other = 0; other < settings.size(); ++other)
            if (&settings[other] != &current)
                currentPairs[other] = { juce::square (opposition (current, settings[other])),
                                        options.allowOpposed ? 0.0 : opposedPenaltyOf (current, settings[other]) };

        const auto errorSums = weightedLogPowerSlopes (section, slopes, parameters, gridTerms, weights,
                                                       levelMoves && (levelGradient != nullptr || ! outsideTerms.empty()));
        const auto outsideSums = outsideTerms.empty()
                                     ? LogPowerSums {}
                                     : weightedLogPowerSlopes (section, slopes, parameters, outsideTerms, outsideWeights, false);
        const auto limitSums =
            limitTerms.empty() ? LogPowerSums {} : weightedLogPowerSlopes (section, slopes, parameters, limitTerms, limitWeights, false);
        const auto peakSums =
            levelAtCeiling ? weightedLogPowerSlopes (section, slopes, parameters, peakTerms, peakWeight, false) : LogPowerSums {};

        for (int p = 0; p < parameters; ++p, ++k)
        {
            // The level follows the mean of the difference, or the boost limit's ceiling, unless held
            // at a fixed limit.
            const auto levelChange = levelMoves       ? -decibelsPerNeper * errorSums.plain[(size_t) p] / n
                                     : levelAtCeiling ? -decibelsPerNeper * peakSums.weighted[(size_t) p]
                                                      : 0.0;
            auto derivative = -2.0 * decibelsPerNeper * errorSums.weighted[(size_t) p] / n
                              - (options.levelFree ? 0.0 : 2.0 * (mean - level) * levelChange);

            if (levelGradient != nullptr)
                (*levelGradient)[k] = levelChange;

            // Outside the range the level moves the response too.
            if (! outsideTerms.empty())
                derivative += 2.0 * boostWeight * (decibelsPerNeper * outsideSums.weighted[(size_t) p] + outsideWeightSum * levelChange)
                              / (double) outsideLevels.size();

            if (! limitTerms.empty())
                derivative += 2.0 * boostWeight * (decibelsPerNeper * limitSums.weighted[(size_t) p] + limitWeightSum * levelChange)
                              / (double) limitLevels.size();

            // Only the band's own pairs change.
            const auto& moved = changed[(size_t) p];
            auto pairs = 0.0;

            for (size_t other = 0; other < settings.size(); ++other)
            {
                if (&settings[other] == &current)
                    continue;

                pairs += Budget::oppositionWeight * (juce::square (opposition (moved, settings[other])) - currentPairs[other].first);

                if (! options.allowOpposed)
                    pairs += opposedPenaltyOf (moved, settings[other]) - currentPairs[other].second;
            }

            gradient[k] = derivative + pairs / steps[(size_t) p];
        }
    }

    return value;
}

double Problem::totalCost (const Settings& settings)
{
    setBackground (settings, allBands());
    return cost (settings, allBands());
}

std::vector<int> Problem::allBands()
{
    std::vector<int> bands (Parameters::numBands);
    std::iota (bands.begin(), bands.end(), 0);
    return bands;
}

double Problem::oppositionPenalty (const Settings& settings)
{
    auto sum = 0.0;

    for (size_t i = 0; i < settings.size(); ++i)
        for (size_t j = i + 1; j < settings.size(); ++j)
            sum += juce::square (opposition (settings[i], settings[j]));

    return Budget::oppositionWeight * sum;
}

double Problem::opposedPenalty (const Settings& settings) const
{
    if (options.allowOpposed)
        return 0.0;

    auto sum = 0.0;

    for (size_t i = 0; i < settings.size(); ++i)
        for (size_t j = i + 1; j < settings.size(); ++j)
            sum += opposedPenaltyOf (settings[i], settings[j]);

    return sum;
}

double Problem::outsidePenalty (const Settings& settings, const std::vector<int>& movingBands)
{
    if (outsideTerms.empty())
        return 0.0;

    outsideLevels = outsideBackground;
    addLevelsOf (settings, movingBands, outsideTerms, outsideLevels);
    const auto level = this->level();
    auto penalty = 0.0;

    for (auto& change : outsideLevels)
    {
        change += level;
        penalty += juce::square (std::max (0.0, std::abs (change) - Budget::outsideChangeDb));
    }

    return boostWeight * penalty / (double) outsideLevels.size();
}

void Problem::findLevelCeiling (const Settings& settings, const std::vector<int>& movingBands)
{
    if (limitTerms.empty())
    {
        levelCeilingDb = std::numeric_limits<double>::infinity();
        return;
    }

    limitLevels = limitBackground;
    addLevelsOf (settings, movingBands, limitTerms, limitLevels);
    peakIndex = (size_t) (std::max_element (limitLevels.begin(), limitLevels.end()) - limitLevels.begin());
    levelCeilingDb = levelCeiling (options, limitLevels[peakIndex]);
}

double Problem::boostPenalty (double level) const
{
    if (limitTerms.empty())
        return 0.0;

    auto penalty = 0.0;

    for (const auto bands : limitLevels)
        if (const auto excess = bands + level - options.maxBoostDb; excess > 0.0)
            penalty += boostWeight * excess * excess;

    return penalty / (double) limitLevels.size();
}

void Problem::addLevelsOf (const Settings& settings, const std::vector<int>& bands, const std::vector<FrequencyTerms>& terms,
                           std::vector<double>& levels)
{
    if (! precise)
    {
        addPlayedLevelsOf (settings, bands, terms, options.sampleRate, powers, levels);
        return;
    }

    powers.assign (terms.size(), 1.0);

    for (const auto band : bands)
        if (settings[(size_t) band].enabled)
            multiplyBandPowers (preciseSection (band, settings[(size_t) band]), terms, powers);

    addLevelsOfPowers (powers, levels);
}

const std::array<double, 5>& Problem::preciseSection (int index, const Band& band)
{
    auto& designed = designedBands[(size_t) index];

    if (! (designed.has_value() && designed->first == band))
        designed = { band, normalise (designBandPrecisely ((int) band.type, band.frequency, band.q, band.gainDb, options.sampleRate)) };

    return designed->second;
}

} // namespace EqualiserFit
