#include "product/DecayReadout.h"

#include "framework/state/PluginState.h"
#include "product/MegaTZ5Reverb.h"
#include "framework/dsp/DecayAnalysis.h"

namespace
{
/** One background thread for every editor's measurements. A job outlives the readout that
    started it when the editor closes meanwhile; the pool waits for it when the program ends. */
juce::ThreadPool& measuringPool()
{
    static juce::ThreadPool pool(1);
    return pool;
}
} // namespace

/** One measurement; the figure is posted to the message thread, where the readout may be gone. */
class DecayReadout::Job : public juce::ThreadPoolJob
{
public:
    Job(Settings s, std::shared_ptr<std::atomic<DecayReadout*>> owner)
        : juce::ThreadPoolJob("TZ5 decay readout"), settings(s), readout(std::move(owner))
    {
    }

    JobStatus runJob() override
    {
        const auto figure = measure(settings, [this] { return ! shouldExit() && *readout != nullptr; });
        if (shouldExit())
            return jobHasFinished;
        juce::MessageManager::callAsync([weak = std::weak_ptr<std::atomic<DecayReadout*>>(readout), s = settings, figure] {
            if (auto owner = weak.lock())
                if (auto* readoutNow = owner->load())
                {
                    auto& self = *readoutNow;
                    self.figures[s] = figure;
                    self.measuring.reset();
                    if (self.wanted && ! self.figures.count(*self.wanted))
                        self.startTimer(1);
                    if (self.onFigure != nullptr)
                        self.onFigure();
                }
        });
        return jobHasFinished;
    }

private:
    const Settings settings;
    std::shared_ptr<std::atomic<DecayReadout*>> readout;
};

DecayReadout::DecayReadout(std::function<void()> callback)
    : onFigure(std::move(callback)), alive(std::make_shared<std::atomic<DecayReadout*>>(this))
{
}

DecayReadout::~DecayReadout()
{
    stopTimer();
    *alive = nullptr; // a job under way stops at its next block and posts nothing
}

DecayReadout::Settings DecayReadout::settingsOf(const vantrel::PluginState& state)
{
    Settings settings {};
    for (size_t i = 0; i < settings.size(); ++i)
        settings[i] = state.findParameter(TZ5EngineParameters::ids[i]->toString())->getRealValue();
    // The decay of the reverb itself, as --analyse measures it: the dry impulse would dominate.
    settings[TZ5EngineParameters::indexOf(TZ5ParameterIDs::mix)] = 1.0f;
    return settings;
}

std::optional<DecayReadout::Figure> DecayReadout::figureFor(const Settings& settings)
{
    if (const auto known = figures.find(settings); known != figures.end())
        return known->second;
    if (wanted != settings)
    {
        wanted = settings;
        startTimer(debounceMs); // restarts while a knob keeps moving
    }
    return std::nullopt;
}

juce::String DecayReadout::suffixFor(const std::optional<Figure>& figure)
{
    if (! figure)
        return {};
    if (! figure->has_value())
        return juce::String::fromUTF8(" \xc2\xb7 n/m");
    return juce::String::fromUTF8(" \xc2\xb7 ") + juce::String(**figure, 1) + " s";
}

void DecayReadout::timerCallback()
{
    stopTimer();
    if (wanted && ! figures.count(*wanted) && ! measuring)
        startMeasuring(*wanted);
}

void DecayReadout::startMeasuring(const Settings& settings)
{
    measuring = settings;
    measuringPool().addJob(new Job(settings, alive), true);
}

juce::AudioBuffer<float> DecayReadout::impulseResponse(const Settings& settings, const std::function<bool()>& keepGoing)
{
    // As the processor starts: every setter in order, then the rate.
    auto engine = std::make_unique<MegaTZ5Reverb>();
    TZ5EngineParameters::applyAll(*engine, settings);
    engine->setSampleRate(analysisRate);

    const int length = 1 + (int) std::llround(analysisRate * responseSeconds);
    juce::AudioBuffer<float> response(2, length);
    response.clear();
    response.setSample(0, 0, 1.0f);
    response.setSample(1, 0, 1.0f);

    const juce::ScopedNoDenormals noDenormals; // as the processor runs the engine
    for (int start = 0; start < length; start += blockSize)
    {
        if (! keepGoing())
            return {};
        const int n = juce::jmin(blockSize, length - start);
        engine->processStereo(response.getWritePointer(0, start), response.getWritePointer(1, start), n);
    }
    return response;
}

DecayReadout::Figure DecayReadout::measure(const Settings& settings, const std::function<bool()>& keepGoing)
{
    const auto response = impulseResponse(settings, keepGoing);
    if (response.getNumSamples() == 0)
        return std::nullopt;
    return vantrel::decay::meanT30(vantrel::decay::analyseImpulseResponse(response, analysisRate), 0.0);
}
