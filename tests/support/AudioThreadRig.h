#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace vorel::test
{

/** A host's audio thread for the tests that run it beside the message thread: it runs one block
    of work again and again from construction until stop() or destruction. Stopping joins, so a
    failed assertion or an exception in the test body never leaves a joinable thread behind (which
    would end the whole process). */
class AudioThreadRig
{
public:
    /** Fills a buffer with the next stretch of a signal; called on the audio thread only. */
    using Signal = std::function<void (juce::AudioBuffer<float>&)>;

    /** Runs `block` as one block, over and over. */
    explicit AudioThreadRig (std::function<void()> block);

    /** Each block fills a buffer of that size from `signal`, runs it through the processor,
        counts the non-finite samples it returns, then runs `afterBlock` (if any) on the same
        thread. */
    AudioThreadRig (juce::AudioProcessor& processor, int numChannels, int blockSize, Signal signal,
                    std::function<void()> afterBlock = {});

    ~AudioThreadRig();

    /** Ends the loop after the block in progress and joins the thread; later calls do nothing. */
    void stop();

    int getBlocks() const noexcept { return blocks.load(); }
    int getNonFiniteSamples() const noexcept { return nonFiniteSamples.load(); }

    /** Waits until at least `count` blocks have run in all, or the deadline passes; true when
        they have. */
    bool waitForBlocks (int count, std::chrono::milliseconds deadline = std::chrono::seconds (60)) const;

private:
    std::atomic<bool> stopRequested { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFiniteSamples { 0 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (AudioThreadRig)
};

/** Zeros, as a stopped transport gives. */
AudioThreadRig::Signal silence();

/** Uniform noise in [-0.5, 0.5) from a seeded generator, on every channel independently. */
AudioThreadRig::Signal noise (int seed);

/** A continuous sine of that peak amplitude, the same on every channel. */
AudioThreadRig::Signal continuousSine (double frequency, double sampleRate, float amplitude);

} // namespace vorel::test
