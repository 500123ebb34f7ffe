// tarnova-fit's figures: recovery of reachable targets, quality against a long multi-start search on
// targets five bands cannot reach, and speed. A benchmark, not a test: `make bench-fit`.

#include <EqualiserFit.h>
#include <SpectrumMatch.h>
#include <fit/UnreachableTargets.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <ctime>
#include <future>
#include <iostream>
#include <numeric>

using EqualiserFit::Settings;

namespace
{
double seconds (std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - since).count();
}

double quantile (std::vector<double> values, double q)
{
    std::sort (values.begin(), values.end());
    return values[(size_t) std::min ((double) values.size() - 1, std::floor (q * (double) values.size()))];
}

// The fit's default limits: what it may reach.
const EqualiserFit::Options limits;

// Random valid settings on the parameters' steps, every band on, gains within the limits.
Settings randomSettings (juce::Random& random)
{
    Settings settings;

    for (int band = 0; band < Parameters::numBands; ++band)
    {
        const auto range = Parameters::frequencyRange (band);
        settings[(size_t) band] = { EqualiserFit::allBandTypes[(size_t) random.nextInt ((int) EqualiserFit::numBandTypes)],
                                    UnreachableTargets::logUniform (random, range.start, range.end),
                                    UnreachableTargets::logUniform (random, Parameters::qRange().start, Parameters::qRange().end),
                                    (float) (limits.maxGainDb * (2.0 * random.nextDouble() - 1.0)), true };
    }

    return EqualiserFit::roundToSteps (settings);
}

// The response of the settings with its mean taken out, and the fader level that restores it.
std::pair<EqualiserFit::Target, double> responseOf (const Settings& settings)
{
    const EqualiserFit::Target flat { { 20.0, 20000.0 }, { 0.0, 0.0 } };
    EqualiserFit::Options anyLevel;
    anyLevel.lowestLevelDb = -std::numeric_limits<double>::infinity();
    anyLevel.highestLevelDb = std::numeric_limits<double>::infinity();
    const auto reached = EqualiserFit::evaluate (settings, flat, anyLevel);
    EqualiserFit::Target target { reached.gridFrequencies, {} };

    for (size_t i = 0; i < reached.fittedDb.size(); ++i)
        target.levelsDb.push_back (reached.fittedDb[i] - reached.levelDb);

    return { target, reached.levelDb };
}

// The largest band gain either way, the fader levels and the largest opposition of the fits seen;
// and how plain they are: the largest opposed pair by the fit's rule, the total gain and its ratio to
// the span of the target, the gain a setting that sounds the same would save (shelves of the other
// kind, the fader moved by their gains), and the largest boost of bands and fader together.
struct Extremes
{
    double gain = 0.0, lowestLevel = 0.0, highestLevel = 0.0, opposition = 0.0, opposedPair = 0.0, equivalentsLeft = 0.0;
    int lighterEquivalents = 0;
    std::vector<double> totalGains, gainPerSpan, boosts;

    void add (const EqualiserFit::Result& result, const EqualiserFit::Target& target)
    {
        for (const auto& band : result.settings)
            if (band.enabled && usesGain (band.type))
                gain = std::max (gain, (double) std::abs (band.gainDb));

        lowestLevel = std::min (lowestLevel, result.levelDb);
        highestLevel = std::max (highestLevel, result.levelDb);
        opposition = std::max (opposition, EqualiserFit::largestOpposition (result.settings));
        opposedPair = std::max (opposedPair, EqualiserFit::largestOpposedPair (result.settings));

        const auto [lowest, highest] = std::minmax_element (target.levelsDb.begin(), target.levelsDb.end());
        const auto total = EqualiserFit::totalGain (result.settings, result.levelDb);
        totalGains.push_back (total);
        gainPerSpan.push_back (total / std::max (1.0, *highest - *lowest));

        const auto equivalent = EqualiserFit::lightestEquivalent ({ result.settings, result.levelDb }, limits);
        const auto left = total - EqualiserFit::totalGain (equivalent.settings, equivalent.levelDb);
        equivalentsLeft += left;
        lighterEquivalents += left > 0.0 ? 1 : 0;

        // Over the whole audible range, the fader included.
        const EqualiserFit::Target flat { { 20.0, 20000.0 }, { 0.0, 0.0 } };
        const auto response = EqualiserFit::evaluate (result.settings, flat, limits);
        auto boost = -std::numeric_limits<double>::max();

        for (const auto level : response.fittedDb)
            boost = std::max (boost, level - response.levelDb + result.levelDb);

        boosts.push_back (boost);
    }

    void print() const
    {
        std::cout << "  largest band gain " << gain << " dB, fader level " << lowestLevel << " to " << highestLevel
                  << " dB, largest opposition of two bands " << opposition << " dB\n"
                  << "  largest opposed pair (weaker gain of two bands against the rule) " << opposedPair
                  << " dB; total gain / target's span: median " << quantile (gainPerSpan, 0.5) << ", largest "
                  << quantile (gainPerSpan, 1.0) << "; largest boost of bands and fader: median " << quantile (boosts, 0.5)
                  << " dB, largest " << quantile (boosts, 1.0) << " dB\n"
                  << "  total gain per fit: median " << quantile (totalGains, 0.5) << " dB, mean "
                  << std::accumulate (totalGains.begin(), totalGains.end(), 0.0) / (double) totalGains.size()
                  << " dB; lighter equivalents left: " << equivalentsLeft << " dB in all, in " << lighterEquivalents << " of "
                  << totalGains.size() << " fits\n";
    }
};

void recovery (int count, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<double> errors, times, cpuTimes;
    Extremes extremes;

    for (int i = 0; i < count; ++i)
    {
        // The machine may be shared: processor time shows the cost apart from waiting for a core.
        const auto cpuStart = std::clock();
        // Reachable: the fader level the truth needs lies within the limits.
        auto [target, level] = responseOf (randomSettings (random));

        while (! juce::exactlyEqual (limits.levelWithinLimits (level), level))
            std::tie (target, level) = responseOf (randomSettings (random));

        const auto start = std::chrono::steady_clock::now();
        const auto result = EqualiserFit::fit (target, {});
        times.push_back (seconds (start));
        cpuTimes.push_back ((double) (std::clock() - cpuStart) / CLOCKS_PER_SEC);
        errors.push_back (result.rmsErrorDb);
        extremes.add (result, target);
    }

    std::cout << "recovery, " << count << " random reachable targets: RMS error median " << quantile (errors, 0.5)
              << " dB, 95th percentile " << quantile (errors, 0.95) << " dB, worst " << quantile (errors, 1.0) << " dB\n"
              << "  time per fit: median " << quantile (times, 0.5) << " s, 95th percentile " << quantile (times, 0.95) << " s, slowest "
              << quantile (times, 1.0) << " s\n"
              << "  processor time per fit: median " << quantile (cpuTimes, 0.5) << " s, slowest " << quantile (cpuTimes, 1.0) << " s\n";
    extremes.print();
}

// A start of given types: each band in the middle of its range (geometrically), Q 0.71, and the
// target's level there for the gain.
Settings typedStart (const std::array<BandType, Parameters::numBands>& types, const EqualiserFit::Target& target)
{
    Settings settings;
    auto mean = 0.0;

    for (const auto level : target.levelsDb)
        mean += level / (double) target.levelsDb.size();

    for (int band = 0; band < Parameters::numBands; ++band)
    {
        const auto range = Parameters::frequencyRange (band);
        const auto frequency = std::sqrt (range.start * range.end);
        const auto gain = juce::jlimit (-24.0, 24.0, EqualiserFit::levelAt (target, frequency) - mean);
        settings[(size_t) band] = { types[(size_t) band], frequency, 0.71f, (float) gain, true };
    }

    return EqualiserFit::roundToSteps (settings);
}

// The long search the fit is measured against: every one of the 5^5 type combinations from its
// typed start, and random starts beside, each refined jointly and rounded like the fit. Starts are
// independent, so two threads share them; the minimum does not depend on the order.
double exhaustiveSearch (const EqualiserFit::Target& target, int randomStarts)
{
    constexpr int combinations = 5 * 5 * 5 * 5 * 5;
    const auto total = combinations + randomStarts;

    const auto searchPart = [&] (int first)
    {
        auto best = std::numeric_limits<double>::max();

        for (int start = first; start < total; start += 2)
        {
            Settings settings;

            if (start < combinations)
            {
                std::array<BandType, Parameters::numBands> types {};

                for (int band = 0, rest = start; band < Parameters::numBands; ++band, rest /= 5)
                    types[(size_t) band] = EqualiserFit::allBandTypes[(size_t) (rest % 5)];

                settings = typedStart (types, target);
            }
            else
            {
                juce::Random random (start);
                settings = randomSettings (random);
            }

            best = std::min (best, EqualiserFit::refineFrom (settings, target, {}).rmsErrorDb);
        }

        return best;
    };

    auto other = std::async (std::launch::async, searchPart, 1);
    const auto mine = searchPart (0);
    return std::min (mine, other.get());
}

void againstLongSearch (int count, int randomStarts)
{
    juce::Random random (UnreachableTargets::benchmarkSeed);
    std::vector<double> ratios, fitTimes, searchTimes;
    auto within = 0;
    Extremes extremes;

    for (int i = 0; i < count; ++i)
    {
        const auto target = UnreachableTargets::next (random);
        auto start = std::chrono::steady_clock::now();
        const auto fitted = EqualiserFit::fit (target, {});
        fitTimes.push_back (seconds (start));
        extremes.add (fitted, target);

        start = std::chrono::steady_clock::now();
        const auto searched = exhaustiveSearch (target, randomStarts);
        const auto best = std::min (fitted.rmsErrorDb, searched);
        searchTimes.push_back (seconds (start));
        ratios.push_back (fitted.rmsErrorDb / best);
        within += fitted.rmsErrorDb <= 1.05 * best ? 1 : 0;
        std::cout << "  target " << i + 1 << ": fit " << fitted.rmsErrorDb << " dB, long search " << searched << " dB ("
                  << searchTimes.back() << " s)" << std::endl;
    }

    std::cout << "unreachable targets (" << count << ", 8 to 12 bells and shelves): fit / best of the long search (all 3125 type "
              << "combinations and " << randomStarts << " random starts), median " << quantile (ratios, 0.5) << ", worst "
              << quantile (ratios, 1.0) << "; within 5 %: " << within << " of " << count << "\n"
              << "  fit " << quantile (fitTimes, 0.5) << " s median, slowest " << quantile (fitTimes, 1.0) << " s; long search "
              << quantile (searchTimes, 0.5) << " s median per target\n";
    extremes.print();
}

void matchSpeed()
{
    const auto folder = juce::File::createTempFile ("tarnova-fit-bench");
    folder.createDirectory();
    constexpr auto rate = 48000.0;
    const auto length = (int) (300 * rate);

    for (const auto* name : { "reference.wav", "source.wav" })
    {
        juce::Random random (juce::String (name).hashCode());
        auto stream = folder.getChildFile (name).createOutputStream();
        JUCE_BEGIN_IGNORE_DEPRECATION_WARNINGS
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        JUCE_END_IGNORE_DEPRECATION_WARNINGS
        stream.release();
        juce::AudioBuffer<float> block (2, 48000);

        for (int done = 0; done < length; done += block.getNumSamples())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (c, i, (random.nextFloat() - 0.5f) * 0.5f);

            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const auto outcome = SpectrumMatch::match (folder.getChildFile ("reference.wav"), folder.getChildFile ("source.wav"), {});
    const auto analysed = seconds (start);
    const auto result = EqualiserFit::fit (outcome.target, {});
    std::cout << "match of two 5-minute 48 kHz stereo WAV files: " << analysed << " s to analyse, " << seconds (start)
              << " s with the fit (" << outcome.error << result.rmsErrorDb << " dB RMS)\n";
    folder.deleteRecursively();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    // "--quick" for a first look; "recovery [N [SEED]]", "unreachable [TARGETS [RANDOM_STARTS]]" or
    // "match" runs that part alone. The search is chaotic: other seeds show how much a figure moves.
    const auto argument = argc > 1 ? juce::String (argv[1]) : juce::String();
    const auto quick = argument == "--quick";
    const auto all = quick || argument.isEmpty();

    if (all || argument == "match")
        matchSpeed();

    if (all || argument == "recovery")
        recovery (quick ? 20 : (argc > 2 ? std::atoi (argv[2]) : 200), argc > 3 ? std::atoll (argv[3]) : 2026);

    if (all || argument == "unreachable")
        againstLongSearch (quick ? 1 : (argc > 2 ? std::atoi (argv[2]) : 8), quick ? 20 : (argc > 3 ? std::atoi (argv[3]) : 200));

    return 0;
}
