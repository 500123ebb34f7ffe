/*
 * Loads the built VST3 plug-in's shared library into the process and runs its audio component on
 * blocks of silence, with no editor or host context. Module opens the library, enters it and finds
 * the audio effect class in its factory; create then hands out components that are already set up,
 * active and have played one block. A component's code lives in the library, and Module keeps no
 * track of what it made, so every component must be destroyed before its Module.
 */
#include "Vst3Host.h"
#include "../BuiltPaths.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>
#include <sys/utsname.h>
#include <vector>

namespace Vst3
{
using namespace Steinberg;

namespace
{
    constexpr int blockSize = 256;

    class AudioComponent final : public Component
    {
    public:
        AudioComponent (IPluginFactory& factory, const char* componentClass)
        {
            void* created = nullptr;

            if (factory.createInstance (componentClass, Vst::IComponent_iid, &created) != kResultOk || created == nullptr)
                throw std::runtime_error ("the factory made no audio component");

            component = static_cast<Vst::IComponent*> (created);

            if (component->initialize (nullptr) != kResultOk)
                throw std::runtime_error ("the audio component did not initialise");

            void* queried = nullptr;

            if (component->queryInterface (Vst::IAudioProcessor_iid, &queried) != kResultOk || queried == nullptr)
                throw std::runtime_error ("the audio component has no audio processor");

            processor = static_cast<Vst::IAudioProcessor*> (queried);

            // The setup has to come while the component is still inactive, so activation and the
            // start of processing follow it.
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
            processor->setupProcessing (setup);

            for (auto direction : { Vst::kInput, Vst::kOutput })
                component->activateBus (Vst::kAudio, direction, 0, true);

            component->setActive (true);
            processor->setProcessing (true);
            run();
        }

        // Undoes the constructor in reverse: processing stops before deactivation, and both
        // references, the queried one and the created one, are given back, with terminate before
        // the last.
        ~AudioComponent() override
        {
            processor->setProcessing (false);
            component->setActive (false);
            processor->release();
            component->terminate();
            component->release();
        }

        void run() override
        {
            std::array<Vst::Sample32*, 2> inputs { left.data(), right.data() }, outputs { outLeft.data(), outRight.data() };
            Vst::AudioBusBuffers in {}, out {};
            in.numChannels = out.numChannels = 2;
            in.channelBuffers32 = inputs.data();
            out.channelBuffers32 = outputs.data();

            // Value-initialised, so the pointers not set below, such as those for parameter
            // changes and events, stay null.
            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockSize;
            data.numInputs = data.numOutputs = 1;
            data.inputs = &in;
            data.outputs = &out;
            processor->process (data);
        }

    private:
        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        // left is declared first because the other three copy it: each holds 256 zeros.
        std::vector<float> left = std::vector<float> (blockSize), right = left, outLeft = left, outRight = left;
    };

    // Function is the caller's word for the symbol's signature; nothing checks it against the
    // library.
    template <typename Function>
    Function symbol (void* handle, const char* name)
    {
        auto* found = dlsym (handle, name);

        if (found == nullptr)
            throw std::runtime_error (std::string ("the module exports no ") + name);

        return reinterpret_cast<Function> (found);
    }
} // namespace

std::string Module::binaryPath()
{
    const char* fromEnvironment = std::getenv ("TARNOVA_VST3_BUNDLE");
    utsname machine {};
    uname (&machine);
    // On a machine that uname calls x86_64, the path ends in /Contents/x86_64-linux/Tarnova.so.
    return std::string (fromEnvironment != nullptr ? fromEnvironment : built::vst3Bundle) + "/Contents/" + machine.machine
           + "-linux/Tarnova.so";
}

Module::Module()
{
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call.
    handle = dlopen (binaryPath().c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        throw std::runtime_error (std::string ("the module does not load: ") + dlerror());

    if (! symbol<bool (*) (void*)> (handle, "ModuleEntry") (handle))
        throw std::runtime_error ("ModuleEntry failed");

    factory = symbol<IPluginFactory* (*) ()> (handle, "GetPluginFactory")();

    if (factory == nullptr)
        throw std::runtime_error ("the module has no factory");

    for (int32 index = 0; index < factory->countClasses(); ++index)
    {
        PClassInfo info {};

        // A factory can list other classes too, such as an edit controller, so the category
        // decides; if several match, the last one is kept.
        if (factory->getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            std::memcpy (componentClass, info.cid, sizeof (componentClass));
    }
}

Module::~Module()
{
    // The factory's code is in the library, so it is released before ModuleExit and dlclose.
    if (factory != nullptr)
        factory->release();

    if (handle != nullptr)
    {
        symbol<bool (*)()> (handle, "ModuleExit")();
        dlclose (handle);
    }
}

std::unique_ptr<Component> Module::create()
{
    return std::make_unique<AudioComponent> (*factory, componentClass);
}
} // namespace Vst3
