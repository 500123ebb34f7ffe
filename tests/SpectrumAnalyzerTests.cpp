/*
 * Renders the analyzer component off screen and checks single pixels of the image. The curve is
 * found by its colour: isTinted catches it together with its glow, isCurve the line alone, and
 * curveCentre turns one column into a y position. The fixture holds a processor and a display
 * reading from it. Tests that need a curve call prepareToPlay first, then set the bands, then
 * render. Positions follow from 48 dB spread over the height, +24 dB at the top, and from a
 * logarithmic 20 Hz to 20 kHz axis.
 */
#include "TestSignals.h"

#include <SpectrumAnalyzer.h>
#include <gtest/gtest.h>
#include <suite/Colors.h>

#include <optional>

using namespace TestSignals;
using namespace Parameters;

namespace
{
// At 280 pixels for 48 dB, 12 dB is exactly 70 rows: +12 dB lies at y = 70 and 0 dB at y = 140.
// Both are whole rows, so the tests can ask for grid line pixels directly.
constexpr int width = 960, height = 280;

// x of 1 kHz: 960 * ln (50) / ln (1000) = 543.7.
constexpr int column1k = 543;

/** Any pixel the curve or its glow tints: the grid, labels and outline are all grey. */
bool isTinted (juce::Colour c)
{
    // Grey has nearly equal channels, so a lead of blue over red of more than 30 can come only
    // from the accent colour.
    return c.getBlue() > c.getRed() + 30;
}

/** The curve's own colour, allowing for a little edge smoothing. */
bool isCurve (juce::Colour c)
{
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 24; };
    return near (c.getRed(), suite::Colors::accent.getRed()) && near (c.getGreen(), suite::Colors::accent.getGreen())
           && near (c.getBlue(), suite::Colors::accent.getBlue());
}

/** The y of the curve's centre line in one column, from the rows drawn in its colour. */
std::optional<float> curveCentre (const juce::Image& image, int x)
{
    std::optional<int> first, last;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        if (isCurve (image.getPixelAt (x, y)))
        {
            // value_or keeps the first match once it is set, while last moves on, so any gap
            // between the two is counted as part of the line.
            first = first.value_or (y);
            last = y;
        }
    }

    // An empty result means no curve in this column. It compares unequal to any number, so a
    // missing curve also fails the equality checks.
    if (! first)
        return std::nullopt;

    // Pixel row y covers y to y + 1, hence the + 1: a line drawn in rows 139 and 140 gives (139 +
    // 140 + 1) / 2 = 140, the middle of a height of 280.
    return (float) (*first + *last + 1) * 0.5f;
}

/** The box around a region's text: label pixels are far brighter than any grid line. */
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> region)
{
    juce::Rectangle<int> ink;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y).getRed() > 0x60)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    // Without a bright pixel the box stays empty, and its height of 0 then fails the caller's
    // minimum.
    return ink;
}

struct SpectrumAnalyzerTest : ::testing::Test
{
    SpectrumAnalyzerTest() { display.setSize (width, height); }

    juce::Image render() { return display.createComponentSnapshot (display.getLocalBounds()); }

    void switchEveryBandOff()
    {
        for (int number = 1; number <= numBands; ++number)
            setPlain (processor, bandId (Prefix::enabled, number), 0.0f);
    }

    TarnovaAudioProcessor processor;
    // Declared after the processor it refers to, so that it is built later and destroyed earlier.
    SpectrumAnalyzer display { processor.parameters, processor };
};
} // namespace

TEST_F (SpectrumAnalyzerTest, WithoutASampleRateOnlyTheGridIsDrawn)
{
    const auto before = render();

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_FALSE (isTinted (before.getPixelAt (x, y))) << "curve or glow at " << x << ", " << y;

    EXPECT_EQ (before.getPixelAt (column1k, 100), suite::Colors::border) << "1 kHz grid line";
    EXPECT_EQ (before.getPixelAt (300, height / 4), suite::Colors::border) << "+12 dB grid line";
    EXPECT_EQ (before.getPixelAt (300, height / 2), suite::Colors::border.brighter (0.5f)) << "zero line";
    EXPECT_EQ (before.getPixelAt (width - 1, 100), suite::Colors::panelDark) << "no outline";
    EXPECT_EQ (before.getPixelAt (300, height - 1), suite::Colors::panelDark) << "no outline";

    auto labelPixels = 0;
    for (int y = height - 15; y < height - 3; ++y)
        for (int x = column1k + 2; x < column1k + 20; ++x)
            labelPixels += before.getPixelAt (x, y).getRed() > 0x40 ? 1 : 0;
    EXPECT_GT (labelPixels, 5) << "the 1k label";

    // The same display is rendered again, so the differences below come from the sample rate
    // becoming known.
    processor.prepareToPlay (sampleRate, 512);
    const auto after = render();

    EXPECT_EQ (after.getPixelAt (width - 1, 100), suite::Colors::border.brighter (0.3f)) << "outline";
    EXPECT_EQ (after.getPixelAt (300, height - 1), suite::Colors::border.brighter (0.3f)) << "outline";
    EXPECT_TRUE (curveCentre (after, 300).has_value());
}

TEST_F (SpectrumAnalyzerTest, CornerLabelsAreWholeAndApartInsideThePanel)
{
    const auto image = render();

    // Digits of the scale font stand 6 pixels tall; a label cut by the edge shows less.
    struct Case
    {
        const char* label;
        juce::Rectangle<int> region;
        int minWidth, maxWidth;
    };

    const Case cases[] {
        { "24 dB at the top", { 0, 0, 60, 20 }, 20, 45 },
        { "-24 dB above the bottom row of frequencies", { 0, height - 35, 60, 20 }, 20, 45 },
        { "20 alone at the bottom left", { 0, height - 15, 120, 15 }, 6, 14 },
        { "20k at the bottom right, left of the edge", { width - 50, height - 15, 49, 15 }, 12, 30 },
    };

    for (const auto& c : cases)
    {
        // The widths catch two faults: a clipped label is too narrow, and two labels running into
        // each other are too wide. The check on the edges below wants at least one dark row or
        // column between the text and the border.
        const auto ink = inkBounds (image, c.region);
        EXPECT_GE (ink.getHeight(), 6) << c.label << ": " << ink.toString();
        EXPECT_TRUE (ink.getWidth() >= c.minWidth && ink.getWidth() <= c.maxWidth) << c.label << ": " << ink.toString();
        EXPECT_TRUE (ink.getY() > 0 && ink.getBottom() < height && ink.getRight() < width) << c.label << ": " << ink.toString();
    }
}

TEST_F (SpectrumAnalyzerTest, EveryBandOffGivesAFlatLineAtMidHeight)
{
    processor.prepareToPlay (sampleRate, 512);
    switchEveryBandOff();
    const auto image = render();

    // The outline covers the first and last columns.
    for (int x = 1; x < width - 1; ++x)
    {
        ASSERT_EQ (curveCentre (image, x), height / 2.0f) << "column " << x;

        for (int y = 0; y < height; ++y)
        {
            // Leaves rows 137 to 143 to the line and its glow; a tint elsewhere would mean a stray
            // part of the curve.
            if (std::abs (y - height / 2) > 3)
            {
                ASSERT_FALSE (isTinted (image.getPixelAt (x, y))) << x << ", " << y;
            }
        }
    }
}

TEST_F (SpectrumAnalyzerTest, APeakReachesItsGainsGridLineAtItsFrequency)
{
    processor.prepareToPlay (sampleRate, 512);
    soloBand (processor, 3, BandType::Peak, 1000.0f, 1.0f, 12.0f);
    const auto image = render();

    // y grows downwards, so the highest point of the curve has the smallest centre, and the search
    // starts from the bottom.
    auto highest = (float) height;
    auto highestColumn = -1;

    for (int x = 1; x < width - 1; ++x)
    {
        const auto centre = curveCentre (image, x);
        ASSERT_TRUE (centre.has_value()) << "column " << x;

        if (*centre < highest)
        {
            highest = *centre;
            highestColumn = x;
        }
    }

    // +12 dB lies (24 - 12) / 48 = 0.25 of the height from the top, which is y = 70.
    EXPECT_NEAR (highest, height * 0.25f, 1.0f) << "the +12 dB grid line";
    EXPECT_NEAR (highestColumn, column1k, 2);
    EXPECT_EQ (curveCentre (image, 1), height / 2.0f) << "far from the peak the curve is flat";
}

TEST_F (SpectrumAnalyzerTest, LevelsBeyondTheRangeRunAlongTheEdges)
{
    processor.prepareToPlay (sampleRate, 512);

    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        int column, glowRow;
    };

    // Both cases run on the same processor. The soloBand call of the second switches off bands 2
    // and 3, which the first left on. Column 5 stands for about 20.7 Hz, far below the 500 Hz
    // corner.
    const Case cases[] {
        { "two +18 dB peaks at 1 kHz: +36 dB at the top",
          [this]
          {
              soloBand (processor, 3, BandType::Peak, 1000.0f, 1.0f, 18.0f);
              setPlain (processor, "enabled2", 1.0f);
              setPlain (processor, "type2", (float) BandType::Peak);
              setPlain (processor, "freq2", 1000.0f);
              setPlain (processor, "q2", 1.0f);
              setPlain (processor, "gain2", 18.0f);
          },
          column1k, 1 },
        { "a 500 Hz high pass, near 20 Hz, at the bottom", [this] { soloBand (processor, 1, BandType::HighPass, 500.0f, 0.71f, 0.0f); }, 5,
          height - 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.setUp();
        const auto image = render();

        // The outline covers the edge row itself; the glow shows in the row next to it, and the
        // curve nowhere else in that column.
        EXPECT_TRUE (isTinted (image.getPixelAt (c.column, c.glowRow)));

        for (int y = 0; y < height; ++y)
        {
            // For the top case this leaves rows 0 to 3 unchecked, for the bottom case rows 276 to
            // 279.
            if (std::abs (y - c.glowRow) > 2)
            {
                EXPECT_FALSE (isTinted (image.getPixelAt (c.column, y))) << "row " << y;
            }
        }
    }
}
