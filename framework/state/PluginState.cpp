#include "framework/state/PluginState.h"

#include "framework/processor/ObloAudioProcessor.h"
#include "framework/state/EditHistory.h"
#include "framework/state/XmlWellFormed.h"
#include "framework/ui/LevelMeter.h" // no component: the state deletes the meters it owns

#include <vector>

namespace vantrel
{

namespace
{
constexpr int refreshPeriodMs = 20;
using StateTree::bankAttribute;
using StateTree::presetAttribute;
using StateTree::rootTag;
using StateTree::versionAttribute;
} // namespace

PluginState::StringProperty::StringProperty(const juce::String& propertyName,
                                            const juce::String& initialValue)
    : name(propertyName), value(initialValue), defaultValue(initialValue), id(propertyName)
{
}

//==============================================================================
const juce::Identifier PluginState::uiRatio { "uiRatio" };

PluginState::PluginState(ObloAudioProcessor& owner)
    : lookAndFeel(std::make_unique<juce::LookAndFeel_V4>()),
      makerFolder(juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                      .getChildFile(JucePlugin_Manufacturer)),
      processor(owner),
      productFolder(makerFolder),
      fallbackParameter(std::make_unique<ObloAudioParameter>("dummy", "dum", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f))
{
    parameters.ensureStorageAllocated(300);
    presetFiles.ensureStorageAllocated(500);
    namedValues.set(uiRatio.toString(), [] { return 1.0; });
    fallbackParameter->onRefreshesNeeded = [this] { startRefreshes(); };
}

PluginState::~PluginState()
{
    editHistory.reset(); // it listens to the parameters
    presetNotifier.cancelPendingUpdate();
    refreshTimer.stopTimer();
    tempo.stopTimer();
    // The parameters outlive the state (the processor's base owns them).
    for (auto* p : parameters)
        p->removeListener(this);
}

//==============================================================================
void PluginState::registerParameter(ObloAudioParameter* p)
{
    processor.addParameter(p);
    parameters.add(p);
    p->addListener(this);
    // Only now: the state itself needs no refreshes.
    p->onRefreshesNeeded = [this] { startRefreshes(); };
}

int PluginState::addParameterCallback(const juce::String& id, std::function<void(float)> callback)
{
    auto* p = findParameter(id);
    p->addValueCallback(callback);
    callback(p->getRealValue());
    return parameters.indexOf(p);
}

ObloAudioParameter* PluginState::findParameter(const juce::String& id) const
{
    for (auto* p : parameters)
        if (p->parameterID == id)
            return p;
    return fallbackParameter.get();
}

void PluginState::startRefreshes()
{
    if (! refreshTimer.isTimerRunning())
        refreshTimer.startTimer(refreshPeriodMs);
}

void PluginState::dispatchPendingUpdates()
{
    for (auto* p : parameters)
        p->dispatchPendingUpdate();
    fallbackParameter->dispatchPendingUpdate();
}

//==============================================================================
void PluginState::addStringProperty(const juce::String& name, const juce::String& value)
{
    const juce::ScopedLock sl(stateLock);
    stringProperties.add(new StringProperty(name, value));
}

void PluginState::setStringProperty(const juce::String& name, const juce::String& value)
{
    const juce::ScopedLock sl(stateLock);
    if (auto* property = findStringProperty(name))
        property->value = value;
    else
        addStringProperty(name, value);
}

juce::String PluginState::getStringProperty(const juce::String& name) const
{
    const juce::ScopedLock sl(stateLock);
    if (auto* property = findStringProperty(name))
        return property->value;
    return {};
}

PluginState::StringProperty* PluginState::findStringProperty(const juce::String& name) const
{
    const juce::ScopedLock sl(stateLock);
    for (auto* property : stringProperties)
        if (property->name == name)
            return property;
    return nullptr;
}

void PluginState::setNamedValue(const juce::String& name, std::function<double()> provider)
{
    namedValues.set(name, std::move(provider));
}

std::function<double()> PluginState::getNamedValue(const juce::String& name) const
{
    return namedValues.contains(name) ? namedValues[name] : std::function<double()>();
}

void PluginState::addListener(Listener* listener)
{
    listeners.addIfNotAlreadyThere(listener);
}

void PluginState::removeListener(Listener* listener)
{
    listeners.removeAllInstancesOf(listener);
}

void PluginState::addPresetListener(PresetListener* listener)
{
    presetListeners.add(listener);
}

void PluginState::removePresetListener(PresetListener* listener)
{
    presetListeners.remove(listener);
}

void PluginState::PresetNotifier::handleAsyncUpdate()
{
    state.presetListeners.call([](PresetListener& l) { l.presetShownChanged(); });
}

juce::String PluginState::getPresetName() const
{
    const juce::ScopedLock sl(stateLock);
    return presetName;
}

juce::String PluginState::getBankName() const
{
    const juce::ScopedLock sl(stateLock);
    return bankName;
}

void PluginState::setPresetNames(const juce::String& preset, const juce::String& bank)
{
    {
        const juce::ScopedLock sl(stateLock);
        presetName = preset;
        bankName = bank;
        failedPresetName.clear();
    }
    presetNotifier.triggerAsyncUpdate();
}

juce::String PluginState::getPresetNameToShow() const
{
    const juce::ScopedLock sl(stateLock);
    return failedPresetName.isEmpty() ? presetName : failedPresetName + " (cannot load)";
}

void PluginState::markPresetLoadFailed(const juce::File& file)
{
    {
        const juce::ScopedLock sl(stateLock);
        failedPresetName = file.getFileNameWithoutExtension();
    }
    presetNotifier.triggerAsyncUpdate();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PluginState::createStateXml()
{
    const juce::ScopedLock sl(stateLock);
    auto xml = std::make_unique<juce::XmlElement>(rootTag);

    for (auto* slot : samples)
        if (auto sample = slot->createXml())
            xml->addChildElement(sample.release());

    if (presetName.isNotEmpty())
        xml->setAttribute(presetAttribute, presetName);
    if (bankName.isNotEmpty())
        xml->setAttribute(bankAttribute, bankName);
    xml->setAttribute(versionAttribute, presetVersion);

    for (auto* p : parameters)
        xml->setAttribute(juce::Identifier(p->parameterID), (double) p->getValue());

    for (auto* envelope : envelopes)
        xml->addChildElement(envelope->createXml().release());

    // A later property of the same name overwrites the attribute in place.
    for (auto* property : stringProperties)
        xml->setAttribute(property->id, property->value);

    for (auto* list : intListProperties)
        list->writeTo(*xml);
    for (auto* slot : fileSlots)
        slot->writeTo(*xml);
    if (matrix != nullptr)
        xml->addChildElement(matrix->createXml().release());

    xml->addChildElement(sequencer.createXml().release());

    for (auto* array : valueArrays)
        array->writeTo(*xml);
    for (auto* group : valueArrayGroups)
        xml->addChildElement(group->createXml().release());

    return xml;
}

StateTree::Reading PluginState::readingFor(LoadSource source, int version)
{
    StateTree::Reading how;
    how.source = source;
    how.version = version;
    how.keptByPresetLoads = [this](const juce::String& id) { return isKeptByPresetLoads(id); };
    how.convertLegacy = [this](const juce::String& id, float value) {
        return processor.convertLegacyParameterValue(id, value);
    };
    return how;
}

bool PluginState::isKeptByPresetLoads(const juce::String& parameterID) const
{
    return sessionParameterIDs.contains(parameterID) || lockedParameterIDs.contains(parameterID);
}

void PluginState::loadStateXml(const juce::XmlElement* tree, LoadSource source)
{
    if (tree == nullptr || tree->getTagName() != rootTag.toString())
        return;

    const juce::ScopedLock sl(stateLock);
    callLastToFirst(listeners, [](Listener& l) { l.stateAboutToLoad(); });

    presetName = tree->getStringAttribute(presetAttribute);
    bankName = tree->getStringAttribute(bankAttribute);
    setPresetModified(false);
    failedPresetName.clear();
    loadedPresetVersion = tree->getIntAttribute(versionAttribute, 0);

    // Everything the audio thread never reads, and every value it will read, is settled here,
    // before the swap.
    for (auto* property : stringProperties)
    {
        property->value = tree->hasAttribute(property->name) ? tree->getStringAttribute(property->id)
                                                             : property->defaultValue;
        callLastToFirst(property->listeners, [property](StringProperty::Listener& l) {
            l.stringPropertyChanged(property->name, property->value);
        });
    }

    const auto newValues = StateTree::parameterValues(*tree, parameters, readingFor(source, loadedPresetVersion));
    juce::Array<ObloAudioParameter*> changed;
    changed.ensureStorageAllocated((int) newValues.size());

    // The matrix's rows change under the callback lock by the matrix's own contract (an
    // instrument's audio callback reads them there); effects have none, and the swap takes no lock.
    if (matrix != nullptr)
        matrix->readXml(tree->getChildByName("Matrix"));

    swapIn(*tree, newValues, getProductFolder(), changed);

    callLastToFirst(listeners, [](Listener& l) { l.stateLoaded(); });

    processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails()
                                    .withLatencyChanged(true)
                                    .withParameterInfoChanged(true)
                                    .withProgramChanged(true));

    announceParameterValues(&changed);
    presetNotifier.triggerAsyncUpdate();
}

void PluginState::swapIn(const juce::XmlElement& tree, const std::vector<StateTree::ParameterValue>& newValues,
                         const juce::File& productFolderNow, juce::Array<ObloAudioParameter*>& changed)
{
    // The audio thread is never held out: a block that meets this stretch sees the sequence
    // and takes none of the values set here; the next block takes all of them. The parameters'
    // value callbacks run here, on the loading thread: they hand values over through atomics,
    // never to the engine itself.
    const SwapSequence::ScopedWrite write(swapSequence);

    for (auto* slot : samples)
        slot->readXml(tree.getChildByName(slot->name));
    for (auto* envelope : envelopes)
        envelope->readXml(tree.getChildByName(envelope->name));
    for (auto* list : intListProperties)
        list->readFrom(tree);

    for (const auto& entry : newValues)
    {
        const auto before = entry.parameter->getValue();
        entry.parameter->setValue(entry.value);
        if (entry.parameter->getValue() != before)
            changed.add(entry.parameter);
    }

    if (! skipSequencerOnLoad)
        sequencer.readXml(tree.getChildByName("SeqPreset"));

    for (auto* slot : fileSlots)
        slot->readFrom(tree, productFolderNow, fileSlotsInExpansions);
    for (auto* array : valueArrays)
        array->readFrom(tree);
    for (auto* group : valueArrayGroups)
        group->readXml(tree.getChildByName(group->name));
}

void PluginState::announceParameterValues(const juce::Array<ObloAudioParameter*>* onlyThese)
{
    for (auto* p : onlyThese != nullptr ? *onlyThese : parameters)
        p->sendValueChangedMessageToListeners(p->getValue());
}

std::unique_ptr<juce::XmlElement> PluginState::decodeChunk(const void* data, int sizeInBytes)
{
    // JUCE's binary XML wrapper: a marker, the text length, the UTF-8 text.
    constexpr juce::uint32 marker = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != marker)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (declaredLength <= 0)
        return {};

    const auto text = juce::String::fromUTF8(static_cast<const char*>(data) + 8,
                                             juce::jmin(sizeInBytes - 8, declaredLength));
    juce::String problem;
    return parseWholeXml(text, problem);
}

void PluginState::loadFromBinary(const void* data, int sizeInBytes)
{
    // Decoding and checking the chunk, most of a restore's work, need no lock at all.
    if (auto tree = decodeChunk(data, sizeInBytes))
        loadStateXml(tree.get());
}

//==============================================================================
void PluginState::setPresetModified(bool modified)
{
    if (presetModified.exchange(modified) != modified)
        presetNotifier.triggerAsyncUpdate();
}

void PluginState::parameterEditedByUser(ObloAudioParameter* parameter)
{
    if (parameter->editsMarkPresetModified)
        setPresetModified(true);
}

EditHistory& PluginState::getEditHistory()
{
    if (editHistory == nullptr)
        editHistory = std::make_unique<EditHistory>(*this);
    return *editHistory;
}

//==============================================================================
void PluginState::setLookAndFeel(std::unique_ptr<juce::LookAndFeel> newLookAndFeel)
{
    if (newLookAndFeel != nullptr)
        lookAndFeel = std::move(newLookAndFeel);
}

juce::File PluginState::getProductFolder() const
{
    const juce::SpinLock::ScopedLockType sl(productFolderLock);
    return productFolder;
}

void PluginState::setProductFolder(const juce::File& folder)
{
    // Build the copy outside the lock, swap inside it, free the old one outside it.
    auto replacement = folder;
    {
        const juce::SpinLock::ScopedLockType sl(productFolderLock);
        std::swap(productFolder, replacement);
    }
}

} // namespace vantrel
