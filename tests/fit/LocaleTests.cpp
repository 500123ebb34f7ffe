// The tools' readers and writers in a process whose locale writes "1.234,5", as a host's may be.

#include "../CommaDecimalLocale.h"
#include "../tools/ToolTest.h"

#include <CurveFile.h>
#include <EqualiserSettings.h>
#include <ParametricFilters.h>
#include <PluginProcessor.h>

#include <gtest/gtest.h>

namespace
{
/** What the tools read and write: the numbers read from a filter text and a curve, and the texts of
    every preset format and of a response.
*/
struct ToolIo
{
    // filterNumbers holds the preamp first, then frequency, gain and Q of each filter in turn.
    // curveNumbers holds the frequencies, then the levels.
    std::vector<double> filterNumbers, curveNumbers;
    juce::StringArray writtenTexts;
};

// Runs the same inputs through the readers and writers under whatever locale is in effect. Each
// call needs a folder of its own, because what lies in the folder afterwards becomes part of the
// result.
ToolIo readAndWrite (const juce::File& folder)
{
    ToolIo io;

    const auto filters = ParametricFilters::parse ("Preamp: -3.5 dB\n"
                                                   "Filter 1: ON PK Fc 1234.5 Hz Gain -2.25 dB Q 1.41\n"
                                                   "Filter 2: ON LSC Fc 105 Hz Gain 4.5 dB Q 0.71\n");
    EXPECT_TRUE (filters.ok()) << filters.error;
    io.filterNumbers.push_back (filters.set.preampDb);

    for (const auto& filter : filters.set.filters)
        io.filterNumbers.insert (io.filterNumbers.end(), { filter.section.frequency, filter.section.gainDb, filter.section.q });

    // 0.5e1 puts an exponent behind a decimal point, so a reader that stops at the point gets 0
    // instead of 5.
    const auto curve = CurveFile::parse ("frequency;level\n20;1.5\n1000.25;-2.125\n20000;0.5e1\n");
    EXPECT_TRUE (curve.error.isEmpty()) << curve.error;
    io.curveNumbers = curve.curve.frequencies;
    io.curveNumbers.insert (io.curveNumbers.end(), curve.curve.levelsDb.begin(), curve.curve.levelsDb.end());

    TarnovaAudioProcessor processor;
    processor.setCurrentProgram (1);

    for (const auto* setting : { "freq3=2945", "q3=1.46", "gain3=-7.5", "gain2=-24" })
        EXPECT_TRUE (EqualiserSettings::applySetting (processor, setting).isEmpty()) << setting;

    const auto written = EqualiserSettings::savePresets (
        processor, "Locale", { Presets::Format::lv2, Presets::Format::vst3, Presets::Format::au, Presets::Format::apo }, folder, false);
    EXPECT_TRUE (written.ok()) << written.error;

    // Paths are taken relative to the folder, so that runs into "c" and "comma" can give equal
    // texts.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
        io.writtenTexts.add (file.getRelativePathFrom (folder) + ": " + file.loadFileAsString());

    // The order in which a folder lists its files is not fixed, so they are sorted before the
    // comparison. The response and the listing are added afterwards and stay last.
    io.writtenTexts.sort (false);
    io.writtenTexts.add (EqualiserSettings::response (processor, { 100.0, 1234.5, 10000.0 }, 48000.0));
    io.writtenTexts.add (EqualiserSettings::listing (processor));
    return io;
}

struct ToolLocaleTest : ToolFolderTest
{
};
} // namespace

TEST_F (ToolLocaleTest, FilterTextCurvesPresetsAndResponsesAreTheSameUnderACommaDecimalLocale)
{
    // The reference run has to finish before the comma locale is constructed.
    const auto underC = readAndWrite (file ("c"));

    CommaDecimalLocale comma;
    ASSERT_TRUE (comma.isInEffect()) << "the locale " << CommaDecimalLocale::name << " is missing; scripts/setup.sh installs it";

    const auto underComma = readAndWrite (file ("comma"));

    EXPECT_EQ (underComma.filterNumbers, underC.filterNumbers);
    EXPECT_EQ (underComma.curveNumbers, underC.curveNumbers);
    EXPECT_EQ (underComma.writtenTexts, underC.writtenTexts);
    // Two runs that misread alike would still be equal, so the values themselves are checked too.
    EXPECT_EQ (underC.filterNumbers, (std::vector<double> { -3.5, 1234.5, -2.25, 1.41, 105.0, 4.5, 0.71 }));
    EXPECT_EQ (underC.writtenTexts.size(), 7) << "five preset files, the response and the listing";
}
