/*
 * Builds and applies the instance's XML state tree and forwards everything else to the objects it
 * composes. A save writes the tree's attributes in a fixed order under stateLock. A load checks
 * the root tag, then settles names, properties, the new parameter values and the matrix. Next it
 * swaps sections and parameters in inside the swap sequence. Only then does it tell the state's
 * listeners, the host and the parameters' listeners. Host chunks are decoded outside the lock and
 * then take the same load path.
 */
#include "framework/state/PluginState.h"

#include "framework/core/LevelMeter.h" // the state deletes the meters it owns
#include "framework/core/ReverseListenerList.h"
#include "framework/state/EditHistory.h"
#include "framework/state/SettingsFile.h"
#include "framework/state/XmlWellFormed.h"

#include <vector>

namespace vantrel
{

namespace
{
using StateTree::bankAttribute;
using StateTree::presetAttribute;
using StateTree::rootTag;
using StateTree::versionAttribute;
} // namespace

//==============================================================================
const juce::Identifier PluginState::uiRatio { "uiRatio" };

// The lambda takes the address of the member owner's host, initialised first because owner is
// declared before registry; *this becomes the listener of every registered parameter.
PluginState::PluginState(Owner processor)
    : owner(std::move(processor)),
      registry([host = &owner.host](ObloAudioParameter* p) { host->addParameter(p); }, *this),
      lookAndFeel(std::make_unique<juce::LookAndFeel_V4>()),
      makerFolder(juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                      .getChildFile(JucePlugin_Manufacturer)),
      productFolder(makerFolder)
{
    // Default provider for the editor scale: 1.0 until an editor replaces it.
    properties.setNamedValue(uiRatio.toString(), [] { return 1.0; });
}

PluginState::~PluginState()
{
    // Reset first, since the edit history listens to the parameters.
    editHistory.reset(); // it listens to the parameters
    tempo.stopTimer();
}

//==============================================================================
int PluginState::addParameterCallback(const juce::String& id, std::function<void(float)> callback)
{
    return registry.addParameterCallback(id, std::move(callback));
}

void PluginState::announceParameterValues(const juce::Array<ObloAudioParameter*>* onlyThese)
{
    registry.announceValues(onlyThese);
}

void PluginState::addStringProperty(const juce::String& name, const juce::String& value)
{
    properties.addStringProperty(name, value);
}

void PluginState::setStringProperty(const juce::String& name, const juce::String& value)
{
    properties.setStringProperty(name, value);
}

juce::String PluginState::getStringProperty(const juce::String& name) const
{
    return properties.getStringProperty(name);
}

PluginState::StringProperty* PluginState::findStringProperty(const juce::String& name) const
{
    return properties.findStringProperty(name);
}

void PluginState::setNamedValue(const juce::String& name, std::function<double()> provider)
{
    properties.setNamedValue(name, std::move(provider));
}

std::function<double()> PluginState::getNamedValue(const juce::String& name) const
{
    return properties.getNamedValue(name);
}

void PluginState::addListener(Listener* listener)
{
    listeners.addIfNotAlreadyThere(listener);
}

void PluginState::removeListener(Listener* listener)
{
    listeners.removeAllInstancesOf(listener);
}

void PluginState::setPresetNames(const juce::String& presetNow, const juce::String& bankNow)
{
    preset.setPresetNames(presetNow, bankNow);
}

//==============================================================================
void PluginState::setPresetLocation(const juce::File& folder, const juce::String& extension)
{
    browser.setPresetLocation(folder, extension);
}

juce::String PluginState::presetMenuItemChosen(const juce::Array<juce::File>& menuFiles, int itemId)
{
    return browser.presetMenuItemChosen(menuFiles, itemId);
}

void PluginState::showPresetMenu(juce::Component& anchor, std::function<void(const juce::String&)> onDone)
{
    browser.showPresetMenu(anchor, std::move(onDone));
}

void PluginState::savePresetAs(std::function<void(const juce::String&)> onDone)
{
    browser.savePresetAs(std::move(onDone));
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PluginState::readSettings()
{
    auto root = SettingsFile(getProductFolder()).read();
    if (root != nullptr && root->hasAttribute("SkinName"))
        skinName = root->getStringAttribute("SkinName");
    return root;
}

bool PluginState::writeSettings(const juce::XmlElement& tree)
{
    return SettingsFile(getProductFolder()).write(tree);
}

bool PluginState::setSettingsAttribute(const juce::Identifier& name, const juce::var& value)
{
    return SettingsFile(getProductFolder()).setAttribute(name, value);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PluginState::createStateXml()
{
    const juce::ScopedLock sl(stateLock);
    auto xml = std::make_unique<juce::XmlElement>(rootTag);

    sections.writeSamples(*xml);

    // Empty names are left out rather than written as empty attributes.
    if (presetName.isNotEmpty())
        xml->setAttribute(presetAttribute, presetName);
    if (bankName.isNotEmpty())
        xml->setAttribute(bankAttribute, bankName);
    xml->setAttribute(versionAttribute, presetVersion);

    // Each parameter becomes an attribute named by its ID, holding its normalised value as a
    // double.
    for (auto* p : parameters)
        xml->setAttribute(juce::Identifier(p->parameterID), (double) p->getValue());

    sections.writeEnvelopes(*xml);
    properties.writeTo(*xml);
    sections.writeRest(*xml);
    return xml;
}

StateTree::Reading PluginState::readingFor(LoadSource source, int version)
{
    StateTree::Reading how;
    how.source = source;
    how.version = version;
    // The predicate calls back into this state, so the reading sees the current session and locked
    // ID lists.
    how.keptByPresetLoads = [this](const juce::String& id) { return isKeptByPresetLoads(id); };
    how.convertLegacy = owner.convertLegacy;
    return how;
}

bool PluginState::isKeptByPresetLoads(const juce::String& parameterID) const
{
    return sessionParameterIDs.contains(parameterID) || lockedParameterIDs.contains(parameterID);
}

void PluginState::loadStateXml(const juce::XmlElement* tree, LoadSource source)
{
    // Checked before stateLock is taken, so a rejected tree notifies nobody.
    if (tree == nullptr || tree->getTagName() != rootTag.toString())
        return;

    const juce::ScopedLock sl(stateLock);
    // Listeners are told last-added first, under stateLock.
    callLastToFirst(listeners, [](Listener& l) { l.stateAboutToLoad(); });

    preset.takeNamesOfLoadedTree(tree->getStringAttribute(presetAttribute), tree->getStringAttribute(bankAttribute));
    // A missing version reads as 0, the version whose values go through the processor's legacy
    // conversion.
    loadedPresetVersion = tree->getIntAttribute(versionAttribute, 0);

    // Everything the audio thread never reads, and every value it will read, is settled here,
    // before the swap.
    properties.readFrom(*tree);

    // The new values are worked out before the swap, so the swap itself only assigns them.
    const auto newValues = StateTree::parameterValues(*tree, parameters, readingFor(source, loadedPresetVersion));
    juce::Array<ObloAudioParameter*> changed;
    // Reserved for the case where every parameter changes.
    changed.ensureStorageAllocated((int) newValues.size());

    // The matrix's rows change under the callback lock by the matrix's own contract (an
    // instrument's audio callback reads them there); effects have none, and the swap takes no lock.
    sections.readMatrix(*tree);

    // The product folder is read once here and passed in, so the swap does not take
    // productFolderLock.
    swapIn(*tree, newValues, getProductFolder(), changed);

    callLastToFirst(listeners, [](Listener& l) { l.stateLoaded(); });

    // Told after stateLoaded, so the host rereads parameter info, latency and program with
    // everything in place.
    owner.host.updateHostDisplay(juce::AudioProcessor::ChangeDetails()
                                     .withLatencyChanged(true)
                                     .withParameterInfoChanged(true)
                                     .withProgramChanged(true));

    // Only parameters whose value actually moved are announced; a load that changes nothing sends
    // no values.
    announceParameterValues(&changed);
    preset.tellListeners();
}

void PluginState::swapIn(const juce::XmlElement& tree, const std::vector<StateTree::ParameterValue>& newValues,
                         const juce::File& productFolderNow, juce::Array<ObloAudioParameter*>& changed)
{
    // The audio thread is never held out: a block that meets this stretch sees the sequence
    // and takes none of the values set here; the next block takes all of them. The parameters'
    // value callbacks run here, on the loading thread: they hand values over through atomics,
    // never to the engine itself.
    const SwapSequence::ScopedWrite write(swapSequence);

    // Sections are read in two passes around the parameter loop; only the second pass also gets
    // the product folder.
    sections.readBeforeParameters(tree);

    for (const auto& entry : newValues)
    {
        const auto before = entry.parameter->getValue();
        entry.parameter->setValue(entry.value);
        // Compared with the value read back after setValue, so a value the parameter clamps to
        // what it already held is not counted as changed.
        if (entry.parameter->getValue() != before)
            changed.add(entry.parameter);
    }

    sections.readAfterParameters(tree, productFolderNow);
}

std::unique_ptr<juce::XmlElement> PluginState::decodeChunk(const void* data, int sizeInBytes)
{
    // JUCE's binary XML wrapper: a marker, the text length, the UTF-8 text.
    constexpr juce::uint32 marker = 0x21324356;
    // More than 8 bytes are needed: 4 for the marker, 4 for the length and at least one of text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != marker)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (declaredLength <= 0)
        return {};

    // The text length is the smaller of the bytes present and the declared length: 100 bytes
    // declaring 200 give 92 bytes of text.
    const auto text = juce::String::fromUTF8(static_cast<const char*>(data) + 8,
                                             juce::jmin(sizeInBytes - 8, declaredLength));
    juce::String problem;
    // The parse problem is not kept; any failure yields null.
    return parseWholeXml(text, problem);
}

void PluginState::loadFromBinary(const void* data, int sizeInBytes)
{
    // Decoding and checking the chunk, most of a restore's work, need no lock at all.
    if (auto tree = decodeChunk(data, sizeInBytes))
        loadStateXml(tree.get());
}

//==============================================================================
void PluginState::parameterEditedByUser(ObloAudioParameter* parameter)
{
    // Only parameters flagged editsMarkPresetModified raise the mark; other user edits leave it as
    // it is.
    if (parameter->editsMarkPresetModified)
        setPresetModified(true);
}

EditHistory& PluginState::getEditHistory()
{
    // Created on first use rather than in the constructor, by which time every parameter is
    // registered.
    if (editHistory == nullptr)
        editHistory = std::make_unique<EditHistory>(*this);
    return *editHistory;
}

//==============================================================================
void PluginState::setLookAndFeel(std::unique_ptr<juce::LookAndFeel> newLookAndFeel)
{
    // A null look and feel is ignored, so setLookAndFeel never leaves lookAndFeel empty for
    // getLookAndFeel to dereference.
    if (newLookAndFeel != nullptr)
        lookAndFeel = std::move(newLookAndFeel);
}

juce::File PluginState::getProductFolder() const
{
    const juce::SpinLock::ScopedLockType sl(productFolderLock);
    // Returns a copy made under the spin lock, so callers never hold the lock themselves.
    return productFolder;
}

void PluginState::setProductFolder(const juce::File& folder)
{
    // Build the copy outside the lock, swap inside it, free the old one outside it.
    auto replacement = folder;
    {
        const juce::SpinLock::ScopedLockType sl(productFolderLock);
        // After the swap, replacement holds the old folder and is destroyed when the block ends,
        // outside the lock.
        std::swap(productFolder, replacement);
    }
}

} // namespace vantrel
