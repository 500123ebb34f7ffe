#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/** A small LV2 host on lilv, as a host with many tracks or a generic editor is: it connects every
    port, runs blocks, talks to the plug-in in patch messages and saves and restores its state.
*/
namespace Lv2
{
/** Maps URIs to URIDs and back, from any thread. */
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    std::mutex lock;
    std::map<std::string, LV2_URID> urids;
    std::vector<std::unique_ptr<std::string>> uris;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

/** A lilv world that knows one plug-in: the built Tarnova (or the bundle TARNOVA_LV2_BUNDLE names),
    or any other, from a bundle or from those installed.
*/
class World
{
public:
    World();
    World (const std::string& pluginUri, const std::string& bundleFolder);
    ~World();

    LilvWorld* get() const { return world; }
    const LilvPlugin* plugin() const { return found; }
    const std::string& pluginUri() const { return uri; }
    UridMap& urids() { return uridMap; }

    /** The URI of the plug-in's preset with this label, or "" when there is none. */
    std::string presetUri (const std::string& label) const;

private:
    std::string uri;
    LilvWorld* world = nullptr;
    const LilvPlugin* found = nullptr;
    UridMap uridMap;
};

/** The values a host has heard of, by parameter ID ("gain3"). */
using Values = std::map<std::string, float>;

/** One instance with every port connected. */
class Instance
{
public:
    explicit Instance (World&, double sampleRate = 48000.0, int blockSize = 256);
    ~Instance();

    void activate();
    void deactivate();

    /** Runs one block of silence with the messages queued since the last one, and returns what the
        plug-in sent back as patch:Set, by parameter ID.
    */
    Values run();

    /** Queues a patch:Get for every value, or for one. */
    void get();
    void get (const std::string& id);

    /** Queues a patch:Set of a plain value. */
    void set (const std::string& id, float value);

    /** Fills the audio inputs with noise, which each block then plays again. */
    void fillInputsWithNoise (uint32_t seed);

    /** Runs one block without reading what the plug-in sends back. */
    void runOnly();

    /** The host's lv2:enabled port (its bypass switch, on when enabled). */
    void setEnabled (bool);

    /** What the host allocated for the ports: its buffers, not the plug-in's memory. */
    size_t hostBufferBytes() const;

    /** Restores a preset of the world's, or a saved state. */
    void restorePreset (const std::string& presetUri);
    void restore (const LilvState*);

    /** The plug-in's state as a host saves it in a session; free it with lilv_state_free. */
    LilvState* save();

    LilvInstance* lilvInstance() const { return instance; }

private:
    struct Port;

    std::string parameterUri (const std::string& id) const;
    void beginMessage();
    const void* portValue (const char* symbol, uint32_t* size, uint32_t* type);
    void setPortValue (const char* symbol, const void* value, uint32_t size, uint32_t type);

    World& world;
    UridMap& urids;
    int blockSize;
    float sampleRateOption;
    int32_t blockSizeOption, sequenceSizeOption;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedFeature;
    std::vector<const LV2_Feature*> features;

    std::vector<Port> ports;
    LV2_URID chunkType, sequenceType;
    LV2_Atom_Forge forge;
    std::vector<uint8_t> messages;
    LV2_Atom_Forge_Frame messageSequence;
    LilvInstance* instance = nullptr;
};
} // namespace Lv2
