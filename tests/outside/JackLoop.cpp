// tz5-jack-loop: plays a WAV into another JACK client's inputs and records what its outputs return.
//   tz5-jack-loop PLAY.wav RECORD.wav SEND_LEFT SEND_RIGHT RETURN_LEFT RETURN_RIGHT [TIMEOUT_S]
// Two clients: "tz5-play" (outputs) and "tz5-record" (inputs), so the graph has no cycle and the
// return arrives in the same JACK cycle. The recording is as long as PLAY and starts at the cycle
// in which playing started. It waits for the ports to appear, prints "playing" when the signal
// starts and exits 1 when anything fails or TIMEOUT_S (default 60) pass.

#include "tools/render/AudioFiles.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace
{
// State shared by the two JACK process callbacks and runLoop's thread: the main thread sets go,
// the player's callback sets startFrame and started, and the recorder's callback fills record and
// sets done; play is only read once the clients run.
struct Loop
{
    juce::AudioBuffer<float> play, record;
    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};
    std::atomic<bool> go { false }, started { false }, done { false };
    std::atomic<jack_nframes_t> startFrame { 0 };
};

int playCycle(jack_nframes_t frames, void* arg)
{
    auto& loop = *static_cast<Loop*>(arg);
    const auto now = jack_last_frame_time(loop.player);
    if (loop.go.load() && ! loop.started.load())
    {
        // startFrame is stored before started, so a callback that sees started true also sees the
        // frame.
        loop.startFrame.store(now);
        loop.started.store(true);
    }
    // Frames played since the start cycle, or -1 before go; e.g. a start at frame 96000 and now
    // 96256 give 256, so this cycle plays samples 256 onward.
    const long long position = loop.started.load() ? (long long) (now - loop.startFrame.load()) : -1;
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* out = static_cast<float*>(jack_port_get_buffer(loop.outputs[ch], frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            const long long n = position + (long long) i;
            // Silence before the start and after the end of play.
            out[i] = position >= 0 && n < loop.play.getNumSamples() ? loop.play.getSample(ch, (int) n) : 0.0f;
        }
    }
    return 0;
}

int recordCycle(jack_nframes_t frames, void* arg)
{
    auto& loop = *static_cast<Loop*>(arg);
    // Cycles before the start or after the recording is full write nothing.
    if (! loop.started.load() || loop.done.load())
        return 0;
    // Both clients take the frame time of the same cycle, so the start cycle records at position
    // 0, aligned with what was played.
    const long long position = (long long) (jack_last_frame_time(loop.recorder) - loop.startFrame.load());
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(loop.inputs[ch], frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            const long long n = position + (long long) i;
            if (n >= 0 && n < loop.record.getNumSamples())
                loop.record.setSample(ch, (int) n, in[i]);
        }
    }
    // E.g. 48000 samples, 256 frames and position 47872 reach 48128, so this is the last cycle.
    if (position + (long long) frames >= loop.record.getNumSamples())
        loop.done.store(true);
    return 0;
}

jack_client_t* openClient(const char* name, JackProcessCallback callback, Loop& loop)
{
    jack_status_t status {};
    // JackNoStartServer makes the open fail rather than launch a server; on failure no callback is
    // set and null is returned.
    auto* client = jack_client_open(name, JackNoStartServer, &status);
    if (client != nullptr)
        jack_set_process_callback(client, callback, &loop);
    return client;
}

bool connectWhenPresent(jack_client_t* client, const char* from, const char* to, double deadline)
{
    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        if (jack_port_by_name(client, from) != nullptr && jack_port_by_name(client, to) != nullptr)
            return jack_connect(client, from, to) == 0 || jack_port_connected_to(jack_port_by_name(client, from), to);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::cerr << "tz5-jack-loop: no ports " << from << " -> " << to << "\n";
    return false;
}

int runLoop(const juce::StringArray& a)
{
    Loop loop;
    LoadedAudio input;
    juce::String error;
    if (! readAudioFile(juce::File::getCurrentWorkingDirectory().getChildFile(a[0]), input, error)
        || input.samples.getNumChannels() != 2)
    {
        std::cerr << "tz5-jack-loop: " << (error.isEmpty() ? juce::String("input must be stereo") : error) << "\n";
        return 1;
    }
    loop.play = input.samples;
    // The recording matches play's length and starts cleared, so samples never received stay at
    // zero.
    loop.record.setSize(2, loop.play.getNumSamples());
    loop.record.clear();
    // TIMEOUT_S in seconds, e.g. "30" gives 30000 ms; the one deadline bounds every wait below.
    const double timeoutMs = 1000.0 * (a.size() > 6 ? a[6].getDoubleValue() : 60.0);
    const double deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    loop.player = openClient("tz5-play", playCycle, loop);
    loop.recorder = openClient("tz5-record", recordCycle, loop);
    if (loop.player == nullptr || loop.recorder == nullptr)
    {
        std::cerr << "tz5-jack-loop: no JACK server\n";
        return 1;
    }
    // Nothing is resampled, so the server's rate must match the file's.
    if (jack_get_sample_rate(loop.player) != (jack_nframes_t) input.sampleRate)
    {
        std::cerr << "tz5-jack-loop: JACK runs at " << jack_get_sample_rate(loop.player) << " Hz, the signal at "
                  << input.sampleRate << " Hz\n";
        return 1;
    }
    const char* names[] = { "out_1", "out_2", "in_1", "in_2" };
    for (int ch = 0; ch < 2; ++ch)
    {
        loop.outputs[ch] = jack_port_register(loop.player, names[ch], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        loop.inputs[ch] = jack_port_register(loop.recorder, names[2 + ch], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    // From here both callbacks run; the player sends silence until go is set.
    if (jack_activate(loop.player) != 0 || jack_activate(loop.recorder) != 0)
        return 1;

    // && stops at the first failed connection, so no further waits use up the deadline.
    bool connected = true;
    for (int ch = 0; ch < 2; ++ch)
    {
        connected = connected && connectWhenPresent(loop.player, jack_port_name(loop.outputs[ch]), a[2 + ch].toRawUTF8(), deadline);
        connected = connected && connectWhenPresent(loop.recorder, a[4 + ch].toRawUTF8(), jack_port_name(loop.inputs[ch]), deadline);
    }
    if (connected)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // connections settle
        // The next player cycle sees go and fixes startFrame.
        loop.go.store(true);
        while (! loop.started.load() && juce::Time::getMillisecondCounterHiRes() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::cout << "playing" << std::endl;
        while (! loop.done.load() && juce::Time::getMillisecondCounterHiRes() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Closing both clients stops the callbacks before record is read or written.
    jack_client_close(loop.player);
    jack_client_close(loop.recorder);
    // done still false means either a failed connection or the deadline passing before the
    // recording filled.
    if (! loop.done.load())
    {
        std::cerr << "tz5-jack-loop: " << (connected ? "the recording did not finish in time" : "could not connect") << "\n";
        return 1;
    }
    if (! writeFloatWav(juce::File::getCurrentWorkingDirectory().getChildFile(a[1]), loop.record, input.sampleRate, error))
    {
        std::cerr << "tz5-jack-loop: " << error << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
    if (arguments.size() < 6)
    {
        std::cerr << "usage: tz5-jack-loop PLAY.wav RECORD.wav SEND_LEFT SEND_RIGHT RETURN_LEFT RETURN_RIGHT [TIMEOUT_S]\n";
        return 2;
    }
    return runLoop(arguments);
}
