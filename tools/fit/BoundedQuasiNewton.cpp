/*
 * Searches for a local minimum of a smooth function while keeping each value within its bounds.
 * Each round finds the values free to move, solves a curvature model for a step, shortens the step
 * until the function falls enough, and then updates the model from the change in gradient. The
 * starting point is evaluated as given, before any clamping, so it should lie within the bounds,
 * and no lower bound may exceed its upper one. x changes only when a step is accepted, so every
 * return leaves it at the last accepted point.
 */
#include "BoundedQuasiNewton.h"

#include <algorithm>
#include <cmath>

namespace EqualiserFit
{
namespace
{
    /** A square matrix, row by row in one block. */
    struct Matrix
    {
        explicit Matrix (size_t size)
            : n (size)
            , values (size * size, 0.0)
        {
        }

        // Row by row: with n = 3, row 1 and column 2 is values[5].
        double& operator() (size_t row, size_t column) { return values[row * n + column]; }
        double operator() (size_t row, size_t column) const { return values[row * n + column]; }

        size_t n;
        std::vector<double> values;
    };

    double dot (const std::vector<double>& a, const std::vector<double>& b)
    {
        auto sum = 0.0;

        for (size_t i = 0; i < a.size(); ++i)
            sum += a[i] * b[i];

        return sum;
    }

    // The result must already have the size of v and must not be v itself, which is still being
    // read while the result is written.
    void multiply (const Matrix& m, const std::vector<double>& v, std::vector<double>& result)
    {
        for (size_t i = 0; i < v.size(); ++i)
        {
            auto sum = 0.0;

            for (size_t j = 0; j < v.size(); ++j)
                sum += m (i, j) * v[j];

            result[i] = sum;
        }
    }

    Matrix identity (size_t n)
    {
        Matrix m (n);

        for (size_t i = 0; i < n; ++i)
            m (i, i) = 1.0;

        return m;
    }

    /** Solves the curvature's rows and columns of the free values for the step against the gradient,
        by Cholesky; false when they are not positive definite.
    */
    bool newtonStep (const Matrix& curvature, const std::vector<double>& gradient, const std::vector<size_t>& free,
                     std::vector<double>& step, Matrix& l, std::vector<double>& y)
    {
        // The factor and y are scratch space sized for all the values; only their first
        // free.size() rows are used, and the factor's upper triangle is never read.
        const auto n = free.size();

        for (size_t i = 0; i < n; ++i)
        {
            for (size_t j = 0; j <= i; ++j)
            {
                // Indices into the factor count free values only: with free = {0, 2}, its row 1
                // and column 0 come from the curvature's row 2 and column 0.
                auto sum = curvature (free[i], free[j]);

                for (size_t k = 0; k < j; ++k)
                    sum -= l (i, k) * l (j, k);

                if (i == j)
                {
                    // Written as a negation so that a sum that is not a number fails too. The step
                    // is still untouched at this point.
                    if (! (sum > 0.0))
                        return false;

                    l (i, i) = std::sqrt (sum);
                }
                else
                {
                    l (i, j) = sum / l (j, j);
                }
            }
        }

        // Forward substitution through the factor, with the negative gradient on the right-hand
        // side.
        for (size_t i = 0; i < n; ++i)
        {
            auto sum = -gradient[free[i]];

            for (size_t k = 0; k < i; ++k)
                sum -= l (i, k) * y[k];

            y[i] = sum / l (i, i);
        }

        // Values that are held get no step, and the loop below fills in only the free ones.
        std::fill (step.begin(), step.end(), 0.0);

        // Back substitution through the transposed factor. The index is unsigned, so it is tested
        // before it is decremented.
        for (size_t i = n; i-- > 0;)
        {
            auto sum = y[i];

            for (size_t k = i + 1; k < n; ++k)
                sum -= l (k, i) * step[free[k]];

            step[free[i]] = sum / l (i, i);
        }

        return true;
    }
} // namespace

void minimiseWithinBounds (const SmoothFunction& function, std::vector<double>& x, const std::vector<double>& lower,
                           const std::vector<double>& upper, const Stopping& stopping)
{
    const auto n = x.size();

    if (n == 0 || stopping.maxEvaluations <= 0)
        return;

    std::vector<double> gradient (n), nextGradient (n), step (n), next (n), s (n), y (n);
    auto value = function (x, &gradient);
    auto evaluations = 1;
    // Evaluations rise by one with a test after each, so giveUp is asked at most once, at exactly
    // giveUpAfter.
    const auto givesUp = [&] { return evaluations == stopping.giveUpAfter && stopping.giveUp != nullptr && stopping.giveUp(); };

    if (givesUp())
        return;

    auto curvature = identity (n);
    auto scaled = false;
    Matrix factor (n);
    std::vector<double> solved (n), bs (n);
    std::vector<size_t> free;
    free.reserve (n);

    // Sufficient decrease, and how far a shortened step may fall back at once.
    constexpr auto armijo = 1.0e-4, shortest = 0.1;

    while (evaluations < stopping.maxEvaluations)
    {
        // Values at a bound the gradient pushes against stay there.
        free.clear();

        for (size_t i = 0; i < n; ++i)
        {
            const auto held = (x[i] <= lower[i] && gradient[i] > 0.0) || (x[i] >= upper[i] && gradient[i] < 0.0);

            if (! held)
                free.push_back (i);
        }

        // Every value is held by a bound, so no downhill move is left.
        if (free.empty())
            return;

        // If the model cannot be solved or its step does not lead downhill, start again from the
        // identity, which always solves and gives the plain negative gradient. A zero gradient
        // ends up here too; its zero step then meets the tolerance below.
        if (! newtonStep (curvature, gradient, free, step, factor, solved) || ! (dot (step, gradient) < 0.0))
        {
            curvature = identity (n);
            scaled = false;
            newtonStep (curvature, gradient, free, step, factor, solved);
        }

        // Before any curvature is known the gradient's own size says nothing of the step's.
        if (! scaled)
        {
            auto largest = 0.0;

            for (const auto v : step)
                largest = std::max (largest, std::abs (v));

            // Scaling the whole step keeps its direction: with a largest move of 10 and a
            // firstStep of 0.5, each part is multiplied by 0.05.
            if (largest > stopping.firstStep)
                for (auto& v : step)
                    v *= stopping.firstStep / largest;
        }

        auto alpha = 1.0;
        auto nextValue = 0.0;
        auto moved = 0.0;
        auto accepted = false;

        while (evaluations < stopping.maxEvaluations)
        {
            moved = 0.0;

            for (size_t i = 0; i < n; ++i)
            {
                next[i] = std::clamp (x[i] + alpha * step[i], lower[i], upper[i]);
                // The move left after clamping, not alpha times the step, is what the decrease
                // test and the curvature update must use.
                s[i] = next[i] - x[i];
                moved = std::max (moved, std::abs (s[i]));
            }

            // Also ends a search whose step has been shortened to almost nothing; x then stays as
            // it was.
            if (moved <= stopping.stepTolerance)
                return;

            nextValue = function (next, &nextGradient);
            ++evaluations;

            if (givesUp())
                return;

            const auto expected = dot (gradient, s);

            // A trial that is not a number fails this test, and its rise fails the one below, so
            // the step is halved.
            if (nextValue <= value + armijo * expected)
            {
                accepted = true;
                break;
            }

            // The minimum of the quadratic through the value, the slope and the trial, within limits.
            const auto rise = nextValue - value - expected;
            // From a value of 10 with an expected change of -4, a trial of 12 gives a rise of 6
            // and a fraction of 4 / 12, so alpha goes from 1 to a third.
            const auto fraction = rise > 0.0 ? -expected / (2.0 * rise) : 0.5;
            alpha *= std::clamp (fraction, shortest, 0.5);
        }

        // The evaluations ran out in mid-search, so the last trial is dropped.
        if (! accepted)
            return;

        const auto change = std::abs (nextValue - value);
        x = next;

        if (change <= stopping.relativeTolerance * std::abs (nextValue))
            return;

        // Must come before the gradient is replaced below, as it needs both the old and the new
        // one.
        for (size_t i = 0; i < n; ++i)
            y[i] = nextGradient[i] - gradient[i];

        value = nextValue;
        gradient = nextGradient;

        // Damped BFGS: the update keeps the curvature positive definite whatever the step found.
        multiply (curvature, s, bs);
        auto sBs = dot (s, bs);
        auto sy = dot (s, y);

        // Without a positive value here the update would divide by zero or spoil the model, so the
        // old curvature is kept for the next round.
        if (! (sBs > 0.0))
            continue;

        if (! scaled && sy > 0.0)
        {
            // The first curvature seen sets the scale of the start.
            const auto scale = dot (y, y) / sy;

            // In one dimension, s = 0.5 and y = 2 give 4 / 1 = 4, which is exactly y / s. The
            // products already computed are scaled alike, so they still match the curvature.
            for (auto& v : curvature.values)
                v *= scale;

            for (auto& v : bs)
                v *= scale;

            sBs *= scale;

            // From here on firstStep no longer limits the step, until the model is reset.
            scaled = true;
        }

        if (sy < 0.2 * sBs)
        {
            // Blends y towards the model's own prediction until sy is 0.2 of sBs: with sBs = 1 and
            // sy = -1, theta is 0.4 and the new sy is -0.4 + 0.6 = 0.2.
            const auto theta = 0.8 * sBs / (sBs - sy);

            for (size_t i = 0; i < n; ++i)
                y[i] = theta * y[i] + (1.0 - theta) * bs[i];

            sy = dot (s, y);
        }

        // Both divisors are above 0 by now. The update makes the curvature times s equal y, so the
        // model agrees with the last move.
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                curvature (i, j) += y[i] * y[j] / sy - bs[i] * bs[j] / sBs;
    }
}
} // namespace EqualiserFit
