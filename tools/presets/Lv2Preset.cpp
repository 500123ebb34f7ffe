// An LV2 preset bundle: manifest.ttl names the preset and the plug-in it applies to, and points to
// the preset's own .ttl, which holds the state. JUCE's LV2 client restores the whole state from one
// string under "<plug-in URI>:StateString", in MemoryBlock's own base64 form, so that is what goes in.

#include "PresetFormats.h"

#include <PluginState.h>
#include <serd/serd.h>

namespace Presets::Lv2
{
namespace
{
    // Full IRIs, because Graph stores references expanded; which prefixes a file declares makes no
    // difference to the comparisons.
    const juce::String rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
    const juce::String rdfsSeeAlso = "http://www.w3.org/2000/01/rdf-schema#seeAlso";
    const juce::String lv2AppliesTo = "http://lv2plug.in/ns/lv2core#appliesTo";
    const juce::String psetPreset = "http://lv2plug.in/ns/ext/presets#Preset";
    const juce::String stateState = "http://lv2plug.in/ns/ext/state#state";

    // readBundle compares this with the size on disk, so a larger file is turned away before it is
    // loaded.
    constexpr size_t largestTurtleFile = 16 * 1024 * 1024;

    // A Turtle string: quotes, backslashes and line breaks escaped, everything beyond ASCII as \u or
    // \U escapes, so that the file is plain ASCII whatever the name.
    juce::String turtleString (const juce::String& text)
    {
        juce::String escaped ("\"");

        // Walks by code point, not by byte, so a character outside the basic plane arrives as one
        // value and gets one escape.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c == '"' || c == '\\')
                escaped << '\\' << juce::String::charToString (c);
            else if (c == '\n')
                escaped << "\\n";
            else if (c == '\r')
                escaped << "\\r";
            else if (c == '\t')
                escaped << "\\t";
            else if (c < 0x20 || c >= 0x7f)
            {
                const auto hex = juce::String::toHexString ((int) c).toUpperCase();
                escaped << (c > 0xffff ? "\\U" + hex.paddedLeft ('0', 8) : "\\u" + hex.paddedLeft ('0', 4));
            }
            else
                escaped << juce::String::charToString (c);
        }

        return escaped + "\"";
    }

    // Percent-escapes the name so that a space or an angle bracket in it cannot break the
    // reference: "My EQ.ttl" becomes <My%20EQ.ttl>. Being relative, it still holds when the bundle
    // is moved.
    juce::String relativeIri (const juce::String& fileName)
    {
        return "<" + juce::URL::addEscapeChars (fileName, false) + ">";
    }

    //==============================================================================
    struct Triple
    {
        juce::String subject, predicate, object;
        // Keeps a literal apart from a reference spelled the same, which the text alone could not.
        bool objectIsLiteral;
    };

    /** The statements of one or more Turtle files, with every reference made absolute. */
    class Graph
    {
    public:
        /** Adds a file's statements; returns a few words on why it cannot be read, or nothing. */
        juce::String add (const juce::MemoryBlock& turtle, const juce::String& baseUri)
        {
            // Node texts become juce::Strings, whose UTF-8 decoding trusts its input.
            if (! PluginState::isWellFormedUtf8 (turtle.getData(), turtle.getSize()))
                return "is not readable Turtle (not UTF-8 text)";

            // The reader expects a null-terminated string and a MemoryBlock has no terminator, so
            // the text is copied.
            const std::string text (static_cast<const char*> (turtle.getData()), turtle.getSize());
            // The node borrows baseUri's characters rather than copying them, so the string has to
            // stay alive while the node is in use.
            const auto base = serd_node_from_string (SERD_URI, reinterpret_cast<const uint8_t*> (baseUri.toRawUTF8()));

            // Every callback gets this object as its handle. It lives on the stack, so the reader
            // is given no function to free it and is itself freed before the function returns.
            Reading reading { *this, serd_env_new (&base), ++files, {} };
            auto* reader = serd_reader_new (SERD_TURTLE, &reading, nullptr, setBase, setPrefix, addStatement, nullptr);
            // Without a sink of its own serd prints errors to stderr; here they become the
            // returned text.
            serd_reader_set_error_sink (reader, noteError, &reading);

            const auto status = serd_reader_read_string (reader, reinterpret_cast<const uint8_t*> (text.c_str()));

            serd_reader_free (reader);
            serd_env_free (reading.env);

            // A message from the sink names the line and is kept; this one covers a failure that
            // reported nothing.
            if (status != SERD_SUCCESS && reading.error.isEmpty())
                reading.error = "is not readable Turtle";

            // Statements read before an error stay in the graph, so callers must give up on it
            // when this is not empty, as read and readBundle do.
            return reading.error;
        }

        // A subject is listed once even if the statement occurs in several files, so that the size
        // of the list counts presets, not statements.
        juce::StringArray subjects (const juce::String& predicate, const juce::String& object) const
        {
            juce::StringArray found;

            for (const auto& t : triples)
                if (t.predicate == predicate && t.object == object && ! t.objectIsLiteral)
                    found.addIfNotAlreadyThere (t.subject);

            return found;
        }

        // literal chooses between quoted values and references; repeated statements give repeated
        // entries.
        juce::StringArray objects (const juce::String& subject, const juce::String& predicate, bool literal) const
        {
            juce::StringArray found;

            for (const auto& t : triples)
                if (t.subject == subject && t.predicate == predicate && t.objectIsLiteral == literal)
                    found.add (t.object);

            return found;
        }

    private:
        // What the callbacks share during one add. The environment holds the base and prefixes
        // declared so far, which is what a reference at that point in the text has to be resolved
        // against.
        struct Reading
        {
            Graph& graph;
            SerdEnv* env;
            int file;
            juce::String error;
        };

        // This and setPrefix keep the environment in step with the text's directives; without them
        // resolve could not expand a prefixed name.
        static SerdStatus setBase (void* handle, const SerdNode* uri)
        {
            return serd_env_set_base_uri (static_cast<Reading*> (handle)->env, uri);
        }

        static SerdStatus setPrefix (void* handle, const SerdNode* name, const SerdNode* uri)
        {
            return serd_env_set_prefix (static_cast<Reading*> (handle)->env, name, uri);
        }

        static juce::String text (const SerdNode& node)
        {
            return juce::String::fromUTF8 (reinterpret_cast<const char*> (node.buf), (int) node.n_bytes);
        }

        static juce::String resolve (const Reading& reading, const SerdNode* node)
        {
            if (node == nullptr)
                return {};

            // Blank nodes are named per file; keep the files apart.
            if (node->type == SERD_BLANK)
                return "_:" + juce::String (reading.file) + ":" + text (*node);

            // A literal is kept as it stands, since expanding applies only to references.
            if (node->type != SERD_URI && node->type != SERD_CURIE)
                return text (*node);

            auto expanded = serd_env_expand_node (reading.env, node);
            // Expansion fails for an undeclared prefix, for one, and then leaves no buffer; the
            // name is kept as written. The expanded node owns its buffer, so its text is copied
            // before it is freed.
            const auto result = expanded.buf != nullptr ? text (expanded) : text (*node);
            serd_node_free (&expanded);
            return result;
        }

        // References are resolved here and now, because a later directive may change the base or a
        // prefix. The graph, datatype and language arguments are ignored.
        static SerdStatus addStatement (void* handle, SerdStatementFlags, const SerdNode*, const SerdNode* subject,
                                        const SerdNode* predicate, const SerdNode* object, const SerdNode*, const SerdNode*)
        {
            auto& reading = *static_cast<Reading*> (handle);
            reading.graph.triples.push_back (
                { resolve (reading, subject), resolve (reading, predicate), resolve (reading, object), object->type == SERD_LITERAL });
            return SERD_SUCCESS;
        }

        static SerdStatus noteError (void* handle, const SerdError* error)
        {
            auto& reading = *static_cast<Reading*> (handle);

            // Only the first error is kept, as those after it are often its consequences.
            if (reading.error.isEmpty())
                reading.error = "is not readable Turtle (line " + juce::String (error->line) + ")";

            return SERD_SUCCESS;
        }

        // Grows over successive calls of add, which is how statements from a manifest and from the
        // files it names come together.
        std::vector<Triple> triples;
        int files = 0;
    };

    juce::String fileUri (const juce::File& file, bool folder)
    {
        // A folder's URI must end in a slash, or relative references would resolve beside the
        // folder instead of inside it.
        const auto path = folder ? juce::File::addTrailingSeparator (file.getFullPathName()) : file.getFullPathName();
        // The last argument has serd escape characters a URI cannot hold. The node owns its text,
        // so it is copied before the node is freed.
        auto node = serd_node_new_file_uri (reinterpret_cast<const uint8_t*> (path.toRawUTF8()), nullptr, nullptr, true);
        const auto uri = juce::String::fromUTF8 (reinterpret_cast<const char*> (node.buf), (int) node.n_bytes);
        serd_node_free (&node);
        return uri;
    }

    // Gives an empty File for anything but an absolute file URI, and readBundle then skips it, as
    // an empty File does not exist.
    juce::File fileFromUri (const juce::String& uri)
    {
        if (! uri.startsWith ("file:"))
            return {};

        // serd allocates the path, so serd_free has to release it, after the File has taken its
        // copy.
        auto* path = serd_file_uri_parse (reinterpret_cast<const uint8_t*> (uri.toRawUTF8()), nullptr);
        const auto file = path != nullptr && juce::File::isAbsolutePath (reinterpret_cast<const char*> (path))
                              ? juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (path)))
                              : juce::File();
        serd_free (path);
        return file;
    }

    // A subject counts only if it is both typed as a preset and applied to this plug-in; it may
    // apply to others as well.
    juce::StringArray presetsFor (const Graph& graph, const juce::String& pluginUri)
    {
        juce::StringArray found;

        for (const auto& preset : graph.subjects (rdfType, psetPreset))
            if (graph.objects (preset, lv2AppliesTo, false).contains (pluginUri))
                found.add (preset);

        return found;
    }

    /** The plug-in another plug-in's preset in the graph applies to, if any. */
    juce::String otherPlugin (const Graph& graph)
    {
        for (const auto& preset : graph.subjects (rdfType, psetPreset))
            for (const auto& plugin : graph.objects (preset, lv2AppliesTo, false))
                if (plugin != Identity::lv2Uri())
                    return plugin;

        return {};
    }

    // Follows two links: from the preset to its state node, usually a blank one, and from there to
    // the literal under the plug-in's key. The first such literal decides, even if it turns out to
    // be bad.
    ReadResult stateOf (const Graph& graph, const juce::String& preset)
    {
        for (const auto& state : graph.objects (preset, stateState, false))
        {
            for (const auto& text : graph.objects (state, Identity::lv2StateKey(), true))
            {
                juce::MemoryBlock block;

                // MemoryBlock's form puts the byte count and a dot before the characters, so the
                // standard base64 decoder AuPreset uses could not read it.
                if (! block.fromBase64Encoding (text))
                    return { {}, "holds a state that is not Tarnova's" };

                return checkedState (std::move (block));
            }
        }

        return { {}, "is a Tarnova LV2 preset without a saved state" };
    }

    // Called when no preset here applies to this plug-in, so any plug-in found is another one, and
    // naming it says more than the general message.
    ReadResult refuseOthers (const Graph& graph, const juce::String& noneMessage)
    {
        // The URI comes from the file and can be of any length, so it is cut to keep the message
        // short.
        if (const auto plugin = otherPlugin (graph); plugin.isNotEmpty())
            return { {}, "is an LV2 preset of another plug-in <" + plugin.substring (0, 200) + ">" };

        return { {}, noneMessage };
    }
} // namespace

// Returns the bundle's two files with paths that begin with the bundle's name; nothing is written
// to disk here.
std::vector<PresetFile> write (const juce::MemoryBlock& state, const juce::String& name, const juce::String& bundleName)
{
    // "Warm.lv2" gives "Warm.ttl"; a name without the ending just gets .ttl added.
    const auto presetFile = bundleName.upToLastOccurrenceOf (".lv2", false, false) + ".ttl";
    const auto plugin = "<" + Identity::lv2Uri() + ">";

    const juce::String prefixes ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                 "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n");

    // The same reference is the preset's subject and its seeAlso target, so the URI that
    // identifies the preset also leads to the file with its state.
    const auto manifest = prefixes + "\n" + relativeIri (presetFile) + "\n    a pset:Preset ;\n    lv2:appliesTo " + plugin
                          + " ;\n    rdfs:seeAlso " + relativeIri (presetFile) + " .\n";

    // The empty reference <> means the file itself. Read under the URI the manifest gives it, it
    // is the same subject as there, which joins the state to the preset. Only the name needs
    // escaping: the encoded state holds no quote or backslash.
    const auto preset = prefixes + "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n<>\n    a pset:Preset ;\n    lv2:appliesTo "
                        + plugin + " ;\n    rdfs:label " + turtleString (name) + " ;\n    state:state [\n        <"
                        + Identity::lv2StateKey() + "> \"" + state.toBase64Encoding() + "\"\n    ] .\n";

    return { { bundleName + "/manifest.ttl", { manifest.toRawUTF8(), manifest.getNumBytesAsUTF8() } },
             { bundleName + "/" + presetFile, { preset.toRawUTF8(), preset.getNumBytesAsUTF8() } } };
}

// Reads one Turtle text without following its seeAlso links, so a manifest like the one write
// makes is answered with the message about a missing state. baseUri is what <> and relative
// references resolve against.
ReadResult read (const juce::MemoryBlock& turtle, const juce::String& baseUri)
{
    Graph graph;

    if (const auto error = graph.add (turtle, baseUri); error.isNotEmpty())
        return { {}, error };

    const auto presets = presetsFor (graph, Identity::lv2Uri());

    if (presets.isEmpty())
        return refuseOthers (graph, "holds no Tarnova preset");

    // Nothing tells which one is wanted, so none is picked.
    if (presets.size() > 1)
        return { {}, "holds " + juce::String (presets.size()) + " Tarnova presets; give one preset's own .ttl file" };

    return stateOf (graph, presets[0]);
}

ReadResult readBundle (const juce::File& bundle)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    juce::MemoryBlock manifest;

    if (! manifestFile.existsAsFile() || manifestFile.getSize() > (juce::int64) largestTurtleFile
        || ! manifestFile.loadFileAsData (manifest))
        return { {}, "is not an LV2 bundle (no readable manifest.ttl)" };

    Graph graph;

    // The manifest is read under its own file URI, which turns its relative references into file
    // URIs that fileFromUri can convert back to paths.
    if (const auto error = graph.add (manifest, fileUri (manifestFile, false)); error.isNotEmpty())
        return { {}, "manifest.ttl " + error };

    // Settled from the manifest alone, before other files join the graph, so a preset that only
    // those files mention is not counted.
    const auto presets = presetsFor (graph, Identity::lv2Uri());

    if (presets.isEmpty())
        return refuseOthers (graph, "holds no Tarnova preset");

    if (presets.size() > 1)
        return { {}, "holds " + juce::String (presets.size()) + " Tarnova presets; give one preset's own .ttl file" };

    // The preset's data lives in the files the manifest points to, inside the bundle.
    for (const auto& uri : graph.objects (presets[0], rdfsSeeAlso, false))
    {
        const auto file = fileFromUri (uri);
        juce::MemoryBlock data;

        // Such a file is passed over rather than reported, as the state may be in another one; if
        // it is not, stateOf says that there is none.
        if (! file.isAChildOf (bundle) || ! file.existsAsFile() || file.getSize() > (juce::int64) largestTurtleFile)
            continue;

        if (! file.loadFileAsData (data))
            return { {}, file.getFileName() + " cannot be read" };

        // As lilv does: the file's references resolve against the URI the manifest named it by.
        if (const auto error = graph.add (data, uri); error.isNotEmpty())
            return { {}, file.getFileName() + " " + error };
    }

    // Asked only now, because any of the files just added may hold the state.
    return stateOf (graph, presets[0]);
}

// Gives the same kind of URI as readBundle uses for the manifest, so it can serve as the base for
// read.
juce::String uriOf (const juce::File& file)
{
    return fileUri (file, false);
}
} // namespace Presets::Lv2
