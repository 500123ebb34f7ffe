#include "TargetSmoothing.h"

#include <ResponseGrid.h>

namespace TargetSmoothing
{
namespace
{
    // The target over u = log2 (frequency), with the integral of its level from the first point,
    // so that each window's mean costs two look-ups however many points it holds.
    class Integral
    {
    public:
        explicit Integral (const EqualiserFit::Target& target)
            : levels (target.levelsDb)
        {
            for (const auto frequency : target.frequencies)
                u.push_back (std::log2 (frequency));

            sums.push_back (0.0);

            for (size_t i = 1; i < u.size(); ++i)
                sums.push_back (sums.back() + (u[i] - u[i - 1]) * (levels[i] + levels[i - 1]) / 2);
        }

        double levelAt (double at) const
        {
            const auto i = segment (at);
            return levels[i - 1] + (at - u[i - 1]) / (u[i] - u[i - 1]) * (levels[i] - levels[i - 1]);
        }

        double to (double at) const
        {
            const auto i = segment (at);
            return sums[i - 1] + (at - u[i - 1]) * (levels[i - 1] + levelAt (at)) / 2;
        }

        std::vector<double> u;

    private:
        // The i whose segment u[i - 1]..u[i] holds the point, within the target.
        size_t segment (double at) const
        {
            const auto upper = std::upper_bound (u.begin(), u.end(), at);
            return (size_t) juce::jlimit<std::ptrdiff_t> (1, (std::ptrdiff_t) u.size() - 1, upper - u.begin());
        }

        const std::vector<double>& levels;
        std::vector<double> sums;
    };
} // namespace

EqualiserFit::Target smooth (const EqualiserFit::Target& target, double octaves)
{
    if (target.frequencies.size() < 2)
        return target;

    const Integral integral (target);
    const auto first = integral.u.front(), last = integral.u.back();
    EqualiserFit::Target smoothed;

    for (const auto frequency :
         ResponseGrid::logGrid (target.frequencies.front(), target.frequencies.back(), ResponseGrid::densePointsPerOctave))
    {
        const auto centre = juce::jlimit (first, last, std::log2 (frequency));
        const auto half = std::min ({ octaves / 2, centre - first, last - centre });

        smoothed.frequencies.push_back (frequency);
        // A window this narrow is the level itself, and its mean would be mostly rounding.
        constexpr auto narrowest = 1.0e-6;
        smoothed.levelsDb.push_back (half > narrowest ? (integral.to (centre + half) - integral.to (centre - half)) / (2 * half)
                                                      : integral.levelAt (centre));
    }

    return smoothed;
}
} // namespace TargetSmoothing
