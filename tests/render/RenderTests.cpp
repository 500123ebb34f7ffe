// Runs the built tarnova-render on small generated files, as a user would.

#include "../TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace TestSignals;

namespace
{
struct Audio
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
    int bits = 0;
    bool floatingPoint = false;
};

struct Run
{
    int exitCode;
    juce::String output;
};

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;

    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();

    return manager;
}

void write (const juce::File& file, const juce::AudioBuffer<float>& samples, int bits = 32, double rate = sampleRate)
{
    file.deleteFile();
    auto* format = formats().findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);
    auto stream = file.createOutputStream();

    JUCE_BEGIN_IGNORE_DEPRECATION_WARNINGS
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    JUCE_END_IGNORE_DEPRECATION_WARNINGS

    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

Audio read (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));

    if (reader == nullptr)
        return {};

    Audio audio;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    audio.rate = reader->sampleRate;
    audio.bits = (int) reader->bitsPerSample;
    audio.floatingPoint = reader->usesFloatingPointData;
    return audio;
}

Run render (juce::StringArray arguments)
{
    arguments.insert (0, TARNOVA_RENDER_PATH);
    arguments.add ("--quiet");
    juce::ChildProcess process;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " + arguments[0] };

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

/** A fresh folder per test, removed afterwards. */
struct RenderTest : ::testing::Test
{
    juce::File folder = juce::File::createTempFile ("tarnova-render-test");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            names.add (entry.getFile().getRelativePathFrom (folder));

        names.sort (false);
        return names;
    }
};

double rmsDb (const juce::AudioBuffer<float>& buffer, int start)
{
    return juce::Decibels::gainToDecibels (rms (buffer, 0, start, buffer.getNumSamples() - start));
}

const juce::StringArray onlyBand3Peak { "--set", "enabled1=0", "--set", "enabled2=0", "--set", "enabled4=0", "--set", "enabled5=0",
                                        "--set", "type3=Peak", "--set", "freq3=1000", "--set", "q3=1",       "--set", "gain3=6" };
} // namespace

TEST_F (RenderTest, PeakRaisesASineBySixDecibels)
{
    write (file ("tone.wav"), sine (2, 96000, 1000.0), 24);

    auto arguments = onlyBand3Peak;
    arguments.addArray ({ file ("tone.wav").getFullPathName(), "-o", file ("louder.wav").getFullPathName() });
    const auto run = render (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto input = read (file ("tone.wav")), output = read (file ("louder.wav"));
    EXPECT_EQ (output.bits, 24);
    EXPECT_EQ (output.rate, sampleRate);
    ASSERT_EQ (output.samples.getNumChannels(), 2);
    EXPECT_NEAR (rmsDb (output.samples, 48000) - rmsDb (input.samples, 48000), 6.0, 0.05);
}

TEST_F (RenderTest, BypassAndAllBandsOffReturnTheInputExactly)
{
    const auto input = noise (2, 20000);
    write (file ("in.wav"), input, 32);

    const std::pair<const char*, juce::StringArray> cases[] {
        { "bypass", { "--program", "Vocal Clarity", "--set", "bypass=on" } },
        { "all off",
          { "--program", "3", "--set", "enabled1=0", "--set", "enabled2=0", "--set", "enabled3=off", "--set", "enabled4=0", "--set",
            "enabled5=false" } },
    };

    for (const auto& [name, settings] : cases)
    {
        auto arguments = settings;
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
    plugin.setCurrentProgram (2);
    setPlain (plugin, "gain3", 7.5f);
    setPlain (plugin, "type4", 2.0f);
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    ASSERT_TRUE (file ("song.tarnova").replaceWithData (state.getData(), state.getSize()));

    auto expected = noise (2, 30000, 77);
    write (file ("in.wav"), expected, 32);

    const auto run = render ({ "--state", file ("song.tarnova").getFullPathName(), "--save-state", file ("again.tarnova").getFullPathName(),
                               file ("in.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The plug-in in a host: same rate, its own block size.
    plugin.setRateAndBufferSizeDetails (sampleRate, 512);
    plugin.prepareToPlay (sampleRate, 512);
    process (plugin, expected, 512);

    EXPECT_TRUE (bitIdentical (read (file ("out.wav")).samples, expected));

    juce::MemoryBlock saved;
    ASSERT_TRUE (file ("again.tarnova").loadFileAsData (saved));
    EXPECT_EQ (saved, state);
}

TEST_F (RenderTest, ChannelsContainersAndDepthsAreKept)
{
    struct Case
    {
        const char* name;
        int channels, bits;
        juce::StringArray extra;
        const char* outputName;
        int expectedBits;
    };

    const Case cases[] {
        { "mono.wav", 1, 16, {}, "mono-out.wav", 16 },
        { "stereo.aiff", 2, 24, {}, "stereo-out.aiff", 24 },
        { "stereo.flac", 2, 16, {}, "stereo-out.flac", 16 },
        { "convert.wav", 2, 16, { "--format", "flac", "--bits", "24" }, "convert-out.flac", 24 },
    };

    for (const auto& c : cases)
    {
        write (file (c.name), noise (c.channels, 4800, c.bits), c.bits, 44100.0);
        auto arguments = c.extra;
        arguments.addArray ({ file (c.name).getFullPathName(), "-o", file (c.outputName).getFullPathName() });
        const auto run = render (arguments);
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.output;

        const auto output = read (file (c.outputName));
        EXPECT_EQ (output.samples.getNumChannels(), c.channels) << c.name;
        EXPECT_EQ (output.samples.getNumSamples(), 4800) << c.name;
        EXPECT_EQ (output.bits, c.expectedBits) << c.name;
        EXPECT_EQ (output.rate, 44100.0) << c.name;
    }
}

TEST_F (RenderTest, BatchIntoAFolderCarriesOnPastABadFile)
{
    write (file ("a.wav"), noise (2, 1000), 16);
    write (file ("b.wav"), noise (1, 1000), 16);
    file ("broken.wav").replaceWithText ("not audio at all");

    const auto run = render ({ file ("a.wav").getFullPathName(), file ("broken.wav").getFullPathName(), file ("b.wav").getFullPathName(),
                               "-o", file ("out").getFullPathName() });

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("broken.wav: not a readable WAV, AIFF or FLAC file")) << run.output;
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "a.wav", "b.wav", "broken.wav", "out/a.wav", "out/b.wav" }));
}

TEST_F (RenderTest, ParallelBatchMatchesASerialOneByteForByte)
{
    // Files of different lengths finish out of order; two broken ones report in between, and two
    // inputs of the same name share an output, which the later one wins under --force.
    juce::StringArray inputs;

    for (int i = 0; i < 8; ++i)
    {
        const auto name = juce::String (i) + (i % 3 == 0 ? ".flac" : ".wav");
        write (file (name), noise (1 + i % 2, 48000 - i * 5000, i), 16 + 8 * (i % 2));
        inputs.add (file (name).getFullPathName());
    }

    file ("bad-a.wav").replaceWithText ("not audio");
    file ("bad-b.wav").replaceWithText ("not audio either");
    inputs.insert (2, file ("bad-a.wav").getFullPathName());
    inputs.insert (6, file ("bad-b.wav").getFullPathName());

    ASSERT_TRUE (file ("again").createDirectory());
    write (file ("again/1.wav"), noise (2, 3000, 99), 16);
    inputs.add (file ("again/1.wav").getFullPathName());

    const auto renderInto = [&] (const juce::String& folder, const juce::String& jobs)
    {
        auto arguments = inputs;
        arguments.addArray ({ "--program", "Bright Air", "--force", "--jobs", jobs, "-o", file (folder).getFullPathName() });
        return render (arguments);
    };

    const auto serial = renderInto ("serial", "1");
    const auto parallel = renderInto ("parallel", "4");

    EXPECT_EQ (serial.exitCode, 1);
    EXPECT_EQ (parallel.exitCode, 1);
    EXPECT_EQ (parallel.output, serial.output);

    const auto lines = juce::StringArray::fromLines (serial.output.trim());
    ASSERT_EQ (lines.size(), 2) << serial.output;
    EXPECT_TRUE (lines[0].contains ("bad-a.wav")) << serial.output;
    EXPECT_TRUE (lines[1].contains ("bad-b.wav")) << serial.output;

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
    write (file ("in.wav"), noise (2, 2000), 16);
    write (file ("surround.wav"), noise (3, 2000), 16);
    write (file ("existing.wav"), noise (2, 10), 16);
    file ("text.wav").replaceWithText ("RIFF but not really");
    file ("state.bin").replaceWithText ("<PARAMS/>");

    // A WAV whose data stops early.
    write (file ("full.wav"), noise (2, 48000), 16);
    juce::MemoryBlock bytes;
    file ("full.wav").loadFileAsData (bytes);
    file ("cut.wav").replaceWithData (bytes.getData(), bytes.getSize() / 3);
    file ("full.wav").deleteFile();

    const auto in = file ("in.wav").getFullPathName();
    const auto out = file ("out.wav").getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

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

    const auto before = filesInFolder();

    for (const auto& c : cases)
    {
        const auto run = render (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.name << ": " << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << c.name << ": " << run.output;
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << c.name << ": " << run.output;

        EXPECT_EQ (filesInFolder(), before) << c.name << " left files behind";
    }
}

TEST_F (RenderTest, OutOfRangeValuesAreClampedWithAWarning)
{
    write (file ("in.wav"), noise (2, 2000), 16);
    const auto run =
        render ({ "--set", "gain3=40", "--set", "freq1=5", file ("in.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName() });

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("warning: gain3=40 is outside -24 to 24; clamped to 24")) << run.output;
    EXPECT_TRUE (run.output.contains ("warning: freq1=5 is outside 20 to 500; clamped to 20")) << run.output;
    EXPECT_TRUE (file ("out.wav").existsAsFile());

    const auto forced = render ({ "--force", file ("in.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName() });
    EXPECT_EQ (forced.exitCode, 0) << forced.output;
}

TEST_F (RenderTest, ResponseMatchesTheBandDesigns)
{
    auto arguments = onlyBand3Peak;
    arguments.addArray ({ "--response", "1000,20,20000" });
    const auto run = render (arguments);

    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output.trim(), "1000 Hz 6.00 dB\n20 Hz 0.00 dB\n20000 Hz 0.00 dB");
}

TEST_F (RenderTest, PlotDrawsTheResponseDisplay)
{
    auto arguments = onlyBand3Peak;
    arguments.addArray ({ "--set", "gain3=12", "--plot", file ("curve.png").getFullPathName(), "--plot-size", "400x200" });
    const auto run = render (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom (file ("curve.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 400);
    EXPECT_EQ (image.getHeight(), 200);

    // The +12 dB peak at 1 kHz reaches the +12 dB grid line, a quarter of the way down.
    const auto column = juce::roundToInt (400.0 * std::log (1000.0 / 20.0) / std::log (1000.0));
    auto highest = 200;

    for (int x = column - 2; x <= column + 2; ++x)
        for (int y = 0; y < 200; ++y)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getBlue() > 220 && std::abs (pixel.getGreen() - 0x9E) < 30)
                highest = juce::jmin (highest, y);

    EXPECT_NEAR (highest, 50, 3);
}
