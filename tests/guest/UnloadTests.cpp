#include "../BuiltPaths.h"
#include "Lv2Host.h"
#include "ThreadActivity.h"
#include "Vst3Host.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
// The path as the process's mappings show it.
std::string canonical (const std::string& path)
{
    char* resolved = realpath (path.c_str(), nullptr);
    std::string result = resolved != nullptr ? resolved : path;
    std::free (resolved);
    return result;
}
} // namespace

// A host that frees the last instance and closes the plug-in's library gets it unmapped, so that a
// rescan or a rebuilt plug-in loads the new code. Nothing is kept mapped on the way: no display
// libraries while no editor has opened.

TEST (Unload, Lv2LibraryGoesWithItsLastInstance)
{
    const auto binary = canonical (std::string (built::lv2Bundle) + "/libTarnova.so");
    Lv2::World world;
    ASSERT_FALSE (isMapped (binary));

    {
        Lv2::Instance first (world), second (world);
        first.activate();
        first.run();
        EXPECT_TRUE (isMapped (binary));
        EXPECT_FALSE (isMapped ("libX11")) << "a display library loaded with no editor open";
    }

    EXPECT_FALSE (isMapped (binary));
}

TEST (Unload, Vst3ModuleGoesWhenClosed)
{
    const auto binary = canonical (Vst3::Module::binaryPath());
    ASSERT_FALSE (isMapped (binary));

    {
        Vst3::Module module;
        auto first = module.create();
        auto second = module.create();
        first->run();
        EXPECT_TRUE (isMapped (binary));
        EXPECT_FALSE (isMapped ("libX11")) << "a display library loaded with no editor open";
    }

    EXPECT_FALSE (isMapped (binary));
}
