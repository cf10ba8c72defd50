#include "product/DecayReadout.h"

#include "product/DecayMeasurement.h"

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
    auto settings = DecayMeasurement::settingsOf(state);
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

DecayReadout::Figure DecayReadout::measure(const Settings& settings, const std::function<bool()>& keepGoing)
{
    const auto response = DecayMeasurement::impulseResponse(settings, analysisRate, DecayMeasurement::defaultBlockSize,
                                                            keepGoing);
    if (response.getNumSamples() == 0)
        return std::nullopt;
    return DecayMeasurement::broadbandT30(response, analysisRate);
}
