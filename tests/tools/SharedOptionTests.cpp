// The options tarnova-render and tarnova-fit share mean the same in both: one table, run by each.

#include "../BuiltPaths.h"
#include "ToolTest.h"

namespace
{
struct Tool
{
    const char* name;
    const char* path;
    juce::StringArray base; // the rest of a good command line
};

// Render only applies and saves the settings; the fit fits band 2 to a small curve, keeping band 1
// as --state, --program and --set leave it.
const Tool tools[] {
    { "tarnova-render", built::renderTool, {} },
    { "tarnova-fit", built::fitTool, { "curve.csv", "--keep", "1", "--bands", "2" } },
};

struct Case
{
    const char* name;
    juce::StringArray arguments;
    int exitCode;
    const char* message; // in the output; for a failure its only line
    bool warned = false; // whether the output holds a warning
};

const Case cases[] {
    // Every file either tool writes needs --force to replace one.
    { "existing state", { "--save-state", "old.state" }, 1, "old.state: exists; give --force" },
    { "existing plot", { "--plot", "old.png" }, 1, "old.png: exists; give --force" },
    { "existing preset",
      { "--save-preset", "Old", "--preset-format", "vst3", "--preset-dir", "." },
      1,
      "Old.vstpreset: exists; give --force" },
    { "forced", { "--save-state", "old.state", "--plot", "old.png", "--force" }, 0, "" },

    // Blank and bad names are refused before anything is written.
    { "blank preset name",
      { "--save-state", "new.state", "--save-preset", " ", "--preset-format", "vst3", "--preset-dir", "." },
      1,
      "the preset name is empty" },
    { "preset name with a tab",
      { "--save-state", "new.state", "--save-preset", "Tab\there", "--preset-format", "vst3", "--preset-dir", "." },
      1,
      "the preset name holds control characters" },
    { "blank state file", { "--save-state", " " }, 2, "--save-state needs a file" },
    { "blank plot file", { "--plot", " " }, 2, "--plot needs a PNG file" },
    { "no preset format", { "--save-preset", "New" }, 2, "--save-preset needs --preset-format lv2,vst3,au" },
    { "preset format alone", { "--preset-format", "lv2" }, 2, "--preset-format and --preset-dir go with --save-preset" },
    { "plot size zero", { "--plot", "new.png", "--plot-size", "0x10" }, 2, "--plot-size must be between 1x1 and 10000x10000" },
    { "plot size not a number", { "--plot", "new.png", "--plot-size", "400x20px" }, 2, "--plot-size must be between 1x1 and 10000x10000" },
    { "plot size too large", { "--plot", "new.png", "--plot-size", "10001x10" }, 2, "--plot-size must be between 1x1 and 10000x10000" },
    { "plot size", { "--plot", "new.png", "--plot-size", "300x120" }, 0, "" },

    // One number parser.
    { "rate zero", { "--rate", "0" }, 2, "--rate needs a sample rate in Hz above 0" },
    { "rate not a number", { "--rate", "fast" }, 2, "--rate needs a sample rate in Hz above 0" },
    { "rate in exponent notation", { "--rate", "4.41e4" }, 0, "" },

    // A value inside a parameter's range is set without a word, even where its float is not it.
    { "Q 0.71", { "--set", "q1=0.71" }, 0, "" },
    { "Q 1.41", { "--set", "q1=1.41" }, 0, "" },
    { "lowest Q", { "--set", "q1=0.1" }, 0, "" },
    { "gain 3.3", { "--set", "gain1=3.3" }, 0, "" },
    { "gain -0.1", { "--set", "gain1=-0.1" }, 0, "" },
    { "gain too high", { "--set", "gain1=40" }, 0, "warning: gain1=40 is outside -24 to 24; clamped to 24", true },
    // Filter text as settings: what rounding changed is a note, not a warning; a set the bands cannot
    // play is refused with a pointer to the fit.
    { "filter text",
      { "--state", "filters.txt" },
      0,
      "note: filters.txt: rounding to the parameters' steps changes the response by at most" },
    { "filter text beyond the bands", { "--state", "six.txt" }, 2, "tarnova-fit" },
    { "unknown program", { "--program", "Shiny" }, 2, "unknown program 'Shiny'" },
    { "unknown parameter", { "--set", "gain9=3" }, 2, "unknown parameter 'gain9'" },
};
} // namespace

TEST_F (ToolFolderTest, SharedOptionsMeanTheSameInBothTools)
{
    file ("curve.csv").replaceWithText ("20,1\n1000,2\n20000,3\n");
    file ("old.state").replaceWithText ("old");
    file ("old.png").replaceWithText ("old");
    file ("Old.vstpreset").replaceWithText ("old");
    file ("filters.txt").replaceWithText ("Preamp: -3 dB\nFilter 1: ON PK Fc 1000 Hz Gain -3.04 dB Q 1.413\n");

    juce::String sixPeaks;

    for (int i = 1; i <= 6; ++i)
        sixPeaks << "Filter " << i << ": ON PK Fc " << 100 * i << " Hz Gain 1 dB Q 1\n";

    file ("six.txt").replaceWithText (sixPeaks);

    for (const auto& tool : tools)
    {
        for (const auto& c : cases)
        {
            const auto before = filesInFolder();
            auto arguments = tool.base;
            arguments.addArray (c.arguments);
            const auto run = runTool (tool.path, arguments, folder);
            const auto context = juce::String (tool.name) + ", " + c.name + ":\n" + run.output;

            EXPECT_EQ (run.exitCode, c.exitCode) << context;
            EXPECT_TRUE (run.output.contains (c.message)) << context;
            EXPECT_EQ (run.output.contains ("warning"), c.warned) << context;

            if (c.exitCode != 0)
            {
                EXPECT_TRUE (run.output.startsWith (juce::String (tool.name) + ": ")) << context;
                EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << context;
                EXPECT_EQ (filesInFolder(), before) << context;
            }

            // What a good run wrote is not in the way of the next.
            file ("new.png").deleteFile();
        }

        // The forced case replaced what was there.
        EXPECT_NE (file ("old.state").loadFileAsString(), "old") << tool.name;
        EXPECT_NE (file ("old.png").loadFileAsString(), "old") << tool.name;
        file ("old.state").replaceWithText ("old");
        file ("old.png").replaceWithText ("old");
    }
}
