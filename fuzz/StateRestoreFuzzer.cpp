// Coverage-guided fuzzing of the processor's state restore, as a host drives it with whatever a
// project file holds. For every input:
// - a refused block changes nothing: the saved state and the latency stay as they were;
// - an accepted block leaves every parameter finite and within its range and every option legal,
//   and what the processor saves next is bounded by its own parameters, not by the block;
// - what it leaves, the processor saves as a block that it accepts again and that restores to the
//   same settings.

#include "FuzzCheck.h"
#include "Parameters.h"
#include "StateFormat.h"
#include "VorelProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{

using namespace vorel;

juce::MemoryBlock save (VorelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

bool isAccepted (const juce::MemoryBlock& block)
{
    return readStateBlock (block.getData(), (int) block.getSize()).isValid();
}

void checkLegal (VorelProcessor& processor)
{
    for (const auto& row : parameterTable())
    {
        const auto raw = processor.valueTreeState.getRawParameterValue (row.id)->load();
        const auto normalised = processor.valueTreeState.getParameter (row.id)->getValue();

        VOREL_FUZZ_CHECK (std::isfinite (raw) && raw >= row.minimum && raw <= row.maximum, "parameter finite and in range");
        VOREL_FUZZ_CHECK (normalised >= 0.0f && normalised <= 1.0f, "normalised parameter in range");
    }

    for (const auto& option : processorOptionRows())
    {
        const auto value = (processor.options.*option.member).load();
        VOREL_FUZZ_CHECK (value >= option.minimum && value <= option.maximum, "option in range");
    }
}

bool sameSettings (VorelProcessor& a, VorelProcessor& b)
{
    for (const auto& row : parameterTable())
        if (a.valueTreeState.getRawParameterValue (row.id)->load() != b.valueTreeState.getRawParameterValue (row.id)->load())
            return false;

    for (const auto& option : processorOptionRows())
        if ((a.options.*option.member).load() != (b.options.*option.member).load())
            return false;

    const juce::ScopedLock lockA (a.getStateLock()), lockB (b.getStateLock());
    return a.valueTreeState.state.getProperty (presetNameProperty) == b.valueTreeState.state.getProperty (presetNameProperty);
}

struct Rig
{
    Rig()
    {
        // Settings away from the defaults, so a restore that changed anything shows.
        juce::Random random (2303);

        for (const auto& row : parameterTable())
        {
            auto* parameter = target.valueTreeState.getParameter (row.id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->convertFrom0to1 (random.nextFloat())));
        }

        target.options.osMode.store (2);
        target.options.uiScale.store (150);
        target.updateLatency();
        baseline = save (target);
    }

    VorelProcessor target, check;
    juce::MemoryBlock baseline;
};

// Both live until the process ends, held here so that the leak check at exit sees them held.
juce::ScopedJuceInitialiser_GUI* framework = nullptr;
Rig* rig = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The fuzzing thread is the framework's message thread for the whole run.
    framework = new juce::ScopedJuceInitialiser_GUI();
    rig = new Rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& target = rig->target;
    target.setStateInformation (rig->baseline.getData(), (int) rig->baseline.getSize());
    const auto before = save (target);
    const auto latencyBefore = target.getLatencySamples();

    target.setStateInformation (data, (int) size);
    const auto after = save (target);

    if (! readStateBlock (data, (int) size).isValid())
    {
        VOREL_FUZZ_CHECK (after == before, "a refused block changes no setting");
        VOREL_FUZZ_CHECK (target.getLatencySamples() == latencyBefore, "a refused block keeps the latency");
        return 0;
    }

    checkLegal (target);

    // Only our own vocabulary is kept: the options, two names of at most maxStoredNameBytes (each
    // byte at most twelve once escaped) and one entry a parameter, whatever the block held.
    VOREL_FUZZ_CHECK (after.getSize() <= 4096 + 2 * 12 * maxStoredNameBytes + 96 * parameterTable().size(),
                      "what we save is bounded by our own parameters");

    // What the host saves next restores the same settings, and saves a block that reads again.
    VOREL_FUZZ_CHECK (isAccepted (after), "the state saved after an accepted block is accepted");
    rig->check.setStateInformation (after.getData(), (int) after.getSize());
    VOREL_FUZZ_CHECK (sameSettings (rig->check, target), "the saved state restores the same settings");
    VOREL_FUZZ_CHECK (isAccepted (save (rig->check)), "and saves again as a state that is accepted");
    return 0;
}
