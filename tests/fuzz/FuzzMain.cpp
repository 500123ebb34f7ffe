#include "Fuzz.h"

#include <juce_events/juce_events.h>

// The processor and its parameters expect JUCE's message manager to exist, as in a host. It lives
// until the process ends: shut down from a static destructor, JUCE would find its own statics gone.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    return 0;
}
