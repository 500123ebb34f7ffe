/*
 * Checks how the processor saves and restores its state: an exact round trip, the saved XML's
 * shape, and input that is damaged, hostile in size or partly usable. stateOf and restore wrap the
 * two host calls, binaryOf builds a state block from XML text, and allValues takes a snapshot of
 * the parameters by ID. The tests compare such snapshots from before and after a restore, along
 * with the current program.
 */
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace TestSignals;
using namespace Parameters;

namespace
{
juce::MemoryBlock stateOf (TarnovaAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (TarnovaAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// The text must be well-formed XML, as the parsed result is dereferenced directly. Malformed
// blocks are put together by hand in the test that needs them.
juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

// Values are plain ones, in Hz or dB, not the host's 0 to 1. The cast relies on the processor
// having ranged parameters throughout.
std::map<juce::String, float> allValues (TarnovaAudioProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        values[id] = plain (processor, id);
    }

    return values;
}

/** A processor whose settings differ from the defaults in every parameter. */
void scramble (TarnovaAudioProcessor& processor)
{
    processor.setCurrentProgram (3);
    setPlain (processor, "freq2", 333.0f);
    setPlain (processor, "q4", 2.37f);
    setPlain (processor, "gain5", -11.3f);
    setPlain (processor, "type3", 1.0f);
    setPlain (processor, "enabled1", 0.0f);
}
} // namespace

TEST (State, RoundTripRestoresEverythingExactly)
{
    TarnovaAudioProcessor original, restored;
    scramble (original);
    const auto saved = stateOf (original);

    restore (restored, saved);

    EXPECT_EQ (allValues (restored), allValues (original));
    EXPECT_EQ (restored.getCurrentProgram(), 3);
    // Saving the restored processor must give the same bytes, so repeated saving and loading
    // cannot drift.
    EXPECT_EQ (stateOf (restored), saved);

    // Both instances sound the same.
    for (auto* processor : { &original, &restored })
    {
        processor->setRateAndBufferSizeDetails (sampleRate, 256);
        processor->prepareToPlay (sampleRate, 256);
    }

    // b is a copy of the same noise, so after processing any differing bit comes from the
    // processors.
    auto a = noise (2, 4096), b = a;
    process (original, a, 256);
    process (restored, b, 256);
    EXPECT_TRUE (bitIdentical (a, b));
}

TEST (State, SavedFormat)
{
    TarnovaAudioProcessor processor;
    const auto saved = stateOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    EXPECT_EQ (xml->getIntAttribute ("version"), TarnovaAudioProcessor::stateFormatVersion);
    // The fallback of -1 tells a missing attribute from program 0.
    EXPECT_EQ (xml->getIntAttribute ("program", -1), 0);
    EXPECT_EQ (xml->getNumChildElements(), 26);
}

TEST (State, BadInputChangesNothingItCannotUse)
{
    const auto validXml = binaryOf ("<PARAMS version=\"1\" program=\"2\"><PARAM id=\"gain3\" value=\"5.0\"/></PARAMS>");

    juce::MemoryBlock random (4096);
    // The fixed seed gives the same bytes on every run.
    juce::Random generator (11);
    generator.fillBitsRandomly (random.getData(), random.getSize());

    juce::MemoryBlock huge (64 * 1024 * 1024);
    // Just the first 4096 bytes are filled; the size of 64 MB is what this block is for.
    generator.fillBitsRandomly (huge.getData(), 4096);

    juce::MemoryOutputStream manyChildren;
    manyChildren << "<PARAMS>";
    for (int i = 0; i < 20000; ++i)
        manyChildren << "<PARAM id=\"unknown" << i << "\" value=\"1\"/>";
    manyChildren << "</PARAMS>";

    // Well-formed XML whose text ends in the first byte of a two-byte character.
    const juce::String cutText ("<PARAMS><PARAM id=\"gain3\" value=\"5\"/></PARAMS>");
    juce::MemoryOutputStream cutShort;
    // Laid out as copyXmlToBinary does it: a fixed number, the length of the text, then the text.
    // Going through copyXmlToBinary itself would not give the broken text wanted here.
    cutShort.writeInt (0x21324356);
    // The + 1 counts the lone 0xC3 byte appended below, so the reader takes it as part of the
    // text.
    cutShort.writeInt ((int) cutText.getNumBytesAsUTF8() + 1);
    cutShort << cutText;
    cutShort.writeByte ((char) 0xC3);

    // The same with an overlong form (three bytes for a two-byte character) in a value.
    const std::string overlongText ("<PARAMS><PARAM id=\"gain3\" value=\"5\xe0\x9a\x9f\"/></PARAMS>");
    juce::MemoryOutputStream overlong;
    overlong.writeInt (0x21324356);
    // Here the + 1 counts the terminating zero, which the write below includes.
    overlong.writeInt ((int) overlongText.size() + 1);
    overlong.write (overlongText.c_str(), overlongText.size() + 1);

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        // Differences from the values of program 1. Parameters not listed must keep theirs.
        std::map<juce::String, float> expectedChanges;
        int expectedProgram;
    };

    // Numbers out of range are clamped: 99 dB becomes 24, -5e300 Hz becomes 20 and type 17 becomes
    // 4. 1e400 overflows a double and is ignored, like text that is no number. " 5.04 " is read
    // despite its spaces and lands on 5.0. Programs "9" and "2.5" leave program 1 in place. The
    // plain text case passes 46 bytes of XML without the binary header.
    const Case cases[] {
        { "empty", {}, {}, 1 },
        { "truncated", juce::MemoryBlock (validXml.getData(), validXml.getSize() / 2), {}, 1 },
        { "random bytes", random, {}, 1 },
        { "very large block", huge, {}, 1 },
        { "other root tag", binaryOf ("<STATE program=\"2\"><PARAM id=\"gain3\" value=\"5\"/></STATE>"), {}, 1 },
        { "plain text", juce::MemoryBlock ("<PARAMS><PARAM id=\"gain3\" value=\"5\"/></PARAMS>", 46), {}, 1 },
        { "UTF-8 cut short", cutShort.getMemoryBlock(), {}, 1 },
        { "UTF-8 overlong form", overlong.getMemoryBlock(), {}, 1 },
        { "unknown IDs", binaryOf ("<PARAMS><PARAM id=\"gain9\" value=\"5\"/><PARAM id=\"\" value=\"5\"/></PARAMS>"), {}, 1 },
        { "many unknown IDs", binaryOf (manyChildren.toString()), {}, 1 },
        { "non-numeric values",
          binaryOf ("<PARAMS><PARAM id=\"gain3\" value=\"loud\"/><PARAM id=\"freq3\" value=\"12abc\"/>"
                    "<PARAM id=\"q3\" value=\"\"/><PARAM id=\"gain4\" value=\"nan\"/><PARAM id=\"gain5\" value=\"inf\"/>"
                    "<PARAM id=\"type2\"/></PARAMS>"),
          {},
          1 },
        { "out-of-range values",
          binaryOf ("<PARAMS program=\"9\"><PARAM id=\"gain3\" value=\"99\"/><PARAM id=\"freq1\" value=\"-5e300\"/>"
                    "<PARAM id=\"type4\" value=\"17\"/><PARAM id=\"q2\" value=\"1e400\"/></PARAMS>"),
          { { "gain3", 24.0f }, { "freq1", 20.0f }, { "type4", 4.0f } },
          1 },
        { "partly valid",
          binaryOf ("<PARAMS program=\"2.5\"><PARAM id=\"gain3\" value=\" 5.04 \"/><PARAM id=\"gain4\" value=\"x\"/></PARAMS>"),
          { { "gain3", 5.0f } },
          1 },
        { "valid", validXml, { { "gain3", 5.0f } }, 2 },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so that no change carries over to the next.
        TarnovaAudioProcessor processor;
        processor.setCurrentProgram (1);
        auto expected = allValues (processor);

        for (const auto& [id, value] : c.expectedChanges)
            expected[id] = value;

        processor.setStateInformation (c.data.getData(), (int) c.data.getSize());

        const auto actual = allValues (processor);

        // Runs over the whole snapshot, so a parameter changed by mistake fails as well as one
        // that was not set.
        for (const auto& [id, value] : expected)
            EXPECT_NEAR (actual.at (id), value, 1.0e-5f) << c.name << ": " << id;

        EXPECT_EQ (processor.getCurrentProgram(), c.expectedProgram) << c.name;
    }
}

TEST (State, OnlyWellFormedUtf8IsText)
{
    // An overlong form spends more bytes than its value needs: e0 9a 9f decodes to U+069F, which
    // fits in two bytes. f4 90 80 80 would be U+110000, one past the last code point.
    const std::pair<const char*, bool> cases[] {
        { "plain", true },
        { "\xc3\xbc \xe2\x82\xac \xf0\x9f\x8e\xb5 \xf4\x8f\xbf\xbf", true }, // two, three and four bytes, U+10FFFF
        { "\xc3", false }, // cut short
        { "\x80", false }, // a continuation byte alone
        { "\xc0\xaf", false }, // overlong forms
        { "\xe0\x9a\x9f", false },
        { "\xf0\x8f\xbf\xbf", false },
        { "\xed\xa0\x80", false }, // a surrogate
        { "\xf4\x90\x80\x80", false }, // beyond U+10FFFF
        { "\xe2\x82\x41", false }, // a third byte that does not continue
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (PluginState::isWellFormedUtf8 (text, std::strlen (text)), expected)
            << juce::String::toHexString (text, (int) std::strlen (text));
}

TEST (State, NullDataIsIgnored)
{
    TarnovaAudioProcessor processor;
    const auto before = allValues (processor);
    // A null pointer must be ignored even when the size claims 100 bytes.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (allValues (processor), before);
}
