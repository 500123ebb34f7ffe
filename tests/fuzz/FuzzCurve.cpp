// Feeds arbitrary bytes to tarnova-fit's reading of a target file (columns, a GraphicEQ: line or
// filter text, as the content shows), as a damaged or foreign file would.
#include "Fuzz.h"

#include <CurveFile.h>

#include <cmath>

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

void checkCurve (const CurveFile::Parsed& parsed)
{
    if (parsed.error.isNotEmpty())
    {
        check (parsed.curve.frequencies.empty() && ! parsed.error.containsAnyOf ("\r\n"));
        return;
    }

    // A curve that was read is one the fit can use as it is.
    const auto& curve = parsed.curve;
    check (curve.frequencies.size() >= 2 && curve.frequencies.size() == curve.levelsDb.size());

    for (size_t i = 0; i < curve.frequencies.size(); ++i)
    {
        check (std::isfinite (curve.frequencies[i]) && curve.frequencies[i] > 0.0);
        check (std::isfinite (curve.levelsDb[i]));
        check (i == 0 || curve.frequencies[i] > curve.frequencies[i - 1]);
    }

    // A filter text's response is computed, and steep passes may take it further than a read curve goes.
    if (parsed.format != CurveFile::Format::filterText)
    {
        const auto [lowest, highest] = std::minmax_element (curve.levelsDb.begin(), curve.levelsDb.end());
        check (*highest - *lowest <= CurveFile::largestSpanDb);
    }

    for (const auto& remark : parsed.remarks)
        check ((remark.startsWith ("note: ") || remark.startsWith ("warning: ")) && ! remark.containsAnyOf ("\r\n"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    checkCurve (CurveFile::parseData (data, size));
    checkCurve (CurveFile::parseData (data, size, "equalization"));
    return 0;
}
