// Feeds arbitrary bytes to the curve-file reader of tarnova-fit, as a damaged or foreign file would.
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
        check (parsed.curve.frequencies.empty());
        return;
    }

    // A curve that was read is one the fit can use as it is.
    const auto& curve = parsed.curve;
    check (curve.frequencies.size() >= 3 && curve.frequencies.size() == curve.levelsDb.size());

    for (size_t i = 0; i < curve.frequencies.size(); ++i)
    {
        check (std::isfinite (curve.frequencies[i]) && curve.frequencies[i] > 0.0);
        check (std::isfinite (curve.levelsDb[i]) && std::abs (curve.levelsDb[i]) <= CurveFile::largestLevelDb);
        check (i == 0 || curve.frequencies[i] > curve.frequencies[i - 1]);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    checkCurve (CurveFile::parseData (data, size));
    checkCurve (CurveFile::parseData (data, size, "equalization"));
    return 0;
}
