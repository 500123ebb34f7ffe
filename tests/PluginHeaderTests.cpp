/*
 * Draws the header into an image without a window and tells its two texts apart by pixel colour,
 * so the layout can be checked at a wide and a narrow size.
 */
#include <gtest/gtest.h>
#include <suite/PluginHeader.h>

namespace
{
struct Ink
{
    int titleLeftmost = std::numeric_limits<int>::max(), titlePixels = 0;
    int brandLeftmost = std::numeric_limits<int>::max(), brandPixels = 0;
};

/** Where the header's light title text and its blue brand text landed. */
Ink renderHeader (int width, int height)
{
    suite::PluginHeader header { "Tarnova", "5-Band Parametric EQ" };
    header.setSize (width, height);
    const auto image = header.createComponentSnapshot (header.getLocalBounds());
    Ink ink;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto c = image.getPixelAt (x, y);

            // Blue is tested first, since a light blue pixel may also pass the red threshold and
            // would then count as title. The margin of 40 keeps neutral greys out.
            if (c.getBlue() > c.getRed() + 40)
            {
                ++ink.brandPixels;
                ink.brandLeftmost = std::min (ink.brandLeftmost, x);
            }
            else if (c.getRed() > 0xA0)
            {
                ++ink.titlePixels;
                ink.titleLeftmost = std::min (ink.titleLeftmost, x);
            }
        }
    }

    return ink;
}
} // namespace

TEST (PluginHeader, TitleOnTheLeftBrandInTheRightmost120Pixels)
{
    const auto ink = renderHeader (1000, 55);

    EXPECT_GT (ink.titlePixels, 50);
    EXPECT_GE (ink.titleLeftmost, 20);
    EXPECT_LT (ink.titleLeftmost, 30);
    // The position check below needs this one: with no brand drawn, brandLeftmost would stay at
    // the largest int and pass.
    EXPECT_GT (ink.brandPixels, 20);
    EXPECT_GT (ink.brandLeftmost, 1000 - 120) << "centred in its block, so not at the block's edge either";
}

TEST (PluginHeader, TooNarrowForTheTitleStillShowsTheBrand)
{
    const auto ink = renderHeader (160, 55);

    EXPECT_EQ (ink.titlePixels, 0);
    EXPECT_GT (ink.brandPixels, 20);
    EXPECT_GT (ink.brandLeftmost, 160 - 120);
}
