/*
 * Drives the plug-in's processor directly, as a host would. The rig sets a bus layout, prepares
 * the processor, sets parameters by their real values and feeds a whole signal in blocks, copying
 * the main output back out. The layout is set before preparing so the processor is prepared with
 * the channel counts it will be fed. The free helpers make test sines, compare channels and check
 * buffers for infinite, NaN or subnormal samples.
 */
#include "ProcessorRig.h"

#include <cmath>

namespace vorel::test
{

ProcessorRig::ProcessorRig (double rate, int block, int mains, int sidechains)
    : sampleRate (rate), blockSize (block), mainChannels (mains), sidechainChannels (sidechains)
{
    auto layout = processor.getBusesLayout();
    // Bus 0 carries the main channels in and out. Input bus 1 is the sidechain, disabled when
    // sidechains is 0, so the host buffer then holds only the main channels.
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (mains);
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (mains);
    layout.inputBuses.getReference (1) =
        sidechains > 0 ? juce::AudioChannelSet::canonicalChannelSet (sidechains) : juce::AudioChannelSet::disabled();
    processor.setBusesLayout (layout);
    prepare();
}

void ProcessorRig::prepare()
{
    // Rate and size are stored on the processor before prepareToPlay, as a host does; tests call
    // this again to re-prepare with the same figures.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void ProcessorRig::set (const juce::String& id, float realValue)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    jassert (parameter != nullptr);
    // The real value is mapped through the parameter's own range to 0..1 and set notifying the
    // host, so listeners see it as a host change.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

juce::AudioBuffer<float> ProcessorRig::run (const juce::AudioBuffer<float>& input, int block,
                                            const std::function<void (int)>& beforeBlock)
{
    // A block of 0 or less means the prepared size.
    block = block > 0 ? block : blockSize;
    const auto total = input.getNumSamples();
    juce::AudioBuffer<float> output (mainChannels, total);
    // One reused buffer holds the main channels followed by the sidechain channels, the way a host
    // passes them in one buffer.
    juce::AudioBuffer<float> hostBuffer (mainChannels + sidechainChannels, block);
    juce::MidiBuffer midi;
    int blockIndex = 0;

    for (int start = 0; start < total; start += block, ++blockIndex)
    {
        const auto length = juce::jmin (block, total - start);
        // Shrinks to a shorter final block without reallocating: for example, 1000 samples in
        // blocks of 512 give 512, then 488.
        hostBuffer.setSize (hostBuffer.getNumChannels(), length, false, false, true);

        for (int c = 0; c < hostBuffer.getNumChannels(); ++c)
            hostBuffer.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), start, length);

        // The hook runs after the block's input is copied and before processing, so a parameter
        // change it makes lands at that block's start.
        if (beforeBlock)
            beforeBlock (blockIndex);

        processor.processBlock (hostBuffer, midi);

        for (int c = 0; c < mainChannels; ++c)
            output.copyFrom (c, start, hostBuffer, c, 0, length);
    }

    return output;
}

juce::AudioBuffer<float> sine (int channels, int samples, double sampleRate, double frequency, double levelDb)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    // Converts dBFS to peak amplitude: -6 dB gives about 0.501.
    const auto amplitude = std::pow (10.0, levelDb / 20.0);

    for (int i = 0; i < samples; ++i)
    {
        const auto v = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, v);
    }

    return buffer;
}

float maxDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB, int skip,
                     int length)
{
    // With no length, the span runs to the shorter buffer's end. With a length, both buffers must
    // hold at least skip + length samples.
    const auto end = length < 0 ? juce::jmin (a.getNumSamples(), b.getNumSamples()) : skip + length;
    float worst = 0.0f;

    for (int i = skip; i < end; ++i)
        worst = juce::jmax (worst, std::abs (a.getSample (channelA, i) - b.getSample (channelB, i)));

    return worst;
}

bool allFiniteAndNormal (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = buffer.getSample (c, i);

            // Returns false at the first infinite, NaN or nonzero subnormal sample.
            if (! std::isfinite (v) || (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL))
                return false;
        }

    return true;
}

} // namespace vorel::test
