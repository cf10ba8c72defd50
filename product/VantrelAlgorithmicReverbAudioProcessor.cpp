#include "product/VantrelAlgorithmicReverbAudioProcessor.h"

#include "product/DryWetLock.h"
#include "product/ReverbParameters.h"
#include "product/TZ5FactoryPresets.h"
#include "product/TZ5LookNFeel.h"
#include "product/VantrelAlgorithmicReverbAudioProcessorEditor.h"

static_assert(VantrelAlgorithmicReverbAudioProcessor::maxSliceLength <= HostRateReverb::maxSliceLength,
              "a slice must fit the reverb's buses");

VantrelAlgorithmicReverbAudioProcessor::VantrelAlgorithmicReverbAudioProcessor()
{
    state.productName = "TZ5 Reverb";
    state.setProductFolder(state.makerFolder.getChildFile(state.productName));

    auto lookAndFeel = std::make_unique<TZ5LookNFeel>();
    lookAndFeel->setColour(TZ5LookNFeel::accentColourId, juce::Colour(TZ5LookNFeel::productAccent));
    lookAndFeel->setState(&state);
    state.setLookAndFeel(std::move(lookAndFeel));

    state.setPresetLocation(state.getProductFolder().getChildFile("Presets"), "tz5");

    registerParameters();

    meter = new vantrel::LevelMeter("Meter");
    state.meters.add(meter);

    attachParameterCallbacks();

    const auto settings = state.readSettings();
    DryWetLock::readFrom(state, settings.get());
    vantrel::FactoryPresets::install(state, TZ5FactoryPresets::all(), settings.get());
}

VantrelAlgorithmicReverbAudioProcessor::~VantrelAlgorithmicReverbAudioProcessor() = default;

void VantrelAlgorithmicReverbAudioProcessor::registerParameters()
{
    TZ5Parameters::registerAll(state);

    // Browsing presets must not switch the reverb on or off.
    for (const auto& info : TZ5Parameters::table)
        if (TZ5Parameters::isSessionParameter(info.id))
            state.sessionParameterIDs.add(info.id);

    // Bypass compares the reverb with the dry signal; switching it does not change the preset.
    state.findParameter(TZ5ParameterIDs::bypass.toString())->editsMarkPresetModified = false;
}

void VantrelAlgorithmicReverbAudioProcessor::attachParameterCallbacks()
{
    state.addParameterCallback(TZ5ParameterIDs::bypass.toString(),
                               [this](float value) { bypassed.store(value != 0.0f, std::memory_order_release); });

    std::size_t slot = 0;
    TZ5EngineParameters::forEach([this, &slot](const juce::Identifier& id, auto)
    {
        state.addParameterCallback(id.toString(), [this, n = slot++](float value)
        {
            pendingValues[n].store(value, std::memory_order_relaxed);
            pendingFlags[n].store(true, std::memory_order_release);
        });
    });

    // Each registration fired its callback once; nothing else has touched the engine yet, so
    // handing the values over now leaves it exactly as direct setter calls would have.
    handOverParameterChanges();
}

void VantrelAlgorithmicReverbAudioProcessor::handOverParameterChanges() noexcept
{
    // Values a load set part-way through its swap wait, flagged, for a block that sees them all;
    // so does the bypass switch, which a host restore sets with them.
    const auto& sequence = state.getSwapSequence();
    const auto begun = sequence.beginRead();
    const bool bypassNow = bypassed.load(std::memory_order_acquire);
    TZ5EngineParameters::Values taken {};
    std::array<bool, TZ5EngineParameters::count> isTaken {};
    for (size_t slot = 0; slot < TZ5EngineParameters::count; ++slot)
        if (pendingFlags[slot].load(std::memory_order_relaxed) && pendingFlags[slot].exchange(false, std::memory_order_acquire))
        {
            taken[slot] = pendingValues[slot].load(std::memory_order_relaxed);
            isTaken[slot] = true;
        }

    const bool whole = sequence.isWhole(begun);
    if (whole)
        bypassInEffect = bypassNow;
    size_t slot = 0;
    TZ5EngineParameters::forEach([&](const juce::Identifier&, auto set)
    {
        if (isTaken[slot])
        {
            if (whole)
            {
                set(reverb, taken[slot]);
                engineValues[slot] = taken[slot];
            }
            else
                pendingFlags[slot].store(true, std::memory_order_release); // its value slot holds the latest
        }
        ++slot;
    });
}

double VantrelAlgorithmicReverbAudioProcessor::latestOnsetSeconds()
{
    const auto longestPreDelayMs = TZ5Parameters::find(TZ5ParameterIDs::predelay.toString())->max;
    return MegaTZ5Reverb::latestOnsetMs(longestPreDelayMs) / 1000.0;
}

int VantrelAlgorithmicReverbAudioProcessor::getPendingEngineUpdates() const noexcept
{
    int pending = 0;
    for (auto& flag : pendingFlags)
        pending += flag.load(std::memory_order_acquire) ? 1 : 0;
    return pending;
}

void VantrelAlgorithmicReverbAudioProcessor::prepareToPlay(double sampleRate, int)
{
    handOverParameterChanges();
    reverb.setSampleRate(sampleRate);
}

void VantrelAlgorithmicReverbAudioProcessor::restartProcessing() noexcept
{
    handOverParameterChanges();
    reverb.restart();
}

void VantrelAlgorithmicReverbAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    handOverParameterChanges();
    const juce::ScopedNoDenormals noDenormals; // FTZ/DAZ for the whole block; the engine relies on it
    const bool bypass = bypassInEffect;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numChannels < 1)
        return;
    float* left = buffer.getWritePointer(0);
    float* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    // A block of 0 samples still reaches the engine once, with 0 samples.
    int start = 0;
    do
    {
        const int n = juce::jmin(maxSliceLength, numSamples - start);
        processSlice(left + start, right != nullptr ? right + start : nullptr, n, bypass);
        start += n;
    } while (start < numSamples);
}

// What the meters show of a stereo pair. Distinct buffers, so the loop runs four samples at once.
static void monoSum(const float* __restrict left, const float* __restrict right, float* __restrict mono, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        mono[i] = 0.5f * (left[i] + right[i]);
}

void VantrelAlgorithmicReverbAudioProcessor::processSlice(float* left, float* right, int n, bool bypass) noexcept
{
    // One channel: the engine runs stereo on a copy of it; its right output is only metered.
    if (right == nullptr)
    {
        std::copy(left, left + n, monoScratch);
        right = monoScratch;
    }

    monoSum(left, right, inputMono, n);
    if (! bypass)
        reverb.processStereo(left, right, n);
    monoSum(left, right, outputMono, n);

    meter->pushSamples(inputMono, outputMono, n);
}

bool VantrelAlgorithmicReverbAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

float VantrelAlgorithmicReverbAudioProcessor::convertLegacyParameterValue(const juce::String& parameterID, float value)
{
    return TZ5Parameters::convertLegacyValue(parameterID, value);
}

juce::AudioProcessorEditor* VantrelAlgorithmicReverbAudioProcessor::createEditor()
{
    return new VantrelAlgorithmicReverbAudioProcessorEditor(*this);
}
