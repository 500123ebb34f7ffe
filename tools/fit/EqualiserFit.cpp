#include "EqualiserFit.h"

#include <BandDesign.h>

#include <nlopt.hpp>

#include <algorithm>
#include <cmath>
#include <future>
#include <numbers>
#include <numeric>
#include <tuple>

namespace EqualiserFit
{
namespace
{
    constexpr int numTypes = 5;

    // The search for types and starts, a budget measured by `make bench-fit`: every combination of
    // types refined briefly on a quarter-octave grid, the best few refined further on the search
    // grid, and the best of those and the common shapes improved beside the greedy start.
    constexpr int screenPointsPerOctave = 4, screenEvaluations = 60, screenedEvaluations = 500;
    constexpr size_t screenedStarts = 12, improvedStarts = 4;

    bool hasGain (int type)
    {
        return usesGain (static_cast<BandType> (type));
    }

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

    std::vector<FrequencyTerms> termsFor (const std::vector<double>& frequencies, double sampleRate)
    {
        std::vector<FrequencyTerms> terms;
        terms.reserve (frequencies.size());

        for (const auto frequency : frequencies)
            terms.emplace_back ((float) frequency, sampleRate);

        return terms;
    }

    std::vector<double> logGrid (double from, double to, int pointsPerOctave)
    {
        const auto octaves = std::log2 (to / from);
        const auto steps = std::max (1, (int) std::ceil (octaves * pointsPerOctave - 1.0e-9));
        std::vector<double> grid;

        for (int i = 0; i <= steps; ++i)
            grid.push_back (from * std::exp2 (octaves * i / steps));

        return grid;
    }

    /** Multiplies in a band's squared magnitudes from its precise design. */
    void multiplyPowers (const Band& band, const std::vector<FrequencyTerms>& terms, double sampleRate, std::vector<double>& powers)
    {
        if (! band.enabled)
            return;

        const auto section = normalise (designBandPrecisely (band.type, band.frequency, band.q, band.gainDb, sampleRate));

        multiplyBandPowers (section, terms, powers);
    }

    /** Adds a band's levels in dB, from the sections the equaliser plays. */
    void addLevels (const Band& band, const std::vector<FrequencyTerms>& terms, double sampleRate, std::vector<double>& levels)
    {
        if (! band.enabled)
            return;

        const auto section = normalise (designBand (band.type, band.frequency, band.q, band.gainDb, sampleRate));

        for (size_t i = 0; i < terms.size(); ++i)
            levels[i] += bandLevelDb (section, terms[i]);
    }

    // Mean square of the difference once the best constant level is taken out.
    double meanSquareAboutMean (const std::vector<double>& difference)
    {
        const auto n = (double) difference.size();
        const auto mean = std::accumulate (difference.begin(), difference.end(), 0.0) / n;
        auto sum = 0.0;

        for (const auto d : difference)
            sum += (d - mean) * (d - mean);

        return sum / n;
    }

    /** The error measure of a set of bands against the target, with the bands not in play summed in
        once, so that each evaluation designs only the bands being fitted.
    */
    class Problem
    {
    public:
        Problem (const Target& target, const Options& opts)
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

        /** Sets the bands that stay put while others are fitted. */
        void setBackground (const Settings& settings, const std::vector<int>& movingBands)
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

        /** The cost of the moving bands as given, with the background as set. */
        double cost (const Settings& settings, const std::vector<int>& movingBands)
        {
            ++evaluations;

            for (size_t i = 0; i < grid.size(); ++i)
                difference[i] = targetDb[i] - background[i];

            moving.assign (grid.size(), 0.0);
            addLevelsOf (settings, movingBands, gridTerms, moving);

            for (size_t i = 0; i < grid.size(); ++i)
                difference[i] -= moving[i];

            return meanSquareAboutMean (difference) + boostPenalty (settings, movingBands);
        }

        /** The cost and its gradient over the scaled values of the moving bands, by forward
            differences of each band alone, on the precise designs: the bands multiply, so a band's
            values change only its own factor, and a small relative change of power is its change
            in level without a logarithm.
        */
        double costAndGradient (const Settings& settings, const std::vector<int>& movingBands, const std::vector<double>& values,
                                const std::vector<double>& upper, std::vector<double>& gradient)
        {
            jassert (precise);
            const auto value = cost (settings, movingBands);
            const auto n = (double) grid.size();
            const auto mean = std::accumulate (difference.begin(), difference.end(), 0.0) / n;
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

                const auto parameters = hasGain (current.type) ? 3 : 2;

                for (int p = 0; p < parameters; ++p, ++k)
                {
                    // Small against the values' 0..1 scale, large against the rounding of the float values.
                    constexpr auto step = 1.0e-5;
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
                        sum += (difference[i] - mean) * (moved[i] * here[i] - 1.0);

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

                    gradient[k] = derivative / (to - values[k]);
                }
            }

            return value;
        }

        double totalCost (const Settings& settings)
        {
            setBackground (settings, allBands());
            return cost (settings, allBands());
        }

        static std::vector<int> allBands()
        {
            std::vector<int> bands (Parameters::numBands);
            std::iota (bands.begin(), bands.end(), 0);
            return bands;
        }

        const Options& options;
        std::vector<double> grid, targetDb;
        std::vector<FrequencyTerms> gridTerms, limitTerms;
        long evaluations = 0;
        /** Whether the levels come from the precise designs; see addLevelsOf. */
        bool precise = false;

    private:
        // Steep enough that the fit never trades a visible overshoot for a smaller error.
        static constexpr auto boostWeight = 1000.0;

        double boostPenalty (const Settings& settings, const std::vector<int>& movingBands)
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

        /** Adds the levels of some bands: those played, or the precise ones, whose product of powers
            needs only one logarithm per point.
        */
        void addLevelsOf (const Settings& settings, const std::vector<int>& bands, const std::vector<FrequencyTerms>& terms,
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

        std::vector<double> background, limitBackground, difference, limitLevels, moving, powers;
        // The gradient's buffers, kept between evaluations.
        std::vector<double> here, moved, limitHere, limitMoved;
    };

    double highestGain (const Options& options)
    {
        return std::min ((double) Parameters::gainRange().end, options.maxBoostDb);
    }

    /** Joint local refinement of some bands with their types fixed, from their current values. */
    double refine (Problem& problem, Settings& settings, const std::vector<int>& bands, int maxEvaluations)
    {
        problem.precise = true;
        problem.setBackground (settings, bands);

        std::vector<double> x, lower, upper;

        for (const auto band : bands)
        {
            const Scales scales (band);
            const auto& b = settings[(size_t) band];
            x.push_back (scales.uOfFrequency (b.frequency));
            x.push_back (scales.uOfQ (b.q));
            lower.insert (lower.end(), { 0.0, 0.0 });
            upper.insert (upper.end(), { 1.0, 1.0 });

            if (hasGain (b.type))
            {
                const auto top = scales.uOfGain ((float) highestGain (problem.options));
                x.push_back (std::min (scales.uOfGain (b.gainDb), top));
                lower.push_back (0.0);
                upper.push_back (top);
            }
        }

        for (size_t i = 0; i < x.size(); ++i)
            x[i] = juce::jlimit (lower[i], upper[i], x[i]);

        struct Context
        {
            Problem& problem;
            Settings trial;
            const std::vector<int>& bands;
            const std::vector<double>& upper;
            double best = std::numeric_limits<double>::max();
            Settings bestSettings;
        } context { problem, settings, bands, upper, std::numeric_limits<double>::max(), settings };

        const auto objective = [] (const std::vector<double>& values, std::vector<double>& gradient, void* data) -> double
        {
            auto& c = *static_cast<Context*> (data);
            size_t i = 0;

            for (const auto band : c.bands)
            {
                const Scales scales (band);
                auto& b = c.trial[(size_t) band];
                b.frequency = scales.frequencyAt (values[i++]);
                b.q = scales.qAt (values[i++]);

                if (hasGain (b.type))
                    b.gainDb = scales.gainAt (values[i++]);
            }

            const auto value = gradient.empty() ? c.problem.cost (c.trial, c.bands)
                                                : c.problem.costAndGradient (c.trial, c.bands, values, c.upper, gradient);

            if (value < c.best)
            {
                c.best = value;
                c.bestSettings = c.trial;
            }

            return value;
        };

        // Sequential quadratic programming on the differenced gradient: it converges in far fewer
        // evaluations than a derivative-free method, and as tightly as the precise designs allow.
        nlopt::opt optimiser (nlopt::LD_SLSQP, (unsigned) x.size());
        optimiser.set_lower_bounds (lower);
        optimiser.set_upper_bounds (upper);
        optimiser.set_min_objective (+objective, &context);
        optimiser.set_xtol_abs (1.0e-9);
        optimiser.set_ftol_rel (1.0e-14);
        optimiser.set_maxeval (maxEvaluations);
        optimiser.set_initial_step (0.05);

        double value = 0.0;

        try
        {
            optimiser.optimize (x, value);
        }
        catch (const std::exception&)
        {
            // A round-off stop still leaves the best point seen, which is all we use.
        }

        if (context.best < std::numeric_limits<double>::max())
            settings = context.bestSettings;

        // The error that counts is that of the sections played.
        problem.precise = false;
        problem.setBackground (settings, bands);
        return problem.cost (settings, bands);
    }

    /** The mean of the residual above and below a frequency within the grid, for a shelf's first guess. */
    struct Guess
    {
        double u, gain;
    };

    std::vector<Guess> startingGuesses (const Problem& problem, const std::vector<double>& residual, int band, int type)
    {
        const Scales scales (band);
        const auto mean = std::accumulate (residual.begin(), residual.end(), 0.0) / (double) residual.size();
        std::vector<Guess> guesses;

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

        if (static_cast<BandType> (type) == BandType::Peak)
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
            const auto shelfGain = static_cast<BandType> (type) == BandType::LowShelf ? below - above : above - below;
            guesses.push_back ({ u, static_cast<BandType> (type) == BandType::Peak ? 0.0 : shelfGain });
        }

        return guesses;
    }

    /** The best single band of any allowed type in any of the free slots on what the others leave. */
    struct Candidate
    {
        double cost = std::numeric_limits<double>::max();
        int band = -1;
        Band settings;
    };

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

                for (int other = 0; other < Parameters::numBands; ++other)
                    addLevels (trial[(size_t) other], problem.gridTerms, problem.options.sampleRate, levels);

                for (size_t i = 0; i < residual.size(); ++i)
                    residual[i] = problem.targetDb[i] - levels[i];
            }

            for (int type = 0; type < numTypes; ++type)
            {
                if (! problem.options.allowedTypes[(size_t) type])
                    continue;

                for (const auto& guess : startingGuesses (problem, residual, band, type))
                {
                    const Scales scales (band);
                    auto& b = trial[(size_t) band];
                    b.type = type;
                    b.enabled = true;
                    b.frequency = scales.frequencyAt (guess.u);
                    b.q = 0.707f;
                    b.gainDb = hasGain (type) ? (float) juce::jlimit (-24.0, highestGain (problem.options), guess.gain) : 0.0f;

                    const auto cost = refine (problem, trial, { band }, 300);

                    if (cost < best.cost)
                        best = { cost, band, trial[(size_t) band] };
                }
            }
        }

        return best;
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

            if (candidate.band < 0 || candidate.cost >= current * (1.0 - 1.0e-6))
                break;

            settings[(size_t) candidate.band] = candidate.settings;
            current = refine (problem, settings, enabledOf (settings, freeBands), 2000);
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
            const auto cost = refine (problem, trial, enabledOf (trial, freeBands), 2000);

            if (cost < current * (1.0 - 1.0e-9))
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
        constexpr int hp = 0, ls = 1, pk = 2, hs = 3, lp = 4;
        static constexpr std::array<std::array<int, 5>, 10> templates { {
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

        const auto mean = std::accumulate (problem.targetDb.begin(), problem.targetDb.end(), 0.0) / (double) problem.targetDb.size();
        Settings best = initial;
        bestCost = std::numeric_limits<double>::max();

        for (const auto& types : templates)
        {
            auto settings = initial;
            auto usable = true;

            for (const auto band : freeBands)
            {
                const auto type = types[(size_t) band];
                usable = usable && problem.options.allowedTypes[(size_t) type];
                const auto frequency = Parameters::frequencyRange (band).snapToLegalValue (frequencies[(size_t) band]);
                const auto gain = juce::jlimit (-12.0, std::min (12.0, highestGain (problem.options)),
                                                levelAt ({ problem.grid, problem.targetDb }, frequency) - mean);
                settings[(size_t) band] = { type, frequency, type == pk ? 1.0f : 0.71f, hasGain (type) ? (float) gain : 0.0f, true };
            }

            if (! usable)
                continue;

            const auto cost = refine (problem, settings, freeBands, 3000);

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
    std::vector<int> combinationTypes (const Options& options)
    {
        std::vector<int> types;
        const auto allowed = [&] (BandType type) { return options.allowedTypes[(size_t) type]; };

        for (const auto type : { BandType::HighPass, BandType::LowShelf, BandType::Peak, BandType::HighShelf, BandType::LowPass })
            if (allowed (type) && ! (type == BandType::HighShelf && allowed (BandType::LowShelf)))
                types.push_back ((int) type);

        return types;
    }

    /** Calls work (problem, i) for every i below count: the odd ones on a second thread, each thread
        on a problem of its own. The items must be independent and keep their results by index, so
        that nothing depends on timing.
    */
    template <typename Work>
    void onTwoThreads (const Target& target, const Options& options, size_t count, Work&& work)
    {
        const auto every = [&] (size_t first)
        {
            Problem problem (target, options);

            for (auto i = first; i < count; i += 2)
                work (problem, i);
        };

        auto odd = std::async (std::launch::async, every, (size_t) 1);
        every (0);
        odd.get();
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
            const auto mean = std::accumulate (screen.targetDb.begin(), screen.targetDb.end(), 0.0) / (double) screen.targetDb.size();

            for (const auto band : freeBands)
            {
                const auto frequency = Scales (band).frequencyAt (0.5);
                const auto gain = juce::jlimit (-12.0, std::min (12.0, highestGain (options)), levelAt (onGrid, frequency) - mean);
                middles[(size_t) band] = { frequency, (float) gain };
            }
        }

        std::vector<Start> starts (combinations);

        onTwoThreads (target, options, combinations,
                      [&] (Problem& problem, size_t combination)
                      {
                          auto settings = initial;
                          auto rest = combination;

                          for (const auto band : freeBands)
                          {
                              const auto type = types[rest % types.size()];
                              rest /= types.size();
                              const auto [frequency, gain] = middles[(size_t) band];
                              settings[(size_t) band] = { type, frequency, 0.71f, hasGain (type) ? gain : 0.0f, true };
                          }

                          starts[combination] = { refine (problem, settings, freeBands, screenEvaluations), (int) combination, settings };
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

                const auto cost = refine (problem, trial, bands, 1000);

                if (cost < current * (1.0 - 1.0e-9))
                {
                    settings = trial;
                    current = cost;
                }
            }
        }

        return settings;
    }

    /** One band's type changed at a time, its values kept, then all refined together; kept when better. */
    Settings exchangeTypes (Problem& problem, Settings settings, const std::vector<int>& freeBands)
    {
        auto current = problem.totalCost (settings);

        for (const auto band : enabledOf (settings, freeBands))
        {
            const auto original = settings[(size_t) band].type;

            for (int type = 0; type < numTypes; ++type)
            {
                if (type == original || ! problem.options.allowedTypes[(size_t) type])
                    continue;

                auto trial = settings;
                trial[(size_t) band].type = type;
                const auto cost = refine (problem, trial, enabledOf (trial, freeBands), 1000);

                if (cost < current * (1.0 - 1.0e-9))
                {
                    settings = trial;
                    current = cost;
                }
            }
        }

        return settings;
    }

    /** Settles the rounded values: each band in turn takes the best of its neighbours a step or two
        away in any of its values at once, while that lowers the error. Moving the values together
        follows the valleys where frequency, Q and gain trade against each other.
    */
    Settings polishSteps (Problem& problem, Settings settings, const std::vector<int>& freeBands)
    {
        auto current = problem.totalCost (settings);
        const auto topGain = (float) highestGain (problem.options);
        const auto bands = enabledOf (settings, freeBands);

        for (int pass = 0; pass < 200; ++pass)
        {
            auto improved = false;

            for (const auto band : bands)
            {
                problem.setBackground (settings, { band });
                const Scales scales (band);
                const auto original = settings[(size_t) band];
                const auto gainSteps = hasGain (original.type) ? 1 : 0;
                auto best = original;

                for (const auto span : { 1, 2 })
                {
                    for (int df = -span; df <= span; df += span)
                        for (int dq = -span; dq <= span; dq += span)
                            for (int dg = -gainSteps * span; dg <= gainSteps * span; dg += span)
                            {
                                if (df == 0 && dq == 0 && dg == 0)
                                    continue;

                                auto trial = settings;
                                auto& b = trial[(size_t) band];
                                b.frequency =
                                    scales.frequency.snapToLegalValue (original.frequency + (float) df * scales.frequency.interval);
                                b.q = scales.q.snapToLegalValue (original.q + (float) dq * scales.q.interval);
                                b.gainDb = scales.gain.snapToLegalValue (original.gainDb + (float) dg * scales.gain.interval);

                                if (b.gainDb > topGain && dg > 0)
                                    continue;

                                const auto cost = problem.cost (trial, { band });

                                if (cost < current)
                                {
                                    current = cost;
                                    best = b;
                                }
                            }
                }

                if (! (best == original))
                {
                    settings[(size_t) band] = best;
                    improved = true;
                }
            }

            if (! improved)
                break;
        }

        return settings;
    }

    /** Bands that do not help are switched off. */
    Settings dropUselessBands (Problem& problem, Settings settings, const std::vector<int>& freeBands)
    {
        auto current = problem.totalCost (settings);

        for (const auto band : enabledOf (settings, freeBands))
        {
            auto trial = settings;
            trial[(size_t) band].enabled = false;
            const auto cost = problem.totalCost (trial);

            if (cost <= current)
            {
                settings = trial;
                current = cost;
            }
        }

        return settings;
    }

    Settings finish (Problem& problem, const Settings& settings, const std::vector<int>& freeBands)
    {
        auto rounded = roundToSteps (settings);

        for (const auto band : freeBands)
            if (! hasGain (rounded[(size_t) band].type))
                rounded[(size_t) band].gainDb = 0.0f;

        return dropUselessBands (problem, polishSteps (problem, rounded, freeBands), freeBands);
    }
} // namespace

double levelAt (const Target& target, double frequency)
{
    const auto& f = target.frequencies;
    const auto upper = std::upper_bound (f.begin(), f.end(), frequency);

    if (upper == f.begin())
        return target.levelsDb.front();

    if (upper == f.end())
        return target.levelsDb.back();

    const auto i = (size_t) (upper - f.begin());
    const auto position = std::log (frequency / f[i - 1]) / std::log (f[i] / f[i - 1]);
    return target.levelsDb[i - 1] + position * (target.levelsDb[i] - target.levelsDb[i - 1]);
}

std::vector<double> errorGrid (const Target& target, const Options& options)
{
    if (target.frequencies.size() < 2)
        return {};

    const auto from = std::max (options.fromHz, target.frequencies.front());
    const auto to = std::min (options.toHz, target.frequencies.back());

    if (! (to > from))
        return {};

    return logGrid (from, to, options.pointsPerOctave);
}

Settings roundToSteps (const Settings& settings)
{
    auto rounded = settings;

    for (int band = 0; band < Parameters::numBands; ++band)
    {
        auto& b = rounded[(size_t) band];
        b.type = juce::jlimit (0, numTypes - 1, b.type);
        b.frequency = Parameters::frequencyRange (band).snapToLegalValue (b.frequency);
        b.q = Parameters::qRange().snapToLegalValue (b.q);
        b.gainDb = Parameters::gainRange().snapToLegalValue (b.gainDb);
    }

    return rounded;
}

Result evaluate (const Settings& settings, const Target& target, const Options& options)
{
    Result result;
    result.settings = settings;
    result.gridFrequencies = errorGrid (target, options);

    const auto terms = termsFor (result.gridFrequencies, options.sampleRate);
    std::vector<double> response (terms.size(), 0.0);

    for (const auto& band : settings)
        addLevels (band, terms, options.sampleRate, response);

    for (const auto frequency : result.gridFrequencies)
        result.targetDb.push_back (levelAt (target, frequency));

    const auto n = (double) response.size();
    auto level = 0.0;

    for (size_t i = 0; i < response.size(); ++i)
        level += (result.targetDb[i] - response[i]) / n;

    result.levelDb = level;
    result.maxErrorFrequency = result.gridFrequencies.empty() ? 0.0 : result.gridFrequencies.front();
    auto sum = 0.0;

    for (size_t i = 0; i < response.size(); ++i)
    {
        result.fittedDb.push_back (response[i] + level);
        const auto error = result.fittedDb[i] - result.targetDb[i];
        sum += error * error;

        if (std::abs (error) > std::abs (result.maxErrorDb))
        {
            result.maxErrorDb = error;
            result.maxErrorFrequency = result.gridFrequencies[i];
        }
    }

    result.rmsErrorDb = std::sqrt (sum / n);
    return result;
}

Result fit (const Target& target, const Options& options)
{
    Problem problem (target, options);
    jassert (! problem.grid.empty());

    // The search for types and basins runs on a coarser grid, at a third of the cost; the final
    // refinement and the rounding on the full one.
    auto searchOptions = options;
    searchOptions.pointsPerOctave = std::min (options.pointsPerOctave, 8);
    Problem search (target, searchOptions);

    const auto freeBands = bandsWithRole (options, BandRole::fit);
    auto settings = options.start;

    for (int band = 0; band < Parameters::numBands; ++band)
        if (options.roles[(size_t) band] != BandRole::keep)
            settings[(size_t) band].enabled = false;

    const auto improve = [&] (Problem& on, Settings candidate)
    {
        // Exchanges open new basins; repeated while they still gain.
        for (int round = 0; round < 4; ++round)
        {
            const auto before = on.totalCost (candidate);
            candidate = exchange (on, candidate, freeBands);
            candidate = exchangeTypes (on, candidate, freeBands);
            candidate = swapBands (on, candidate, freeBands);

            if (! (on.totalCost (candidate) < before * (1.0 - 1.0e-3)))
                break;
        }

        return candidate;
    };

    // Several candidates are improved: the greedy one, and the best of the common shapes and the
    // combinations of types.
    settings = greedy (search, settings, freeBands);

    if (! freeBands.empty())
    {
        std::vector<Settings> candidates { settings };
        Start fromTemplate { 0.0, -1, {} };
        fromTemplate.settings = bestTemplate (search, settings, freeBands, fromTemplate.cost);

        auto screenOptions = searchOptions;
        screenOptions.pointsPerOctave = std::min (options.pointsPerOctave, screenPointsPerOctave);
        auto starts = refineStarts (target, searchOptions, typedStarts (target, screenOptions, settings, freeBands, screenedStarts),
                                    freeBands, screenedEvaluations);
        starts.insert (std::upper_bound (starts.begin(), starts.end(), fromTemplate), fromTemplate);

        for (size_t i = 0; i < std::min (starts.size(), improvedStarts); ++i)
            candidates.push_back (starts[i].settings);

        onTwoThreads (target, searchOptions, candidates.size(),
                      [&] (Problem& on, size_t i) { candidates[i] = improve (on, candidates[i]); });

        auto bestCost = std::numeric_limits<double>::max();

        for (const auto& candidate : candidates)
        {
            if (const auto cost = search.totalCost (candidate); cost < bestCost)
            {
                bestCost = cost;
                settings = candidate;
            }
        }
    }

    settings = exchangeTypes (problem, settings, freeBands);
    settings = finish (problem, settings, freeBands);

    return evaluate (settings, target, options);
}

Result refineFrom (const Settings& start, const Target& target, const Options& options)
{
    Problem problem (target, options);
    const auto freeBands = bandsWithRole (options, BandRole::fit);
    auto settings = start;
    refine (problem, settings, enabledOf (settings, freeBands), 4000);
    return evaluate (finish (problem, settings, freeBands), target, options);
}
} // namespace EqualiserFit
