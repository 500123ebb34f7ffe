#include <ParametricFilters.h>

#include <gtest/gtest.h>

namespace
{
using ParametricFilters::parse;

struct Expected
{
    bool on;
    BandType type;
    double frequency, q, gainDb;
};

struct GoodCase
{
    const char* what;
    const char* text;
    std::vector<Expected> filters;
    double preampDb = 0.0;
    juce::StringArray warnings = {};
    int firstPerChannelLine = 0;
};

struct BadCase
{
    const char* what;
    const char* text;
    const char* error;
};
} // namespace

TEST (ParametricFilters, ReadsEveryCodeAndSpellingAsTheSectionItNames)
{
    const auto pk = [] (double fc, double q, double gain) { return Expected { true, BandType::Peak, fc, q, gain }; };

    const std::vector<GoodCase> cases {
        { "numbered, with preamp", "Preamp: -6.3 dB\nFilter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1.41", { pk (1000, 1.41, -3) }, -6.3 },
        { "no number after Filter", "Filter: ON PK Fc 1000 Hz Gain -3 dB Q 1.41", { pk (1000, 1.41, -3) } },
        { "any spacing and case, units stuck on", "  filter   2 :on  peq fc 250hz   gain 4.5db q 0.7  ", { pk (250, 0.7, 4.5) } },
        { "low shelf", "Filter 1: ON LSC Fc 105 Hz Gain 6 dB Q 0.71", { { true, BandType::LowShelf, 105, 0.71, 6 } } },
        { "high shelf", "Filter 1: ON HSC Fc 9000 Hz Gain -2.5 dB Q 0.5", { { true, BandType::HighShelf, 9000, 0.5, -2.5 } } },
        { "low pass with Q", "Filter 1: ON LPQ Fc 15000 Hz Q 0.5", { { true, BandType::LowPass, 15000, 0.5, 0 } } },
        { "high pass with Q", "Filter 1: ON HPQ Fc 30 Hz Q 1.2", { { true, BandType::HighPass, 30, 1.2, 0 } } },
        { "low pass, Q built in", "Filter 1: ON LP Fc 15000 Hz", { { true, BandType::LowPass, 15000, 0.7071, 0 } } },
        { "high pass, Q built in", "Filter 1: ON HP Fc 40 Hz", { { true, BandType::HighPass, 40, 0.7071, 0 } } },
        { "bandwidth of one octave", "Filter 1: ON PK Fc 1000 Hz Gain 3 dB BW Oct 1", { pk (1000, std::sqrt (2.0), 3) } },
        { "bandwidth of two octaves", "Filter 1: ON PK Fc 1000 Hz Gain 3 dB BW Oct 2", { pk (1000, 2.0 / 3.0, 3) } },
        { "OFF is read", "Filter 1: OFF PK Fc 1000 Hz Gain 3 dB Q 1", { { false, BandType::Peak, 1000, 1, 3 } } },
        { "comments, blank lines, Device:, Include:",
          "# mine\n\nDevice: Speakers\nInclude: other.txt\nFilter 1: ON PK Fc 1000 Hz Gain 3 dB Q 1",
          { pk (1000, 1, 3) },
          0.0,
          { "line 4: Include: is not followed; only this file's filters are read" } },
        { "preamps add up", "Preamp: -1 dB\nPreamp: -2.5 dB\nFilter 1: ON PK Fc 1000 Hz Gain 3 dB Q 1", { pk (1000, 1, 3) }, -3.5 },
        { "Channel: all is every channel", "Channel: all\nFilter 1: ON PK Fc 1000 Hz Gain 3 dB Q 1", { pk (1000, 1, 3) } },
        { "Channel: L picks some",
          "Filter 1: ON PK Fc 1000 Hz Gain 3 dB Q 1\nChannel: L\nFilter 2: ON PK Fc 2000 Hz Gain 3 dB Q 1",
          { pk (1000, 1, 3), pk (2000, 1, 3) },
          0.0,
          {},
          3 },
        { "byte order mark and CRLF",
          "\xef\xbb\xbf"
          "Filter 1: ON PK Fc 1000 Hz Gain 3 dB Q 1\r\nFilter 2: ON PK Fc 50 Hz Gain -1 dB Q 2\r\n",
          { pk (1000, 1, 3), pk (50, 2, -1) } },
        { "edges: Fc just under half the rate, gain at 30 dB", "Filter 1: ON PK Fc 23999 Hz Gain 30 dB Q 0.01", { pk (23999, 0.01, 30) } },
        { "a pass's gain plays no part", "Filter 1: ON HPQ Fc 30 Hz Gain 5 dB Q 1", { { true, BandType::HighPass, 30, 1, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = parse (juce::String::fromUTF8 (c.text));
        ASSERT_TRUE (result.ok()) << result.error;

        const auto& filters = result.set.filters;
        ASSERT_EQ (filters.size(), c.filters.size());

        for (size_t i = 0; i < filters.size(); ++i)
        {
            EXPECT_EQ (filters[i].on, c.filters[i].on);
            EXPECT_EQ (filters[i].section.type, c.filters[i].type);
            EXPECT_DOUBLE_EQ (filters[i].section.frequency, c.filters[i].frequency);
            EXPECT_NEAR (filters[i].section.q, c.filters[i].q, 1e-12);
            EXPECT_DOUBLE_EQ (filters[i].section.gainDb, c.filters[i].gainDb);
        }

        EXPECT_DOUBLE_EQ (result.set.preampDb, c.preampDb);
        EXPECT_EQ (result.set.warnings, c.warnings);
        EXPECT_EQ (result.set.firstPerChannelLine, c.firstPerChannelLine);
    }
}

TEST (ParametricFilters, RefusesBadInputInOneLineNamingTheLine)
{
    const std::vector<BadCase> cases {
        { "first-order shelf", "Filter 1: ON LS Fc 100 Hz Gain 3 dB", "line 1: filter type 'LS' is not read" },
        { "shelf without Q code", "Filter 1: ON HS Fc 100 Hz Gain 3 dB", "line 1: filter type 'HS' is not read" },
        { "notch", "Filter 1: ON NO Fc 100 Hz", "line 1: filter type 'NO' is not read" },
        { "all-pass", "Filter 1: ON AP Fc 100 Hz Q 1", "line 1: filter type 'AP' is not read" },
        { "band pass", "Filter 1: ON BP Fc 100 Hz Q 1", "line 1: filter type 'BP' is not read" },
        { "no type", "Filter 1: ON", "line 1: the filter type is missing" },
        { "neither ON nor OFF", "Filter 1: MAYBE PK Fc 100 Hz Gain 1 dB Q 1", "line 1: ON or OFF expected, not 'MAYBE'" },
        { "missing Fc", "Filter 1: ON PK Gain 1 dB Q 1", "line 1: PK needs Fc" },
        { "Fc zero", "Filter 1: ON PK Fc 0 Hz Gain 1 dB Q 1", "line 1: Fc 0 Hz is not between 0 and half the sample rate (24000 Hz)" },
        { "Fc negative", "Filter 1: ON PK Fc -5 Hz Gain 1 dB Q 1", "line 1: Fc -5 Hz is not between" },
        { "Fc at half the rate", "Filter 1: ON PK Fc 24000 Hz Gain 1 dB Q 1", "line 1: Fc 24000 Hz is not between" },
        { "Fc without number", "Filter 1: ON PK Fc", "line 1: Fc needs a number" },
        { "missing Q", "Filter 1: ON PK Fc 100 Hz Gain 1 dB", "line 1: PK needs Q" },
        { "Q zero", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 0", "line 1: Q 0 is not above 0" },
        { "Q negative", "Filter 1: ON LPQ Fc 100 Hz Q -1", "line 1: Q -1 is not above 0" },
        { "BW zero", "Filter 1: ON PK Fc 100 Hz Gain 1 dB BW Oct 0", "line 1: BW 0 Oct is not above 0" },
        { "BW without Oct", "Filter 1: ON PK Fc 100 Hz Gain 1 dB BW 1", "line 1: BW is given as BW Oct B" },
        { "Q and BW", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 BW Oct 1", "line 1: both Q and BW are given" },
        { "BW on a shelf", "Filter 1: ON LSC Fc 100 Hz Gain 1 dB BW Oct 1", "line 1: LSC takes Q, not BW" },
        { "Q on LP", "Filter 1: ON LP Fc 100 Hz Q 1", "line 1: LP takes no Q (LPQ does)" },
        { "missing gain", "Filter 1: ON HSC Fc 100 Hz Q 1", "line 1: HSC needs Gain" },
        { "gain beyond 30 dB", "Filter 1: ON PK Fc 100 Hz Gain 30.5 dB Q 1", "line 1: Gain 30.5 dB is beyond +-30 dB" },
        { "gain below -30 dB", "Filter 1: ON PK Fc 100 Hz Gain -31 dB Q 1", "line 1: Gain -31 dB is beyond +-30 dB" },
        { "not a number", "Filter 1: ON PK Fc nan Hz Gain 1 dB Q 1", "line 1: Fc 'nan' is not a finite number" },
        { "infinite", "Filter 1: ON PK Fc 100 Hz Gain inf dB Q 1", "line 1: Gain 'inf' is not a finite number" },
        { "too large to be finite", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1e400", "line 1: Q '1e400' is not a finite number" },
        { "preamp not finite", "Preamp: nan dB\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1", "line 1: Preamp 'nan' is not a finite number" },
        { "preamp with more", "Preamp: -3 dB extra\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1", "line 1: unexpected 'extra'" },
        { "given twice", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 Q 2", "line 1: Q is given twice" },
        { "unknown word", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 Slope 2", "line 1: unexpected 'Slope'" },
        { "a later line", "# ok\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n\nFilter 2: ON XYZ Fc 100 Hz",
          "line 4: filter type 'XYZ' is not read" },
        { "another command", "GraphicEQ: 20 0; 100 3\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1", "line 1: 'GraphicEQ:' is not read" },
        { "not filter text", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nhello", "line 2: 'hello' is not a filter line" },
        { "Filter and a word", "Filters of mine: ON PK Fc 100 Hz Gain 1 dB Q 1", "line 1: 'Filters of mine:' is not read" },
        { "only a preamp", "Preamp: -3 dB", "holds no Filter lines" },
        { "empty", "", "holds no Filter lines" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = parse (c.text);
        EXPECT_TRUE (result.error.startsWith (c.error)) << result.error;
        EXPECT_FALSE (result.error.containsAnyOf ("\r\n"));
        EXPECT_TRUE (result.set.filters.empty());
    }
}

TEST (ParametricFilters, TellsFilterTextFromOtherFiles)
{
    const std::vector<std::pair<const char*, bool>> cases {
        { "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1", true },
        { "# comment\n  preamp: -3 dB", true },
        { "\xef\xbb\xbf"
          "Filter: OFF PK",
          true },
        { "# only a comment", false },
        { "VC2!\x10\x00\x00\x00<PARAMS/>", false },
        { "Filter\xff", false }, // not UTF-8
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (ParametricFilters::looksLikeFilterText (juce::MemoryBlock (text, std::strlen (text))), expected);
    }
}
