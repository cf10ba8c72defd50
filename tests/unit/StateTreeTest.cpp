/*
 * Covers the state tree end to end, from its attribute layout through loading. It checks the round
 * trip into a second processor, value callbacks and host notification, legacy conversion and
 * clamping, string properties, named values and listener order. Each test builds its own
 * FrameworkTestProcessor. Most tests feed hand-written XML through parse into loadStateXml; the
 * others go through setStateInformation with a real chunk.
 */
#include <gtest/gtest.h>

#include "tests/support/FrameworkTestProcessor.h"

#include <map>
#include <thread>

// The tree that is both the host chunk and the preset file: its layout, the round trip, string
// properties, named values, versions and the listener protocol.
namespace
{
// Keeps attributes in their stored order, so a test can compare the layout as one joined string.
juce::StringArray attributeNames(const juce::XmlElement& xml)
{
    juce::StringArray names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.add(xml.getAttributeName(i));
    return names;
}

// juce::parseXML returns null for text it cannot parse, and these tests only pass well-formed
// literals.
std::unique_ptr<juce::XmlElement> parse(const char* text)
{
    return juce::parseXML(juce::String(text));
}
} // namespace

TEST(StateTree, LayoutOfAFreshReverbTree)
{
    FrameworkTestProcessor processor;
    processor.state.addStringProperty("UIWidth", "800");
    auto xml = processor.state.createStateXml();

    EXPECT_EQ(xml->getTagName(), "PluginState");
    // The order is preset and bank names, the version, each parameter, then string properties.
    EXPECT_EQ(attributeNames(*xml).joinIntoString(","),
              "preset,bank,PresetVersion,bypass,predelay,size,earlySize,earlyLevel,band,damp,width,mix,mod,UIWidth");
    EXPECT_EQ(xml->getStringAttribute("preset"), "Init");
    EXPECT_EQ(xml->getStringAttribute("bank"), "Arps");
    EXPECT_EQ(xml->getStringAttribute("PresetVersion"), "0");
    EXPECT_EQ(xml->getStringAttribute("width"), "1.0"); // written as JUCE writes a double
    // Every parameter is stored as a double that equals its normalised value.
    for (auto* p : processor.state.parameters)
        EXPECT_FLOAT_EQ((float) xml->getDoubleAttribute(p->parameterID), p->getValue()) << p->parameterID;

    ASSERT_EQ(xml->getNumChildElements(), 1);
    auto* seq = xml->getChildElement(0);
    EXPECT_EQ(seq->getTagName(), "SeqPreset");
    EXPECT_EQ(attributeNames(*seq).joinIntoString(","), "Version,Seq,Speed,Steps,ArpMode,Name,Human");
    EXPECT_EQ(seq->getStringAttribute("Version"), "2");
    EXPECT_EQ(seq->getStringAttribute("Seq"), "");
    EXPECT_EQ(seq->getStringAttribute("Speed"), "0.0");
    EXPECT_EQ(seq->getStringAttribute("Steps"), "16");
    EXPECT_EQ(seq->getStringAttribute("ArpMode"), "0");
    EXPECT_EQ(seq->getStringAttribute("Name"), "---");
    EXPECT_EQ(seq->getStringAttribute("Human"), "0");

    processor.state.presetName = {};
    processor.state.bankName = {};
    // With both names empty, preset and bank are left out, so PresetVersion moves to the front.
    EXPECT_EQ(attributeNames(*processor.state.createStateXml())[0], "PresetVersion") << "empty names are left out";
}

TEST(StateTree, ChunkRoundTripRestoresValuesNamesAndProperties)
{
    FrameworkTestProcessor source;
    // The target starts with green, so red can only come from the chunk.
    source.state.addStringProperty("Colour", "blue");
    source.state.presetName = "Cathedral";
    source.state.bankName = "Halls";
    juce::Random random(7);
    // Random values almost surely differ from the defaults, so every parameter counts as changed
    // on load.
    for (auto* p : source.state.parameters)
        p->setValue(random.nextFloat());
    source.state.setStringProperty("Colour", "red");
    const auto chunk = chunkOf(source);

    FrameworkTestProcessor target;
    target.state.addStringProperty("Colour", "green");
    StateObserver observer(target.state);
    HostObserver host(target);
    target.setStateInformation(chunk.getData(), (int) chunk.getSize());

    // The loop covers the ten parameters named in the legacy test's list.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(target.state.parameters[i]->getValue(), source.state.parameters[i]->getValue())
            << target.state.parameters[i]->parameterID;
    EXPECT_EQ(target.state.presetName, "Cathedral");
    EXPECT_EQ(target.state.bankName, "Halls");
    // The loaded preset name comes back for program index 3.
    EXPECT_EQ(target.getProgramName(3), "Cathedral");
    EXPECT_EQ(target.state.getStringProperty("Colour"), "red");
    // One restore produces exactly one about-to-load, one loaded and one display update.
    EXPECT_EQ(observer.aboutToLoad, 1);
    EXPECT_EQ(observer.loaded, 1);
    EXPECT_EQ(host.displayUpdates, 1);
    EXPECT_EQ(host.valueChanges, 10) << "each restored value reaches the host";
    EXPECT_EQ(host.gestureBegins, 0);
    EXPECT_TRUE(host.lastDetails.latencyChanged);
    EXPECT_TRUE(host.lastDetails.parameterInfoChanged);
    EXPECT_TRUE(host.lastDetails.programChanged);
    EXPECT_FALSE(target.isSuspended());
    // Comparing the whole tree text catches anything the field checks above miss.
    EXPECT_EQ(treeTextOf(target.state), treeTextOf(source.state));
}

TEST(StateTree, LoadingDrivesTheValueCallbacksOnlyForChangedValues)
{
    FrameworkTestProcessor processor;
    std::vector<float> size;
    processor.state.addParameterCallback("size", [&](float v) { size.push_back(v); });
    auto tree = processor.state.createStateXml();

    // After this same-value load the callback holds one entry; a changed size then adds exactly
    // one more, which carries the new value.
    processor.state.loadStateXml(tree.get()); // same values
    EXPECT_EQ(size.size(), 1u);

    tree->setAttribute("size", 1.0);
    processor.state.loadStateXml(tree.get());
    ASSERT_EQ(size.size(), 2u);
    EXPECT_FLOAT_EQ(size.back(), 1.0f);
}

// Hosts that learn values only from the processor's listeners (JUCE's LV2 wrapper) must hear
// each value a load changes, without gestures; unchanged values stay quiet.
TEST(StateTree, LoadsTellTheHostEachChangedValueWithoutGestures)
{
    // Records each value the processor reports to its listeners, plus every gesture begin.
    struct Heard : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
        {
            values.emplace_back(index, value);
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }
        std::vector<std::pair<int, float>> values;
        int gestures = 0;
    };

    FrameworkTestProcessor processor;
    auto tree = processor.state.createStateXml();
    tree->setAttribute("mix", 0.9);
    tree->setAttribute("size", 0.25);
    Heard heard;
    processor.addListener(&heard);

    processor.state.loadStateXml(tree.get());
    // Reports follow parameter order, so size comes before mix even though mix was set first.
    const std::vector<std::pair<int, float>> expected { { processor.parameter("size").getParameterIndex(), 0.25f },
                                                        { processor.parameter("mix").getParameterIndex(), 0.9f } };
    EXPECT_EQ(heard.values, expected);
    EXPECT_EQ(heard.gestures, 0);

    heard.values.clear();
    processor.state.loadStateXml(tree.get());
    EXPECT_TRUE(heard.values.empty()) << "nothing changed";

    // The file is written from the same tree with only mix changed, from 0.9 to 0.1, so exactly
    // one report is expected.
    const auto presetFile = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("Dark.tz5");
    tree->setAttribute("mix", 0.1);
    ASSERT_TRUE(tree->writeTo(presetFile));
    ASSERT_TRUE(processor.state.loadPresetFile(presetFile));
    ASSERT_EQ(heard.values.size(), 1u) << "a preset load tells the host too";
    EXPECT_EQ(heard.values[0].second, 0.1f);
    processor.removeListener(&heard);
}

// A host restore never holds the audio thread: at no stage does it take the callback lock or
// suspend processing. The parameters take their new values inside the swap sequence, and
// nothing else of the restore runs then. Each hook below asks another thread, as the host's
// audio thread would, to enter the callback.
TEST(StateTree, RestoreNeverHoldsTheAudioCallbackAndSwapsOnlyTheValuesInsideTheSequence)
{
    FrameworkTestProcessor source;
    source.parameter("size").setValue(0.9f);
    source.state.addStringProperty("Mode", "dark");
    // The restore runs through setStateInformation, just as a host would call it.
    const auto chunk = chunkOf(source); // PresetVersion 0: the legacy hook runs for every value

    FrameworkTestProcessor target;
    target.state.addStringProperty("Mode", "light");
    struct Seen
    {
        bool audioCouldRun = false, suspended = false, swapping = false, recorded = false;
    };
    std::map<juce::String, Seen> seen;
    // Records each stage only on its first visit. The lock test runs on another thread because a
    // juce::CriticalSection can be re-entered by its owning thread, so a tryEnter from the same
    // thread would always succeed.
    auto look = [&target, &seen](const juce::String& stage)
    {
        // std::map keeps references stable across later insertions, so the thread can write
        // through entry.
        auto& entry = seen[stage];
        if (entry.recorded)
            return;
        entry.recorded = true;
        entry.suspended = target.isSuspended();
        entry.swapping = target.state.getSwapSequence().isWriting();
        std::thread audio([&] {
            entry.audioCouldRun = target.getCallbackLock().tryEnter();
            if (entry.audioCouldRun)
                target.getCallbackLock().exit();
        });
        audio.join();
    };

    // One object listens on the state, a string property and the processor, and sends each
    // callback to look under a stage label.
    struct Hooks : vantrel::PluginState::Listener,
                   vantrel::PluginState::StringProperty::Listener,
                   juce::AudioProcessorListener
    {
        explicit Hooks(std::function<void(const juce::String&)> f) : look(std::move(f)) {}
        void stateAboutToLoad() override { look("stateAboutToLoad"); }
        void stateLoaded() override { look("stateLoaded"); }
        void stringPropertyChanged(const juce::String&, const juce::String&) override { look("string property"); }
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { look("host told a value"); }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override { look("host display"); }
        std::function<void(const juce::String&)> look;
    } hooks(look);
    target.state.addListener(&hooks);
    target.state.findStringProperty("Mode")->listeners.add(&hooks);
    target.addListener(&hooks);
    // Passes values through unchanged, so only the stage is recorded.
    target.legacyConversion = [&](const juce::String&, float value) { look("working out values"); return value; };
    // Marks the moment the new size value takes effect.
    target.parameter("size").addValueCallback([&](float) { look("value swapped in"); });

    target.setStateInformation(chunk.getData(), (int) chunk.getSize());
    target.removeListener(&hooks);
    target.state.removeListener(&hooks);

    EXPECT_FLOAT_EQ(target.parameter("size").getValue(), 0.9f);
    EXPECT_EQ(target.state.getStringProperty("Mode"), "dark");
    // The seven stages are about to load, loaded, string property, host told a value, host
    // display, working out values and value swapped in. Each one has to be reached.
    ASSERT_EQ(seen.size(), 7u);
    for (const auto& [stage, entry] : seen)
    {
        EXPECT_TRUE(entry.audioCouldRun) << stage.toStdString();
        EXPECT_FALSE(entry.suspended) << stage.toStdString();
        // Only the value-swap stage may run inside the write; all the others must run outside it.
        EXPECT_EQ(entry.swapping, stage == "value swapped in") << stage.toStdString();
    }
    EXPECT_FALSE(target.state.getSwapSequence().isWriting());
}

TEST(StateTree, AnEmptyTreeRestoresDefaultsAndStillNotifies)
{
    FrameworkTestProcessor processor;
    processor.state.addStringProperty("Mode", "a");
    processor.state.setStringProperty("Mode", "b");
    processor.parameter("mix").setValue(0.9f);
    // A non-zero version shows that the empty tree resets the version rather than keeping it.
    processor.state.loadedPresetVersion = 5;
    StateObserver observer(processor.state);
    HostObserver host(processor);

    auto empty = parse("<PluginState/>");
    processor.state.loadStateXml(empty.get());

    EXPECT_EQ(processor.state.presetName, "");
    EXPECT_EQ(processor.state.bankName, "");
    EXPECT_EQ(processor.state.loadedPresetVersion, 0);
    for (auto* p : processor.state.parameters)
        EXPECT_EQ(p->getValue(), p->getDefaultValue()) << p->parameterID;
    // A property missing from the tree returns to its creation value, not to its last value.
    EXPECT_EQ(processor.state.getStringProperty("Mode"), "a") << "back to the value it was created with";
    EXPECT_EQ(observer.loaded, 1);
    EXPECT_EQ(host.displayUpdates, 1);
}

// Lookups and setters act on the first property with a name. The tree is written in property
// order, so the later duplicate's value wins the attribute.
TEST(StateTree, DuplicateStringPropertyNames)
{
    FrameworkTestProcessor processor;
    auto& state = processor.state;
    state.addStringProperty("Skin", "one");
    state.addStringProperty("Skin", "two");

    EXPECT_EQ(state.getStringProperty("Skin"), "one");
    EXPECT_EQ(state.createStateXml()->getStringAttribute("Skin"), "two") << "the later one stands in the tree";

    auto loaded = parse("<PluginState Skin=\"three\"/>");
    state.loadStateXml(loaded.get());
    // A load gives every property that shares the name the loaded value.
    EXPECT_EQ(state.stringProperties[0]->value, "three");
    EXPECT_EQ(state.stringProperties[1]->value, "three");

    state.setStringProperty("Skin", "four"); // the first only
    EXPECT_EQ(state.stringProperties[0]->value, "four");
    EXPECT_EQ(state.stringProperties[1]->value, "three");

    auto without = parse("<PluginState/>");
    state.loadStateXml(without.get());
    // A load without the attribute returns each duplicate to its own creation value.
    EXPECT_EQ(state.stringProperties[0]->value, "one");
    EXPECT_EQ(state.stringProperties[1]->value, "two");

    EXPECT_EQ(state.getStringProperty("Nothing"), "");
    // Setting a missing name appends a property whose default is the value given.
    state.setStringProperty("New", "x"); // created when missing
    EXPECT_EQ(state.stringProperties.size(), 3);
    EXPECT_EQ(state.stringProperties[2]->defaultValue, "x");
}

TEST(StateTree, PropertiesAreNeverCreatedByALoadAndTheirListenersAreTold)
{
    FrameworkTestProcessor processor;
    auto tree = parse("<PluginState UIWidth=\"800\" Mode=\"dark\"/>");
    processor.state.loadStateXml(tree.get());
    // Attributes with no matching property are ignored, and nothing is added.
    EXPECT_EQ(processor.state.getStringProperty("UIWidth"), "");
    EXPECT_EQ(processor.state.stringProperties.size(), 0);

    struct Recorder : vantrel::PluginState::StringProperty::Listener
    {
        void stringPropertyChanged(const juce::String& name, const juce::String& value) override
        {
            seen.add(name + "=" + value);
        }
        juce::StringArray seen;
    } recorder;
    processor.state.addStringProperty("Mode", "light");
    processor.state.findStringProperty("Mode")->listeners.add(&recorder);
    // The existing property's listener hears the loaded value exactly once.
    processor.state.loadStateXml(tree.get());
    EXPECT_EQ(recorder.seen.joinIntoString(";"), "Mode=dark");
}

TEST(StateTree, LegacyHookOnlyForPresetVersionZero)
{
    struct Case
    {
        const char* tree;
        bool converted;
    };
    // The hook runs when the version is 0 or missing, and never for 1 or above.
    const Case cases[] = {
        { "<PluginState PresetVersion=\"0\" mix=\"0.5\"/>", true },
        { "<PluginState mix=\"0.5\"/>", true }, // missing counts as 0
        { "<PluginState PresetVersion=\"1\" mix=\"0.5\"/>", false },
        { "<PluginState PresetVersion=\"7\" mix=\"0.5\"/>", false },
    };

    for (const auto& c : cases)
    {
        FrameworkTestProcessor processor;
        processor.legacyConversion = [](const juce::String& id, float v) { return id == "mix" ? v / 2.0f : v; };
        auto tree = parse(c.tree);
        processor.state.loadStateXml(tree.get());
        if (c.converted)
        {
            // The hook runs for all ten parameters in order, even though the tree names only mix;
            // here it halves mix, so 0.5 becomes 0.25.
            EXPECT_EQ(processor.legacyCalls.joinIntoString(","),
                      "bypass,predelay,size,earlySize,earlyLevel,band,damp,width,mix,mod") << c.tree;
            EXPECT_FLOAT_EQ(processor.parameter("mix").getValue(), 0.25f) << c.tree;
        }
        else
        {
            EXPECT_TRUE(processor.legacyCalls.isEmpty()) << c.tree;
            EXPECT_FLOAT_EQ(processor.parameter("mix").getValue(), 0.5f) << c.tree;
        }
        // Converted trees record version 0; the others record the number they carry.
        EXPECT_EQ(processor.state.loadedPresetVersion, c.converted ? 0 : juce::parseXML(c.tree)->getIntAttribute("PresetVersion"));
    }

    // The base's own hook leaves values alone.
    FrameworkTestProcessor processor;
    // The qualified call reaches the base implementation directly, past any override.
    EXPECT_FLOAT_EQ(processor.vantrel::ObloAudioProcessor::convertLegacyParameterValue("size", 0.37f), 0.37f);
}

// Values from a tree outside 0..1 are clamped, and one that is no number restores the default,
// so a corrupt or hostile chunk cannot drive the engine out of its ranges.
TEST(StateTree, ParameterValuesFromATreeAreKeptInRange)
{
    struct Case
    {
        const char* stored;
        float expected; // < 0: the parameter's default
    };
    // Out-of-range values clamp to 0 or 1, and text that is not a number reads as 0. NaN, either
    // infinity and 1e999, which overflows, restore the default.
    const Case cases[] = {
        { "5.0", 1.0f },    { "-3", 0.0f },   { "1e300", 1.0f }, { "-1e300", 0.0f },
        { "0.25", 0.25f },  { "abc", 0.0f },  // not a number reads as 0
        { "", 0.0f },       { "nan", -1.0f }, { "inf", -1.0f },  { "-inf", -1.0f }, { "1e999", -1.0f },
    };

    for (const auto& c : cases)
    {
        FrameworkTestProcessor processor;
        auto& band = processor.parameter("band");
        // Starting from 0.5 keeps a restored default apart from a value that simply stayed.
        band.setValue(0.5f);
        juce::XmlElement tree("PluginState");
        // Version 1 keeps the legacy hook out of these cases.
        tree.setAttribute("PresetVersion", 1);
        tree.setAttribute("band", c.stored);
        processor.state.loadStateXml(&tree);

        const auto expected = c.expected < 0.0f ? band.getDefaultValue() : c.expected;
        EXPECT_FLOAT_EQ(band.getValue(), expected) << "stored " << c.stored;
        EXPECT_LE(band.getRealValue(), 21000.5f) << "stored " << c.stored;
    }

    // The product's legacy conversion sees the raw value; its result is kept in range too.
    FrameworkTestProcessor processor;
    std::vector<float> seen;
    processor.legacyConversion = [&](const juce::String& id, float v) {
        if (id == "predelay")
            seen.push_back(v);
        // 150 divided by 300 gives 0.5 for predelay. Size becomes 0.5 times 10, which is 5 and
        // clamps to 1.
        return id == "predelay" ? v / 300.0f : v * 10.0f;
    };
    auto tree = parse("<PluginState PresetVersion=\"0\" predelay=\"150\" size=\"0.5\"/>");
    processor.state.loadStateXml(tree.get());
    // Only predelay is recorded, so exactly one raw value is seen.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0], 150.0f);
    EXPECT_FLOAT_EQ(processor.parameter("predelay").getValue(), 0.5f);
    EXPECT_FLOAT_EQ(processor.parameter("size").getValue(), 1.0f);
}

TEST(StateTree, AnInstrumentTreeLoadsWhatTheReverbKnows)
{
    FrameworkTestProcessor processor;
    // An instrument's tree adds an unknown parameter, an unknown string attribute and unknown
    // children around the SeqPreset.
    auto tree = parse("<PluginState preset=\"Lead\" bank=\"Synths\" PresetVersion=\"3\" cutoff=\"0.2\" "
                      "mix=\"0.75\" Osc1=\"saw.wav\"><AudioBuffer name=\"s\"/><Env1 a=\"1\"/>"
                      "<Matrix/><SeqPreset Version=\"2\" Seq=\"60,100,0.50000,1\" Speed=\"2.0\" Steps=\"8\" "
                      "ArpMode=\"1\" Name=\"Up\" Human=\"1\"/></PluginState>");
    processor.state.loadStateXml(tree.get());
    EXPECT_FLOAT_EQ(processor.parameter("mix").getValue(), 0.75f);
    EXPECT_EQ(processor.state.presetName, "Lead");
    auto xml = processor.state.createStateXml();
    // Rewriting keeps only what this processor knows: cutoff disappears and a single child
    // remains.
    EXPECT_FALSE(xml->hasAttribute("cutoff"));
    EXPECT_EQ(xml->getNumChildElements(), 1);
}

TEST(StateTree, NamedValuesAndFolders)
{
    FrameworkTestProcessor processor;
    auto& state = processor.state;
    // uiRatio exists from the start and returns 1.0 until it is replaced.
    auto ratio = state.getNamedValue(vantrel::PluginState::uiRatio.toString());
    ASSERT_TRUE(ratio != nullptr);
    EXPECT_DOUBLE_EQ(ratio(), 1.0);
    state.setNamedValue(vantrel::PluginState::uiRatio.toString(), [] { return 0.5; });
    EXPECT_DOUBLE_EQ(state.getNamedValue(vantrel::PluginState::uiRatio.toString())(), 0.5);
    // An unknown name returns an empty function, not a default.
    EXPECT_TRUE(state.getNamedValue("missing") == nullptr);

    const auto appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    EXPECT_EQ(state.makerFolder, appData.getChildFile("Vantrel Audio"));
    // The product folder follows the maker folder until one is set.
    EXPECT_EQ(state.getProductFolder(), state.makerFolder);
    state.productName = "TZ5 Reverb";
    state.setProductFolder(state.makerFolder.getChildFile(state.productName));
    EXPECT_EQ(state.getProductFolder().getFileName(), "TZ5 Reverb");

    EXPECT_EQ(state.presetExtension, "pyrel");
    EXPECT_EQ(state.presetName, "Init");
    EXPECT_EQ(state.bankName, "Arps");
    EXPECT_EQ(state.tempo.bpm, 120.0);
    // The tempo timer starts only once something listens to it.
    EXPECT_FALSE(state.tempo.isTimerRunning()) << "it runs once someone listens";
    EXPECT_NE(dynamic_cast<juce::LookAndFeel_V4*>(&state.getLookAndFeel()), nullptr);
    // The state takes ownership of the replacement look-and-feel.
    state.setLookAndFeel(std::make_unique<juce::LookAndFeel_V3>());
    EXPECT_NE(dynamic_cast<juce::LookAndFeel_V3*>(&state.getLookAndFeel()), nullptr);
}

TEST(StateTree, StateListenersAreWalkedLastToFirstAndMayRemoveThemselves)
{
    FrameworkTestProcessor processor;
    std::vector<int> order;
    struct Named : vantrel::PluginState::Listener
    {
        Named(int n, std::vector<int>& o, vantrel::PluginState& s) : number(n), order(o), state(s) {}
        void stateLoaded() override
        {
            order.push_back(number);
            if (removeSelf)
                state.removeListener(this);
        }
        int number;
        std::vector<int>& order;
        vantrel::PluginState& state;
        bool removeSelf = false;
    } one(1, order, processor.state), two(2, order, processor.state);
    two.removeSelf = true;
    processor.state.addListener(&one);
    processor.state.addListener(&two);
    // The second add of two has no visible effect: two is called once per load.
    processor.state.addListener(&two);

    auto tree = parse("<PluginState/>");
    processor.state.loadStateXml(tree.get());
    processor.state.loadStateXml(tree.get());
    // Listeners are walked from last to first. Two's self-removal during the walk leaves no entry
    // behind, so the second load reaches only one.
    EXPECT_EQ(order, (std::vector<int> { 2, 1, 1 }));
    // The listeners are locals destroyed before the processor, so one is removed before its
    // pointer would dangle.
    processor.state.removeListener(&one);
}
