/*
 * Checks the parser that turns filter text into a list of filters, on its own and without a
 * processor. Tables pair a text with the filters it must give or with the start of the error it
 * must cause, and one loop per table runs parse over the rows. The first half covers plain filter
 * text, the second the text export of REW, which has a header, empty slots and sometimes decimal
 * commas. The helpers rewSlots and rewExport build such exports with known line numbers, because
 * messages name the line at fault.
 */
#include <ParametricFilters.h>

#include <gtest/gtest.h>

namespace
{
using ParametricFilters::parse;

// What one filter line must give. A pass has no gain, so its rows expect 0 here, even where the
// text states one.
struct Expected
{
    bool on;
    BandType type;
    double frequency, q, gainDb;
};

/** The filters read, against those expected, in order. */
void expectFilters (const std::vector<ParametricFilters::Filter>& filters, const std::vector<Expected>& expected)
{
    // ASSERT leaves this helper but not the test that called it. It is needed because the loop
    // below indexes both lists.
    ASSERT_EQ (filters.size(), expected.size());

    for (size_t i = 0; i < filters.size(); ++i)
    {
        EXPECT_EQ (filters[i].on, expected[i].on);
        EXPECT_EQ (filters[i].section.type, expected[i].type);
        EXPECT_DOUBLE_EQ (filters[i].section.frequency, expected[i].frequency);
        // Q gets a tolerance because it may be calculated from a bandwidth, while the other values
        // are read straight from the text.
        EXPECT_NEAR (filters[i].section.q, expected[i].q, 1e-12);
        EXPECT_DOUBLE_EQ (filters[i].section.gainDb, expected[i].gainDb);
    }
}

// The last three fields have defaults, so a row states them only when its text has a preamp, a
// warning or filters for single channels. A firstPerChannelLine of 0 means that the filters apply
// to every channel.
struct GoodCase
{
    const char* what;
    const char* text;
    std::vector<Expected> filters;
    double preampDb = 0.0;
    juce::StringArray warnings = {};
    int firstPerChannelLine = 0;
};

// Here error is the start of the message and not the whole of it, which leaves the parser free to
// add advice after it.
struct BadCase
{
    const char* what;
    const char* text;
    const char* error;
};
} // namespace

TEST (ParametricFilters, ReadsEveryCodeAndSpellingAsTheSectionItNames)
{
    // Takes Q before gain, in the order of Expected, whereas the filter lines give the gain first.
    const auto pk = [] (double fc, double q, double gain) { return Expected { true, BandType::Peak, fc, q, gain }; };

    // A bandwidth of N octaves becomes Q = sqrt(2^N) / (2^N - 1): one octave gives the square root
    // of 2, two octaves give 2/3. LP and HP have a fixed Q of 0.7071. Gain may reach 30 dB and Q
    // may be as low as 0.01, wider than the bands allow, as the parser does not check against
    // them. The byte order mark is a string of its own because the F of Filter would otherwise be
    // read as part of the last hex number.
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
        // The row with the byte order mark holds bytes above ASCII, so the text has to be decoded
        // as UTF-8.
        const auto result = parse (juce::String::fromUTF8 (c.text));
        ASSERT_TRUE (result.ok()) << result.error;

        expectFilters (result.set.filters, c.filters);

        EXPECT_DOUBLE_EQ (result.set.preampDb, c.preampDb);
        EXPECT_EQ (result.set.warnings, c.warnings);
        // Filters for single channels are no error at this level. The parser keeps them and notes
        // the first such line, and the reader of presets decides to refuse them.
        EXPECT_EQ (result.set.firstPerChannelLine, c.firstPerChannelLine);
    }
}

// One mistake per row, so that the message can only come from that mistake.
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
        // The message has to stay on one line even though it quotes words from the text.
        EXPECT_FALSE (result.error.containsAnyOf ("\r\n"));
        // An error also discards the filters read before it: in "a later line" a good filter comes
        // first and must not be returned.
        EXPECT_TRUE (result.set.filters.empty());
    }
}

// The test for filter text works on raw bytes, before anything is parsed, so that presets of other
// kinds can be told apart by their content.
TEST (ParametricFilters, TellsFilterTextFromOtherFiles)
{
    // Recognising is looser than parsing. A filter without Fc is enough, and so is a preamp alone,
    // although parse would refuse both. Comments alone are not enough, as they say nothing about
    // the kind of file.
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
        // The length leaves out the terminating zero, which would not be part of a file's content.
        EXPECT_EQ (ParametricFilters::looksLikeFilterText (juce::MemoryBlock (text, std::strlen (text))), expected);
    }
}

namespace
{
// REW's "Export filter settings as text", laid out as REW writes it: its header, then every slot
// of the equaliser, the unused ones None.
juce::String rewExport (const juce::StringArray& filters, const juce::String& equaliser = "Generic")
{
    juce::StringArray lines {
        "Filter Settings file", "", "Room EQ V5.31.3", "Dated: Jan 8, 2025 11:32:39 AM", "", "Notes:92.7", "", "Equaliser: " + equaliser,
        "RMS Average bassMax"
    };
    lines.addArray (filters);
    return lines.joinIntoString ("\n") + "\n";
}

// The first filter line of rewExport's text.
constexpr int rewFirstLine = 10;

// Fills up the used filters with empty slots, numbered on from the last one: three used and twenty
// slots give seventeen None lines. If there are as many filters as slots, or more, nothing is
// added.
juce::StringArray rewSlots (const juce::StringArray& used, int slots = 20)
{
    auto lines = used;

    // Numbers below 10 get a space in front, which gives the two spaces of "Filter  4".
    for (int number = used.size() + 1; number <= slots; ++number)
        lines.add ("Filter " + juce::String (number).paddedLeft (' ', 2) + ": ON  None");

    return lines;
}
} // namespace

TEST (ParametricFilters, ReadsRewsExportAsRewWritesIt)
{
    // The same three filters are written with points here and with commas below, and both must
    // give the values in three.
    const juce::StringArray points { "Filter  1: ON  PK       Fc   45.80 Hz  Gain   3.00 dB  Q  1.000",
                                     "Filter  2: ON  PK       Fc   120.0 Hz  Gain  -5.50 dB  Q  4.000",
                                     "Filter  3: OFF PK       Fc   312.0 Hz  Gain  -3.20 dB  Q  2.500" };
    const juce::StringArray commas { "Filter  1: ON  PK       Fc   45,80 Hz  Gain   3,00 dB  Q  1,000",
                                     "Filter  2: ON  PK       Fc   120,0 Hz  Gain  -5,50 dB  Q  4,000",
                                     "Filter  3: OFF PK       Fc   312,0 Hz  Gain  -3,20 dB  Q  2,500" };
    const std::vector<Expected> three { { true, BandType::Peak, 45.8, 1, 3 },
                                        { true, BandType::Peak, 120, 4, -5.5 },
                                        { false, BandType::Peak, 312, 2.5, -3.2 } };

    auto twoChannels = rewSlots ({ points[0] }, 2);
    twoChannels.addArray (rewSlots ({ points[1].replace ("Filter  2", "Filter  1") }, 2));

    // Filter numbers that start again mean a second channel only under REW's header. Without the
    // header they are mere labels, as the last row shows with 0 for its line. A header line that
    // mentions a filter must not be taken for one. The row with two channels is fetched by its
    // index, 6, after the loop, so a row put before it changes that index.
    const struct
    {
        const char* what;
        juce::String text;
        std::vector<Expected> filters;
        int firstPerChannelLine = 0;
    } cases[] {
        { "header, three filters, seventeen None", rewExport (rewSlots (points)), three },
        { "decimal commas", rewExport (rewSlots (commas)), three },
        { "byte order mark, CRLF, blank lines before the title",
          juce::String::fromUTF8 ("\xef\xbb\xbf\r\n\r\n") + rewExport (rewSlots (points, 6)).replace ("\n", "\r\n"), three },
        { "every slot used", rewExport (points), three },
        { "a header that names a filter, a comment after it",
          "Filter Settings file\nNotes: Filter 2 was moved\n\nFilter  1: ON  PK  Fc 45.80 Hz  Gain 3.00 dB  Q 1.000\n# mine\n",
          { three[0] } },
        { "commas outside REW's export, units stuck on",
          "Filter 1: ON PK Fc 38,50Hz Gain -6,80dB Q 6,500",
          { { true, BandType::Peak, 38.5, 6.5, -6.8 } } },
        { "two channels: the numbers start again", rewExport (twoChannels), { three[0], three[1] }, rewFirstLine + 2 },
        { "numbers given twice outside REW's export are labels",
          "Filter 1: ON PK Fc 1000 Hz Gain 3 dB Q 1\nFilter 1: ON PK Fc 50 Hz Gain 1 dB Q 1",
          { { true, BandType::Peak, 1000, 1, 3 }, { true, BandType::Peak, 50, 1, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = parse (c.text);
        ASSERT_TRUE (result.ok()) << result.error;

        expectFilters (result.set.filters, c.filters);

        // For two channels the filters of both sections are still returned in one list, and this
        // line number is what tells the caller that they do not belong together.
        EXPECT_EQ (result.set.firstPerChannelLine, c.firstPerChannelLine);
    }

    // The line of the second section's first filter, and why.
    EXPECT_EQ (ParametricFilters::perChannelText (parse (cases[6].text).set),
               "line 12: the filters differ per channel (Filter 1 again: a section per channel)");

    // Only another equaliser than REW's generic one is worth a note.
    EXPECT_EQ (ParametricFilters::equaliserNote (parse (rewExport (points)).set), "");
    // The filters themselves are read alike for any equaliser, so a different name leads to a note
    // and not to an error.
    EXPECT_EQ (ParametricFilters::equaliserNote (parse (rewExport (points, "DSP 8x8")).set),
               "the export is for REW's equaliser 'DSP 8x8', whose filters may be defined otherwise than the cookbook's sections "
               "Tarnova plays");
}

// Each bad line follows a good filter or stands in a short text of its own, and the good filter
// must not be returned either.
TEST (ParametricFilters, RefusesWhatRewWritesThatTheBandsDoNotPlay)
{
    const auto good = "Filter  1: ON  PK       Fc   45.80 Hz  Gain   3.00 dB  Q  1.000";
    const auto withSecond = [&] (const juce::String& second) { return rewExport (rewSlots ({ good, second }, 4)); };
    // Kept as text, because it is joined into the expected messages below.
    const auto second = juce::String (rewFirstLine + 1);

    // One decimal mark holds for the whole text and the first one met sets it, even within a
    // single line. A number with both marks, such as 1,200.5, is refused and not taken as having a
    // thousands comma. Lines that are normal in the header are refused once the filters have
    // begun. An export with nothing but None slots gets another message than one without Filter
    // lines, and None without the header is an unknown type.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { withSecond ("Filter  2: ON  LS       Fc   80.00 Hz  Gain   3.00 dB"), "line " + second + ": filter type 'LS' is not read" },
        { withSecond ("Filter  2: ON  HS       Fc   8000 Hz  Gain  -3.00 dB"), "line " + second + ": filter type 'HS' is not read" },
        { withSecond ("Filter  2: ON  LS 6dB   Fc   80.00 Hz  Gain   3.00 dB"), "line " + second + ": filter type 'LS 6dB' is not read" },
        { withSecond ("Filter  2: ON  HS 12dB  Fc   8000 Hz  Gain  -3.00 dB"), "line " + second + ": filter type 'HS 12dB' is not read" },
        { withSecond ("Filter  2: ON  NO       Fc   60.00 Hz"), "line " + second + ": filter type 'NO' is not read" },
        { withSecond ("Filter  2: ON  AP       Fc   60.00 Hz  Q  1.000"), "line " + second + ": filter type 'AP' is not read" },
        { withSecond ("Filter  2: ON  BP       Fc   60.00 Hz  Q  1.000"), "line " + second + ": filter type 'BP' is not read" },
        { withSecond ("Filter  2: ON  Modal    Fc   60.00 Hz  Gain  -6.00 dB  Q  8.000"),
          "line " + second + ": filter type 'Modal' is not read" },
        { withSecond ("Filter  2: ON  None     Fc   60.00 Hz"), "line " + second + ": unexpected 'Fc' after None" },
        { withSecond ("Filter  2: ON  PK       Fc   120,0 Hz  Gain  -5.50 dB  Q  4.000"),
          "line " + second + ": Fc '120,0' has a decimal comma where line " + juce::String (rewFirstLine) + " has a point" },
        { withSecond ("Filter  2: ON  PK       Fc   1,200.5 Hz  Gain  -5.50 dB  Q  4.000"),
          "line " + second + ": Fc '1,200.5' has both a decimal comma and a point" },
        { withSecond ("RMS Average bassMax"), "line " + second + ": 'RMS Average bassMax' is not a filter line" },
        { withSecond ("Equaliser: Generic"), "line " + second + ": 'Equaliser:' is not read" },
        { rewExport (rewSlots ({})), "holds no filters, only empty (None) slots" },
        { rewExport ({}), "holds no Filter lines" },
        // Outside REW's export, today's rules.
        { "Filter 1: ON PK Fc 45.80 Hz Gain 3 dB Q 1\nFilter 2: ON None",
          "line 2: filter type 'None' is not read (PK, PEQ, LSC, HSC, LPQ, HPQ, LP and HP are; None is an empty slot in REW's export with its header)" },
        { "Room EQ V5.31.3\nFilter 1: ON PK Fc 45.80 Hz Gain 3 dB Q 1", "line 1: 'Room EQ V5.31.3' is not a filter line" },
        { "Filter 1: ON PK Fc 45,80 Hz Gain 3.5 dB Q 1", "line 1: Gain '3.5' has a decimal point where line 1 has a comma" },
        { "Filter 1: ON PK Fc 12,0,0 Hz Gain 3 dB Q 1", "line 1: Fc '12,0,0' is not a finite number" },
        { "Preamp: -6,3 dB\nFilter 1: ON PK Fc 45,80 Hz Gain 3 dB Q 1", "line 1: Preamp '-6,3' is not a finite number" },
    };

    for (const auto& [text, error] : cases)
    {
        SCOPED_TRACE (text);
        const auto result = parse (text);
        // Compared from the start only, so a row may leave out the list of accepted types that
        // follows the reason.
        EXPECT_TRUE (result.error.startsWith (error)) << result.error;
        EXPECT_TRUE (result.set.filters.empty());
    }
}
