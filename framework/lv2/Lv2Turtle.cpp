/*
 * Writes the Turtle files of an LV2 bundle: a manifest, the plug-in with its ports, the editor,
 * and the factory presets with their banks. Each builder starts from the shared prefix block and
 * appends text. The port texts follow the layout in ports, so each index and symbol here matches
 * the port that PluginInstance::connectPort reads. Preset and bank URIs come from slugged names,
 * so the manifest and the presets file name the same preset subjects. writeBundleTurtle builds all
 * four texts first, then writes them into the bundle directory and stops at the first file it
 * cannot write.
 */
#include "framework/lv2/Lv2Turtle.h"

#include "framework/lv2/Lv2Ports.h"
#include "framework/lv2/Lv2StateKeys.h"
#include "framework/parameters/ObloAudioParameter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vantrel::lv2
{
namespace
{
// Every file begins with this block, so each can be read on its own with the short names used
// below.
const char* const prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

juce::String iri(const juce::String& text) { return "<" + text + ">"; }

juce::String quoted(const juce::String& text)
{
    // The backslash is escaped first; otherwise the backslashes added before quotes and newlines
    // would be doubled again. For example, a"b becomes "a\"b".
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n") + "\"";
}

/** Shortest decimal that reads back as the same double, always with a point ("30.0"). */
juce::String decimal(double value)
{
    char text[64];
    // With no format given, to_chars writes the shortest text that reads back as the same double.
    // So 30.0 gives "30", which gets ".0" so that Turtle reads a decimal, while 1e-07 already
    // holds an 'e' and stays as it is.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    juce::String result(text, (size_t) (end - text));
    if (! result.containsAnyOf(".e"))
        result << ".0";
    return result;
}

/** The shortest port value that the parameter reads back as exactly `normalised`, so a host
    that sets it (a default, a preset) gives the parameter that very value. */
juce::String portNumber(const ObloAudioParameter& parameter, float normalised)
{
    // The host stores the port as a float, so each candidate is rounded through float before the
    // check. Digit counts from 1 to 9 are tried in turn, so the first one whose value maps back to
    // exactly `normalised` is the shortest. For example, "0.3" is returned when the float nearest
    // 0.3 gives the same normalised value.
    const double exact = parameter.displayNumberAt(normalised);
    for (int digits = 1; digits <= 9; ++digits)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", digits, exact);
        const double candidate = (double) (float) std::strtod(text, nullptr);
        if (parameter.normalisedAtDisplayNumber(candidate) == normalised)
            return decimal(std::strtod(text, nullptr));
    }
    // No candidate mapped back exactly, so the exact display number is written as its nearest
    // float.
    return decimal((double) (float) exact);
}

juce::String unitOf(ObloAudioParameter::DisplayUnit unit)
{
    using Unit = ObloAudioParameter::DisplayUnit;
    // Unit::none gives an empty string, which parameterPort takes as the sign to write no
    // units:unit line.
    switch (unit)
    {
        case Unit::milliseconds: return "units:ms";
        case Unit::percent: return "units:pc";
        case Unit::hertz: return "units:hz";
        case Unit::none: break;
    }
    return {};
}

// Lowercases the text and keeps only ASCII letters and digits. Each run of other characters
// becomes one dash, written only between kept characters, so no dash leads or trails. For example,
// "  Warm Room!" gives "warm-room". Names that differ only in case or punctuation give the same
// slug.
juce::String slug(const juce::String& text)
{
    juce::String result;
    bool dash = false;
    for (auto c : text.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit(c) && c < 128)
        {
            if (dash && result.isNotEmpty())
                result << "-";
            result << juce::String::charToString(c);
            dash = false;
        }
        else
            dash = true;
    }
    return result;
}

// The subjects of the two stereo groups: pluginTurtle declares them, and audioPort puts each audio
// port into one of them.
juce::String groupUri(const juce::String& pluginUri, bool input) { return pluginUri + (input ? "#in" : "#out"); }

/** Audio ports in stereo port groups, so hosts pair them. */
juce::String audioPort(const juce::String& pluginUri, uint32_t index)
{
    // index must be one of the four audio ports, because it also indexes audioSymbols and
    // audioNames.
    const bool input = index == ports::inLeft || index == ports::inRight;
    const bool left = index == ports::inLeft || index == ports::outLeft;
    juce::String t;
    t << "\t[\n\t\ta lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
      << "\t\tlv2:index " << (int) index << " ;\n"
      << "\t\tlv2:symbol " << quoted(ports::audioSymbols[index]) << " ;\n"
      << "\t\tlv2:name " << quoted(ports::audioNames[index]) << " ;\n"
      << "\t\tpg:group " << iri(groupUri(pluginUri, input)) << " ;\n"
      << "\t\tlv2:designation " << (left ? "pg:left" : "pg:right") << " ;\n\t]";
    return t;
}

juce::String enabledPort(int numParameters)
{
    juce::String t;
    // Placed after the last parameter port. The lv2:enabled designation lets hosts drive it as
    // their bypass, and processPiece passes the input through when its value is 0 or less.
    t << "\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
      << "\t\tlv2:index " << (int) ports::enabled(numParameters) << " ;\n"
      << "\t\tlv2:symbol " << quoted(ports::enabledSymbol) << " ;\n"
      << "\t\tlv2:name \"Enabled\" ;\n"
      << "\t\tlv2:designation lv2:enabled ;\n"
      << "\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
      << "\t\tlv2:portProperty lv2:toggled , lv2:integer , pprops:notOnGUI ;\n\t]";
    return t;
}

juce::String parameterPort(const ObloAudioParameter& parameter, int index)
{
    // Minimum, maximum and default are in display units, the same units that applyPortValues
    // converts back with normalisedAtDisplayNumber.
    const auto scale = parameter.getDisplayScale();
    juce::String t;
    t << "\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
      << "\t\tlv2:index " << (int) ports::parameterPort(index) << " ;\n"
      << "\t\tlv2:symbol " << quoted(parameter.parameterID) << " ;\n"
      << "\t\tlv2:name " << quoted(parameter.getName(1024)) << " ;\n"
      << "\t\tlv2:default " << portNumber(parameter, parameter.getDefaultValue()) << " ;\n"
      << "\t\tlv2:minimum " << decimal(scale.minimum) << " ;\n"
      << "\t\tlv2:maximum " << decimal(scale.maximum) << " ;\n";
    if (const auto unit = unitOf(scale.unit); unit.isNotEmpty())
        t << "\t\tunits:unit " << unit << " ;\n";
    juce::StringArray properties;
    if (scale.toggled)
        properties.add("lv2:toggled");
    if (scale.integer)
        properties.add("lv2:integer");
    if (scale.logarithmic)
        properties.add("pprops:logarithmic");
    if (! properties.isEmpty())
        t << "\t\tlv2:portProperty " << properties.joinIntoString(" , ") << " ;\n";
    juce::StringArray points;
    // Each labelled number becomes a scale point. Its label is the parameter's own text at that
    // point, and its value is the port number that maps back to exactly that normalised value.
    for (const double n : scale.labelledNumbers)
        points.add("[ rdfs:label " + quoted(parameter.getText(parameter.normalisedAtDisplayNumber(n), 0))
                   + " ; rdf:value " + portNumber(parameter, parameter.normalisedAtDisplayNumber(n)) + " ]");
    if (! points.isEmpty())
        t << "\t\tlv2:scalePoint " << points.joinIntoString(" ,\n\t\t\t") << " ;\n";
    return t + "\t]";
}

juce::String versionNumber(const juce::String& version, int part)
{
    // Splits a version such as "1.4.2" at the dots; part 1 gives "4". A part that is missing reads
    // as an empty token, so "1" gives 0 for both the minor and the micro version.
    return juce::String(juce::StringArray::fromTokens(version, ".", "")[part].getIntValue());
}
} // namespace

juce::String presetUri(const juce::String& pluginUri, const juce::String& name)
{
    // Uses the same slug as bankUri, so a preset's URI depends only on the plug-in's URI and the
    // preset's name.
    return pluginUri + "#preset-" + slug(name);
}

juce::String bankUri(const juce::String& pluginUri, const juce::String& bank)
{
    return pluginUri + "#bank-" + slug(bank);
}

juce::String manifestTurtle(const BundleDescription& d, const std::vector<BundlePreset>& presets)
{
    // Names the editor and the presets beside the plug-in, with rdfs:seeAlso pointing to the files
    // that hold their full descriptions.
    juce::String t(prefixes);
    // The editor named beside the plug-in here: hosts look for it before reading ui.ttl.
    t << iri(d.uri) << "\n\ta lv2:Plugin ;\n\tlv2:binary " << iri(d.binary) << " ;\n\tui:ui " << iri(d.uiUri)
      << " ;\n\trdfs:seeAlso <plugin.ttl> .\n\n";
    t << iri(d.uiUri) << "\n\ta ui:X11UI ;\n\tui:binary " << iri(d.binary) << " ;\n\trdfs:seeAlso <ui.ttl> .\n";
    for (const auto& preset : presets)
        t << "\n" << iri(presetUri(d.uri, preset.name)) << "\n\ta pset:Preset ;\n\tlv2:appliesTo " << iri(d.uri)
          << " ;\n\trdfs:label " << quoted(preset.name) << " ;\n\trdfs:seeAlso <presets.ttl> .\n";
    return t;
}

juce::String pluginTurtle(const BundleDescription& d)
{
    juce::String t(prefixes);
    // Declares the input group first, then the output group; the ports and
    // pg:mainInput/pg:mainOutput refer to these two subjects.
    for (const bool input : { true, false })
        t << iri(groupUri(d.uri, input)) << "\n\ta pg:StereoGroup , " << (input ? "pg:InputGroup" : "pg:OutputGroup")
          << " ;\n\tlv2:symbol " << quoted(input ? "in" : "out") << " ;\n\trdfs:label "
          << quoted(input ? "Input" : "Output") << " .\n\n";
    t << iri(d.uri) << "\n\ta lv2:Plugin";
    for (const auto& c : d.classes)
        t << " , " << c;
    t << " ;\n\tdoap:name " << quoted(d.name) << " ;\n";
    // The licence appears only when a URI is given, and then its label is written at the end of
    // the file.
    if (d.licenceUri.isNotEmpty())
        t << "\tdoap:license " << iri(d.licenceUri) << " ;\n";
    // Every listed feature is optional, matching PluginInstance, which works without urid:map or
    // the block-length options.
    t
      << "\tdoap:maintainer [\n\t\ta foaf:Organization ;\n\t\tfoaf:name " << quoted(d.maker) << " ;\n"
      << "\t\tfoaf:homepage " << iri(d.homepage) << " ;\n\t] ;\n"
      << "\tlv2:minorVersion " << versionNumber(d.version, 1) << " ;\n"
      << "\tlv2:microVersion " << versionNumber(d.version, 2) << " ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength ;\n"
      << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
      << "\tlv2:extensionData state:interface ;\n"
      << "\tpg:mainInput " << iri(groupUri(d.uri, true)) << " ;\n"
      << "\tpg:mainOutput " << iri(groupUri(d.uri, false)) << " ;\n"
      << "\tlv2:port\n";
    juce::StringArray portTexts;
    for (uint32_t i = 0; i < ports::numAudio; ++i)
        portTexts.add(audioPort(d.uri, i));
    for (size_t i = 0; i < d.parameters.size(); ++i)
        portTexts.add(parameterPort(*d.parameters[i], (int) i));
    portTexts.add(enabledPort((int) d.parameters.size()));
    t << portTexts.joinIntoString(" ,\n") << " .\n";
    if (d.licenceUri.isNotEmpty())
        t << "\n" << iri(d.licenceUri) << "\n\trdfs:label " << quoted(d.licenceLabel) << " .\n";
    return t;
}

juce::String uiTurtle(const BundleDescription& d)
{
    juce::String t(prefixes);
    t << iri(d.uri) << "\n\tui:ui " << iri(d.uiUri) << " .\n\n"
      << iri(d.uiUri) << "\n\ta ui:X11UI ;\n"
      << "\tlv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> , ui:idleInterface ;\n"
      << "\tlv2:optionalFeature ui:parent , ui:resize , ui:touch ;\n"
      << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return t;
}

juce::String presetsTurtle(const BundleDescription& d, const std::vector<BundlePreset>& presets)
{
    juce::String t(prefixes);
    // Each bank is written once, in the order in which it first appears among the presets.
    juce::StringArray banks;
    for (const auto& preset : presets)
        banks.addIfNotAlreadyThere(preset.bank);
    for (const auto& bank : banks)
        t << iri(bankUri(d.uri, bank)) << "\n\ta pset:Bank ;\n\trdfs:label " << quoted(bank) << " .\n\n";

    for (const auto& preset : presets)
    {
        t << iri(presetUri(d.uri, preset.name)) << "\n\ta pset:Preset ;\n\tlv2:appliesTo " << iri(d.uri) << " ;\n"
          << "\trdfs:label " << quoted(preset.name) << " ;\n"
          << "\tpset:bank " << iri(bankUri(d.uri, preset.bank)) << " ;\n\tlv2:port";
        juce::StringArray values;
        // Stops at whichever is shorter, the parameter list or the preset's values. A NaN value
        // marks a parameter the preset does not set, so its port is left out.
        for (size_t i = 0; i < d.parameters.size() && i < preset.normalisedValues.size(); ++i)
            if (! std::isnan(preset.normalisedValues[i]))
                values.add("[\n\t\tlv2:symbol " + quoted(d.parameters[i]->parameterID) + " ;\n\t\tpset:value "
                           + portNumber(*d.parameters[i], preset.normalisedValues[i]) + " ;\n\t]");
        t << " " << values.joinIntoString(" , ");
        // The tree is stored under the preset key, which restore() checks before the session key,
        // so the host's load applies it as a preset rather than as a session.
        if (preset.stateTree.isNotEmpty())
            t << " ;\n\tstate:state [\n\t\t" << iri(stateKeys::preset(d.uri.toRawUTF8())) << " "
              << quoted(preset.stateTree) << " ;\n\t]";
        t << " .\n\n";
    }
    return t;
}

juce::Result writeBundleTurtle(const juce::File& bundle, const BundleDescription& d, const std::vector<BundlePreset>& presets)
{
    if (! bundle.createDirectory())
        return juce::Result::fail("cannot create " + bundle.getFullPathName());
    // All four texts are built before any file is written. A failed write returns at once and
    // leaves the files already written in place.
    const std::pair<const char*, juce::String> files[] {
        { "manifest.ttl", manifestTurtle(d, presets) },
        { "plugin.ttl", pluginTurtle(d) },
        { "ui.ttl", uiTurtle(d) },
        { "presets.ttl", presetsTurtle(d, presets) },
    };
    for (const auto& [name, text] : files)
        if (! bundle.getChildFile(name).replaceWithText(text, false, false, "\n"))
            return juce::Result::fail("cannot write " + bundle.getChildFile(name).getFullPathName());
    return juce::Result::ok();
}
} // namespace vantrel::lv2
