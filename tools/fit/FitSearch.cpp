#include "FitSearch.h"

#include "FitBudget.h"
#include "LocalRefinement.h"

#include <atomic>
#include <future>
#include <numeric>
#include <tuple>

namespace EqualiserFit
{
namespace
{
    /** A first guess for one band: where it sits on its 0..1 frequency scale, and its gain. */
    struct Guess
    {
        double u, gain;
    };

    /** First guesses for a band of a type on what the others leave: a peak at the largest deviation
        it can reach, then the band at three places across its range, a shelf with the step there.
    */
    std::vector<Guess> startingGuesses (const Problem& problem, const std::vector<double>& residual, int band, BandType type)
    {
        const Scales scales (band);
        const auto mean = std::accumulate (residual.begin(), residual.end(), 0.0) / (double) residual.size();
        std::vector<Guess> guesses;

        // The mean of the residual below and above a frequency within the grid, for a shelf's gain.
        const auto sideMeans = [&] (double frequency)
        {
            auto below = 0.0, above = 0.0;
            int numBelow = 0, numAbove = 0;

            for (size_t i = 0; i < residual.size(); ++i)
            {
                if (problem.grid[i] < frequency)
                {
                    below += residual[i];
                    ++numBelow;
                }
                else
                {
                    above += residual[i];
                    ++numAbove;
                }
            }

            return std::pair { numBelow > 0 ? below / numBelow : mean, numAbove > 0 ? above / numAbove : mean };
        };

        if (type == BandType::Peak)
        {
            // The largest deviation the band can reach, then the middle of its range.
            auto bestIndex = -1;

            for (size_t i = 0; i < residual.size(); ++i)
            {
                const auto f = problem.grid[i];

                if (f >= scales.frequency.start && f <= scales.frequency.end
                    && (bestIndex < 0 || std::abs (residual[i] - mean) > std::abs (residual[(size_t) bestIndex] - mean)))
                    bestIndex = (int) i;
            }

            if (bestIndex >= 0)
                guesses.push_back ({ scales.uOfFrequency ((float) problem.grid[(size_t) bestIndex]), residual[(size_t) bestIndex] - mean });
        }

        for (const auto u : { 0.2, 0.5, 0.8 })
        {
            const auto [below, above] = sideMeans (scales.frequencyAt (u));
            const auto shelfGain = type == BandType::LowShelf ? below - above : above - below;
            guesses.push_back ({ u, type == BandType::Peak ? 0.0 : shelfGain });
        }

        return guesses;
    }

    /** A start's gain for what a band should add: moderate, so that the start stays where a band
        helps, and within the limits.
    */
    double startingGain (const Options& options, double wantedDb)
    {
        return juce::jlimit (std::max (-12.0, lowestGain (options)), std::min (12.0, highestGain (options)), wantedDb);
    }

    /** A band for one slot, with the cost of all bands once it is in place. */
    struct Candidate
    {
        double cost = std::numeric_limits<double>::max();
        int band = -1;
        Band settings;
    };

    /** The best single band of any allowed type in any of the free slots on what the others leave. */
    Candidate bestSingleBand (Problem& problem, const Settings& settings, const std::vector<int>& slots)
    {
        Candidate best;

        for (const auto band : slots)
        {
            auto trial = settings;
            trial[(size_t) band].enabled = false;
            problem.setBackground (trial, {});
            std::vector<double> residual (problem.grid.size());

            // What the others leave: the target less the bands in place.
            {
                std::vector<double> levels (problem.grid.size(), 0.0);
                addPlayedLevels (trial, problem.gridTerms, problem.options.sampleRate, levels);

                for (size_t i = 0; i < residual.size(); ++i)
                    residual[i] = problem.targetDb[i] - levels[i];
            }

            for (const auto type : allBandTypes)
            {
                if (! problem.options.allows (type))
                    continue;

                for (const auto& guess : startingGuesses (problem, residual, band, type))
                {
                    const Scales scales (band);
                    auto& b = trial[(size_t) band];
                    b.type = type;
                    b.enabled = true;
                    b.frequency = scales.frequencyAt (guess.u);
                    b.q = 0.707f;
                    b.gainDb = usesGain (type)
                                   ? (float) juce::jlimit (lowestGain (problem.options), highestGain (problem.options), guess.gain)
                                   : 0.0f;

                    const auto cost = refine (problem, trial, { band }, Budget::singleBandEvaluations, best.cost);

                    if (cost < best.cost)
                        best = { cost, band, trial[(size_t) band] };
                }
            }
        }

        return best;
    }

    /** Greedy start: the band that helps most is added, then all are refined together, until no band
        helps or all are in use.
    */
    Settings greedy (Problem& problem, Settings settings, const std::vector<int>& freeBands)
    {
        auto current = problem.totalCost (settings);

        for (size_t added = 0; added < freeBands.size(); ++added)
        {
            std::vector<int> unused;

            for (const auto band : freeBands)
                if (! settings[(size_t) band].enabled)
                    unused.push_back (band);

            const auto candidate = bestSingleBand (problem, settings, unused);

            if (candidate.band < 0 || candidate.cost >= current * (1.0 - Budget::addedBandGain))
                break;

            settings[(size_t) candidate.band] = candidate.settings;
            current = refine (problem, settings, enabledOf (settings, freeBands), Budget::jointEvaluations);
        }

        return settings;
    }

    /** Each band in turn is taken out and the best single band put back in any free slot, then all
        are refined together; kept when better. Escapes the local minima the greedy order leads into.
    */
    Settings exchange (Problem& problem, Settings settings, const std::vector<int>& freeBands)
    {
        auto current = problem.totalCost (settings);

        for (const auto band : enabledOf (settings, freeBands))
        {
            auto trial = settings;
            trial[(size_t) band].enabled = false;

            std::vector<int> slots;

            for (const auto slot : freeBands)
                if (! trial[(size_t) slot].enabled)
                    slots.push_back (slot);

            const auto candidate = bestSingleBand (problem, trial, slots);

            if (candidate.band < 0)
                continue;

            trial[(size_t) candidate.band] = candidate.settings;
            const auto cost = refine (problem, trial, enabledOf (trial, freeBands), Budget::jointEvaluations);

            if (cost < current * (1.0 - Budget::exchangeGain))
            {
                settings = trial;
                current = cost;
            }
        }

        return settings;
    }

    /** Starts from common shapes, all bands at once: shelves or passes at the ends, peaks between,
        spread over the range and raised to the target there. Each is refined jointly; the greedy
        start misses what only the bands together can do.
    */
    Settings bestTemplate (Problem& problem, const Settings& initial, const std::vector<int>& freeBands, double& bestCost)
    {
        constexpr auto hp = BandType::HighPass, ls = BandType::LowShelf, pk = BandType::Peak, hs = BandType::HighShelf,
                       lp = BandType::LowPass;
        static constexpr std::array<std::array<BandType, Parameters::numBands>, 10> templates { {
            { ls, pk, pk, pk, hs },
            { pk, pk, pk, pk, pk },
            { pk, pk, pk, pk, lp },
            { hp, pk, pk, pk, pk },
            { ls, pk, pk, pk, pk },
            { hp, ls, pk, pk, hs },
            { hp, pk, pk, pk, lp },
            { ls, pk, pk, pk, lp },
            { hp, pk, pk, pk, hs },
            { ls, pk, pk, hs, lp },
        } };
        static constexpr std::array<float, 5> frequencies { 60.0f, 250.0f, 1000.0f, 4000.0f, 12000.0f };

        const auto level = levelOf (problem.targetDb, problem.options);
        Settings best = initial;
        bestCost = std::numeric_limits<double>::max();

        for (const auto& types : templates)
        {
            auto settings = initial;
            auto usable = true;

            for (const auto band : freeBands)
            {
                const auto type = types[(size_t) band];
                usable = usable && problem.options.allows (type);
                const auto frequency = Parameters::frequencyRange (band).snapToLegalValue (frequencies[(size_t) band]);
                const auto gain = startingGain (problem.options, levelAt ({ problem.grid, problem.targetDb }, frequency) - level);
                settings[(size_t) band] = { type, frequency, type == pk ? 1.0f : 0.71f, usesGain (type) ? (float) gain : 0.0f, true };
            }

            if (! usable)
                continue;

            const auto cost = refine (problem, settings, freeBands, Budget::templateEvaluations);

            if (cost < bestCost)
            {
                bestCost = cost;
                best = settings;
            }
        }

        return best;
    }

    struct Start
    {
        double cost = std::numeric_limits<double>::max();
        int combination = -1;
        Settings settings {};

        bool operator<(const Start& other) const { return std::tie (cost, combination) < std::tie (other.cost, other.combination); }
    };

    /** The types the combinations are made of. A low shelf and a high shelf of opposite gains at the
        same frequency and Q differ only by a constant level, which the fit takes out, so one shelf
        serves for both: the other is tried when the types are exchanged later.
    */
    std::vector<BandType> combinationTypes (const Options& options)
    {
        std::vector<BandType> types;

        for (const auto type : allBandTypes)
            if (options.allows (type) && ! (type == BandType::HighShelf && options.allows (BandType::LowShelf)))
                types.push_back (type);

        return types;
    }

    /** Calls work (problem, i) for every i below count on two threads, each on a problem of its own;
        a thread takes the next item as it finishes one, since items differ widely in cost. The items
        must be independent and keep their results by index, and the problem keeps nothing from one
        item to the next, so that nothing depends on timing.
    */
    template <typename Work>
    void onTwoThreads (const Target& target, const Options& options, size_t count, Work&& work)
    {
        std::atomic<size_t> next { 0 };

        const auto items = [&]
        {
            Problem problem (target, options);

            for (auto i = next++; i < count; i = next++)
                work (problem, i);
        };

        auto other = std::async (std::launch::async, items);
        items();
        other.get();
    }

    /** Every combination of high pass, shelf, peak and low pass over the free bands, each band started
        in the middle of its range at the target's level there, refined briefly: the combinations
        where bands work against each other, which adding one band at a time never reaches. Returns
        the best few, ranked by cost and then by combination.
    */
    std::vector<Start> typedStarts (const Target& target, const Options& options, const Settings& initial,
                                    const std::vector<int>& freeBands, size_t kept)
    {
        const auto types = combinationTypes (options);

        if (types.empty() || freeBands.empty())
            return {};

        size_t combinations = 1;

        for (size_t i = 0; i < freeBands.size(); ++i)
            combinations *= types.size();

        // Where each band starts, whatever its type: the same for every combination.
        std::array<std::pair<float, float>, Parameters::numBands> middles {};
        {
            const Problem screen (target, options);
            const Target onGrid { screen.grid, screen.targetDb };
            const auto level = levelOf (screen.targetDb, options);

            for (const auto band : freeBands)
            {
                const auto frequency = Scales (band).frequencyAt (0.5);
                const auto gain = startingGain (options, levelAt (onGrid, frequency) - level);
                middles[(size_t) band] = { frequency, (float) gain };
            }
        }

        std::vector<Start> starts (combinations);

        onTwoThreads (
            target, options, combinations,
            [&] (Problem& problem, size_t combination)
            {
                auto settings = initial;
                auto rest = combination;

                for (const auto band : freeBands)
                {
                    const auto type = types[rest % types.size()];
                    rest /= types.size();
                    const auto [frequency, gain] = middles[(size_t) band];
                    settings[(size_t) band] = { type, frequency, 0.71f, usesGain (type) ? gain : 0.0f, true };
                }

                starts[combination] = { refine (problem, settings, freeBands, Budget::screenEvaluations), (int) combination, settings };
            });

        std::sort (starts.begin(), starts.end());
        starts.resize (std::min (starts.size(), kept));
        return starts;
    }

    /** The starts refined further and ranked again. */
    std::vector<Start> refineStarts (const Target& target, const Options& options, std::vector<Start> starts,
                                     const std::vector<int>& freeBands, int evaluations)
    {
        onTwoThreads (target, options, starts.size(),
                      [&] (Problem& problem, size_t i) { starts[i].cost = refine (problem, starts[i].settings, freeBands, evaluations); });

        std::sort (starts.begin(), starts.end());
        return starts;
    }

    /** Two bands trade places, values clamped to their new ranges, then all are refined together;
        kept when better. A band held at the edge of its range so reaches what the other's allows.
    */
    Settings swapBands (Problem& problem, Settings settings, const std::vector<int>& freeBands)
    {
        auto current = problem.totalCost (settings);
        const auto bands = enabledOf (settings, freeBands);

        for (size_t i = 0; i < bands.size(); ++i)
        {
            for (size_t j = i + 1; j < bands.size(); ++j)
            {
                auto trial = settings;
                std::swap (trial[(size_t) bands[i]], trial[(size_t) bands[j]]);

                for (const auto band : { bands[i], bands[j] })
                    trial[(size_t) band].frequency = Parameters::frequencyRange (band).snapToLegalValue (trial[(size_t) band].frequency);

                const auto cost = refine (problem, trial, bands, Budget::exchangeEvaluations, current);

                if (cost < current * (1.0 - Budget::exchangeGain))
                {
                    settings = trial;
                    current = cost;
                }
            }
        }

        return settings;
    }

    /** Exchanges of bands, of types and of places, repeated while they still gain: each opens basins
    the others cannot reach.
*/
    Settings improveByExchanges (Problem& problem, Settings candidate, const std::vector<int>& freeBands)
    {
        for (int round = 0; round < Budget::exchangeRounds; ++round)
        {
            const auto before = problem.totalCost (candidate);
            candidate = exchange (problem, candidate, freeBands);
            candidate = exchangeTypes (problem, candidate, freeBands);
            candidate = swapBands (problem, candidate, freeBands);

            if (! (problem.totalCost (candidate) < before * (1.0 - Budget::exchangeRoundGain)))
                break;
        }

        return candidate;
    }
} // namespace

/** One band's type changed at a time, its values kept, then all refined together; kept when better. */
Settings exchangeTypes (Problem& problem, Settings settings, const std::vector<int>& freeBands)
{
    auto current = problem.totalCost (settings);

    for (const auto band : enabledOf (settings, freeBands))
    {
        const auto original = settings[(size_t) band].type;

        for (const auto type : allBandTypes)
        {
            if (type == original || ! problem.options.allows (type))
                continue;

            auto trial = settings;
            trial[(size_t) band].type = type;
            const auto cost = refine (problem, trial, enabledOf (trial, freeBands), Budget::exchangeEvaluations, current);

            if (cost < current * (1.0 - Budget::exchangeGain))
            {
                settings = trial;
                current = cost;
            }
        }
    }

    return settings;
}

Settings search (const Target& target, const Options& options, const Settings& start, const std::vector<int>& freeBands)
{
    auto searchOptions = options;
    searchOptions.pointsPerOctave = std::min (options.pointsPerOctave, Budget::searchPointsPerOctave);
    Problem coarse (target, searchOptions);

    if (freeBands.empty())
        return start;

    // Several candidates are improved: the greedy one, and the best of the common shapes and the
    // combinations of types. The greedy start and the shapes are independent (each sets every free
    // band), so they share the two threads, each on a problem of its own.
    Start fromTemplate { 0.0, -1, {} };
    auto shapes = std::async (std::launch::async,
                              [&]
                              {
                                  Problem own (target, searchOptions);
                                  fromTemplate.settings = bestTemplate (own, start, freeBands, fromTemplate.cost);
                              });
    auto settings = greedy (coarse, start, freeBands);
    shapes.get();

    std::vector<Settings> candidates { settings };

    auto screenOptions = searchOptions;
    screenOptions.pointsPerOctave = std::min (options.pointsPerOctave, Budget::screenPointsPerOctave);
    auto starts = refineStarts (target, searchOptions, typedStarts (target, screenOptions, settings, freeBands, Budget::screenedStarts),
                                freeBands, Budget::screenedEvaluations);
    starts.insert (std::upper_bound (starts.begin(), starts.end(), fromTemplate), fromTemplate);

    for (size_t i = 0; i < std::min (starts.size(), Budget::improvedStarts); ++i)
        candidates.push_back (starts[i].settings);

    onTwoThreads (target, searchOptions, candidates.size(),
                  [&] (Problem& on, size_t i) { candidates[i] = improveByExchanges (on, candidates[i], freeBands); });

    auto bestCost = std::numeric_limits<double>::max();

    for (const auto& candidate : candidates)
    {
        if (const auto cost = coarse.totalCost (candidate); cost < bestCost)
        {
            bestCost = cost;
            settings = candidate;
        }
    }

    return settings;
}

Settings searchUnderLimit (const Target& target, const Options& options, const Settings& start, const Settings& found,
                           const std::vector<int>& freeBands)
{
    if (freeBands.empty())
        return start;

    auto searchOptions = options;
    searchOptions.pointsPerOctave = std::min (options.pointsPerOctave, Budget::searchPointsPerOctave);
    Problem coarse (target, searchOptions);

    // The best found with its boosts held to the limit, and bands added one at a time under it: the
    // one stays in the basin the search found, the other finds the cuts it passed by.
    auto clipped = found;

    for (const auto band : freeBands)
        if (auto& b = clipped[(size_t) band]; b.enabled && usesGain (b.type))
            b.gainDb = (float) std::min ((double) b.gainDb, highestGain (options));

    const auto clippedCost = refine (coarse, clipped, enabledOf (clipped, freeBands), Budget::jointEvaluations);
    const auto added = greedy (coarse, start, freeBands);
    return coarse.totalCost (added) < clippedCost ? added : clipped;
}
} // namespace EqualiserFit
