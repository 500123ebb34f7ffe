#pragma once

#include <BandDesign.h>
#include <Parameters.h>

#include <array>
#include <vector>

/** Fits the equaliser's five bands to a target response, with the band designs and the level
    evaluation the audio path and the display use, so that what is fitted is what is heard.
*/
namespace EqualiserFit
{
/** Every band type, in the order of the type parameter's choices. */
constexpr std::array allBandTypes { BandType::HighPass, BandType::LowShelf, BandType::Peak, BandType::HighShelf, BandType::LowPass };
constexpr auto numBandTypes = allBandTypes.size();

/** One band as its parameters hold it, in plain units. */
struct Band
{
    BandType type = BandType::Peak;
    float frequency = 1000.0f, q = 1.0f, gainDb = 0.0f;
    bool enabled = false;

    // Exactly equal, as the fit asks whether a value moved at all.
    bool operator== (const Band& other) const
    {
        return type == other.type && juce::exactlyEqual (frequency, other.frequency) && juce::exactlyEqual (q, other.q)
               && juce::exactlyEqual (gainDb, other.gainDb) && enabled == other.enabled;
    }
};

using Settings = std::array<Band, Parameters::numBands>;

/** What a band may do in the fit. */
enum class BandRole
{
    fit, // any allowed type and value, or off
    keep, // stays as given
    off, // switched off
};

/** A target response in dB at frequencies in Hz, increasing. */
struct Target
{
    std::vector<double> frequencies, levelsDb;
};

struct Options
{
    double sampleRate = 48000.0;
    double fromHz = 20.0, toHz = 20000.0;
    /** Upper limit on every band's gain and on the fitted curve, the fader included, in dB; none when
        not finite. The fader is held down to keep to it, and the error counts what that costs.
    */
    double maxBoostDb = std::numeric_limits<double>::infinity();
    /** No fitted band's gain beyond this either way, in dB: what a user would dial in. */
    double maxGainDb = 12.0;
    /** The range of the level the fit may ask of the track's fader, in dB: most faders stop at +6. */
    double lowestLevelDb = -12.0, highestLevelDb = 6.0;
    /** The band types the fit may choose, in BandType order. */
    std::array<bool, numBandTypes> allowedTypes { true, true, true, true, true };
    std::array<BandRole, Parameters::numBands> roles { BandRole::fit, BandRole::fit, BandRole::fit, BandRole::fit, BandRole::fit };
    /** The bands as they start: those kept stay so. */
    Settings start {};
    /** Points per octave of the error grid. */
    int pointsPerOctave = 24;
    /** Whether the fit may return bands that oppose each other (see opposes). */
    bool allowOpposed = false;
    /** Whether the target's level means nothing, as a measurement's: the error is then that of its
        shape, about the mean difference whatever the fader, and the fader is the level of that mean
        within the limits and the ceiling the boost limit leaves.
    */
    bool levelFree = false;

    bool allows (BandType type) const { return allowedTypes[(size_t) type]; }

    /** The fader level nearest to the best one that the limits allow. */
    double levelWithinLimits (double bestLevelDb) const { return juce::jlimit (lowestLevelDb, highestLevelDb, bestLevelDb); }
};

struct Result
{
    Settings settings {};
    /** Add this to the equaliser's response to follow the target: the track's fader, within the
        options' limits. */
    double levelDb = 0.0;
    double rmsErrorDb = 0.0, maxErrorDb = 0.0, maxErrorFrequency = 0.0;
    /** The grid the error is measured on, the target there and the fitted curve (level included). A
        target whose level is free is moved to the level the fit plays it at, so that the differences
        are those of its shape. */
    std::vector<double> gridFrequencies, targetDb, fittedDb;
};

/** The log-spaced grid between the options' limits that the target covers; empty when it covers none. */
std::vector<double> errorGrid (const Target&, const Options&);

/** The target's level at a frequency within it, interpolated linearly over log frequency. */
double levelAt (const Target&, double frequency);

/** The best settings found, rounded to the parameters' steps; the errors are those after rounding.
    Deterministic: the same input gives the same result, bit for bit. The target must cover part of
    the options' range (see errorGrid).
*/
Result fit (const Target&, const Options&);

/** A local fit from the given settings, types kept: one start of a multi-start search. */
Result refineFrom (const Settings& start, const Target&, const Options&);

/** The error of given settings against the target, with the best level; no fitting. */
Result evaluate (const Settings&, const Target&, const Options&);

/** How much two bands work against each other, in dB: peaks of opposite gains, or shelves whose
    steps go opposite ways (a low shelf's boost is a high shelf's cut plus a level), near one
    frequency. The geometric mean of their gains, less the further apart they are: at half an octave
    apart about 0.6 of it. 0 for bands that do not oppose.
*/
double opposition (const Band&, const Band&);

/** The largest opposition of any two bands that are switched on. */
double largestOpposition (const Settings&);

/** Two bands that work against each other so much that no one could set them by ear, both gains
    beyond opposedGainDb: peaks of opposite gains within an octave, a low and a high shelf whose
    steps go opposite ways (a low shelf's step as the frequency rises is minus its gain) within an
    octave, or two shelves of one kind with opposite gains within two octaves. The fit returns no
    such pair unless the options allow it.
*/
constexpr double opposedGainDb = 3.0;

/** How far a pair of bands oppose by that rule: the smaller of their gains beyond opposedGainDb, in
    dB; 0 for a pair that does not.
*/
double opposedExcess (const Band&, const Band&);

/** The largest gain of the weaker band of any pair that opposes by that rule; 0 when none does. */
double largestOpposedPair (const Settings&);

/** The bands' absolute gains and the fader's absolute level added up: what the fit spends. */
double totalGain (const Settings&, double levelDb);

/** Settings and the fader level that goes with them. */
struct SettingsWithLevel
{
    Settings settings {};
    double levelDb = 0.0;
};

/** The setting that sounds the same with the least total gain: a low shelf of +g dB sounds as a high
    shelf of -g dB at the same frequency and Q with the fader g dB higher. Of every choice of kinds for
    the shelves the options let the fit choose, where both kinds are allowed, the one with the least
    total gain whose gains stay within the limits, the fader within its limits and the boost limit (as
    the table's headroom line counts it), with no pair opposed by the rule unless the options allow
    it, and which plays the same: the sections played, fader included, within 0.01 dB of the given
    ones from 20 Hz to 20 kHz (single-precision sections of the two kinds differ by more at low
    frequencies and high Q). The given setting when none is lighter.
*/
SettingsWithLevel lightestEquivalent (const SettingsWithLevel&, const Options&);

/** Settings within the parameters' ranges and on their steps. */
Settings roundToSteps (const Settings&);
} // namespace EqualiserFit
