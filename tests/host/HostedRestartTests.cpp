#include "VorelProcessor.h"
#include "support/HostedPlugin.h"
#include "support/HostedVst3.h"
#include "support/MessageLoop.h"
#include "support/StateSupport.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace vorel
{
namespace
{

using namespace Steinberg;

/** A host's read-only stream over a state's bytes. */
class StateStream final : public IBStream
{
public:
    explicit StateStream (juce::MemoryBlock bytes) : data (std::move (bytes)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // Lives on the test's stack: the plug-in only borrows it for the call.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = (int32) std::min<int64> (numBytes, (int64) data.getSize() - position);
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) std::max (n, 0));
        position += std::max (n, 0);

        if (numBytesRead != nullptr)
            *numBytesRead = std::max (n, 0);

        return kResultTrue;
    }

    tresult PLUGIN_API write (void*, int32, int32*) override { return kNotImplemented; }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? position : (int64) data.getSize());
        position = juce::jlimit<int64> (0, (int64) data.getSize(), base + pos);

        if (result != nullptr)
            *result = position;

        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;

        return kResultTrue;
    }

private:
    juce::MemoryBlock data;
    int64 position = 0;
};

/** A host that notes which of its own calls into the plug-in is running on which thread, and
    records every restart request: one that arrives on a thread while that thread is still inside
    a host call is the call-back that deadlocks Ardour 7.3. */
class StrictHost final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        std::function<void()> action;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            restarts.push_back (flags);

            if (std::find (threadsInCall.begin(), threadsInCall.end(), std::this_thread::get_id()) != threadsInCall.end())
                inside.push_back (currentCall);

            std::swap (action, onNextRestart);
        }

        if (action)
            action();

        return kResultOk;
    }

    /** Runs a host call into the plug-in on this thread, marked as in progress. */
    template <typename Call>
    void call (const char* name, Call&& makeCall)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            threadsInCall.push_back (std::this_thread::get_id());
            currentCall = name;
        }

        makeCall();

        const std::lock_guard<std::mutex> lock (mutex);
        threadsInCall.erase (std::find (threadsInCall.begin(), threadsInCall.end(), std::this_thread::get_id()));
    }

    /** Runs once, on whichever thread the next restart request arrives on (the plug-in's message
        thread), from inside restartComponent. */
    void atNextRestart (std::function<void()> action)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        onNextRestart = std::move (action);
    }

    std::vector<std::string> restartsInsideACall() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return inside;
    }

    bool received (int32 flag) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::any_of (restarts.begin(), restarts.end(), [flag] (int32 f) { return (f & flag) != 0; });
    }

    size_t count() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return restarts.size();
    }

    void forget()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        restarts.clear();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::thread::id> threadsInCall;
    std::string currentCall;
    std::vector<int32> restarts;
    std::vector<std::string> inside;
    std::function<void()> onNextRestart;
};

/** A component state (our state block, as a preset file carries it) with these settings. */
juce::MemoryBlock presetState (int osMode, int lookMode)
{
    VorelProcessor source;
    source.options.osMode.store (osMode);
    auto* look = source.valueTreeState.getParameter ("lookMode");
    look->setValueNotifyingHost (look->convertTo0to1 ((float) lookMode));
    return test::saveState (source);
}

int expectedLatency (int osMode, int lookMode)
{
    VorelProcessor reference;
    reference.options.osMode.store (osMode);
    auto* look = reference.valueTreeState.getParameter ("lookMode");
    look->setValueNotifyingHost (look->convertTo0to1 ((float) lookMode));
    reference.prepareToPlay (48000.0, 512);
    return reference.getLatencySamples();
}

/** What a host does when it loads a preset into a running instance: the component's state, then
    the controller's copy of it, one call after the other on the host's thread. */
void loadPreset (StrictHost& host, Vst::IComponent& component, Vst::IEditController& controller, const juce::MemoryBlock& state)
{
    host.call ("IComponent::setState",
               [&]
               {
                   StateStream stream (state);
                   EXPECT_EQ (component.setState (&stream), kResultTrue);
               });
    host.call ("IEditController::setComponentState",
               [&]
               {
                   StateStream stream (state);
                   controller.setComponentState (&stream);
               });
}

// A preset loaded into a running instance changes the latency and every parameter: the plug-in
// must ask the host to restart, but only after the host's call has returned, never from inside it.
// The latency the host reads as soon as setState returns is already the preset's.
TEST (HostedRestart, ArrivesAfterTheStateCallsReturn)
{
    auto plugin = test::loadBuiltPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    test::runOnHostThread ([&] { plugin->prepareToPlay (48000.0, 512); });

    test::HostedEditController controller (*plugin);
    ASSERT_NE (controller.get(), nullptr);
    auto* component = test::hostedComponent (*plugin);
    ASSERT_NE (component, nullptr);

    StrictHost host;
    ASSERT_EQ (controller.get()->setComponentHandler (&host), kResultTrue);

    struct Preset
    {
        int osMode, lookMode;
    };

    for (const auto preset : { Preset { 3, 5 }, Preset { 0, 0 }, Preset { 2, 3 } })
    {
        SCOPED_TRACE ("osMode " + std::to_string (preset.osMode) + ", Look " + std::to_string (preset.lookMode));
        host.forget();
        const auto state = presetState (preset.osMode, preset.lookMode);

        // On this thread, the host's own UI thread (JUCE's host reads the latency here when the
        // plug-in's restart requests reach it).
        loadPreset (host, *component, *controller.get(), state);
        EXPECT_EQ (test::latencyTheHostReads (*plugin), expectedLatency (preset.osMode, preset.lookMode));
        // The requests still reach the host, later, on the plug-in's message thread.
        EXPECT_TRUE (
            test::pumpUntil ([&] { return host.received (Vst::kLatencyChanged) && host.received (Vst::kParamValuesChanged); }))
            << "no restart request reached the host";
        EXPECT_EQ (host.restartsInsideACall(), std::vector<std::string> {});
    }

    controller.release();
    plugin->releaseResources();
}

// A host that attached its run loop calls from the plug-in's own message thread. A preset loaded
// there must not make the plug-in restart synchronously either.
TEST (HostedRestart, WaitsForTheCallOnThePluginsMessageThread)
{
    auto plugin = test::loadBuiltPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    test::runOnHostThread ([&] { plugin->prepareToPlay (48000.0, 512); });

    test::HostedEditController controller (*plugin);
    ASSERT_NE (controller.get(), nullptr);
    auto* component = test::hostedComponent (*plugin);
    ASSERT_NE (component, nullptr);

    StrictHost host;
    ASSERT_EQ (controller.get()->setComponentHandler (&host), kResultTrue);

    // JUCE's host reads the latency on this thread when the preparation's restart request reaches
    // it; a real host's one UI thread would not read it while the plug-in's thread loads a preset.
    ASSERT_TRUE (test::pumpUntil ([&] { return plugin->getLatencySamples() == test::latencyTheHostReads (*plugin); }));

    // The first restart arrives on the plug-in's message thread; the preset is loaded from there.
    // What brings it is the controller's copy of a state alone, whose request reaches only this
    // host, so no other host call runs on another thread meanwhile.
    std::atomic<bool> loaded { false };
    std::atomic<size_t> restartsBefore { 0 };
    const auto preset = presetState (3, 4);
    host.atNextRestart (
        [&]
        {
            loadPreset (host, *component, *controller.get(), preset);
            restartsBefore.store (host.count());
            loaded.store (true);
        });

    host.call ("IEditController::setComponentState",
               [&]
               {
                   StateStream stream (presetState (1, 0));
                   controller.get()->setComponentState (&stream);
               });

    ASSERT_TRUE (test::pumpUntil ([&] { return loaded.load(); })) << "no restart request reached the host";
    EXPECT_EQ (test::latencyTheHostReads (*plugin), expectedLatency (3, 4));
    // The preset's own requests come once the call from the message thread has returned.
    EXPECT_TRUE (test::pumpUntil ([&] { return host.count() > restartsBefore.load(); }))
        << "the preset loaded on the message thread brought no restart request";
    EXPECT_EQ (host.restartsInsideACall(), std::vector<std::string> {});

    controller.release();
    plugin->releaseResources();
}

} // namespace
} // namespace vorel
