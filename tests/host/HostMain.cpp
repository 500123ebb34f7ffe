#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    // JUCE's LV2 host loads every bundle in ~/.lv2 when it starts, and an installed copy of the
    // plug-in there would shadow the bundle under test (same URI). An empty home keeps it out.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // JUCE takes a program without a JUCEApplication for a plug-in and then leaves X11 alone: no
    // thread support and no error handler, so Xlib's default handler would end the process on the
    // first harmless error (JUCE's windows set a property with atom None when no window manager
    // runs, as under xvfb-run). Hosts built on JUCE are applications; say this is one too.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    int result = 0;

    {
        // The main thread is the message thread: hosted plug-ins are created and destroyed on it.
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
