/*
 * Checks how a look-and-feel paints a rotary knob, mainly by recording drawing calls instead of
 * looking at pixels. drawKnob runs the painting code on a context that stores path and ellipse
 * calls with the fill in force. The tests read that list by index: 0 is the track, 1 to 4 the
 * value arc, 5 to 7 shadow, body and rim, 8 to 10 the pointer. Expected shapes come from the
 * centre, radii and angles below. One test compares real snapshots, and the last reads colours
 * straight from the look.
 */
#include <gtest/gtest.h>
#include <suite/VornikLookAndFeel.h>

#include <vector>

namespace
{
// Later JUCE 8 releases ask every context which image type to use for temporary images; earlier
// ones have no such function, so it is supplied only where the interface declares it.
template <typename Context>
concept declaresTemporaryImageType = requires (const Context& context)
{
    context.getPreferredImageTypeForTemporaryImages();
};

// The defaulted bool is worked out from Context, so naming ContextOfThisJuce with one argument
// picks the right version. This empty one serves a base without the function, where a method
// marked override would not compile.
template <typename Context, bool = declaresTemporaryImageType<Context>>
struct ContextOfThisJuce : Context
{
};

template <typename Context>
struct ContextOfThisJuce<Context, true> : Context
{
    std::unique_ptr<juce::ImageType> getPreferredImageTypeForTemporaryImages() const override
    {
        return std::make_unique<juce::SoftwareImageType>();
    }
};

/** A graphics context that draws nothing and records the drawing calls the knob makes. */
class RecordingContext final : public ContextOfThisJuce<juce::LowLevelGraphicsContext>
{
public:
    // The recording methods fill this as an aggregate, by position, so the order of the fields
    // must match their braces. Fields that a kind of call has no use for stay empty.
    struct Call
    {
        enum Kind
        {
            strokePath,
            fillPath,
            fillEllipse,
            drawEllipse
        };

        Kind kind;
        juce::FillType fill;
        juce::Path path {};
        // PathStrokeType has no default constructor, so calls without a stroke pass noStroke here.
        juce::PathStrokeType stroke;
        juce::AffineTransform transform {};
        juce::Rectangle<float> area {};
        float lineThickness = 0.0f;
    };

    // Kept in painting order, which the tests rely on when they pick calls by index.
    std::vector<Call> calls;

    void strokePath (const juce::Path& p, const juce::PathStrokeType& s, const juce::AffineTransform& t) override
    {
        // The fill is copied into the record, so a later setFill cannot change what an earlier
        // call shows.
        calls.push_back ({ Call::strokePath, fill, p, s, t });
    }

    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        calls.push_back ({ Call::fillPath, fill, p, noStroke, t });
    }
    // Recorded as an ellipse with its rectangle, not as a path, so a test can compare the area
    // directly.
    void fillEllipse (const juce::Rectangle<float>& r) override { calls.push_back ({ Call::fillEllipse, fill, {}, noStroke, {}, r }); }

    void drawEllipse (const juce::Rectangle<float>& r, float thickness) override
    {
        calls.push_back ({ Call::drawEllipse, fill, {}, noStroke, {}, r, thickness });
    }

    void setFill (const juce::FillType& f) override { fill = f; }

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override {}
    void addTransform (const juce::AffineTransform&) override {}
    float getPhysicalPixelScaleFactor() const override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    // The clip queries report that everything is visible, so painting code that asks first has no
    // reason to skip a part.
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return { -1000, -1000, 2000, 2000 }; }
    bool isClipEmpty() const override { return false; }
    // Saving and restoring do nothing here, so the fill in force is simply the one set last.
    void saveState() override {}
    void restoreState() override {}
    void beginTransparencyLayer (float) override {}
    void endTransparencyLayer() override {}
    void setOpacity (float) override {}
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    // Rectangles, lines, images and glyphs are accepted but not recorded; call counts in the tests
    // cover paths and ellipses alone.
    void fillRect (const juce::Rectangle<int>&, bool) override {}
    void fillRect (const juce::Rectangle<float>&) override {}
    void fillRectList (const juce::RectangleList<float>&) override {}
    void drawImage (const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine (const juce::Line<float>&) override {}
    // Stored because getFont returns a reference, which needs an object that outlives the call.
    void setFont (const juce::Font& f) override { font = f; }
    const juce::Font& getFont() override { return font; }
    void drawGlyphs (juce::Span<const uint16_t>, juce::Span<const juce::Point<float>>, const juce::AffineTransform&) override {}
    uint64_t getFrameId() const override { return 0; }

private:
    static inline const juce::PathStrokeType noStroke { 0.0f };
    juce::FillType fill;
    juce::Font font { juce::FontOptions() };
};

// The slider's default rotary range, which the band strips keep.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
// Angles run clockwise from twelve o'clock. The range goes from 216 to 504 degrees, a sweep of
// 288, so its middle, 360, points straight up.
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

// The 77 by 70 knob of a band strip.
constexpr float centreX = 38.5f, centreY = 35.0f, radius = 25.0f, knobRadius = 15.5f, pointerLength = knobRadius * 0.7f;

// Calls the drawing method directly, without painting a component, so the list holds just what the
// look draws for the knob. The calls are returned as a copy, because the context ends with this
// function.
std::vector<RecordingContext::Call> drawKnob (float proportion)
{
    suite::VornikLookAndFeel look;
    juce::Slider slider;
    RecordingContext context;
    juce::Graphics g (context);

    look.drawRotarySlider (g, 0, 0, 77, 70, proportion, startAngle, endAngle, slider);
    return context.calls;
}

juce::Point<float> pointOnArc (float angle)
{
    // Sine goes with x and minus cosine with y, because angle 0 is at the top and y grows
    // downwards. The start angle of 216 degrees gives about (23.8, 55.2), at the lower left.
    return { centreX + radius * std::sin (angle), centreY - radius * std::cos (angle) };
}

/** Checks that a path is one arc around the knob's centre from one angle to another. */
void expectArc (const juce::Path& path, float from, float to)
{
    std::vector<juce::Point<float>> points;

    // For the start of a sub-path or a line, x1 and y1 are the point it leads to, so this collects
    // the corners of an arc built from short lines.
    for (juce::Path::Iterator i (path); i.next();)
        points.push_back ({ i.x1, i.y1 });

    // Guards front() and back() below. On failure it leaves only this helper; the calling test
    // goes on.
    ASSERT_GE (points.size(), 2u);

    for (const auto& p : points)
        EXPECT_NEAR (p.getDistanceFrom ({ centreX, centreY }), radius, 1.0e-3f);

    // The order counts: the path has to begin at one angle and finish at the other, not the
    // reverse.
    EXPECT_LT (points.front().getDistanceFrom (pointOnArc (from)), 1.0e-3f);
    EXPECT_LT (points.back().getDistanceFrom (pointOnArc (to)), 1.0e-3f);
}

// Compares entry by entry with a small tolerance, since rotations and scalings combined in a
// different order of steps can round differently.
void expectTransform (const juce::AffineTransform& actual, const juce::AffineTransform& expected)
{
    const float a[] { actual.mat00, actual.mat01, actual.mat02, actual.mat10, actual.mat11, actual.mat12 };
    const float e[] { expected.mat00, expected.mat01, expected.mat02, expected.mat10, expected.mat11, expected.mat12 };

    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR (a[i], e[i], 1.0e-4f) << "matrix entry " << i;
}
} // namespace

// Order is part of the check, because later calls paint over earlier ones. The six parts take
// eleven calls: one for the track, four for the value arc, one each for shadow, body and rim, and
// three for the pointer.
TEST (KnobDrawing, PaintsTheSixPartsOfA77By70Knob)
{
    using Kind = RecordingContext::Call::Kind;
    using namespace suite;
    const auto calls = drawKnob (0.25f);
    const auto valueAngle = startAngle + 0.25f * (endAngle - startAngle);

    const Kind kinds[] { Kind::strokePath,  Kind::strokePath,  Kind::strokePath, Kind::strokePath, Kind::strokePath, Kind::fillEllipse,
                         Kind::fillEllipse, Kind::drawEllipse, Kind::fillPath,   Kind::fillPath,   Kind::fillPath };
    // Has to hold before the loop and the fixed indices below, which would otherwise read past the
    // end of the list.
    ASSERT_EQ (calls.size(), std::size (kinds));

    for (size_t i = 0; i < calls.size(); ++i)
        ASSERT_EQ (calls[i].kind, kinds[i]) << "call " << i;

    // Track: the whole range, dim, plain stroke.
    expectArc (calls[0].path, startAngle, endAngle);
    EXPECT_EQ (calls[0].fill.colour, Colors::border.darker (0.3f));
    EXPECT_EQ (calls[0].stroke, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Value arc: from wide and faint to narrow and bright.
    const std::pair<juce::Colour, float> valueStrokes[] { { Colors::accentGlow.withAlpha ((juce::uint8) 0x26), 12.0f },
                                                          { Colors::accentGlow.withAlpha ((juce::uint8) 0x4C), 8.0f },
                                                          { Colors::accent.withAlpha ((juce::uint8) 0x99), 5.0f },
                                                          { Colors::accentBright, 3.5f } };

    for (size_t i = 0; i < std::size (valueStrokes); ++i)
    {
        // Call 0 is the track, so the four value strokes are calls 1 to 4.
        const auto& call = calls[1 + i];
        // A failure inside expectArc is reported at the helper's own line; the trace tells which
        // stroke it was.
        SCOPED_TRACE ("value stroke " + std::to_string (i));
        expectArc (call.path, startAngle, valueAngle);
        EXPECT_EQ (call.fill.colour, valueStrokes[i].first);
        EXPECT_EQ (call.stroke, juce::PathStrokeType (valueStrokes[i].second, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Shadow, body, rim.
    const juce::Rectangle<float> knob { 23.0f, 19.5f, 31.0f, 31.0f };
    // The shadow is the knob's circle moved 2 to the right and 3 down: 23 + 2 = 25 and 19.5 + 3 =
    // 22.5.
    EXPECT_EQ (calls[5].area, (juce::Rectangle<float> { 25.0f, 22.5f, 31.0f, 31.0f }));
    EXPECT_EQ (calls[5].fill.colour, juce::Colour (0x99000000));

    EXPECT_EQ (calls[6].area, knob);
    // A solid fill has no gradient object, so the test must stop here before dereferencing it.
    ASSERT_TRUE (calls[6].fill.isGradient());
    const auto& gradient = *calls[6].fill.gradient;
    EXPECT_FALSE (gradient.isRadial);
    EXPECT_EQ (gradient.getNumColours(), 2);
    EXPECT_EQ (gradient.getColour (0), Colors::panelDark.brighter (0.25f));
    EXPECT_EQ (gradient.getColour (1), Colors::panelDark.darker (0.2f));
    // The gradient runs straight down the circle, from y = 19.5 to y = 50.5, with the lighter
    // colour at the top.
    EXPECT_EQ (gradient.point1, (juce::Point<float> { centreX, centreY - knobRadius }));
    EXPECT_EQ (gradient.point2, (juce::Point<float> { centreX, centreY + knobRadius }));

    EXPECT_EQ (calls[7].area, knob);
    EXPECT_EQ (calls[7].lineThickness, 1.5f);
    EXPECT_EQ (calls[7].fill.colour, Colors::border.brighter (0.3f));

    // Pointer: one bar drawn three times, turned to the value, the glow copies scaled about the centre.
    const auto toValue = juce::AffineTransform::rotation (valueAngle).translated (centreX, centreY);
    // The bar is built around the origin, so it is turned first and then moved to the centre. The
    // largest copy comes first, leaving the bright, unscaled bar on top.
    const std::tuple<juce::Colour, juce::AffineTransform> pointerFills[] {
        { Colors::accentGlow.withAlpha ((juce::uint8) 0x80), toValue.scaled (1.4f, 1.4f, centreX, centreY) },
        { Colors::accent.withAlpha ((juce::uint8) 0xCC), toValue.scaled (1.2f, 1.2f, centreX, centreY) },
        { Colors::accentBright, toValue },
    };

    for (size_t i = 0; i < std::size (pointerFills); ++i)
    {
        const auto& call = calls[8 + i];
        SCOPED_TRACE ("pointer fill " + std::to_string (i));
        const auto bounds = call.path.getBounds();
        // These bounds are the bar's own, before the transform. With pointerLength = 15.5 * 0.7 =
        // 10.85, the top is at -2.85 and the height about 5.97; x from -1.75 to 1.75 keeps the bar
        // centred on its axis.
        EXPECT_NEAR (bounds.getX(), -1.75f, 1.0e-4f);
        EXPECT_NEAR (bounds.getY(), 8.0f - pointerLength, 1.0e-4f);
        EXPECT_NEAR (bounds.getWidth(), 3.5f, 1.0e-4f);
        EXPECT_NEAR (bounds.getHeight(), pointerLength * 0.55f, 1.0e-4f);
        EXPECT_EQ (call.fill.colour, std::get<0> (pointerFills[i]));
        expectTransform (call.transform, std::get<1> (pointerFills[i]));
    }
}

TEST (KnobDrawing, ValueArcAndPointerFollowTheProportion)
{
    // Both ends and the middle of the range: 216, 360 and 504 degrees.
    for (const auto proportion : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE ("proportion " + std::to_string (proportion));
        const auto calls = drawKnob (proportion);
        const auto valueAngle = startAngle + proportion * (endAngle - startAngle);
        ASSERT_EQ (calls.size(), 11u);

        // At 0 the arc has no length but is still stroked, so the glow marks the start.
        for (size_t i = 1; i <= 4; ++i)
            expectArc (calls[i].path, startAngle, valueAngle);

        // Call 10 is the last pointer fill, the one without scaling, so its transform is just the
        // turn and the move.
        expectTransform (calls[10].transform, juce::AffineTransform::rotation (valueAngle).translated (centreX, centreY));
    }
}

TEST (KnobDrawing, TheSlidersStateAndColoursChangeNothing)
{
    suite::VornikLookAndFeel look;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setBounds (0, 0, 77, 70);
    // On the slider's default range of 0 to 10 this is a proportion of 0.3, so the value arc has
    // some length to compare.
    slider.setValue (3.0);

    const auto idle = slider.createComponentSnapshot (slider.getLocalBounds());

    slider.setEnabled (false);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::green);
    // The value and size are as before, so any differing pixel would come from the disabled state
    // or the two colours.
    const auto changed = slider.createComponentSnapshot (slider.getLocalBounds());

    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 77; ++x)
            ASSERT_EQ (idle.getPixelAt (x, y), changed.getPixelAt (x, y)) << x << ", " << y;

    // Two blank images would also match, so this counts pixels whose blue exceeds their red by
    // more than 30. Neutral greys, with equal channels, do not count.
    auto tinted = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 77; ++x)
            tinted += idle.getPixelAt (x, y).getBlue() > idle.getPixelAt (x, y).getRed() + 30 ? 1 : 0;
    EXPECT_GT (tinted, 100) << "the value arc and pointer are drawn at all";
    // Detaches the look before it is destroyed. If an assertion leaves the test early, the slider
    // still goes first, being declared after the look.
    slider.setLookAndFeel (nullptr);
}

TEST (KnobDrawing, TheLookKeepsTheKitsTextColours)
{
    const suite::VornikLookAndFeel look;

    // Asked of the look itself, with no component involved whose own colour settings could take
    // precedence.
    EXPECT_EQ (look.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xFFE8E8E8));
    EXPECT_EQ (look.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (look.findColour (juce::Label::textColourId), juce::Colour (0xFF909090));
}
