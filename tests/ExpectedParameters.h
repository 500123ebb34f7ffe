#pragma once

#include <array>

/** A row of the plug-in's parameter table, as hosts must see it. Choices and switches show their
    index range; the default is the declared one (a Q of 0.707 is held on the grid as 0.71). */
struct ParameterRow
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
};

/** The table in host order, written out here rather than taken from the plug-in's own declarations. */
inline constexpr std::array<ParameterRow, 26> parameterTable { {
    { "type1", "Band 1 Type", 0, 4, 1, 1, 0 },
    { "freq1", "Band 1 Freq", 20, 500, 1, 0.3f, 80 },
    { "q1", "Band 1 Q", 0.1f, 10, 0.01f, 1, 0.707f },
    { "gain1", "Band 1 Gain", -24, 24, 0.1f, 1, 0 },
    { "enabled1", "Band 1 Enabled", 0, 1, 1, 1, 1 },
    { "type2", "Band 2 Type", 0, 4, 1, 1, 1 },
    { "freq2", "Band 2 Freq", 50, 2000, 1, 0.3f, 250 },
    { "q2", "Band 2 Q", 0.1f, 10, 0.01f, 1, 0.707f },
    { "gain2", "Band 2 Gain", -24, 24, 0.1f, 1, 0 },
    { "enabled2", "Band 2 Enabled", 0, 1, 1, 1, 1 },
    { "type3", "Band 3 Type", 0, 4, 1, 1, 2 },
    { "freq3", "Band 3 Freq", 200, 8000, 1, 0.3f, 1500 },
    { "q3", "Band 3 Q", 0.1f, 10, 0.01f, 1, 1.0f },
    { "gain3", "Band 3 Gain", -24, 24, 0.1f, 1, 0 },
    { "enabled3", "Band 3 Enabled", 0, 1, 1, 1, 1 },
    { "type4", "Band 4 Type", 0, 4, 1, 1, 3 },
    { "freq4", "Band 4 Freq", 500, 16000, 1, 0.3f, 4000 },
    { "q4", "Band 4 Q", 0.1f, 10, 0.01f, 1, 0.707f },
    { "gain4", "Band 4 Gain", -24, 24, 0.1f, 1, 0 },
    { "enabled4", "Band 4 Enabled", 0, 1, 1, 1, 1 },
    { "type5", "Band 5 Type", 0, 4, 1, 1, 4 },
    { "freq5", "Band 5 Freq", 1000, 20000, 1, 0.3f, 10000 },
    { "q5", "Band 5 Q", 0.1f, 10, 0.01f, 1, 0.707f },
    { "gain5", "Band 5 Gain", -24, 24, 0.1f, 1, 0 },
    { "enabled5", "Band 5 Enabled", 0, 1, 1, 1, 1 },
    { "bypass", "Bypass", 0, 1, 1, 1, 0 },
} };
