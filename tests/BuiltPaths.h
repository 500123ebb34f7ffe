#pragma once

// The built tools and bundles the tests and benchmarks run, as paths into this build folder. Each
// target that needs them gets their values from a small source CMake writes for it
// (tarnova_built_paths): the sources that use them then compile the same in every clone, and a fresh
// clone takes them from the compiler cache. An empty path is a tool not built here.
namespace built
{
extern const char* const fitTool;
extern const char* const renderTool;
extern const char* const lv2Bundle;
extern const char* const vst3Bundle;
} // namespace built
