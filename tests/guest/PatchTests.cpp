#include "ExpectedParameters.h"
#include "Lv2Host.h"

#include <cmath>
#include <gtest/gtest.h>

// What a host that asks (patch:Get), or one that only listens, learns of the values: every one as
// the plug-in holds it, after instantiation, a preset and a restored session.

namespace
{
Lv2::Values defaults()
{
    Lv2::Values values;

    for (const auto& row : parameterTable)
        values[row.id] = row.defaultValue;

    // The default Q of 0.707 is held on the Q's grid of 0.01.
    for (const auto* q : { "q1", "q2", "q4", "q5" })
        values[q] = 0.71f;

    return values;
}

// "Vocal Clarity", written out here rather than taken from the plug-in's own table.
Lv2::Values vocalClarity()
{
    auto values = defaults();
    const struct
    {
        float type, frequency, q, gain;
    } bands[] { { 0, 80, 0.71f, 0 }, { 2, 250, 1.5f, -3 }, { 2, 1800, 1.8f, 5 }, { 2, 5000, 1.0f, 3 }, { 3, 12000, 0.71f, 1 } };

    for (int band = 1; band <= 5; ++band)
    {
        const auto& b = bands[band - 1];
        const auto number = std::to_string (band);
        values["type" + number] = b.type;
        values["freq" + number] = b.frequency;
        values["q" + number] = b.q;
        values["gain" + number] = b.gain;
    }

    return values;
}

void expectValues (const Lv2::Values& heard, const Lv2::Values& expected)
{
    EXPECT_EQ (heard.size(), expected.size());

    for (const auto& [id, value] : expected)
    {
        const auto found = heard.find (id);

        if (found == heard.end())
            ADD_FAILURE() << "no value heard for " << id;
        else
            EXPECT_NEAR (found->second, value, 1.0e-5f * std::abs (value) + 1.0e-5f) << id;
    }
}

class Lv2Patch : public ::testing::Test
{
protected:
    Lv2::World world;
};
} // namespace

TEST_F (Lv2Patch, AListeningHostHearsEveryValueAfterActivationAndNoMore)
{
    Lv2::Instance instance (world);
    instance.activate();

    expectValues (instance.run(), defaults());
    EXPECT_TRUE (instance.run().empty()) << "values sent again with nothing changed";
}

TEST_F (Lv2Patch, GetIsAnsweredForEveryValueOrForOne)
{
    Lv2::Instance instance (world);
    instance.activate();
    instance.run();

    instance.get ("gain3");
    expectValues (instance.run(), { { "gain3", 0.0f } });

    instance.set ("gain3", 7.5f);
    instance.set ("type5", 3);
    instance.run();

    instance.get();
    auto expected = defaults();
    expected["gain3"] = 7.5f;
    expected["type5"] = 3;
    expectValues (instance.run(), expected);

    // A property the plug-in does not have is no answer at all.
    instance.get ("volume");
    EXPECT_TRUE (instance.run().empty());
}

TEST_F (Lv2Patch, PresetValuesAreAnnouncedAndAnswered)
{
    const auto preset = world.presetUri ("Vocal Clarity");
    ASSERT_FALSE (preset.empty());

    Lv2::Instance instance (world);
    instance.activate();
    instance.run();

    instance.restorePreset (preset);
    expectValues (instance.run(), vocalClarity());

    instance.get();
    expectValues (instance.run(), vocalClarity());
}

TEST_F (Lv2Patch, RestoredSessionValuesAreAnnouncedAndAnswered)
{
    auto expected = defaults();
    LilvState* session = nullptr;

    {
        Lv2::Instance saved (world);
        saved.activate();
        saved.run();

        for (const auto& [id, value] :
             Lv2::Values { { "freq2", 400 }, { "gain3", -6.5f }, { "q4", 2.25f }, { "enabled5", 0 }, { "bypass", 1 } })
        {
            saved.set (id, value);
            expected[id] = value;
        }

        saved.run();
        session = saved.save();
        ASSERT_NE (session, nullptr);
    }

    // Reopened: a new instance restored before activation, as a host loads a session.
    Lv2::Instance reopened (world);
    reopened.restore (session);
    lilv_state_free (session);
    reopened.activate();
    expectValues (reopened.run(), expected);

    reopened.get();
    expectValues (reopened.run(), expected);
}

TEST_F (Lv2Patch, HostBypassSwitchMovesOurBypassOnlyWhenSwitched)
{
    Lv2::Instance instance (world);
    instance.activate();
    instance.run();

    instance.setEnabled (false);
    expectValues (instance.run(), { { "bypass", 1.0f } });

    // Set back from elsewhere, it stays: the switch has not moved.
    instance.set ("bypass", 0);
    instance.run();
    EXPECT_TRUE (instance.run().empty());
    instance.get ("bypass");
    expectValues (instance.run(), { { "bypass", 0.0f } });

    instance.setEnabled (true);
    instance.run();
    instance.get ("bypass");
    expectValues (instance.run(), { { "bypass", 0.0f } });
}
