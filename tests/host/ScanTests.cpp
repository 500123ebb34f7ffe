#include "HostedPlugin.h"

using namespace Host;

class HostScan : public ::testing::TestWithParam<FormatName>
{
};

TEST_P (HostScan, FindsOneEffectNamedTarnova)
{
    const auto found = scan (GetParam());
    ASSERT_EQ (found.size(), 1);

    const auto& description = *found[0];
    EXPECT_EQ (description.name, "Tarnova");
    EXPECT_EQ (description.pluginFormatName, GetParam());
    EXPECT_FALSE (description.isInstrument);

    // JUCE's VST3 scan leaves the channel counts of the description at 0; the instance has them.
    const auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Tarnova");
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->isMidiEffect());
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (instance->hasEditor());
}

TEST_P (HostScan, ParametersHaveTheTablesNamesOrderAndDefaults)
{
    const auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);
    const Parameters parameters (*instance, GetParam());

    // VST3 lists ours in the host's order, LV2 (an unordered set of URIs) in the table's by ID:
    // so this checks the order for VST3, and for both which name and default go with which ID.
    ASSERT_EQ (parameters.size(), (int) parameterTable.size());

    // The VST3 offers our own Bypass as the host's bypass. The LV2's is its lv2:enabled port,
    // which moves ours (HostProcessing.HostBypassSwitchPlaysOurBypass).
    if (juce::String (GetParam()) == "VST3")
        EXPECT_EQ (instance->getBypassParameter(), &parameters[parameters.indexOf ("bypass")]);
    else
        EXPECT_TRUE (parameters.extras().contains (instance->getBypassParameter()));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = parameterTable[(size_t) i];
        const auto tolerance = row.interval / 2 + 1.0e-4f * std::abs (row.end);

        EXPECT_EQ (parameters[i].getName (100), row.name) << "parameter " << i;
        EXPECT_NEAR (parameters.hostRange (i).convertFrom0to1 (parameters[i].getDefaultValue()), row.defaultValue, tolerance) << row.id;
        EXPECT_NEAR (parameters.plain (i), row.defaultValue, tolerance) << row.id;
        EXPECT_TRUE (parameters[i].isAutomatable()) << row.id;
    }
}

TEST_P (HostScan, ProgramsHaveTheirNamesAndApplyTheirValues)
{
    const auto instance = load (GetParam());
    ASSERT_NE (instance, nullptr);
    prepare (*instance, 48000.0, 512);
    const Parameters parameters (*instance, GetParam());

    // LV2 presets have no order of their own (JUCE's LV2 host lists them as lilv hands them over),
    // so programs are found by name.
    const juce::StringArray names { "Init", "Bright Air", "Warm Body", "Vocal Clarity", "Bass Tighten" };
    juce::StringArray hostNames;

    for (int i = 0; i < instance->getNumPrograms(); ++i)
        hostNames.add (instance->getProgramName (i));

    if (juce::String (GetParam()) == "VST3")
    {
        EXPECT_EQ (hostNames, names);
    }

    hostNames.sort (false);
    auto sortedNames = names;
    sortedNames.sort (false);
    ASSERT_EQ (hostNames, sortedNames);

    // A value of each program that no other program shares, and bypass, which every program turns off.
    struct Check
    {
        const char* program;
        const char* id;
        float value;
    };

    const Check checks[] {
        { "Bright Air", "freq5", 12000 }, { "Bright Air", "q3", 1.5f },     { "Warm Body", "gain2", 4 },
        { "Warm Body", "freq1", 40 },     { "Vocal Clarity", "type2", 2 },  { "Vocal Clarity", "q3", 1.8f },
        { "Bass Tighten", "gain2", -4 },  { "Bass Tighten", "freq3", 200 }, { "Init", "freq4", 4000 },
        { "Init", "q4", 0.71f },
    };

    for (const auto& check : checks)
    {
        SCOPED_TRACE (testing::Message() << check.program << ": " << check.id);
        const auto index = parameters.indexOf (check.id);
        const auto& row = parameterTable[(size_t) index];

        int program = 0;

        while (program < instance->getNumPrograms() && instance->getProgramName (program) != check.program)
            ++program;

        // JUCE's VST3 wrapper applies a program only when the host picks another one than the
        // current, so start from a different program. Then move the value and bypass away from the
        // program, so that selecting it has to write them.
        instance->setCurrentProgram ((program + 1) % instance->getNumPrograms());
        parameters.setPlain (check.id, check.value > row.start ? row.start : row.end);
        parameters.setPlain ("bypass", 1);
        settle (*instance);

        instance->setCurrentProgram (program);
        settle (*instance);

        EXPECT_EQ (instance->getCurrentProgram(), program);
        EXPECT_NEAR (parameters.plain (index), check.value, row.interval / 2);
        EXPECT_LT (parameters.plain (parameters.indexOf ("bypass")), 0.5f);
    }
}

TEST_P (HostScan, TwentyInstancesSomeAliveAtOnce)
{
    constexpr int numInstances = 20, aliveAtOnce = 5;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> alive;
    juce::Random random (20);

    for (int i = 0; i < numInstances; ++i)
    {
        auto instance = load (GetParam());
        ASSERT_NE (instance, nullptr) << "instance " << i;

        // Each one does a little work, so that creating and destroying are not all it sees.
        prepare (*instance, 48000.0, 64);
        Parameters (*instance, GetParam()).randomise (random);
        juce::AudioBuffer<float> buffer (2, 64);
        fillWithNoise (buffer, random);
        processOnce (*instance, buffer);
        EXPECT_EQ (firstNonFinite (buffer), -1) << "instance " << i;

        alive.push_back (std::move (instance));

        // Release the oldest first sometimes and the newest other times.
        if ((int) alive.size() == aliveAtOnce)
        {
            alive.erase (i % 2 == 0 ? alive.begin() : alive.end() - 1);
            alive.erase (alive.begin() + 1);
        }
    }
}

TARNOVA_FOR_EACH_FORMAT (HostScan);
