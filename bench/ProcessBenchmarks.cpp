// Cost of the audio path per stereo frame, at 48 kHz with all five bands shaping the sound
// (low shelf 100 Hz +6 dB, peaks 300 Hz -4 dB, 1 kHz +3 dB, 3 kHz -3 dB, high shelf 8 kHz +4 dB).

#include "ReferenceEqualiser.h"
#include "TestSignals.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace
{
// The processor benchmarks prepare at this rate and curveDesigns() designs at it, so the real path
// and the bare cascades filter with the same curve.
constexpr double sampleRate = 48000.0;

// Sets only part of each band: band 3's type and the Q of bands 1, 3 and 5 keep the processor's
// defaults, so changing those defaults changes what is measured.
void setCurve (TarnovaAudioProcessor& processor)
{
    using TestSignals::setPlain;
    setPlain (processor, "type1", (float) BandType::LowShelf);
    setPlain (processor, "freq1", 100.0f);
    setPlain (processor, "gain1", 6.0f);
    setPlain (processor, "type2", (float) BandType::Peak);
    setPlain (processor, "freq2", 300.0f);
    setPlain (processor, "gain2", -4.0f);
    setPlain (processor, "q2", 1.0f);
    setPlain (processor, "freq3", 1000.0f);
    setPlain (processor, "gain3", 3.0f);
    setPlain (processor, "type4", (float) BandType::Peak);
    setPlain (processor, "freq4", 3000.0f);
    setPlain (processor, "gain4", -3.0f);
    setPlain (processor, "q4", 1.0f);
    setPlain (processor, "type5", (float) BandType::HighShelf);
    setPlain (processor, "freq5", 8000.0f);
    setPlain (processor, "gain5", 4.0f);
}

using Clock = std::chrono::steady_clock;

/** What two back-to-back clock reads cost; taken off every timed block. */
double clockOverheadSeconds()
{
    // Measured once, on the first call, and kept. timeBlock() makes that call only after it has
    // taken its elapsed time, so the 100000 calibration reads never fall inside a timed block.
    static const auto overhead = []
    {
        constexpr int reads = 100000;
        auto total = Clock::duration::zero();

        for (int i = 0; i < reads; ++i)
        {
            const auto start = Clock::now();
            total += Clock::now() - start;
        }

        return std::chrono::duration<double> (total).count() / reads;
    }();

    return overhead;
}

/** Times one call only: input refills and parameter moves stay outside the measurement. */
template <typename Function>
void timeBlock (benchmark::State& state, Function&& function)
{
    const auto start = Clock::now();
    function();
    const auto elapsed = std::chrono::duration<double> (Clock::now() - start).count();
    // The clamp covers blocks shorter than the mean overhead: 20 ns elapsed against an overhead of
    // 25 ns reports 0, not -5 ns.
    state.SetIterationTime (std::max (0.0, elapsed - clockOverheadSeconds()));
}

void reportPerFrame (benchmark::State& state, int blockSize)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    // The rate divides frames by the measured time and the inversion turns that into seconds per
    // frame: 1000 iterations of 512 frames in 5.12 ms give 10 ns.
    state.counters["ns/frame"] =
        benchmark::Counter ((double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** A noise block refreshed from a pool each time, so the filters never settle into silence. */
struct NoiseFeed
{
    explicit NoiseFeed (int blockSize)
        : pool (TestSignals::noise (2, 65536))
        , buffer (2, blockSize)
    {
    }

    juce::AudioBuffer<float>& next()
    {
        const auto numSamples = buffer.getNumSamples();

        // Starts over when a whole block no longer fits, skipping any remainder. The registered
        // sizes all divide 65536, so nothing is skipped: at 2048, the 33rd call finds position
        // 65536 and returns to 0. A block larger than the pool would read past its end.
        if (position + numSamples > pool.getNumSamples())
            position = 0;

        // Copies afresh because the benchmarks process in place; handing out the pool itself would
        // filter already filtered noise on the next round.
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, pool, channel, position, numSamples);

        position += numSamples;
        return buffer;
    }

    juce::AudioBuffer<float> pool, buffer;
    int position = 0;
};

/** Moves every parameter a little each block, as dense automation would. */
struct Automation
{
    explicit Automation (TarnovaAudioProcessor& p)
        : processor (p)
    {
        // The current values become the centres of the movement, so the curve must be set before
        // this is constructed. Bypass is left out and keeps its value.
        for (auto* parameter : processor.getParameters())
            if (parameter != processor.parameters.getParameter (Parameters::bypass))
                moving.push_back ({ parameter, parameter->getValue() });
    }

    void step()
    {
        phase = 1 - phase;

        // Each step is taken from the stored centre, not from the last value, so parameters never
        // drift away from the curve. Phase goes to 1 first: a normalised centre of 0.5 alternates
        // between 0.498 and 0.502, while a centre of 0 is clamped and alternates between 0 and
        // 0.002.
        for (auto& [parameter, centre] : moving)
            parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, centre + (phase == 0 ? 0.002f : -0.002f)));
    }

    TarnovaAudioProcessor& processor;
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> moving;
    int phase = 0;
};

/** The real processor, set to the curve and prepared; with automation, every parameter moves every block. */
void processBlock (benchmark::State& state, bool automated)
{
    const auto blockSize = (int) state.range (0);
    TarnovaAudioProcessor processor;
    setCurve (processor);
    // prepareToPlay() does not itself update the rate and block size that JUCE's AudioProcessor
    // reports, so they are set first, as a host would.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    NoiseFeed feed (blockSize);
    Automation automation (processor);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        auto& buffer = feed.next();

        // The parameter changes themselves are not timed, but whatever processBlock() does in
        // response to them is, so the gap to the static run shows that cost.
        if (automated)
            automation.step();

        timeBlock (state, [&] { processor.processBlock (buffer, midi); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerFrame (state, blockSize);
}

void processBlockStatic (benchmark::State& state)
{
    processBlock (state, false);
}
void processBlockAutomated (benchmark::State& state)
{
    processBlock (state, true);
}

/** The curve's five bands as designed for the audio path. */
std::array<BandCoefficients, 5> curveDesigns()
{
    // Serves only as a parameter store and is never prepared, which is why the rate is passed to
    // designBand() explicitly. Reading the values back also picks up the defaults that setCurve()
    // leaves alone.
    TarnovaAudioProcessor processor;
    setCurve (processor);
    std::array<BandCoefficients, 5> designs;

    for (size_t band = 0; band < designs.size(); ++band)
    {
        const auto n = juce::String (band + 1);
        designs[band] = designBand ((int) TestSignals::plain (processor, "type" + n), TestSignals::plain (processor, "freq" + n),
                                    TestSignals::plain (processor, "q" + n), TestSignals::plain (processor, "gain" + n), sampleRate);
    }

    return designs;
}

// The filtering inside our own path alone: the five designed sections run over the block, nothing else.
void cascadeKernel (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto designs = curveDesigns();
    std::array<StereoBiquad, 5> sections;
    // These point into sections, so both arrays must live, unmoved, for the whole loop. Filter
    // state carries over from block to block.
    std::array<StereoBiquad*, 5> pointers;

    for (size_t band = 0; band < sections.size(); ++band)
    {
        sections[band].setCoefficients (designs[band]);
        pointers[band] = &sections[band];
    }

    NoiseFeed feed (blockSize);
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        auto& buffer = feed.next();
        timeBlock (state,
                   [&] { processCascade (pointers.data(), 5, buffer.getWritePointer (0), buffer.getWritePointer (1), 2, blockSize); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerFrame (state, blockSize);
}

// Reference: ten JUCE filters prepared once, no parameter work at all.
void bareJuceCascade (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto designs = curveDesigns();
    // Indexed by band, then channel: each JUCE filter holds the state of one channel, so stereo
    // needs a pair per band.
    std::array<std::array<juce::dsp::IIR::Filter<float>, 2>, 5> filters;

    for (size_t band = 0; band < filters.size(); ++band)
    {
        for (auto& filter : filters[band])
        {
            filter.coefficients = new juce::dsp::IIR::Coefficients<float> (designs[band]);
            // Allocates the state for the new filter order now; otherwise the first process() call
            // would do it inside the timed block.
            filter.reset();
        }
    }

    NoiseFeed feed (blockSize);
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        auto& buffer = feed.next();
        timeBlock (state,
                   [&]
                   {
                       // Refers to the buffer's samples without copying them, so the five bands
                       // run one after another in place on each channel.
                       juce::dsp::AudioBlock<float> block (buffer);

                       for (size_t channel = 0; channel < 2; ++channel)
                       {
                           auto channelBlock = block.getSingleChannelBlock (channel);
                           const juce::dsp::ProcessContextReplacing<float> context (channelBlock);

                           for (auto& band : filters)
                               band[channel].process (context);
                       }
                   });

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerFrame (state, blockSize);
}

// Reference: the per-block path as first written (fresh heap designs, parameters looked up by built IDs).
void literalPerBlockPath (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    TarnovaAudioProcessor processor;
    setCurve (processor);
    ReferenceEqualiser reference (processor);
    reference.prepare (sampleRate);
    NoiseFeed feed (blockSize);

    for (auto _ : state)
    {
        auto& buffer = feed.next();
        timeBlock (state, [&] { reference.process (buffer); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerFrame (state, blockSize);
}

void blockSizes (benchmark::internal::Benchmark* benchmark)
{
    // Each size becomes a separate run and reaches the benchmark as state.range (0).
    for (const auto size : { 16, 32, 64, 128, 512, 2048 })
        benchmark->Arg (size);

    // Required by timeBlock(): without it the library would ignore the reported times and measure
    // the whole loop, noise copies and parameter moves included.
    benchmark->UseManualTime();
}
} // namespace

BENCHMARK (processBlockStatic)->Apply (blockSizes);
BENCHMARK (processBlockAutomated)->Apply (blockSizes);
BENCHMARK (cascadeKernel)->Apply (blockSizes);
BENCHMARK (bareJuceCascade)->Apply (blockSizes);
BENCHMARK (literalPerBlockPath)->Apply (blockSizes);
