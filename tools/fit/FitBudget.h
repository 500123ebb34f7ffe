#pragma once

#include <array>
#include <cstddef>

/** How much work each stage of the fit may do, and when it counts a change as a gain. Measured with
    `make bench-fit`: larger budgets gained little on its targets, smaller ones lost error. The
    results depend on every one of these numbers bit for bit.
*/
namespace EqualiserFit::Budget
{
// The search for types and basins runs on a coarser grid than the error's, at a third of the cost;
// the screen of every combination of types on a coarser one still.
constexpr int searchPointsPerOctave = 8, screenPointsPerOctave = 4;

// Evaluations of the local optimiser: few where many starts are compared, more where the start is
// far from its minimum, fewer again where bands only moved or changed type.
constexpr int screenEvaluations = 15; // every combination of types, briefly
constexpr int screenedEvaluations = 200; // the best few combinations, further
constexpr int singleBandEvaluations = 300; // one band on what the others leave
constexpr int jointEvaluations = 800; // all bands once one is added or exchanged
constexpr int templateEvaluations = 400; // the common shapes, started far from the target
constexpr int exchangeEvaluations = 200; // after two bands swap or one changes type
constexpr int refineFromEvaluations = 4000; // refineFrom's one start, taken to its minimum

// Refinements of at most this many evaluations, the many short ones that compare starts and trials
// and most of the work, step by the bounded quasi-Newton method, whose steps cost little beside an
// evaluation. The long joint ones stay on SQP, whose steps meet the bounds exactly: the quasi-Newton
// method there too saved no time and fitted unreachable targets a little worse.
constexpr int quasiNewtonEvaluations = 300;

// A trial whose error, penalties aside, is still this many times the cost it must beat after this
// many evaluations gives up: an exchange against the setting it would replace, a band tried in a
// slot against the best band found for it so far. Most of the search's work went to trials that
// lose; few that lag this far behind would have won, and the other exchanges and candidates find
// most of what they would have. At five times the README's headphone example lost a basin.
constexpr int trialCheckEvaluations = 40;
constexpr double trialGiveUpRatio = 10.0;

// Starts kept from the screen, and the best of them improved beside the greedy start.
constexpr size_t screenedStarts = 12, improvedStarts = 4;

// Rounds of exchanges while they still gain; passes over the rounded values while one gains.
constexpr int exchangeRounds = 2, settlingPasses = 200;

// Relative drops in cost that count as a gain: a band added must help visibly, an exchange only
// more than round-off, and another round of exchanges must promise a real improvement.
constexpr double addedBandGain = 1.0e-6, exchangeGain = 1.0e-9, exchangeRoundGain = 1.0e-3;

// The local optimiser stops when its steps or its relative change in cost fall below these; it
// starts with steps of this size on the 0..1 scales.
constexpr double stepTolerance = 1.0e-9, relativeCostTolerance = 1.0e-14, initialStep = 0.05;

// What bands working against each other add to the cost, per dB² of opposition: two 12 dB bands at
// one frequency cost 0.0007 dB², as much as 0.027 dB of RMS error on a target met exactly, and less
// where the error is larger. So of settings a few hundredths of a dB apart the plainer one wins.
constexpr double oppositionWeight = 5.0e-6;

// What a pair of bands that oppose by the fit's rule adds to the cost per dB² of the weaker gain
// beyond the rule's limit: far more than any error it buys, so that the local optimiser keeps within
// the rule. The penalty fades out over this many octaves beyond the rule's distance, which keeps
// the cost continuous as two bands move apart.
constexpr double opposedWeight = 100.0, opposedFadeOctaves = 0.25;

// Of settings whose RMS error is within this ratio or this many dB (whichever is larger) of the
// best's, the fit returns the one with the least total gain; the search for it takes at most this
// many evaluations, and rounds off the corners of the absolute gains over this many dB.
constexpr double lighterErrorRatio = 0.05, lighterErrorDb = 0.02, gainRounding = 0.1;
constexpr int lightenEvaluations = 300;

// The search for the least error passes by settings with far less gain whose error is as good or
// nearly: cuts where it found boosts and the fader down. So the fit is searched again under each of
// these boost limits, bands and fader together, below the options' own, and the lightest of all
// within the error allowed is taken. Those searches are short: the best found held to the limit,
// and bands added one at a time under it (a full search under each cost as much as the first). They
// are skipped where the best found keeps to the limit already or no setting kept to it comes within
// the error allowed.
inline constexpr std::array boostLimits { 0.0, 3.0, 6.0 };

// A setting found under a lower boost limit is judged by the options' own rules: it may cost no more
// than this beyond the best for breaking them (the boost limit, the range left alone, opposed pairs),
// far below any breach that shows.
constexpr double candidateRulePenalty = 1.0e-6;

// A setting plays the same as another where their played levels, fader included, differ by at most
// this anywhere from 20 Hz to 20 kHz: the rounding of a shelf's sections to single precision moves
// it by less, far below what anyone hears or the table shows. Levels this close count as equal.
constexpr double equivalentLevelDb = 0.01, levelToleranceDb = 1.0e-9;

// A fit over part of the range may change the response from an octave beyond its edges outwards by
// this much, a little inside the 1 dB it promises, so that rounding keeps to the promise.
constexpr double outsideChangeDb = 0.8;

// The gradient's forward-difference step: small against the 0..1 scales, large against the rounding
// of the float values.
constexpr double gradientStep = 1.0e-5;
} // namespace EqualiserFit::Budget
