#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vorel
{

/** The latency the host is told, and its road there from whichever thread changed it.

    Host threads (prepareToPlay, setStateInformation) hand the figure to the framework before they
    return: hosts read it at once (an offline bounce starts right after activation). The message
    thread hands it over at once. The audio thread (a Look change found at the top of a block) only
    stores it, since setLatencySamples posts a message (an allocation, a lock and a pipe write); a
    timer on the message thread hands over what it stored. */
class HostLatency final : private juce::Timer
{
public:
    /** Where the figure comes from. */
    struct Source
    {
        virtual ~Source() = default;

        /** The latency the current settings give; whatever must follow it (the bypass delay)
            follows here. Any thread, the audio thread too: it neither allocates, locks nor waits. */
        virtual int computeLatency() noexcept = 0;
    };

    HostLatency (juce::AudioProcessor& processor, Source& source);
    ~HostLatency() override;

    /** Starts and stops the message thread's hand-over, which calls the source: start once
        everything the source reads exists, stop before any of it goes. */
    void start();
    void stop();

    /** The audio thread's entry: computes and stores; the message thread tells the host. */
    void computeOnAudioThread() noexcept { compute(); }

    /** Any thread but the audio thread: computes; on the message thread the host hears of it at
        once, elsewhere at the next tick on the message thread. */
    void update();

    /** Host threads: computes and hands the figure to the framework before returning. */
    void reportNow();

    /** The figure the settings gave when it was last computed. */
    int wanted() const noexcept { return wantedLatency.load (std::memory_order_acquire); }

private:
    void timerCallback() override { publish(); }
    void compute() noexcept;
    void publish();

    juce::AudioProcessor& processor;
    Source& source;
    std::atomic<int> requests { 0 };
    std::atomic<bool> computing { false };
    std::atomic<int> wantedLatency { 0 };
    juce::CriticalSection publishLock;

    JUCE_DECLARE_NON_COPYABLE (HostLatency)
};

} // namespace vorel
