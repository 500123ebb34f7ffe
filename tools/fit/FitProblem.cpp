#include "FitProblem.h"

#include "FitBudget.h"

#include <numbers>
#include <numeric>

namespace EqualiserFit
{
namespace
{
    /** Multiplies in a band's squared magnitudes from its precise design. */
    void multiplyPowers (const Band& band, const std::vector<FrequencyTerms>& terms, double sampleRate, std::vector<double>& powers)
    {
        if (! band.enabled)
            return;

        const auto section = normalise (designBandPrecisely ((int) band.type, band.frequency, band.q, band.gainDb, sampleRate));

        multiplyBandPowers (section, terms, powers);
    }

    // Mean square of the difference once the level is taken out: the best constant, or the nearest
    // the fader's limits allow.
    double meanSquareAboutLevel (const std::vector<double>& difference, const Options& options)
    {
        const auto level = levelOf (difference, options);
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

void addLevels (const Band& band, const std::vector<FrequencyTerms>& terms, double sampleRate, std::vector<double>& levels)
{
    if (! band.enabled)
        return;

    const auto section = normalise (designBand ((int) band.type, band.frequency, band.q, band.gainDb, sampleRate));

    for (size_t i = 0; i < terms.size(); ++i)
        levels[i] += bandLevelDb (section, terms[i]);
}

double highestGain (const Options& options)
{
    return std::min ({ (double) Parameters::gainRange().end, options.maxBoostDb, options.maxGainDb });
}

double lowestGain (const Options& options)
{
    return std::max ((double) Parameters::gainRange().start, -options.maxGainDb);
}

double levelOf (const std::vector<double>& difference, const Options& options)
{
    const auto mean = std::accumulate (difference.begin(), difference.end(), 0.0) / (double) difference.size();
    return options.levelWithinLimits (mean);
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
    {
        // The boost limit holds over the whole audible range, also where the target is silent.
        limitTerms = termsFor (logGrid (std::min (20.0, options.fromHz), std::max (20000.0, options.toHz), options.pointsPerOctave),
                               options.sampleRate);
    }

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
}

double Problem::cost (const Settings& settings, const std::vector<int>& movingBands)
{
    for (size_t i = 0; i < grid.size(); ++i)
        difference[i] = targetDb[i] - background[i];

    moving.assign (grid.size(), 0.0);
    addLevelsOf (settings, movingBands, gridTerms, moving);

    for (size_t i = 0; i < grid.size(); ++i)
        difference[i] -= moving[i];

    return meanSquareAboutLevel (difference, options) + boostPenalty (settings, movingBands) + oppositionPenalty (settings);
}

double Problem::costAndGradient (const Settings& settings, const std::vector<int>& movingBands, const std::vector<double>& values,
                                 const std::vector<double>& upper, std::vector<double>& gradient)
{
    jassert (precise);
    const auto value = cost (settings, movingBands);
    const auto n = (double) grid.size();
    // Whether the level is the mean or held at a limit, the cost's change is this sum alone: about
    // the mean the level's own change adds nothing, and at a limit the level does not change.
    const auto level = levelOf (difference, options);
    constexpr auto decibelsPerRelativeChange = 10.0 / std::numbers::ln10;
    // The band's powers where it is are kept as reciprocals: a relative change is then a product.
    const auto invert = [] (std::vector<double>& bandPowers)
    {
        for (auto& power : bandPowers)
            power = 1.0 / power;
    };
    here.resize (grid.size());
    moved.resize (grid.size());
    limitHere.resize (limitTerms.size());
    limitMoved.resize (limitTerms.size());
    size_t k = 0;

    for (const auto band : movingBands)
    {
        const Scales scales (band);
        const auto& current = settings[(size_t) band];
        std::fill (here.begin(), here.end(), 1.0);
        multiplyPowers (current, gridTerms, options.sampleRate, here);
        invert (here);

        if (! limitTerms.empty())
        {
            std::fill (limitHere.begin(), limitHere.end(), 1.0);
            multiplyPowers (current, limitTerms, options.sampleRate, limitHere);
            invert (limitHere);
        }

        const auto parameters = usesGain (current.type) ? 3 : 2;

        for (int p = 0; p < parameters; ++p, ++k)
        {
            constexpr auto step = Budget::gradientStep;
            const auto to = values[k] + step <= upper[k] ? values[k] + step : values[k] - step;
            auto changed = current;

            if (p == 0)
                changed.frequency = scales.frequencyAt (to);
            else if (p == 1)
                changed.q = scales.qAt (to);
            else
                changed.gainDb = scales.gainAt (to);

            std::fill (moved.begin(), moved.end(), 1.0);
            multiplyPowers (changed, gridTerms, options.sampleRate, moved);

            auto sum = 0.0;

            for (size_t i = 0; i < grid.size(); ++i)
                sum += (difference[i] - level) * (moved[i] * here[i] - 1.0);

            auto derivative = -2.0 * decibelsPerRelativeChange * sum / n;

            if (! limitTerms.empty())
            {
                std::fill (limitMoved.begin(), limitMoved.end(), 1.0);
                multiplyPowers (changed, limitTerms, options.sampleRate, limitMoved);
                auto penaltySum = 0.0;

                for (size_t i = 0; i < limitLevels.size(); ++i)
                    if (limitLevels[i] > options.maxBoostDb)
                        penaltySum += (limitLevels[i] - options.maxBoostDb) * (limitMoved[i] * limitHere[i] - 1.0);

                derivative += 2.0 * boostWeight * decibelsPerRelativeChange * penaltySum / (double) limitLevels.size();
            }

            // Only the band's own pairs change.
            for (const auto& other : settings)
                if (&other != &current)
                    derivative += Budget::oppositionWeight
                                  * (juce::square (opposition (changed, other)) - juce::square (opposition (current, other)));

            gradient[k] = derivative / (to - values[k]);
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

double Problem::boostPenalty (const Settings& settings, const std::vector<int>& movingBands)
{
    if (limitTerms.empty())
        return 0.0;

    limitLevels = limitBackground;
    addLevelsOf (settings, movingBands, limitTerms, limitLevels);

    auto penalty = 0.0;

    for (const auto level : limitLevels)
        if (level > options.maxBoostDb)
            penalty += boostWeight * (level - options.maxBoostDb) * (level - options.maxBoostDb);

    return penalty / (double) limitLevels.size();
}

void Problem::addLevelsOf (const Settings& settings, const std::vector<int>& bands, const std::vector<FrequencyTerms>& terms,
                           std::vector<double>& levels)
{
    if (! precise)
    {
        for (const auto band : bands)
            addLevels (settings[(size_t) band], terms, options.sampleRate, levels);

        return;
    }

    powers.assign (terms.size(), 1.0);

    for (const auto band : bands)
        multiplyPowers (settings[(size_t) band], terms, options.sampleRate, powers);

    for (size_t i = 0; i < terms.size(); ++i)
        levels[i] += 10.0 * std::log10 (powers[i]);
}

} // namespace EqualiserFit
