/*
 * Runs a test's work on its own thread, which loops one block at a time until a shared stop flag
 * is set. Finished blocks are counted in an atomic that the test thread polls. The processor
 * constructor adds a fixed buffer, a signal and a count of non-finite samples. The free functions
 * make the signals that refill that buffer each block.
 */
#include "support/AudioThreadRig.h"

#include <cmath>

namespace vorel::test
{

AudioThreadRig::AudioThreadRig (std::function<void()> block)
{
    // The thread is started in the body, after every atomic member is initialised, because the
    // loop reads them from its first iteration.
    thread = std::thread (
        [this, block = std::move (block)]
        {
            while (! stopRequested.load())
            {
                block();
                ++blocks;
            }
        });
}

AudioThreadRig::AudioThreadRig (juce::AudioProcessor& processor, int numChannels, int blockSize, Signal signal,
                                std::function<void()> afterBlock)
{
    // Sized here, on the test thread: the loop itself allocates nothing, as a host's would not.
    thread = std::thread (
        [this, &processor, signal = std::move (signal), afterBlock = std::move (afterBlock),
         buffer = juce::AudioBuffer<float> (numChannels, blockSize)]() mutable
        {
            juce::MidiBuffer midi;

            while (! stopRequested.load())
            {
                // The same buffer is refilled every block, so the processor's previous output
                // never becomes the next input.
                signal (buffer);
                processor.processBlock (buffer, midi);

                int bad = 0;

                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            ++bad;

                nonFiniteSamples += bad;

                // afterBlock runs before blocks is bumped, so once waitForBlocks(n) returns true,
                // afterBlock has finished n times.
                if (afterBlock)
                    afterBlock();

                ++blocks;
            }
        });
}

AudioThreadRig::~AudioThreadRig()
{
    stop();
}

void AudioThreadRig::stop()
{
    stopRequested.store (true);

    if (thread.joinable())
        thread.join();
}

bool AudioThreadRig::waitForBlocks (int count, std::chrono::milliseconds deadline) const
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (blocks.load() < count)
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

AudioThreadRig::Signal silence()
{
    return [] (juce::AudioBuffer<float>& buffer) { buffer.clear(); };
}

AudioThreadRig::Signal noise (int seed)
{
    return [random = juce::Random (seed)] (juce::AudioBuffer<float>& buffer) mutable
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
    };
}

AudioThreadRig::Signal continuousSine (double frequency, double sampleRate, float amplitude)
{
    // Radians per sample: 1000 Hz at 48000 Hz gives about 0.1309, or 48 samples per cycle. The
    // phase lives in the lambda, so successive blocks continue the wave without a jump.
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    return [phase = 0.0, step, amplitude] (juce::AudioBuffer<float>& buffer) mutable
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, phase += step)
        {
            const auto sample = amplitude * (float) std::sin (phase);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, sample);
        }
    };
}

} // namespace vorel::test
