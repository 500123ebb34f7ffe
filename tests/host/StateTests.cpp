#include "../BuiltPaths.h"
#include "HostedPlugin.h"

#include <functional>

using namespace Host;

namespace
{
// Empty where the tool is not built (its libraries are missing).
const char* const renderToolPath = built::renderTool;

/** Runs the built tarnova-render; returns its exit code and what it printed. */
std::pair<int, juce::String> runRenderTool (juce::StringArray arguments)
{
    arguments.insert (0, renderToolPath);
    arguments.add ("--quiet");
    juce::ChildProcess process;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " + arguments[0] };

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

// The host build has no audio file support, and the tool keeps a 32-bit float WAV as it is, so the
// few bytes of that one container are written and read here.
constexpr int wavHeaderSize = 44;

void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int rate)
{
    const auto channels = audio.getNumChannels(), frames = audio.getNumSamples();
    const auto dataSize = (int) (channels * frames * 4);
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (wavHeaderSize - 8 + dataSize);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * 4);
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (dataSize);

    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            out.writeFloat (audio.getSample (channel, frame));

    file.replaceWithData (out.getData(), out.getDataSize());
}

juce::AudioBuffer<float> readFloatWav (const juce::File& file, int channels)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* bytes = static_cast<const char*> (data.getData());

    // Chunks after "fmt " (the tool may add its own) come before "data".
    for (size_t position = 12; position + 8 <= data.getSize();)
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (bytes + position + 4);

        if (std::memcmp (bytes + position, "data", 4) == 0)
        {
            const auto frames = (int) (juce::jmin (size, data.getSize() - position - 8) / (size_t) (4 * channels));
            juce::AudioBuffer<float> audio (channels, frames);

            for (int frame = 0; frame < frames; ++frame)
                for (int channel = 0; channel < channels; ++channel)
                {
                    float value;
                    std::memcpy (&value, bytes + position + 8 + (size_t) (frame * channels + channel) * 4, 4);
                    audio.setSample (channel, frame, value);
                }

            return audio;
        }

        position += 8 + size + (size & 1);
    }

    return {};
}

/** Loads a .vstpreset file the way JUCE's VST3 host does, with the SDK's own preset reader, which
    checks the class ID.
*/
bool loadVst3Preset (juce::AudioPluginInstance& instance, const juce::File& file)
{
    struct LoadPreset : juce::ExtensionsVisitor
    {
        explicit LoadPreset (const juce::MemoryBlock& p)
            : preset (p)
        {
        }
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (preset); }

        const juce::MemoryBlock& preset;
        bool loaded = false;
    };

    juce::MemoryBlock preset;

    if (! file.loadFileAsData (preset))
        return false;

    LoadPreset loadPreset (preset);
    instance.getExtensions (loadPreset);
    return loadPreset.loaded;
}
} // namespace

class HostState : public ::testing::TestWithParam<FormatName>
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    std::unique_ptr<juce::AudioPluginInstance> loadPrepared() const
    {
        auto instance = load (GetParam(), sampleRate, blockSize);

        if (instance != nullptr)
            prepare (*instance, sampleRate, blockSize);

        return instance;
    }

    static juce::MemoryBlock save (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }

    /** Expects every parameter within its step of the other's. */
    static void expectSameValues (const Parameters& actual, const Parameters& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());

        for (int i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual.plain (i), expected.plain (i), parameterTable[(size_t) i].interval / 2) << parameterTable[(size_t) i].id;
    }

    /** The host's saved state with the plug-in's own block inside it replaced, so that the garbage
        gets past the format's wrapping and reaches the plug-in's setStateInformation.
    */
    juce::MemoryBlock withPluginBlock (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginBlock) const
    {
        if (juce::String (GetParam()) == "VST3")
        {
            // JUCE's VST3 host keeps each interface's stream as base64 in an XML tree.
            auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

            if (component == nullptr)
            {
                ADD_FAILURE() << "no component state in the host's state";
                return {};
            }

            component->deleteAllTextElements();
            component->addTextElement (pluginBlock.toBase64Encoding());

            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
            return result;
        }

        // JUCE's LV2 host keeps Turtle text in which the plug-in's block is a string property.
        const auto text = hostState.toString();
        const auto property = text.indexOf ("StateString>");
        const auto open = text.indexOfChar (property, '"');
        const auto close = text.indexOfChar (open + 1, '"');

        if (property < 0 || open < 0 || close < 0)
        {
            ADD_FAILURE() << "no plug-in block in the host's state:\n" << text;
            return {};
        }

        const auto replaced = text.replaceSection (open + 1, close - open - 1, pluginBlock.toBase64Encoding());
        return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
    }
};

TEST_P (HostState, RoundTripRestoresValuesSoundAndBytes)
{
    const auto source = loadPrepared();
    ASSERT_NE (source, nullptr);
    const Parameters sourceParameters (*source, GetParam());

    juce::Random random (11);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        sourceParameters.randomise (random);
        sourceParameters.setPlain ("bypass", 0);
        settle (*source);

        const auto saved = save (*source);
        ASSERT_GT (saved.getSize(), 0u);

        const auto restored = loadPrepared();
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        settle (*restored);

        expectSameValues (Parameters (*restored, GetParam()), sourceParameters);

        const auto resaved = save (*restored);
        EXPECT_TRUE (resaved == saved) << "saving the restored instance gives other bytes:\n"
                                       << saved.toString() << "\n---\n"
                                       << resaved.toString();

        // Same state, same input: same output, from a fresh start on both sides.
        for (auto* instance : { source.get(), restored.get() })
            restart (*instance, sampleRate, blockSize);

        for (int block = 0; block < 4; ++block)
        {
            juce::AudioBuffer<float> a (2, blockSize);
            fillWithNoise (a, random);
            juce::AudioBuffer<float> b (a);
            processOnce (*source, a);
            processOnce (*restored, b);
            ASSERT_TRUE (bitIdentical (a, b)) << "block " << block;
        }
    }
}

TEST_P (HostState, GarbageChangesNothing)
{
    const auto instance = loadPrepared();
    ASSERT_NE (instance, nullptr);
    const Parameters parameters (*instance, GetParam());

    juce::Random random (13);
    parameters.randomise (random);
    settle (*instance);

    const auto before = save (*instance);

    // A second instance holding the same state, to compare the values with.
    const auto reference = loadPrepared();
    ASSERT_NE (reference, nullptr);
    reference->setStateInformation (before.getData(), (int) before.getSize());
    settle (*reference);
    const Parameters referenceParameters (*reference, GetParam());

    const auto bytes = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    const auto xmlBinary = [] (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        if (const auto xml = juce::parseXML (xmlText))
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    };

    const auto randomBytes = [&random] (int size)
    {
        juce::MemoryBlock block ((size_t) size);
        random.fillBitsRandomly (block.getData(), block.getSize());
        return block;
    };

    const auto absurdLength = []
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356); // JUCE's XML-in-binary magic
        out.writeInt (0x7fffffff);
        out.writeString ("<PARAMS");
        return out.getMemoryBlock();
    }();

    const auto truncated = [&]
    {
        auto block = xmlBinary (R"(<PARAMS version="1" program="2"><PARAM id="freq1" value="120"/><PARAM id="gain3" value="6"/></PARAMS>)");
        block.setSize (block.getSize() / 2);
        return block;
    }();

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };

    const Case pluginGarbage[] {
        { "nothing", {} },
        { "one byte", randomBytes (1) },
        { "random bytes", randomBytes (100) },
        { "many random bytes", randomBytes (65536) },
        { "an absurd length", absurdLength },
        { "a truncated state", truncated },
        { "another tag", xmlBinary (R"(<OTHER><PARAM id="freq1" value="120"/></OTHER>)") },
        { "values that are not numbers",
          xmlBinary (R"(<PARAMS program="x"><PARAM id="freq1" value="nan"/><PARAM id="q2" value="inf"/><PARAM id="gain3" value="abc"/>)"
                     R"(<PARAM id="freq4" value="1e999"/><PARAM id="type5" value=""/><PARAM id="bypass" value="0x1"/></PARAMS>)") },
        { "plain XML text", bytes (R"(<PARAMS><PARAM id="freq1" value="120"/></PARAMS>)") },
    };

    for (const auto& c : pluginGarbage)
    {
        SCOPED_TRACE (c.what);
        const auto state = withPluginBlock (before, c.block);
        ASSERT_GT (state.getSize(), 0u);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        settle (*instance);

        expectSameValues (parameters, referenceParameters);
        EXPECT_TRUE (save (*instance) == before);
    }

    // Garbage in place of the host's own wrapping never reaches the plug-in, but must not harm it.
    for (const auto& block : { randomBytes (1), randomBytes (300), bytes ("<VST3PluginState/>"), bytes ("@prefix x: <y:> .") })
    {
        instance->setStateInformation (block.getData(), (int) block.getSize());
        settle (*instance);
        expectSameValues (parameters, referenceParameters);
        EXPECT_TRUE (save (*instance) == before);
    }
}

// A preset written by tarnova-render, loaded the way a host loads it: the .vstpreset through JUCE's
// VST3 hosting, the LV2 bundle through lilv (JUCE's LV2 hosting lists it as a program).
TEST_P (HostState, ToolPresetsRestoreTheValuesAndTheSoundOfTheToolsState)
{
    if (*renderToolPath == 0)
        GTEST_SKIP() << "tarnova-render is not built here";

    const auto isVst3 = juce::String (GetParam()) == "VST3";
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto stateFile = folder.getChildFile ("settings.tarnova");
    const auto presetName = juce::String::fromUTF8 ("Host \"Check\" / Ü");

    const auto made = runRenderTool ({ "--program",       "Vocal Clarity",
                                       "--set",           "gain3=-7.5",
                                       "--set",           "freq2=333",
                                       "--set",           "enabled4=off",
                                       "--set",           "q5=2.2",
                                       "--set",           "type1=Low Shelf",
                                       "--save-state",    stateFile.getFullPathName(),
                                       "--save-preset",   presetName,
                                       "--preset-format", isVst3 ? "vst3" : "lv2",
                                       "--preset-dir",    folder.getFullPathName() });
    ASSERT_EQ (made.first, 0) << made.second;

    juce::Random random (17);
    juce::AudioBuffer<float> input (2, 8 * blockSize);
    fillWithNoise (input, random);
    writeFloatWav (folder.getChildFile ("in.wav"), input, (int) sampleRate);

    const auto rendered = runRenderTool ({ "--state", stateFile.getFullPathName(), folder.getChildFile ("in.wav").getFullPathName(), "-o",
                                           folder.getChildFile ("out.wav").getFullPathName() });
    ASSERT_EQ (rendered.first, 0) << rendered.second;
    const auto expected = readFloatWav (folder.getChildFile ("out.wav"), 2);
    ASSERT_EQ (expected.getNumSamples(), input.getNumSamples());

    const auto presets = folder.findChildFiles (juce::File::findFilesAndDirectories, false, isVst3 ? "*.vstpreset" : "*.lv2");
    ASSERT_EQ (presets.size(), 1);

    if (! isVst3)
        addLv2Bundle (presets[0]);

    const auto instance = loadPrepared();
    ASSERT_NE (instance, nullptr);

    if (isVst3)
        ASSERT_TRUE (loadVst3Preset (*instance, presets[0]));
    else
    {
        selectProgram (*instance, presetName);
    }

    settle (*instance);

    // The same values as an instance given the tool's state through the host's own state.
    const auto reference = loadPrepared();
    ASSERT_NE (reference, nullptr);
    juce::MemoryBlock state;
    ASSERT_TRUE (stateFile.loadFileAsData (state));
    const auto hostState = withPluginBlock (save (*reference), state);
    reference->setStateInformation (hostState.getData(), (int) hostState.getSize());
    settle (*reference);
    expectSameValues (Parameters (*instance, GetParam()), Parameters (*reference, GetParam()));
    EXPECT_EQ (Parameters (*instance, GetParam()).plain (Parameters (*instance, GetParam()).indexOf ("gain3")), -7.5f);

    // And the same sound as the tool's, bit for bit.
    restart (*instance, sampleRate, blockSize);
    juce::AudioBuffer<float> output (2, input.getNumSamples());

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (2, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, input, channel, start, blockSize);

        processOnce (*instance, block);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, blockSize);
    }

    EXPECT_TRUE (bitIdentical (output, expected));
    folder.deleteRecursively();
}

TARNOVA_FOR_EACH_FORMAT (HostState);

// Once a VST3 state or preset is in, the plug-in asks the host to read all values anew. A host may
// hold a lock of its own during the load that it takes again to do so (Ardour 7.3 does, and froze
// on a preset), so the request must come after the load has returned; and it must still come: JUCE's
// host learns a preset's values only from it (which the tool preset test above checks).
TEST (HostVst3State, HostIsAskedToReadTheNewValuesOnceTheLoadHasReturned)
{
    if (*renderToolPath == 0)
        GTEST_SKIP() << "tarnova-render is not built here";

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto made = runRenderTool ({ "--program", "Warm Body", "--save-preset", "Restart check", "--preset-format", "vst3",
                                       "--preset-dir", folder.getFullPathName() });
    ASSERT_EQ (made.first, 0) << made.second;
    const auto presets = folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset");
    ASSERT_EQ (presets.size(), 1);

    // A host state with other values than the preset's.
    juce::MemoryBlock hostState;
    {
        const auto other = load ("VST3", sampleRate, blockSize);
        ASSERT_NE (other, nullptr);
        prepare (*other, sampleRate, blockSize);
        juce::Random random (19);
        Parameters (*other, "VST3").randomise (random);
        settle (*other);
        other->getStateInformation (hostState);
    }

    const auto instance = load ("VST3", sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    prepare (*instance, sampleRate, blockSize);

    // JUCE's VST3 host turns every restart the plug-in asks for into a change of program and of
    // parameter info, which it tells its listeners of at once.
    struct Restarts final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.programChanged && details.parameterInfoChanged)
                ++(loading ? during : after);
        }

        bool loading = false;
        int during = 0, after = 0;
    };

    struct Case
    {
        const char* what;
        std::function<bool()> loadIt;
    };

    const Case cases[] {
        { "the host's saved state",
          [&]
          {
              instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
              return true;
          } },
        { "a .vstpreset", [&] { return loadVst3Preset (*instance, presets[0]); } },
    };

    // Lets the message thread run until a restart has come, for at most the given rounds.
    const auto runMessageThread = [] (const Restarts& restarts, int rounds)
    {
        for (int round = 0; round < rounds && restarts.after == 0; ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Restarts restarts;
        // Whatever loading the instance asked for has been delivered before this starts.
        runMessageThread (restarts, 20);
        instance->addListener (&restarts);

        restarts.loading = true;
        const auto loaded = c.loadIt();
        restarts.loading = false;

        runMessageThread (restarts, 200);
        instance->removeListener (&restarts);

        ASSERT_TRUE (loaded);
        EXPECT_EQ (restarts.during, 0) << "the host was asked to read the values before the load returned";
        EXPECT_GT (restarts.after, 0) << "the host was never asked to read the new values";
    }

    folder.deleteRecursively();
}
