#include <juce_events/juce_events.h>

// The processor and its parameters expect JUCE's message manager to exist, as in a host.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    return 0;
}
