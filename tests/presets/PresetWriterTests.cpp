#include <PluginProcessor.h>
#include <Presets.h>

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock defaultState()
{
    TarnovaAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Every file and folder below this one, hidden ones too, with each file's text.
juce::StringArray everythingIn (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getRelativePathFrom (folder) + (entry.isDirectory() ? "/" : " = " + entry.getFile().loadFileAsString()));

    paths.sort (false);
    return paths;
}
} // namespace

// The LV2 preset's own .ttl cannot be renamed into place (a folder that is not empty is in the way),
// after the VST3 preset and the bundle's manifest already were: both must be taken back, and a file
// that --force was replacing must come back as it was.
TEST (PresetWriter, AFailedRenameTakesBackEverythingThisRunPutInPlace)
{
    for (const auto replacing : { false, true })
    {
        SCOPED_TRACE (replacing ? "replacing earlier presets" : "new presets");

        const auto folder =
            juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getNonexistentChildFile ("tarnova-presets-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), "");
        ASSERT_TRUE (folder.getChildFile ("Mine.lv2/Mine.ttl/in the way").create());

        if (replacing)
        {
            ASSERT_TRUE (folder.getChildFile ("Mine.vstpreset").replaceWithText ("earlier VST3 preset"));
            ASSERT_TRUE (folder.getChildFile ("Mine.lv2/manifest.ttl").replaceWithText ("earlier manifest"));
        }

        const auto before = everythingIn (folder);
        const auto result = Presets::writePresets (defaultState(), "Mine", { Presets::Format::vst3, Presets::Format::lv2 }, folder, true);

        EXPECT_EQ (result.error, folder.getChildFile ("Mine.lv2/Mine.ttl").getFullPathName() + ": cannot be written");
        EXPECT_EQ (everythingIn (folder), before);
        folder.deleteRecursively();
    }
}
