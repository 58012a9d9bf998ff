#include "VorelProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorel
{
namespace
{

/** What a format client sees: every latency change the processor announces, with the thread it
    announced it on. */
struct LatencyListener final : juce::AudioProcessorListener
{
    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (! details.latencyChanged)
            return;

        const std::lock_guard<std::mutex> lock (mutex);
        announcements.push_back ({ std::this_thread::get_id(), p->getLatencySamples(), blockRunning.load() });
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    struct Announcement
    {
        std::thread::id thread;
        int latency;
        bool duringBlock;
    };

    std::atomic<bool> blockRunning { false };

    std::mutex mutex;
    std::vector<Announcement> announcements;
};

int expectedLatency (const VorelProcessor& processor, int osIndex, double aheadMs, double sampleRate)
{
    return (int) std::lround (processor.getMainOversamplerLatency (osIndex)) + (int) std::lround (aheadMs * sampleRate / 1000.0);
}

void setLookMode (VorelProcessor& processor, int index)
{
    auto* look = processor.valueTreeState.getParameter ("lookMode");
    look->setValueNotifyingHost (look->convertTo0to1 ((float) index));
}

// A host may prepare, restore and release on any of its threads and changes Look through its
// parameter queue on the audio thread. Preparation and restore report their figure on the calling
// thread before they return (hosts read it at once); a change the audio thread makes is announced
// only on the message thread, and never from the thread that ran the block.
TEST (LatencyPublicationConcurrent, HostThreadsReportAtOnceAudioChangesFromTheMessageThread)
{
    VorelProcessor processor;
    LatencyListener listener;
    processor.addListener (&listener);

    const auto settlesAt = [&] (int expected)
    { return test::pumpUntil ([&] { return processor.getLatencySamples() == expected; }); };

    // Runs the call on a host thread and gives the figure that thread reads as it returns.
    const auto readAfter = [&] (const std::function<void()>& call)
    {
        int read = -1;
        test::runOnHostThread (
            [&]
            {
                call();
                read = processor.getLatencySamples();
            });
        return read;
    };

    // Prepared on a host thread at 2x (the default) with no look-ahead.
    // (The oversampler's figure exists only once prepared: read first, then compare.)
    auto read = readAfter ([&] { processor.prepareToPlay (44100.0, 256); });
    EXPECT_EQ (read, expectedLatency (processor, 1, 0.0, 44100.0));

    // Look to "20 ms" through the audio thread's parameter queue, then a block.
    test::runOnHostThread (
        [&]
        {
            listener.blockRunning.store (true);
            setLookMode (processor, 5);
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            listener.blockRunning.store (false);
        });
    EXPECT_TRUE (settlesAt (expectedLatency (processor, 1, 20.0, 44100.0))) << processor.getLatencySamples();

    // A state with 8x oversampling and Look "5 ms" ahead restored on a host thread.
    juce::MemoryBlock state;
    {
        VorelProcessor source;
        source.options.osMode.store (3);
        setLookMode (source, 3);
        source.getStateInformation (state);
    }
    read = readAfter ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    EXPECT_EQ (read, expectedLatency (processor, 3, 5.0, 44100.0));

    // Prepared again at another rate, then released, on host threads.
    read = readAfter ([&] { processor.prepareToPlay (96000.0, 512); });
    EXPECT_EQ (read, expectedLatency (processor, 3, 5.0, 96000.0));
    test::runOnHostThread ([&] { processor.releaseResources(); });

    // On the message thread itself a change is heard at once.
    setLookMode (processor, 0);
    processor.updateLookTimes();
    EXPECT_EQ (processor.getLatencySamples(), expectedLatency (processor, 3, 0.0, 96000.0));

    processor.removeListener (&listener);

    ASSERT_GE (listener.announcements.size(), 5u);
    const auto messageThread = std::this_thread::get_id();

    for (const auto& a : listener.announcements)
        EXPECT_FALSE (a.duringBlock && a.thread != messageThread) << "latency " << a.latency << " announced on the audio thread";
}

// The audio thread and the message thread change the settings together; once they stop, the
// published figure catches up with the last settings without anyone asking again.
TEST (LatencyPublicationConcurrent, SettlesOnTheLastSettingsAfterAutomation)
{
    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    LatencyListener listener;
    processor.addListener (&listener);

    std::atomic<bool> stop { false };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            int block = 0;

            while (! stop.load())
            {
                setLookMode (processor, block++ % 6);
                buffer.clear();
                processor.processBlock (buffer, midi);
            }

            setLookMode (processor, 4); // "10 ms"
            processor.processBlock (buffer, midi);
        });

    for (int i = 0; i < 200; ++i)
    {
        processor.options.osMode.store (i % 4);
        processor.updateLatency();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stop.store (true);
    audio.join();

    const auto expected = expectedLatency (processor, 3, 10.0, 48000.0);
    EXPECT_TRUE (test::pumpUntil ([&] { return processor.getLatencySamples() == expected; }))
        << processor.getLatencySamples() << " instead of " << expected;
    EXPECT_EQ (processor.getWantedLatency(), expected);

    processor.removeListener (&listener);
    const auto messageThread = std::this_thread::get_id();

    for (const auto& a : listener.announcements)
        EXPECT_EQ (a.thread, messageThread);
}

} // namespace
} // namespace vorel
