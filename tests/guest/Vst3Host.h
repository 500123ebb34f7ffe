#pragma once

#include <memory>
#include <string>

namespace Steinberg
{
class IPluginFactory;
}

/** A small VST3 host of our own: it loads the built module by hand and drives its audio component
    directly, with no run loop of its own to offer, as a host with many tracks or a render server is.
*/
namespace Vst3
{
class Component;

class Module
{
public:
    /** Loads the module; throws when it cannot. */
    Module();

    /** Releases the factory, leaves the module and closes it. */
    ~Module();

    /** One instance of the plug-in's audio component: initialised, set up for 48 kHz stereo blocks of
        256, activated and run for one block of silence.
    */
    std::unique_ptr<Component> create();

    /** The shared object inside the bundle (or the one TARNOVA_VST3_BUNDLE names). */
    static std::string binaryPath();

private:
    void* handle = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    char componentClass[16] {};
};

class Component
{
public:
    virtual ~Component() = default;

    /** Runs one block of silence. */
    virtual void run() = 0;
};
} // namespace Vst3
