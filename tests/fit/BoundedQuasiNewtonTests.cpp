// The fit's quasi-Newton minimiser on functions whose minima are known.

#include <BoundedQuasiNewton.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using EqualiserFit::minimiseWithinBounds;

namespace
{
struct Case
{
    const char* name;
    EqualiserFit::SmoothFunction function;
    std::vector<double> start, lower, upper, minimum;
};

// A badly scaled valley, and a bowl with its centre outside the bounds, where the minimum lies on
// two of them: what the fit's values meet at the ends of their ranges.
const Case cases[] {
    { "curved valley",
      [] (const std::vector<double>& x, std::vector<double>* g)
      {
          const auto a = x[1] - x[0] * x[0], b = 1.0 - x[0];

          if (g != nullptr)
              *g = { -400.0 * a * x[0] - 2.0 * b, 200.0 * a };

          return 100.0 * a * a + b * b;
      },
      { -1.2, 1.0 },
      { -2.0, -2.0 },
      { 2.0, 2.0 },
      { 1.0, 1.0 } },
    { "bowl beyond two bounds",
      [] (const std::vector<double>& x, std::vector<double>* g)
      {
          const std::vector<double> centre { 1.5, -0.5, 0.3 }, weight { 1.0, 10.0, 100.0 };
          auto sum = 0.0;

          for (size_t i = 0; i < x.size(); ++i)
          {
              sum += weight[i] * (x[i] - centre[i]) * (x[i] - centre[i]);

              if (g != nullptr)
                  (*g)[i] = 2.0 * weight[i] * (x[i] - centre[i]);
          }

          return sum;
      },
      { 0.5, 0.5, 0.5 },
      { 0.0, 0.0, 0.0 },
      { 1.0, 1.0, 1.0 },
      { 1.0, 0.0, 0.3 } },
};
} // namespace

TEST (BoundedQuasiNewton, FindsTheMinimumWithinTheBounds)
{
    for (const auto& c : cases)
    {
        auto x = c.start;
        auto evaluations = 0;
        const auto counted = [&] (const std::vector<double>& at, std::vector<double>* gradient)
        {
            ++evaluations;

            for (size_t i = 0; i < at.size(); ++i)
                EXPECT_TRUE (at[i] >= c.lower[i] && at[i] <= c.upper[i]) << c.name << ": evaluated outside the bounds";

            return c.function (at, gradient);
        };

        minimiseWithinBounds (counted, x, c.lower, c.upper, { 200 });

        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR (x[i], c.minimum[i], 1.0e-5) << c.name << ", value " << i;

        EXPECT_LE (evaluations, 200) << c.name;
    }
}

TEST (BoundedQuasiNewton, StopsAtItsBudget)
{
    auto x = cases[0].start;
    auto evaluations = 0;
    minimiseWithinBounds (
        [&] (const std::vector<double>& at, std::vector<double>* gradient)
        {
            ++evaluations;
            return cases[0].function (at, gradient);
        },
        x, cases[0].lower, cases[0].upper, { 5 });

    EXPECT_EQ (evaluations, 5);
    EXPECT_LT (cases[0].function (x, nullptr), cases[0].function (cases[0].start, nullptr));
}

TEST (BoundedQuasiNewton, GivesUpOnlyWhileStillAboveItsMark)
{
    const auto& valley = cases[0];

    // The valley starts at 24.2: a mark below anything it reaches by then stops it there; one it is
    // already below changes nothing.
    for (const auto& markAndEvaluations : { std::pair { 1.0e-6, 5 }, std::pair { 100.0, -1 } })
    {
        // Not bound as a structure, so that the lambda below may capture the mark.
        const auto mark = markAndEvaluations.first;
        const auto expectedEvaluations = markAndEvaluations.second;
        auto x = valley.start;
        auto evaluations = 0;
        auto lowest = std::numeric_limits<double>::max();
        EqualiserFit::Stopping stopping { 200 };
        stopping.giveUpAfter = 5;
        stopping.giveUp = [&] { return lowest > mark; };
        minimiseWithinBounds (
            [&] (const std::vector<double>& at, std::vector<double>* gradient)
            {
                ++evaluations;
                const auto value = valley.function (at, gradient);
                lowest = std::min (lowest, value);
                return value;
            },
            x, valley.lower, valley.upper, stopping);

        if (expectedEvaluations > 0)
        {
            EXPECT_EQ (evaluations, expectedEvaluations) << "mark " << mark;
        }
        else
        {
            EXPECT_GT (evaluations, 5) << "mark " << mark;
            EXPECT_NEAR (x[0], 1.0, 1.0e-5) << "mark " << mark;
        }
    }
}
