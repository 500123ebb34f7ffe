/*
 * Hosts an LV2 plug-in through lilv, playing the part a real host would. A World loads the bundle
 * and finds the plug-in; an Instance gives each port its memory, instantiates the plug-in and
 * connects the two. get and set only queue messages; the next run delivers them, processes one
 * block and returns the parameter values the plug-in reported. UridMap numbers the URIs that both
 * sides use in these messages. An Instance goes back to its World for presets and saving, so the
 * World has to outlive it.
 */
#include "Lv2Host.h"
#include "../BuiltPaths.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Lv2
{
namespace
{
    constexpr auto tarnovaUri = "urn:vornik:tarnova";
    constexpr uint32_t minimumAtomCapacity = 65536;

    // The environment variable wins over the built path even when it is set but empty, and an
    // empty path makes World load the installed plug-ins instead of one bundle.
    std::string bundleFolder()
    {
        const char* fromEnvironment = std::getenv ("TARNOVA_LV2_BUNDLE");
        return fromEnvironment != nullptr ? fromEnvironment : built::lv2Bundle;
    }

    /** Frees a lilv node at the end of a scope. */
    struct Node
    {
        // Owned by this struct. A copied Node would free the same pointer twice, so each is
        // initialised in place and not passed on by value.
        LilvNode* node;

        ~Node() { lilv_node_free (node); }
        operator const LilvNode*() const { return node; }
    };
} // namespace

//==============================================================================
UridMap::UridMap()
{
    // The C callbacks find their object through this handle, so a UridMap must not move once its
    // features have been handed out.
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); };
}

// Returns the same number for the same URI for the life of the map. New URIs are numbered from 1,
// as 0 is not a valid URID: the third new one is stored at index 2 and gets 3.
LV2_URID UridMap::map (const char* uri)
{
    const std::scoped_lock scope (lock);

    if (const auto found = urids.find (uri); found != urids.end())
        return found->second;

    // Each string has its own allocation, so the pointer unmap returned for it stays valid when
    // the vector grows.
    uris.push_back (std::make_unique<std::string> (uri));
    const auto urid = (LV2_URID) uris.size();
    urids.emplace (uri, urid);
    return urid;
}

const char* UridMap::unmap (LV2_URID urid)
{
    const std::scoped_lock scope (lock);
    // Undoes the offset of map: URID 3 reads index 2. Zero and numbers not yet given out yield
    // null.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

//==============================================================================
World::World()
    : World (tarnovaUri, bundleFolder())
{
}

// With an empty bundle path, looks among the installed plug-ins; otherwise only that bundle is
// loaded. Throws if the URI is not found there.
World::World (const std::string& pluginUriIn, const std::string& bundle)
    : uri (pluginUriIn)
    , world (lilv_world_new())
{
    if (bundle.empty())
    {
        lilv_world_load_all (world);
    }
    else
    {
        // A bundle's URI must end in a slash, or the relative paths in its manifest resolve
        // against the parent folder.
        const Node folder { lilv_new_file_uri (world, nullptr, (bundle.back() == '/' ? bundle : bundle + "/").c_str()) };
        lilv_world_load_bundle (world, folder);
    }

    const Node node { lilv_new_uri (world, uri.c_str()) };
    // Belongs to the lilv world and is not freed separately.
    found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);

    if (found == nullptr)
    {
        lilv_world_free (world);
        throw std::runtime_error ("no " + uri + (bundle.empty() ? " installed" : " in " + bundle));
    }
}

World::~World()
{
    lilv_world_free (world);
}

// Returns an empty string if no preset bears the label. The loop does not stop at a match, so of
// several presets with the same label the last one listed is returned.
std::string World::presetUri (const std::string& label) const
{
    const Node presetClass { lilv_new_uri (world, LV2_PRESETS__Preset) };
    const Node labelProperty { lilv_new_uri (world, LILV_NS_RDFS "label") };
    auto* presets = lilv_plugin_get_related (found, presetClass);
    std::string presetFound;

    LILV_FOREACH (nodes, it, presets)
    {
        const auto* preset = lilv_nodes_get (presets, it);
        // The manifest may only point to the preset's own file, so that is loaded before the label
        // is looked up. It also puts the preset's data in the world, where restorePreset reads it.
        lilv_world_load_resource (world, preset);
        const Node name { lilv_world_get (world, preset, labelProperty, nullptr) };

        if (name.node != nullptr && label == lilv_node_as_string (name))
            presetFound = lilv_node_as_uri (preset);
    }

    lilv_nodes_free (presets);
    return presetFound;
}

//==============================================================================
struct Instance::Port
{
    enum class Kind
    {
        audio,
        control,
        atomIn,
        atomOut
    };

    // A port that is neither audio nor atom keeps this kind.
    Kind kind = Kind::control;
    bool input = false;
    std::string symbol;
    std::vector<float> samples;
    float value = 0;
    std::vector<uint64_t> atoms; // 8-byte aligned, as atoms must be

    // The address the plug-in is connected to. It lies in this Port or in one of its vectors, so
    // after connecting, neither the list of ports nor these vectors may be resized.
    void* data()
    {
        switch (kind)
        {
            case Kind::audio:
                return samples.data();
            case Kind::control:
                return &value;
            case Kind::atomIn:
            case Kind::atomOut:
                return atoms.data();
        }

        return nullptr;
    }

    // In bytes, including the atom header.
    uint32_t atomCapacity() const { return (uint32_t) (atoms.size() * sizeof (uint64_t)); }
};

// Builds the ports first, then the options and features that point at members, then the plug-in,
// and connects the ports last. Throws if the plug-in cannot be instantiated.
Instance::Instance (World& w, double sampleRate, int blockSizeIn)
    : world (w)
    , urids (w.urids())
    , blockSize (blockSizeIn)
    , sampleRateOption ((float) sampleRate)
    , blockSizeOption (blockSizeIn)
    , sequenceSizeOption ((int32_t) minimumAtomCapacity)
{
    auto* lilvWorld = world.get();
    const auto* plugin = world.plugin();
    const Node audioClass { lilv_new_uri (lilvWorld, LV2_CORE__AudioPort) };
    const Node controlClass { lilv_new_uri (lilvWorld, LV2_CORE__ControlPort) };
    const Node atomClass { lilv_new_uri (lilvWorld, LV2_ATOM__AtomPort) };
    const Node inputClass { lilv_new_uri (lilvWorld, LV2_CORE__InputPort) };
    const Node minimumSize { lilv_new_uri (lilvWorld, LV2_RESIZE_PORT__minimumSize) };

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts);
    // lilv fills in NaN for a port without a default, which is why the loop below tests for it and
    // leaves such a port at 0.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        Port p;
        p.input = lilv_port_is_a (plugin, port, inputClass);
        p.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            p.kind = Port::Kind::audio;
            p.samples.assign ((size_t) blockSize, 0.0f);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            p.kind = p.input ? Port::Kind::atomIn : Port::Kind::atomOut;
            auto capacity = minimumAtomCapacity;

            // A port may ask for more than the minimum, but a smaller request does not shrink its
            // buffer.
            if (auto* sizes = lilv_port_get_value (plugin, port, minimumSize))
            {
                capacity = std::max (capacity, (uint32_t) lilv_node_as_int (lilv_nodes_get_first (sizes)));
                lilv_nodes_free (sizes);
            }

            // Rounded up to whole 8-byte words: 65536 bytes take 8192 words, and 70001 bytes take
            // 8751, which is 70008 bytes.
            p.atoms.assign ((capacity + 7) / 8, 0);
            // Ends up as the largest capacity of the atom ports. The options hold its address, so
            // the plug-in sees the final figure.
            sequenceSizeOption = std::max (sequenceSizeOption, (int32_t) p.atomCapacity());
        }
        else if (! std::isnan (defaults[index]))
        {
            p.value = defaults[index];
        }

        ports.push_back (std::move (p));
    }

    const auto floatType = urids.map (LV2_ATOM__Float), intType = urids.map (LV2_ATOM__Int);
    // The table stores addresses, not values, so these members must live as long as the plug-in
    // may read them. The zeroed entry marks the end.
    options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &sampleRateOption },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &blockSizeOption },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &blockSizeOption },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSizeOption },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

    mapFeature = { LV2_URID__map, urids.mapFeature() };
    unmapFeature = { LV2_URID__unmap, urids.unmapFeature() };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Ends with null, as LV2 requires. Restoring and saving pass the same list again.
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    chunkType = urids.map (LV2_ATOM__Chunk);
    sequenceType = urids.map (LV2_ATOM__Sequence);
    lv2_atom_forge_init (&forge, urids.mapFeature());
    messages.resize (minimumAtomCapacity);
    lv2_atom_forge_set_buffer (&forge, messages.data(), messages.size());
    // Opens the sequence that get and set append to. It stays open until run closes it.
    lv2_atom_forge_sequence_head (&forge, &messageSequence, 0);

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

    if (instance == nullptr)
        throw std::runtime_error ("the plug-in could not be instantiated");

    // Only now is the list of ports complete. An address taken while it was still growing could
    // have been left behind by a reallocation.
    for (uint32_t index = 0; index < numPorts; ++index)
        lilv_instance_connect_port (instance, index, ports[index].data());
}

Instance::~Instance()
{
    lilv_instance_free (instance);
}

// Must come before the first run or runOnly, as LV2 allows processing only on an activated
// instance.
void Instance::activate()
{
    lilv_instance_activate (instance);
}

void Instance::deactivate()
{
    lilv_instance_deactivate (instance);
}

// For example, "gain3" becomes "urn:vornik:tarnova:gain3" for the default plug-in. An empty id
// gives the bare prefix, which run uses to recognise parameters.
std::string Instance::parameterUri (const std::string& id) const
{
    return world.pluginUri() + ":" + id;
}

// Counts the audio and atom buffers of the ports, but neither the control values nor the message
// queue, so that a caller can tell this memory from the plug-in's.
size_t Instance::hostBufferBytes() const
{
    size_t bytes = 0;

    for (const auto& port : ports)
        bytes += port.samples.size() * sizeof (float) + port.atoms.size() * sizeof (uint64_t);

    return bytes;
}

// Writes the time stamp that precedes each event of a sequence, here the first frame of the block.
// Exactly one atom has to follow.
void Instance::beginMessage()
{
    lv2_atom_forge_frame_time (&forge, 0);
}

// Names no property, so the request is for the parameters as a whole. The answer comes back from
// run.
void Instance::get()
{
    beginMessage();
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Get));
    // Closes the object. Left open, it would count the next message as part of itself.
    lv2_atom_forge_pop (&forge, &object);
}

void Instance::get (const std::string& id)
{
    beginMessage();
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Get));
    lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, urids.map (parameterUri (id).c_str()));
    lv2_atom_forge_pop (&forge, &object);
}

// Takes effect only when run delivers the message; until then the plug-in does not see the value.
void Instance::set (const std::string& id, float value)
{
    beginMessage();
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, urids.map (parameterUri (id).c_str()));
    lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
    lv2_atom_forge_float (&forge, value);
    lv2_atom_forge_pop (&forge, &object);
}

// Sets a control port, not a message, so it applies to the next run or runOnly alike. Without a
// port of that symbol it does nothing.
void Instance::setEnabled (bool shouldBeEnabled)
{
    for (auto& port : ports)
        if (port.symbol == "enabled")
            port.value = shouldBeEnabled ? 1.0f : 0.0f;
}

// The same seed gives the same noise. The generator carries on from port to port, so the channels
// differ. The seed must not be 0: xorshift would stay at 0 and each sample would be -0.5.
void Instance::fillInputsWithNoise (uint32_t seed)
{
    for (auto& port : ports)
    {
        if (port.kind != Port::Kind::audio || ! port.input)
            continue;

        for (auto& sample : port.samples)
        {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // Maps the 32-bit range to -0.5 to 0.5: 2147483648 is half of 4294967296 and gives 0.
            sample = (float) seed / 4294967296.0f - 0.5f;
        }
    }
}

// Processes a block with empty atom inputs and leaves the answers unread. Unlike run, it allocates
// nothing and looks up no URIs itself, so such activity during the call is the plug-in's. Messages
// already queued stay queued for the next run.
void Instance::runOnly()
{
    for (auto& port : ports)
    {
        auto* atom = reinterpret_cast<LV2_Atom*> (port.atoms.data());

        if (port.kind == Port::Kind::atomIn)
        {
            atom->type = sequenceType;
            // A sequence's size includes its body header, so this is one without events, not a
            // size of 0.
            atom->size = sizeof (LV2_Atom_Sequence_Body);
        }
        else if (port.kind == Port::Kind::atomOut)
        {
            // Tells the plug-in how much room it has: the capacity less the 8-byte header, 65528
            // of 65536 bytes. The plug-in overwrites both fields with its own sequence, so they
            // are set again before each block.
            atom->type = chunkType;
            atom->size = port.atomCapacity() - (uint32_t) sizeof (LV2_Atom);
        }
    }

    lilv_instance_run (instance, (uint32_t) blockSize);
}

// Delivers the queued messages, processes one block and collects the parameter values sent back,
// keyed by id. A parameter reported more than once keeps its last value; one not reported is
// absent from the result.
Values Instance::run()
{
    // Closes the queue's sequence; its header now gives the size of what was queued.
    lv2_atom_forge_pop (&forge, &messageSequence);

    for (auto& port : ports)
    {
        if (port.kind == Port::Kind::atomIn)
        {
            const auto* queued = reinterpret_cast<const LV2_Atom*> (messages.data());
            // The size in the header leaves out the header itself, hence the addition.
            std::memcpy (port.atoms.data(), queued, std::min<size_t> (sizeof (LV2_Atom) + queued->size, port.atomCapacity()));
        }
        else if (port.kind == Port::Kind::atomOut)
        {
            auto* atom = reinterpret_cast<LV2_Atom*> (port.atoms.data());
            atom->type = chunkType;
            atom->size = port.atomCapacity() - (uint32_t) sizeof (LV2_Atom);
        }
    }

    lilv_instance_run (instance, (uint32_t) blockSize);

    // Starts an empty queue, so that the messages just delivered are not sent again with the next
    // block.
    lv2_atom_forge_set_buffer (&forge, messages.data(), messages.size());
    lv2_atom_forge_sequence_head (&forge, &messageSequence, 0);

    const auto set = urids.map (LV2_PATCH__Set), property = urids.map (LV2_PATCH__property), value = urids.map (LV2_PATCH__value);
    const auto objectType = urids.map (LV2_ATOM__Object), urid = urids.map (LV2_ATOM__URID), floatType = urids.map (LV2_ATOM__Float);
    const auto prefix = parameterUri ("");
    Values heard;

    for (auto& port : ports)
    {
        if (port.kind != Port::Kind::atomOut)
            continue;

        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (port.atoms.data());

        for (auto* event = lv2_atom_sequence_begin (&sequence->body);
             ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event); event = lv2_atom_sequence_next (event))
        {
            if (event->body.type != objectType)
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

            if (object->body.otype != set)
                continue;

            const LV2_Atom* propertyAtom = nullptr;
            const LV2_Atom* valueAtom = nullptr;
            // The query leaves a pointer null if its key is missing; otherwise it points into the
            // port's buffer, which holds only until the next block.
            LV2_Atom_Object_Query query[] { { property, &propertyAtom }, { value, &valueAtom }, LV2_ATOM_OBJECT_QUERY_END };
            lv2_atom_object_query (object, query);

            if (propertyAtom == nullptr || propertyAtom->type != urid || valueAtom == nullptr || valueAtom->type != floatType)
                continue;

            const std::string uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (propertyAtom)->body);

            // Starting at position 0 makes this a test for the prefix. What follows it is the id,
            // so "urn:vornik:tarnova:gain3" is stored under "gain3".
            if (uri.rfind (prefix, 0) == 0)
                heard[uri.substr (prefix.size())] = reinterpret_cast<const LV2_Atom_Float*> (valueAtom)->body;
        }
    }

    return heard;
}

//==============================================================================
const void* Instance::portValue (const char* symbol, uint32_t* size, uint32_t* type)
{
    // Called by lilv for each port value it saves. Only control inputs are offered, and the
    // address returned is the port's own value, so nothing needs freeing.
    for (auto& port : ports)
    {
        if (port.kind == Port::Kind::control && port.input && port.symbol == symbol)
        {
            *size = sizeof (float);
            *type = urids.map (LV2_ATOM__Float);
            return &port.value;
        }
    }

    *size = *type = 0;
    return nullptr;
}

void Instance::setPortValue (const char* symbol, const void* value, uint32_t size, uint32_t type)
{
    // Only a float fits a control port, so a value of another type or size is skipped and the port
    // keeps what it had.
    if (type != urids.map (LV2_ATOM__Float) || size != sizeof (float))
        return;

    for (auto& port : ports)
        if (port.kind == Port::Kind::control && port.input && port.symbol == symbol)
            std::memcpy (&port.value, value, sizeof (float));
}

// Control values arrive through the callback and go into the ports, where the plug-in reads them
// at its next block. Other properties go to the plug-in's own state interface.
void Instance::restore (const LilvState* state)
{
    lilv_state_restore (
        state, instance,
        [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
        { static_cast<Instance*> (self)->setPortValue (symbol, value, size, type); },
        this, 0, features.data());
}

// The preset's data must already be in the world, as it is once presetUri has looked through the
// presets. Throws if there is no such preset.
void Instance::restorePreset (const std::string& presetUri)
{
    const Node preset { lilv_new_uri (world.get(), presetUri.c_str()) };
    auto* state = lilv_state_new_from_world (world.get(), urids.mapFeature(), preset);

    if (state == nullptr)
        throw std::runtime_error ("no preset " + presetUri);

    restore (state);
    lilv_state_free (state);
}

// The caller owns the result and releases it with lilv_state_free. The four nulls are the folders
// for files belonging to a state; none is given here.
LilvState* Instance::save()
{
    return lilv_state_new_from_instance (
        world.plugin(), instance, urids.mapFeature(), nullptr, nullptr, nullptr, nullptr,
        [] (const char* symbol, void* self, uint32_t* size, uint32_t* type)
        { return static_cast<Instance*> (self)->portValue (symbol, size, type); },
        this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}
} // namespace Lv2
