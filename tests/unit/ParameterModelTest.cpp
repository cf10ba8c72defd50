#include <gtest/gtest.h>

#include "tests/support/FrameworkTestProcessor.h"
#include "tests/support/MessageLoop.h"
#include "framework/parameters/ParameterKinds.h"
#include "framework/state/ParameterRegistry.h"

#include <thread>

namespace
{
struct CountingListener : public vantrel::ObloAudioParameter::Listener
{
    void parameterChanged(vantrel::ObloAudioParameter* p) override
    {
        ++calls;
        lastValue = p->getValue();
        if (onCall)
            onCall();
    }
    int calls = 0;
    float lastValue = -1.0f;
    std::function<void()> onCall;
};

struct ParameterModel : public ::testing::Test
{
    vantrel::MilliSecondsParameter predelay { "predelay", "PreDelay", 10.0f, 0.0f, 300.0f, 1.0f, 0.5f };
    std::vector<float> received;

    void SetUp() override
    {
        predelay.addValueCallback([this](float real) { received.push_back(real); });
    }
};
} // namespace

TEST_F(ParameterModel, SetValueCallsCallbacksWithTheRealValueOnlyOnChange)
{
    predelay.setValue(0.5f);
    predelay.setValue(0.5f); // equal: ignored
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FLOAT_EQ(received[0], 75.0f); // 300 * 0.5^2
    EXPECT_TRUE(predelay.isRefreshPending());

    predelay.locked = true;
    predelay.setValue(0.9f);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_FLOAT_EQ(predelay.getValue(), 0.5f);
    predelay.locked = false;

    // Stored as it comes; the range clamps the real value.
    predelay.setValue(1.5f);
    EXPECT_FLOAT_EQ(predelay.getValue(), 1.5f);
    EXPECT_FLOAT_EQ(received.back(), 300.0f);
}

TEST_F(ParameterModel, WithoutSyncControlsNoRefreshIsScheduled)
{
    predelay.syncControls = false;
    predelay.setValue(0.25f);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_FALSE(predelay.isRefreshPending());
    EXPECT_FALSE(predelay.dispatchPendingUpdate());
}

// Automation from another thread: callbacks run there at once; listeners hear about the burst
// once, on the message thread, when the refresh is dispatched.
TEST_F(ParameterModel, ChangesFromAnotherThreadCoalesceIntoOneRefresh)
{
    CountingListener listener;
    predelay.addListener(&listener);
    ASSERT_EQ(listener.calls, 1); // told at once when added

    std::vector<std::thread::id> callbackThreads;
    predelay.addValueCallback([&](float) { callbackThreads.push_back(std::this_thread::get_id()); });

    std::thread host([&] {
        for (int i = 1; i <= 5; ++i)
            predelay.setValue(0.1f * (float) i);
    });
    host.join();

    EXPECT_EQ(callbackThreads.size(), 5u);
    for (auto id : callbackThreads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(listener.calls, 1) << "listeners are only told on the message thread";

    EXPECT_TRUE(predelay.dispatchPendingUpdate());
    EXPECT_EQ(listener.calls, 2);
    EXPECT_FLOAT_EQ(listener.lastValue, 0.5f);
    EXPECT_FALSE(predelay.dispatchPendingUpdate());
    EXPECT_EQ(listener.calls, 2);
    EXPECT_FALSE(predelay.updatingControls.load());
    predelay.removeListener(&listener);
}

TEST_F(ParameterModel, ListenerRules)
{
    CountingListener a, b, c;
    predelay.addListener(&a);
    predelay.addListener(&a); // kept once, told twice
    EXPECT_EQ(a.calls, 2);
    predelay.addListener(&b);
    predelay.addListener(&c);

    // Last to first, and a listener may remove itself (and another) during its call.
    std::vector<char> order;
    a.onCall = [&] { order.push_back('a'); };
    b.onCall = [&] { order.push_back('b'); };
    c.onCall = [&] {
        order.push_back('c');
        predelay.removeListener(&c);
        predelay.removeListener(&b);
    };
    predelay.setValue(0.7f);
    predelay.dispatchPendingUpdate();
    EXPECT_EQ(order, (std::vector<char> { 'c', 'a' }));

    order.clear();
    predelay.setValue(0.8f);
    predelay.dispatchPendingUpdate();
    EXPECT_EQ(order, (std::vector<char> { 'a' }));
    predelay.removeListener(&a);
}

TEST_F(ParameterModel, SetRangeWithoutControlsOnlyChangesTheRange)
{
    predelay.setRange(0.0f, 600.0f, 1.0f, 1.0f);
    EXPECT_TRUE(received.empty());
    EXPECT_FLOAT_EQ(predelay.getRealValue(), 600.0f * predelay.getValue());
}

// The state wires the parameters to the host list and the refresh timer.
TEST(ParameterRegistration, StateRegistersInHostOrderAndFindsByID)
{
    FrameworkTestProcessor processor;
    auto& state = processor.state;
    auto& hostList = processor.getParameters();
    ASSERT_EQ(hostList.size(), 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(hostList[i], state.parameters[i]);
        EXPECT_EQ(hostList[i]->getParameterIndex(), i);
        EXPECT_EQ(dynamic_cast<juce::AudioProcessorParameterWithID*>(hostList[i])->paramID,
                  juce::String(TZ5Parameters::table[(size_t) i].id));
    }

    EXPECT_EQ(state.findParameter("mix"), state.parameters[8]);
    auto* fallback = state.findParameter("nothing");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->parameterID, "dummy");
    EXPECT_EQ(fallback, state.findParameter("other"));

    // A callback fires once at once with the current real value; the result is the index.
    std::vector<float> damp;
    EXPECT_EQ(state.addParameterCallback("damp", [&](float hz) { damp.push_back(hz); }), 6);
    ASSERT_EQ(damp.size(), 1u);
    EXPECT_NEAR(damp[0], 9500.0f, 0.01f);
    EXPECT_EQ(state.addParameterCallback("nothing", [](float) {}), -1);

    processor.parameter("damp").setValue(1.0f);
    EXPECT_NEAR(damp.back(), 1500.0f, 0.01f);
}

// The registry alone, with a host list of the test's own: the fallback never reaches the host,
// the owner's own listening starts no refresh, and the parameters, which the host list keeps,
// neither call into a registry that is gone nor tell its owner anything.
TEST(ParameterRegistration, TheRegistryAloneLetsItsParametersOutliveIt)
{
    juce::OwnedArray<vantrel::ObloAudioParameter> hostList;
    CountingListener owner;
    {
        vantrel::ParameterRegistry registry([&](vantrel::ObloAudioParameter* p) { hostList.add(p); }, owner);
        for (const char* id : { "a", "b" })
            registry.registerParameter(new vantrel::ObloAudioParameter(id, id, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f));
        ASSERT_EQ(hostList.size(), 2);
        EXPECT_EQ(registry.parameters, juce::Array<vantrel::ObloAudioParameter*>(hostList[0], hostList[1]));
        EXPECT_FALSE(hostList.contains(registry.findParameter("c")));
        EXPECT_FALSE(registry.isRefreshing()) << "the owner's own listening needs no refreshes";

        CountingListener panel;
        hostList[1]->addListener(&panel);
        EXPECT_TRUE(registry.isRefreshing());
        hostList[1]->setValue(0.5f);
        registry.dispatchPendingUpdates();
        EXPECT_EQ(panel.calls, 2);
        EXPECT_EQ(owner.calls, 3) << "told once as each was added, then of the change";
        hostList[1]->removeListener(&panel);
    }

    CountingListener late;
    hostList[0]->addListener(&late);
    hostList[0]->setValue(0.25f);
    hostList[0]->dispatchPendingUpdate();
    EXPECT_EQ(late.calls, 2);
    EXPECT_EQ(owner.calls, 3);
    hostList[0]->removeListener(&late);
}

TEST(ParameterRegistration, StateFlushesPendingRefreshes)
{
    FrameworkTestProcessor processor;
    CountingListener listener;
    auto& size = processor.parameter("size");
    size.addListener(&listener);

    std::thread host([&] {
        size.setValue(0.1f);
        size.setValue(0.2f);
        processor.parameter("mix").setValue(0.9f);
    });
    host.join();

    processor.state.dispatchPendingUpdates();
    EXPECT_EQ(listener.calls, 2);
    EXPECT_FALSE(size.isRefreshPending());
    EXPECT_FALSE(processor.parameter("mix").isRefreshPending());
    size.removeListener(&listener);
}

// The state's own timer picks up a change without anyone flushing by hand.
TEST(ParameterRegistration, TheStateTimerDeliversTheRefresh)
{
    FrameworkTestProcessor processor;
    CountingListener listener;
    auto& width = processor.parameter("width");
    width.addListener(&listener);
    width.setValue(0.5f);

    EXPECT_TRUE(tz5test::pumpMessagesUntil([&] { return listener.calls == 2; }));
    width.removeListener(&listener);
}
