// Runs the built tarnova-render on small generated files, as a user would.

#include "../BuiltPaths.h"
#include "../TestSignals.h"
#include "../tools/ToolTest.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace TestSignals;

namespace
{
// A default-made value has no channels, no samples and a rate of zero, and read() returns one for
// a file it cannot open, so the tests' checks fail on it instead of crashing.
struct Audio
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
    int bits = 0;
    bool floatingPoint = false;
};

// Returns the whole file decoded to float samples, along with the depth and sample type the file
// itself declares. Those two have to come from the reader, because the buffer is float whatever
// the file holds.
Audio read (const juce::File& file)
{
    // createReaderFor hands over ownership of the reader, and gives null when no registered format
    // recognises the file.
    std::unique_ptr<juce::AudioFormatReader> reader (audioFormats().createReaderFor (file));

    if (reader == nullptr)
        return {};

    Audio audio;
    // The buffer must have its full size before the read, which fills existing space and never
    // grows it. The casts to int are enough for the short files made here.
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    audio.rate = reader->sampleRate;
    audio.bits = (int) reader->bitsPerSample;
    audio.floatingPoint = reader->usesFloatingPointData;
    return audio;
}

// Takes the arguments by value, so a caller's list stays as it was. Warnings, notes and errors
// still reach the output under --quiet, and many tests below count or match those lines.
ToolRun render (juce::StringArray arguments)
{
    arguments.add ("--quiet");
    return runTool (built::renderTool, arguments);
}

// Adds nothing to ToolFolderTest; it gives these tests their suite name and PresetTest a base to
// build on.
struct RenderTest : ToolFolderTest
{
};

// Measures from sample `start` to the end of the buffer, so a filter's start-up transient can be
// left out. With 96000 samples and a start of 48000, the second half is what counts.
double rmsDb (const juce::AudioBuffer<float>& buffer, int start)
{
    return juce::Decibels::gainToDecibels (rms (buffer, 0, start, buffer.getNumSamples() - start));
}

// Leaves band 3 as the one band at work, a 6 dB peak at 1 kHz. It never sets enabled3, so it
// relies on that band being on by default. Tests copy the list and append to it, and a later --set
// for the same parameter overrides an earlier one.
const juce::StringArray onlyBand3Peak { "--set", "enabled1=0", "--set", "enabled2=0", "--set", "enabled4=0", "--set", "enabled5=0",
                                        "--set", "type3=Peak", "--set", "freq3=1000", "--set", "q3=1",       "--set", "gain3=6" };
} // namespace

TEST_F (RenderTest, PeakRaisesASineBySixDecibels)
{
    writeAudio (file ("tone.wav"), sine (2, 96000, 1000.0), 24);

    // A copy, because the shared list is const and other tests start from it too.
    auto arguments = onlyBand3Peak;
    arguments.addArray ({ file ("tone.wav").getFullPathName(), "-o", file ("louder.wav").getFullPathName() });
    const auto run = render (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto input = read (file ("tone.wav")), output = read (file ("louder.wav"));
    EXPECT_EQ (output.bits, 24);
    EXPECT_EQ (output.rate, sampleRate);
    // Fatal, because the level is computed from these samples next and an unreadable output comes
    // back from read() with no channels.
    ASSERT_EQ (output.samples.getNumChannels(), 2);
    // Comparing output with input cancels the sine's own level. At its centre frequency a peak
    // band gives exactly its set gain, so the difference must be 6 dB; the tolerance allows for
    // rounding to 24 bits.
    EXPECT_NEAR (rmsDb (output.samples, 48000) - rmsDb (input.samples, 48000), 6.0, 0.05);
}

TEST_F (RenderTest, BypassAndAllBandsOffReturnTheInputExactly)
{
    const auto input = noise (2, 20000);
    // 32-bit float holds the noise samples as they are, so a bit-for-bit comparison is possible;
    // an integer depth would round them on writing.
    writeAudio (file ("in.wav"), input, 32);

    // Besides the two ways of doing nothing, the cases cover the ways a setting can be written: a
    // program by name or by number, and a switch as on, off, 0 or false.
    const std::pair<const char*, juce::StringArray> cases[] {
        { "bypass", { "--program", "Vocal Clarity", "--set", "bypass=on" } },
        { "all off",
          { "--program", "3", "--set", "enabled1=0", "--set", "enabled2=0", "--set", "enabled3=off", "--set", "enabled4=0", "--set",
            "enabled5=false" } },
    };

    for (const auto& [name, settings] : cases)
    {
        auto arguments = settings;
        // The case name becomes the output's file name, so the two runs do not meet an existing
        // file. "all off.wav" also puts a space into a path argument.
        arguments.addArray ({ file ("in.wav").getFullPathName(), "-o", file (juce::String (name) + ".wav").getFullPathName() });
        const auto run = render (arguments);
        ASSERT_EQ (run.exitCode, 0) << name << ": " << run.output;

        const auto output = read (file (juce::String (name) + ".wav"));
        EXPECT_TRUE (output.floatingPoint) << name;
        EXPECT_TRUE (bitIdentical (output.samples, input)) << name;
    }
}

TEST_F (RenderTest, SavedStateReproducesThePluginsOutput)
{
    TarnovaAudioProcessor plugin;
    // The program is chosen before the single parameters are set, since loading one afterwards
    // could overwrite them.
    plugin.setCurrentProgram (2);
    setPlain (plugin, "gain3", 7.5f);
    setPlain (plugin, "type4", 2.0f);
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    ASSERT_TRUE (file ("song.tarnova").replaceWithData (state.getData(), state.getSize()));

    // This buffer starts as the input and becomes the expected output: process() works on it in
    // place further down, so it has to be written to in.wav before that.
    auto expected = noise (2, 30000, 77);
    writeAudio (file ("in.wav"), expected, 32);

    // One run loads the state, renders with it and saves it again, so both the sound and the saved
    // bytes can be checked against the same plug-in.
    const auto run = render ({ "--state", file ("song.tarnova").getFullPathName(), "--save-state", file ("again.tarnova").getFullPathName(),
                               file ("in.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The plug-in in a host: same rate, its own block size.
    plugin.setRateAndBufferSizeDetails (sampleRate, 512);
    // prepareToPlay does not itself store the rate that getSampleRate reports; the call before it
    // does, as a host would, so the two go together in this order.
    plugin.prepareToPlay (sampleRate, 512);
    process (plugin, expected, 512);

    // Exact equality also requires that the result does not depend on how the audio is cut into
    // blocks.
    EXPECT_TRUE (bitIdentical (read (file ("out.wav")).samples, expected));

    juce::MemoryBlock saved;
    ASSERT_TRUE (file ("again.tarnova").loadFileAsData (saved));
    EXPECT_EQ (saved, state);
}

TEST_F (RenderTest, ChannelsContainersAndDepthsAreKept)
{
    // `bits` is the depth of the input and `expectedBits` that of the output; they differ only
    // where `extra` asks for a conversion.
    struct Case
    {
        const char* name;
        int channels, bits;
        juce::StringArray extra;
        const char* outputName;
        int expectedBits;
    };

    // The first three cases give no format options, so container and depth must carry over from
    // the input. The last turns a 16-bit WAV into a 24-bit FLAC.
    const Case cases[] {
        { "mono.wav", 1, 16, {}, "mono-out.wav", 16 },
        { "stereo.aiff", 2, 24, {}, "stereo-out.aiff", 24 },
        { "stereo.flac", 2, 16, {}, "stereo-out.flac", 16 },
        { "convert.wav", 2, 16, { "--format", "flac", "--bits", "24" }, "convert-out.flac", 24 },
    };

    for (const auto& c : cases)
    {
        writeAudio (file (c.name), noise (c.channels, 4800, c.bits), c.bits, 44100.0);
        auto arguments = c.extra;
        arguments.addArray ({ file (c.name).getFullPathName(), "-o", file (c.outputName).getFullPathName() });
        const auto run = render (arguments);
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.output;

        const auto output = read (file (c.outputName));
        EXPECT_EQ (output.samples.getNumChannels(), c.channels) << c.name;
        // The length must match as well: neither a filter tail nor padding may be added at either
        // end.
        EXPECT_EQ (output.samples.getNumSamples(), 4800) << c.name;
        EXPECT_EQ (output.bits, c.expectedBits) << c.name;
        EXPECT_EQ (output.rate, 44100.0) << c.name;
    }
}

TEST_F (RenderTest, BatchIntoAFolderCarriesOnPastABadFile)
{
    writeAudio (file ("a.wav"), noise (2, 1000), 16);
    writeAudio (file ("b.wav"), noise (1, 1000), 16);
    // Broken on purpose and placed between two good inputs, so that out/b.wav can exist only if
    // the run went on after the failure.
    file ("broken.wav").replaceWithText ("not audio at all");

    // With several inputs, -o names a folder, which the tool creates, and each output keeps its
    // input's file name.
    const auto run = render ({ file ("a.wav").getFullPathName(), file ("broken.wav").getFullPathName(), file ("b.wav").getFullPathName(),
                               "-o", file ("out").getFullPathName() });

    // A single failed input is enough for exit code 1, even though the other two were rendered.
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("broken.wav: not a readable WAV, AIFF or FLAC file")) << run.output;
    // The exact list also shows that nothing was left at out/broken.wav.
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "a.wav", "b.wav", "broken.wav", "out/a.wav", "out/b.wav" }));
}

TEST_F (RenderTest, ParallelBatchMatchesASerialOneByteForByte)
{
    // Files of different lengths finish out of order; two broken ones report in between, and two
    // inputs of the same name share an output, which the later one wins under --force.
    juce::StringArray inputs;

    // Container, length, channels and depth all vary with i. For i = 3 the file is 3.flac, stereo,
    // 24-bit and 33000 samples long; for i = 4 it is 4.wav, mono, 16-bit and 28000 long.
    for (int i = 0; i < 8; ++i)
    {
        const auto name = juce::String (i) + (i % 3 == 0 ? ".flac" : ".wav");
        writeAudio (file (name), noise (1 + i % 2, 48000 - i * 5000, i), 16 + 8 * (i % 2));
        inputs.add (file (name).getFullPathName());
    }

    file ("bad-a.wav").replaceWithText ("not audio");
    file ("bad-b.wav").replaceWithText ("not audio either");
    // The second index counts the entry just inserted, so the final order is 0, 1, bad-a, 2, 3, 4,
    // bad-b, 5, 6, 7 and then again/1.wav.
    inputs.insert (2, file ("bad-a.wav").getFullPathName());
    inputs.insert (6, file ("bad-b.wav").getFullPathName());

    ASSERT_TRUE (file ("again").createDirectory());
    // Has the same file name as 1.wav above, so both map to one output. It is 3000 samples long
    // against 43000, and the length therefore tells which of them was kept.
    writeAudio (file ("again/1.wav"), noise (2, 3000, 99), 16);
    inputs.add (file ("again/1.wav").getFullPathName());

    // Both runs differ only in the job count and the output folder. Without --force the second
    // input named 1.wav would be refused, because its output already exists.
    const auto renderInto = [&] (const juce::String& outputFolder, const juce::String& jobs)
    {
        auto arguments = inputs;
        arguments.addArray ({ "--program", "Bright Air", "--force", "--jobs", jobs, "-o", file (outputFolder).getFullPathName() });
        return render (arguments);
    };

    const auto serial = renderInto ("serial", "1");
    const auto parallel = renderInto ("parallel", "4");

    EXPECT_EQ (serial.exitCode, 1);
    EXPECT_EQ (parallel.exitCode, 1);
    // Error lines must come out in the order of the inputs, not in the order the jobs finish. The
    // texts can be equal although the folders differ because they name the inputs, not the
    // outputs.
    EXPECT_EQ (parallel.output, serial.output);

    const auto lines = juce::StringArray::fromLines (serial.output.trim());
    // Fatal, because the two lines are indexed next. It also means that the eight good files and
    // the repeated name print nothing.
    ASSERT_EQ (lines.size(), 2) << serial.output;
    EXPECT_TRUE (lines[0].contains ("bad-a.wav")) << serial.output;
    EXPECT_TRUE (lines[1].contains ("bad-b.wav")) << serial.output;

    // Rebuilds the names from the loop above. 1.wav is among them, so the contested output has to
    // match between the two runs too.
    for (int i = 0; i < 8; ++i)
    {
        const auto name = juce::String (i) + (i % 3 == 0 ? ".flac" : ".wav");
        juce::MemoryBlock expected, actual;
        ASSERT_TRUE (file ("serial/" + name).loadFileAsData (expected)) << name;
        ASSERT_TRUE (file ("parallel/" + name).loadFileAsData (actual)) << name;
        EXPECT_EQ (actual, expected) << name;
    }

    EXPECT_EQ (read (file ("parallel/1.wav")).samples.getNumSamples(), 3000) << "the later of two inputs with one output wins";
}

TEST_F (RenderTest, BadRequestsFailClearlyAndLeaveNoPartialFiles)
{
    writeAudio (file ("in.wav"), noise (2, 2000), 16);
    writeAudio (file ("surround.wav"), noise (3, 2000), 16);
    writeAudio (file ("existing.wav"), noise (2, 10), 16);
    // Begins like a WAV header but has no valid structure behind it, so recognising the first four
    // letters is not enough.
    file ("text.wav").replaceWithText ("RIFF but not really");
    // Plain XML text without the binary wrapper that JUCE puts around a saved state.
    file ("state.bin").replaceWithText ("<PARAMS/>");

    // A WAV whose data stops early.
    writeAudio (file ("full.wav"), noise (2, 48000), 16);
    juce::MemoryBlock bytes;
    file ("full.wav").loadFileAsData (bytes);
    // The header survives and still announces 48000 stereo 16-bit frames, 192000 bytes of audio,
    // but only about a third of them follow.
    file ("cut.wav").replaceWithData (bytes.getData(), bytes.getSize() / 3);
    file ("full.wav").deleteFile();

    const auto in = file ("in.wav").getFullPathName();
    const auto out = file ("out.wav").getFullPathName();

    // Exit code 1 stands for trouble with an input or output file, 2 for a command line or state
    // that cannot be used. `message` is just a part of the expected line, as full paths vary from
    // run to run.
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    // The "unwritable folder" case asks for a folder below in.wav, which is a file, so creating it
    // fails whatever the user's rights are. "input as output" passes --force to show that it does
    // not lift that rule. Many cases can share one `out` path because none of them may create it.
    const Case cases[] {
        { "missing input", { file ("nothing.wav").getFullPathName(), "-o", out }, 1, "nothing.wav: no such file" },
        { "not audio", { file ("text.wav").getFullPathName(), "-o", out }, 1, "text.wav: not a readable WAV, AIFF or FLAC file" },
        { "truncated", { file ("cut.wav").getFullPathName(), "-o", out }, 1, "cut.wav: is truncated" },
        { "three channels", { file ("surround.wav").getFullPathName(), "-o", out }, 1, "only mono and stereo files" },
        { "unknown parameter", { "--set", "gain9=3", in, "-o", out }, 2, "unknown parameter 'gain9'" },
        { "not a number", { "--set", "gain2=loud", in, "-o", out }, 2, "'loud' is not a value for gain2" },
        { "unknown program", { "--program", "Shiny", in, "-o", out }, 2, "unknown program 'Shiny'" },
        { "not a state", { "--state", file ("state.bin").getFullPathName(), in, "-o", out }, 2, "is not a state saved by Tarnova" },
        { "existing output", { in, "-o", file ("existing.wav").getFullPathName() }, 1, "existing.wav: exists; give --force" },
        { "input as output", { in, "-o", in, "--force" }, 1, "is an input; inputs are never overwritten" },
        { "unwritable folder", { in, "-o", file ("in.wav").getChildFile ("x/out.wav").getFullPathName() }, 1, "cannot create this folder" },
        { "bit depth",
          { "--format", "flac", "--bits", "32", in, "-o", file ("out.flac").getFullPathName() },
          1,
          "FLAC cannot hold 32-bit" },
        { "no output", { in }, 2, "no output given" },
        { "unknown option", { "--louder", in, "-o", out }, 2, "unknown option --louder" },
        { "no jobs", { "--jobs", "0", in, "-o", out }, 2, "--jobs needs a number of files from 1 to 1024" },
    };

    // Taken after all inputs are in place and reused for each case, so a file left by one run
    // would show up at once.
    const auto before = filesInFolder();

    for (const auto& c : cases)
    {
        const auto run = render (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.name << ": " << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << c.name << ": " << run.output;
        // Exactly one line: no usage text, and no second message that follows from the first.
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << c.name << ": " << run.output;

        EXPECT_EQ (filesInFolder(), before) << c.name << " left files behind";
    }
}

TEST_F (RenderTest, OutOfRangeValuesAreClampedWithAWarning)
{
    writeAudio (file ("in.wav"), noise (2, 2000), 16);
    // One value lies above its range and one below, so both ends are covered: 40 becomes 24 and 5
    // becomes 20.
    const auto run =
        render ({ "--set", "gain3=40", "--set", "freq1=5", file ("in.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName() });

    // Clamping is a warning and not a failure, so the run still renders and ends with 0.
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("warning: gain3=40 is outside -24 to 24; clamped to 24")) << run.output;
    EXPECT_TRUE (run.output.contains ("warning: freq1=5 is outside 20 to 500; clamped to 20")) << run.output;
    EXPECT_TRUE (file ("out.wav").existsAsFile());

    // out.wav is there from the first run, so this one succeeds only because of --force.
    const auto forced = render ({ "--force", file ("in.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName() });
    EXPECT_EQ (forced.exitCode, 0) << forced.output;
}

TEST_F (RenderTest, ResponseMatchesTheBandDesigns)
{
    auto arguments = onlyBand3Peak;
    // No audio file is given: asking for the response is a complete job in itself. The frequencies
    // are out of order on purpose, as the answers must come in the order asked.
    arguments.addArray ({ "--response", "1000,20,20000" });
    const auto run = render (arguments);

    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The whole output is compared, not a part of it. At 20 Hz and 20 kHz the 1 kHz peak has faded
    // to less than the two printed decimals can show.
    EXPECT_EQ (run.output.trim(), "1000 Hz 6.00 dB\n20 Hz 0.00 dB\n20000 Hz 0.00 dB");
}

TEST_F (RenderTest, PlotDrawsTheResponseDisplay)
{
    auto arguments = onlyBand3Peak;
    // Follows the gain3=6 of the shared list, and the later value wins, so the curve peaks at 12
    // dB.
    arguments.addArray ({ "--set", "gain3=12", "--plot", file ("curve.png").getFullPathName(), "--plot-size", "400x200" });
    const auto run = render (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom (file ("curve.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 400);
    EXPECT_EQ (image.getHeight(), 200);

    // The +12 dB peak at 1 kHz reaches the +12 dB grid line, a quarter of the way down.
    const auto column = juce::roundToInt (400.0 * std::log (1000.0 / 20.0) / std::log (1000.0));
    // Starts one past the last row, so if no pixel of the curve's colour is found the check below
    // fails instead of passing by accident.
    auto highest = 200;

    // The axis is logarithmic from 20 Hz to 20 kHz, which puts 1 kHz at 400 * ln(50) / ln(1000),
    // about 226.5, so column 227. Columns 225 to 229 are scanned for pixels with blue above 220
    // and green from 129 to 187, and the topmost row is kept.
    for (int x = column - 2; x <= column + 2; ++x)
        for (int y = 0; y < 200; ++y)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getBlue() > 220 && std::abs (pixel.getGreen() - 0x9E) < 30)
                highest = juce::jmin (highest, y);

    // A quarter of 200 rows is row 50. Three rows either way leave room for the line's thickness
    // and smoothing.
    EXPECT_NEAR (highest, 50, 3);
}

//==============================================================================
namespace
{
juce::MemoryBlock stateOf (TarnovaAudioProcessor& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// A file that cannot be loaded yields an empty block, which then differs from any real state in
// the comparisons.
juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** A state as JUCE writes one (XML-in-binary), from any XML text. */
juce::MemoryBlock stateFromXml (const juce::String& xml)
{
    juce::MemoryBlock state;
    // parseXML gives null for malformed text and the result is dereferenced at once, so callers
    // must pass well-formed XML.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), state);
    return state;
}

// The 95 characters from space to tilde. Newline and tab are not among them, so a check on
// multi-line text has to add the newline itself.
const juce::String printableAscii (" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");

// Before each test, song.tarnova holds a known state and `state` the same bytes. Presets are then
// made from that file, read back through the tool and compared with `state`.
struct PresetTest : RenderTest
{
    juce::MemoryBlock state;

    void SetUp() override
    {
        // This override replaces the inherited SetUp, so it has to be called by hand, before
        // file() is used.
        RenderTest::SetUp();

        TarnovaAudioProcessor plugin;
        // The program comes first and three edits follow, a gain, a frequency and a switch, so a
        // reader that restored just the program would be noticed.
        plugin.setCurrentProgram (3);
        setPlain (plugin, "gain3", -7.5f);
        setPlain (plugin, "freq2", 333.0f);
        setPlain (plugin, "enabled4", 0.0f);
        state = stateOf (plugin);
        ASSERT_TRUE (file ("song.tarnova").replaceWithData (state.getData(), state.getSize()));
    }

    // `formats` is the comma-separated list for --preset-format. The presets folder is never made
    // by the tests; the tool has to create it.
    ToolRun savePresets (const juce::String& name, const juce::String& formats, juce::StringArray extra = {}) const
    {
        extra.addArray ({ "--state", file ("song.tarnova").getFullPathName(), "--save-preset", name, "--preset-format", formats,
                          "--preset-dir", file ("presets").getFullPathName() });
        return render (extra);
    }

    /** What tarnova-render reads from a preset, saved back as a state. */
    juce::MemoryBlock stateRead (const juce::File& preset) const
    {
        const auto back = file ("back.tarnova");
        // Otherwise the result of an earlier call would still be there, and would block this run's
        // output or be taken for it.
        back.deleteFile();
        const auto run = render ({ "--state", preset.getFullPathName(), "--save-state", back.getFullPathName() });
        // A non-fatal check, since GoogleTest's ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return contentsOf (back);
    }
};
} // namespace

TEST_F (PresetTest, EveryFormatReadsBackToTheSameState)
{
    const auto run = savePresets ("Bright Vocal", "lv2,vst3,au");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Checked before the first stateRead, which leaves back.tarnova in the folder.
    EXPECT_EQ (filesInFolder(),
               juce::StringArray ({ "presets/Bright Vocal.aupreset", "presets/Bright Vocal.lv2/Bright Vocal.ttl",
                                    "presets/Bright Vocal.lv2/manifest.ttl", "presets/Bright Vocal.vstpreset", "song.tarnova" }));

    // An LV2 preset can be named in three ways, by its bundle folder, by its own .ttl or by the
    // manifest, and each must lead to the same state.
    for (const auto* preset : { "Bright Vocal.aupreset", "Bright Vocal.vstpreset", "Bright Vocal.lv2", "Bright Vocal.lv2/Bright Vocal.ttl",
                                "Bright Vocal.lv2/manifest.ttl" })
        EXPECT_EQ (stateRead (file ("presets").getChildFile (preset)), state) << preset;

    // And from one format into another: an LV2 preset made from the VST3 one holds the same state.
    ASSERT_EQ (render ({ "--state", file ("presets/Bright Vocal.vstpreset").getFullPathName(), "--save-preset", "Converted",
                         "--preset-format", "lv2", "--preset-dir", file ("presets").getFullPathName() })
                   .exitCode,
               0);
    EXPECT_EQ (stateRead (file ("presets/Converted.lv2")), state);
}

TEST_F (PresetTest, AuPresetHoldsTheKeysJucesAuClientReads)
{
    // The ampersand and quotes are special in XML, so the name survives only if it is escaped on
    // writing.
    ASSERT_EQ (savePresets ("Air & \"Space\"", "au").exitCode, 0);

    // Searched for by extension because the tool replaces characters such as quotes in file names.
    const auto files = file ("presets").findChildFiles (juce::File::findFiles, false, "*.aupreset");
    ASSERT_EQ (files.size(), 1);
    const auto plist = juce::parseXML (files[0]);
    ASSERT_NE (plist, nullptr);
    ASSERT_TRUE (plist->hasTagName ("plist"));
    const auto* dictionary = plist->getChildByName ("dict");
    ASSERT_NE (dictionary, nullptr);

    std::map<juce::String, const juce::XmlElement*> entries;

    // A plist dictionary is a flat row of key, value, key, value, so each step moves two elements
    // on. The step relies on the value being there: the check in the body leaves the test before a
    // missing one could be dereferenced.
    for (const auto* key = dictionary->getFirstChildElement(); key != nullptr; key = key->getNextElement()->getNextElement())
    {
        ASSERT_TRUE (key->hasTagName ("key"));
        ASSERT_NE (key->getNextElement(), nullptr);
        entries[key->getAllSubText()] = key->getNextElement();
    }

    // An AU host restores a preset only when version, type, subtype and manufacturer match the unit:
    // an effect ('aufx'), subtype 'Trnv', manufacturer 'Vrnk'.
    const std::pair<const char*, juce::int64> integers[] { { "version", 0 },
                                                           { "type", 0x61756678 },
                                                           { "subtype", 0x54726e76 },
                                                           { "manufacturer", 0x56726e6b } };

    for (const auto& [key, value] : integers)
    {
        // Comes before the lookups because operator[] on a map would insert a null pointer for a
        // missing key, and the next line would dereference it.
        ASSERT_EQ (entries.count (key), 1u) << key;
        EXPECT_TRUE (entries[key]->hasTagName ("integer")) << key;
        // The file stores these as decimal text; 0x54726e76 for the subtype, for example, stands
        // there as 1416785526.
        EXPECT_EQ (entries[key]->getAllSubText().getLargeIntValue(), value) << key;
    }

    ASSERT_EQ (entries.count ("name"), 1u);
    EXPECT_EQ (entries["name"]->getAllSubText(), "Air & \"Space\"");

    // JUCE's AU client hands the data under "jucePluginState" to setStateInformation as it is.
    ASSERT_EQ (entries.count ("jucePluginState"), 1u);
    ASSERT_TRUE (entries["jucePluginState"]->hasTagName ("data"));
    juce::MemoryOutputStream decoded;
    // Trimmed because line breaks or indentation around the text are legal in a plist, while the
    // decoder rejects characters outside Base64.
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, entries["jucePluginState"]->getAllSubText().trim()));
    EXPECT_EQ (decoded.getMemoryBlock(), state);
}

TEST_F (PresetTest, NamesBecomeSafeFileNamesAndEscapedLabels)
{
    struct Case
    {
        const char* name;
        const char* stem; // "*" stands for the name's hash
    };

    // A hash is added only when the name had to change, so "Kick/Snare" cannot collide with a
    // preset really called "Kick_Snare". Each replaced character becomes one underscore, non-ASCII
    // letters included. A dot is replaced only at the start, which turns ".." into "_.".
    const Case cases[] {
        { "Warm (v2), +3 dB", "Warm (v2), +3 dB" },
        { "Kick/Snare", "Kick_Snare-*" },
        { "Kick_Snare", "Kick_Snare" },
        { "\"Quoted\" \\ back", "_Quoted_ _ back-*" },
        { "Über wärme", "_ber w_rme-*" },
        { "..", "_.-*" },
        { ".hidden", "_hidden-*" },
        { "a:b*c?d<e>f|g%h", "a_b_c_d_e_f_g_h-*" },
    };

    for (const auto& c : cases)
    {
        // The plain const char* constructor of juce::String expects ASCII, so the umlauts need the
        // explicit UTF-8 conversion.
        const auto name = juce::String::fromUTF8 (c.name);
        // Empties the folder so that the count of three below belongs to this case alone.
        file ("presets").deleteRecursively();
        const auto run = savePresets (name, "lv2,vst3,au");
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.output;

        // Not recursive, so the LV2 bundle counts as one folder next to the two preset files.
        const auto written = file ("presets").findChildFiles (juce::File::findFilesAndDirectories, false);
        ASSERT_EQ (written.size(), 3) << c.name;

        for (const auto& preset : written)
        {
            const auto stem = preset.getFileNameWithoutExtension();
            // The comparison is case-sensitive, and the star in a stem matches any hash. A stem
            // without a star must match exactly, which proves that no hash was added.
            EXPECT_TRUE (stem.matchesWildcard (juce::String::fromUTF8 (c.stem), false)) << c.name << " -> " << stem;
            EXPECT_TRUE (stem.containsOnly (printableAscii)) << c.name << " -> " << stem;
            EXPECT_EQ (stateRead (preset), state) << c.name << " -> " << preset.getFileName();
        }

        // The label keeps the whole name, escaped for Turtle in plain ASCII.
        const auto turtle = file ("presets").findChildFiles (juce::File::findFiles, true, "*.ttl");
        // The search gives no promised order for the bundle's two .ttl files, so the one that is
        // not the manifest is picked by name.
        const auto presetTurtle = turtle[0].getFileName() == "manifest.ttl" ? turtle[1] : turtle[0];
        const auto text = presetTurtle.loadFileAsString();
        EXPECT_TRUE (text.containsOnly (printableAscii + "\n")) << c.name;
    }

    // Names that differ only in the characters replaced still get files of their own.
    file ("presets").deleteRecursively();
    ASSERT_EQ (savePresets ("A/B", "vst3").exitCode, 0);
    ASSERT_EQ (savePresets ("A:B", "vst3").exitCode, 0);
    // Both names become A_B before the hash, so only the hash of the full original name keeps them
    // apart. No --force is given, and a collision would already fail the second save.
    EXPECT_EQ (file ("presets").getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (PresetTest, ExistingPresetsAreKeptWithoutForce)
{
    ASSERT_EQ (savePresets ("Mine", "vst3").exitCode, 0);
    // The later runs use the Init program instead of song.tarnova, so comparing with these bytes
    // shows whether the file was replaced.
    const auto first = contentsOf (file ("presets/Mine.vstpreset"));

    // One preset in the way stops every format: nothing is written.
    const auto refused = render ({ "--program", "Init", "--save-preset", "Mine", "--preset-format", "lv2,vst3,au", "--preset-dir",
                                   file ("presets").getFullPathName() });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("Mine.vstpreset: exists; give --force")) << refused.output;
    // The LV2 and AU files were free to be written, yet must be absent: all targets are checked
    // before the first is created.
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "presets/Mine.vstpreset", "song.tarnova" }));
    EXPECT_EQ (contentsOf (file ("presets/Mine.vstpreset")), first);

    const auto forced = render ({ "--program", "Init", "--save-preset", "Mine", "--preset-format", "lv2,vst3,au", "--preset-dir",
                                  file ("presets").getFullPathName(), "--force" });
    ASSERT_EQ (forced.exitCode, 0) << forced.output;
    EXPECT_NE (contentsOf (file ("presets/Mine.vstpreset")), first);
    // Three preset files and the bundle's manifest, plus song.tarnova.
    EXPECT_EQ (filesInFolder().size(), 5) << filesInFolder().joinIntoString (" ");
}

TEST_F (PresetTest, BadPresetsAndRequestsFailWithOneLineAndWriteNothing)
{
    // Valid presets come first; most of the bad ones below are made by damaging a copy in one
    // place, so each fails for one known reason.
    ASSERT_EQ (savePresets ("Good", "lv2,vst3,au").exitCode, 0);
    const auto vst3 = contentsOf (file ("presets/Good.vstpreset"));
    const auto au = file ("presets/Good.aupreset").loadFileAsString();
    const auto ttl = file ("presets/Good.lv2/Good.ttl").loadFileAsString();

    // Overwrites bytes in a copy of the VST3 preset without changing its length. The count comes
    // from strlen, so the patch cannot contain a zero byte, and it must end inside the file. The
    // header has the version at byte 4, the 32-character class ID at 8, and the state data
    // normally starts at 48.
    const auto patched = [&] (size_t offset, const char* bytes)
    {
        auto copy = vst3;
        std::memcpy (copy.begin() + offset, bytes, std::strlen (bytes));
        return copy;
    };

    // Swaps the text between the first <data> and </data> for another state in Base64, leaving the
    // rest of the preset valid. The 6 is the length of "<data>".
    const auto auWithState = [&] (const juce::MemoryBlock& other)
    {
        return au.replaceSection (au.indexOf ("<data>") + 6, au.indexOf ("</data>") - au.indexOf ("<data>") - 6,
                                  juce::Base64::toBase64 (other.getData(), other.getSize()));
    };

    const auto futureState = stateFromXml (R"(<PARAMS version="7"><PARAM id="gain3" value="1"/></PARAMS>)");
    // Has Tarnova's root tag and a version it knows, so only the foreign parameter id can give it
    // away.
    const auto otherPluginsState = stateFromXml (R"(<PARAMS version="1"><PARAM id="drive" value="1"/></PARAMS>)");

    struct Bad
    {
        const char* fileName;
        juce::MemoryBlock contents;
        const char* message;
    };

    // Copies the UTF-8 bytes without the terminating zero, as they would stand in a file.
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    // Thirty bytes end inside the 48-byte VST3 header, while dropping the last ten damages the
    // chunk list at the end. The version is a little-endian integer, so one byte of 2 at offset 4
    // makes it version 2. Adding 1 to 1416785526 turns the last letter of the subtype from v to w,
    // hence 'Trnw' in the message. The same foreign and future states also appear unwrapped as
    // .tarnova files, with messages of their own.
    const Bad cases[] {
        { "cut.vstpreset", { vst3.getData(), 30 }, "is a truncated VST3 preset" },
        { "cut-list.vstpreset", { vst3.getData(), vst3.getSize() - 10 }, "is a truncated VST3 preset" },
        { "other.vstpreset", patched (8, "0123456789ABCDEF0123456789ABCDEF"),
          "is a VST3 preset of another plug-in (class ID 0123456789ABCDEF" },
        { "future.vstpreset", patched (4, "\x02"), "is a VST3 preset of unknown version 2" },
        { "foreign.vstpreset", patched (48, "XYZ!"), "holds a state that is not Tarnova's" },
        { "cut.aupreset", text (au.substring (0, au.length() / 2)), "is a truncated or damaged AU preset" },
        { "other.aupreset", text (au.replace ("1416785526", "1416785527")),
          "is an AU preset of another plug-in (type aufx, subtype Trnw, manufacturer Vrnk)" },
        { "future.aupreset", text (au.replace ("<integer>0</integer>", "<integer>5</integer>")), "is an AU preset of unknown version 5" },
        { "empty.aupreset", text (au.replace ("jucePluginState", "otherState")), "is an AU preset without Tarnova's state" },
        { "future-state.aupreset", text (auWithState (futureState)), "holds a Tarnova state of unknown version 7" },
        { "foreign-state.aupreset", text (auWithState (otherPluginsState)), "holds a state that is not Tarnova's" },
        { "cut.ttl", text (ttl.substring (0, ttl.length() / 2)), "is not readable Turtle" },
        { "other.ttl", text (ttl.replace ("lv2:appliesTo <urn:vornik:tarnova>", "lv2:appliesTo <urn:example:other>")),
          "is an LV2 preset of another plug-in <urn:example:other>" },
        { "future.tarnova", futureState, "is a Tarnova state of unknown version 7" },
        { "foreign.tarnova", otherPluginsState, "is not a state saved by Tarnova" },
    };

    for (const auto& c : cases)
        ASSERT_TRUE (file (c.fileName).replaceWithData (c.contents.getData(), c.contents.getSize()));

    // A bundle of another plug-in's presets, and a folder with no manifest at all.
    ASSERT_TRUE (file ("others.lv2").createDirectory());
    // Names p.ttl, which is never created: the plug-in in the manifest is already enough to turn
    // the bundle away.
    file ("others.lv2/manifest.ttl")
        .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                          "<p.ttl> a pset:Preset ; lv2:appliesTo <urn:example:other> .\n");
    ASSERT_TRUE (file ("empty.lv2").createDirectory());
    // Readable Turtle that lists no preset, which must be told apart from a folder without a
    // manifest.
    file ("empty.lv2/manifest.ttl").replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n");
    ASSERT_TRUE (file ("nothing.lv2").createDirectory());

    struct Request
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String message;
    };

    std::vector<Request> requests;

    // Each damaged file is tried as --state. It must end with exit code 2, and the message must
    // begin with the file's name.
    for (const auto& c : cases)
        requests.push_back ({ { "--state", file (c.fileName).getFullPathName() }, 2, juce::String (c.fileName) + ": " + c.message });

    const auto presetDir = file ("presets").getFullPathName();
    // Builds the arguments without --state, so these requests depend only on the name, the formats
    // and the folder.
    const auto save = [&] (const char* name, const char* formats, const juce::String& into) -> juce::StringArray
    { return { "--save-preset", juce::String::fromUTF8 (name), "--preset-format", formats, "--preset-dir", into }; };

    // For "au,vst3" both targets exist, but only the first one listed is reported, which keeps the
    // output to one line. song.tarnova/sub lies below a file, so that folder can never be created.
    requests.insert (
        requests.end(),
        {
            { { "--state", file ("others.lv2").getFullPathName() },
              2,
              "others.lv2: is an LV2 preset of another plug-in <urn:example:other>" },
            { { "--state", file ("empty.lv2").getFullPathName() }, 2, "empty.lv2: holds no Tarnova preset" },
            { { "--state", file ("nothing.lv2").getFullPathName() }, 2, "nothing.lv2: is not an LV2 bundle (no readable manifest.ttl)" },
            { save ("  ", "vst3", presetDir), 1, "the preset name is empty" },
            { save ("Tab\there", "vst3", presetDir), 1, "the preset name holds control characters" },
            { save ("x", "lv2,au", file ("song.tarnova/sub").getFullPathName()), 1, "cannot create this folder" },
            { save ("Good", "au,vst3", presetDir), 1, "Good.aupreset: exists; give --force" },
            { save ("x", "lv2,mp3", presetDir), 2, "--preset-format: unknown preset format 'mp3' (lv2, vst3, au or apo)" },
            { save ("x", "vst3,vst3", presetDir), 2, "--preset-format: preset format 'vst3' given twice" },
            { { "--save-preset", "x" }, 2, "--save-preset needs --preset-format lv2,vst3,au" },
            { { "--preset-format", "lv2" }, 2, "--preset-format and --preset-dir go with --save-preset" },
        });

    // Taken once all the damaged files exist, so that only what the runs themselves leave behind
    // can differ.
    const auto before = filesInFolder();

    for (const auto& r : requests)
    {
        const auto run = render (r.arguments);
        EXPECT_EQ (run.exitCode, r.exitCode) << r.message << ": " << run.output;
        EXPECT_TRUE (run.output.contains (r.message)) << r.message << ": " << run.output;
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;
        EXPECT_EQ (filesInFolder(), before) << r.message << " left files behind";
    }
}

TEST_F (RenderTest, HelpListsThePresetOptions)
{
    const auto run = render ({ "--help" });
    ASSERT_EQ (run.exitCode, 0);

    for (const auto* option : { "--save-preset NAME", "--preset-format LIST", "--preset-dir DIR", ".vstpreset", ".aupreset" })
        EXPECT_TRUE (run.output.contains (option)) << option;
}

TEST_F (RenderTest, RewsFilterExportIsReadAsStateFromAFileOrStandardInput)
{
    // Imitates an export with decimal commas, "6,00" and "1,000", which must be read as 6 dB and a
    // Q of 1. The second filter is marked ON but has the type None, so it must add nothing to the
    // response.
    file ("rew.txt").replaceWithText ("Filter Settings file\n\nRoom EQ V5.31.3\nDated: Jan 8, 2025 11:32:39 AM\n\nNotes:92.7\n\n"
                                      "Equaliser: DSP 8x8\nRMS Average bassMax\n"
                                      "Filter  1: ON  PK       Fc   1000 Hz  Gain   6,00 dB  Q  1,000\n"
                                      "Filter  2: ON  None\n");
    const juce::StringArray response { "--response", "1000,20,20000" };

    auto fromFile = response;
    fromFile.addArray ({ "--state", file ("rew.txt").getFullPathName() });
    const auto run = render (fromFile);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Looks for a part of the output, because the note checked next is printed as well. The 0.00
    // dB at both ends shows that no other band is shaping the sound.
    EXPECT_TRUE (run.output.contains ("1000 Hz 6.00 dB\n20 Hz 0.00 dB\n20000 Hz 0.00 dB")) << run.output;
    EXPECT_TRUE (run.output.contains ("tarnova-render: note: rew.txt: rounding to the parameters' steps changes the response by at most "
                                      "0.00 dB; the export is for REW's equaliser 'DSP 8x8'"))
        << run.output;

    // Runs in the test's folder so that cat finds rew.txt by its bare name, and quotes the tool's
    // path in case it contains spaces. A lone dash after --state means standard input.
    const auto piped = runTool (
        "/bin/sh", { "-c", "cat rew.txt | '" + juce::String (built::renderTool) + "' --state - --response 1000,20,20000" }, folder);
    // A pipeline's exit status is that of its last command, so this is the tool's own code and not
    // that of cat.
    ASSERT_EQ (piped.exitCode, 0) << piped.output;
    EXPECT_TRUE (piped.output.contains ("1000 Hz 6.00 dB\n20 Hz 0.00 dB\n20000 Hz 0.00 dB")) << piped.output;
}
