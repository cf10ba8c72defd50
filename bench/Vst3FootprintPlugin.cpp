// The VST3 side of tz5-footprint: a host of the fewest calls, on the interfaces of the VST3 SDK that
// Debian's JUCE carries. It loads the bundle's library, creates the audio component (where a
// plug-in's processing lives) with a minimal host context, sets it up for 32-bit stereo at the
// rate, activates it and processes. No edit controller is created.

#include "bench/FootprintPlugin.h"

#define INIT_CLASS_IID // this file defines the interface IDs it uses
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace Steinberg;

namespace
{
/** What a plug-in may ask of its host: its name, nothing else. */
class HostContext final : public Vst::IHostApplication
{
public:
    // Copies the name with its closing null and widens each char to a TChar; the 14 characters fit
    // well inside String128.
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const char text[] = "tz5-footprint";
        for (size_t i = 0; i < sizeof(text); ++i)
            name[i] = (Vst::TChar) text[i];
        return kResultOk;
    }

    // Refuses every object a plug-in asks the host to make, returning null with kResultFalse.
    tresult PLUGIN_API createInstance(TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kResultFalse;
    }

    // Answers only for FUnknown and IHostApplication, handing out this same object; any other
    // interface gets null and kNoInterface.
    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    // Reference counts are not kept and nothing is ever deleted: the one hostContext below lives
    // as long as the program.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The single context passed to initialize() by every component this file creates.
HostContext hostContext;

class Vst3Instance final : public FootprintInstance
{
public:
    // Takes over the component and processor that Vst3Plugin::create made ready, and builds
    // ProcessData once: one input and one output bus of two channels, each pointing at buffers
    // this instance owns.
    Vst3Instance(Vst::IComponent* c, Vst::IAudioProcessor* p) : component(c), processor(p)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            inputs[ch].assign(footprintBlockLength, 0.0f);
            outputs[ch].assign(footprintBlockLength, 0.0f);
            inputPointers[ch] = inputs[ch].data();
            outputPointers[ch] = outputs[ch].data();
        }
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = inputPointers;
        outBus.channelBuffers32 = outputPointers;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = footprintBlockLength;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }

    // Undoes create() in reverse: stop processing, deactivate, drop the processor reference that
    // queryInterface added, then terminate and release the component.
    ~Vst3Instance() override
    {
        processor->setProcessing(false);
        component->setActive(false);
        processor->release();
        component->terminate();
        component->release();
    }

    // The same input goes to both channels; the output is left unread.
    void runBlock(const float* input) override
    {
        for (auto& channel : inputs)
            std::memcpy(channel.data(), input, sizeof(float) * footprintBlockLength);
        processor->process(data);
    }

private:
    Vst::IComponent* component;
    Vst::IAudioProcessor* processor;
    // Sized once in the constructor and only written through memcpy afterwards, so the pointers
    // held in the bus buffers stay valid.
    std::vector<float> inputs[2], outputs[2];
    float* inputPointers[2];
    float* outputPointers[2];
    Vst::AudioBusBuffers inBus, outBus;
    Vst::ProcessData data;
};

class Vst3Plugin final : public FootprintPlugin
{
public:
    Vst3Plugin(std::string bundlePath, double sampleRate) : bundle(std::move(bundlePath)), rate(sampleRate) {}

    // Instances must already be gone, and the factory is released before ModuleExit and dlclose,
    // because their code lives in the library.
    ~Vst3Plugin() override
    {
        if (factory != nullptr)
            factory->release();
        if (library != nullptr)
        {
            if (auto exit = (bool (*)()) dlsym(library, "ModuleExit"))
                exit();
            dlclose(library);
        }
    }

    // The first call loads the library and finds the audio class. Setup runs in the order VST3
    // expects: initialize, bus layout and setupProcessing, then bus activation, setActive, and
    // finally setProcessing.
    std::unique_ptr<FootprintInstance> create() override
    {
        if (factory == nullptr && ! loadFactory())
            return {};

        Vst::IComponent* component = nullptr;
        if (factory->createInstance(audioClass, Vst::IComponent::iid, (void**) &component) != kResultOk
            || component == nullptr)
            return {};
        component->initialize(&hostContext);

        Vst::IAudioProcessor* processor = nullptr;
        // A component without an audio processor is terminated and released, and the caller gets
        // null.
        if (component->queryInterface(Vst::IAudioProcessor::iid, (void**) &processor) != kResultOk)
        {
            component->terminate();
            component->release();
            return {};
        }

        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        processor->setBusArrangements(&stereo, 1, &stereo, 1);
        // Realtime mode, 32-bit samples, at most footprintBlockLength samples per block, at the
        // plug-in's rate.
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, footprintBlockLength, rate };
        processor->setupProcessing(setup);
        component->activateBus(Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive(true);
        processor->setProcessing(true);
        return std::make_unique<Vst3Instance>(component, processor);
    }

private:
    /** The library inside the bundle, its entry and its factory's audio component class. */
    bool loadFactory()
    {
        // For "/x/Foo.vst3" the last slash is at index 2, the name is "Foo" and the path is
        // "/x/Foo.vst3/Contents/x86_64-linux/Foo.so". With no slash, npos+1 is 0 and the length
        // wraps round to the same count, so "Foo.vst3" also gives "Foo".
        const auto slash = bundle.find_last_of('/', bundle.size() - 2);
        const auto name = bundle.substr(slash + 1, bundle.size() - slash - 1 - 5);
        const auto path = bundle + "/Contents/x86_64-linux/" + name + ".so";
        // RTLD_NOW binds every symbol during this call, so that cost falls inside the first
        // create()'s timing.
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            std::fprintf(stderr, "%s\n", dlerror());
            return false;
        }
        // ModuleEntry is optional, but if present it must succeed; GetPluginFactory is required.
        auto entry = (bool (*)(void*)) dlsym(library, "ModuleEntry");
        auto getFactory = (IPluginFactory * (*) ()) dlsym(library, "GetPluginFactory");
        if (getFactory == nullptr || (entry != nullptr && ! entry(library)))
            return false;
        factory = getFactory();
        if (factory == nullptr)
            return false;
        // Takes the first class whose category is the audio effect class; any others are ignored.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy(audioClass, info.cid, sizeof(TUID));
                return true;
            }
        }
        std::fprintf(stderr, "%s: no audio component\n", bundle.c_str());
        return false;
    }

    std::string bundle;
    double rate;
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    TUID audioClass {};
};
} // namespace

std::unique_ptr<FootprintPlugin> loadVst3Plugin(const std::string& bundle, double rate)
{
    auto path = bundle;
    // Trailing slashes are stripped, but a lone "/" is kept; "Foo.vst3/" becomes "Foo.vst3", and
    // the name must be longer than ".vst3" alone.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.size() <= 5 || path.compare(path.size() - 5, 5, ".vst3") != 0)
        return {};
    return std::make_unique<Vst3Plugin>(path, rate);
}
