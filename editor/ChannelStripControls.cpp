/*
 * Destroys a channel strip's components in a fixed order and lends them out as fixed-size arrays
 * of raw, non-owning pointers, so callers can walk the whole strip or only its eight knobs.
 */
#include "ChannelStripControls.h"

namespace vorel
{

// The resets run in reverse declaration order: lamp, knobs from drive back to input, the two
// button banks, then the meter.
ChannelStripControls::~ChannelStripControls()
{
    // Spelled out so the order does not hang on the declaration order alone.
    grLimitLamp.reset();
    driveKnob.reset();
    grLimitKnob.reset();
    scHpfKnob.reset();
    mixKnob.reset();
    releaseKnob.reset();
    attackKnob.reset();
    outputKnob.reset();
    inputKnob.reset();
    revisionBank.reset();
    ratioBank.reset();
    vuMeter.reset();
}

void ChannelStripControls::setVisible (bool visible)
{
    // Null entries are skipped, so a strip that is only partly built can still be shown or hidden.
    for (auto* c : components())
        if (c != nullptr)
            c->setVisible (visible);
}

std::array<juce::Component*, 12> ChannelStripControls::components() const noexcept
{
    // Pointers stay owned by the unique_ptr members and go stale once those are reset or moved
    // from.
    return { vuMeter.get(),     ratioBank.get(), revisionBank.get(), inputKnob.get(),   outputKnob.get(), attackKnob.get(),
             releaseKnob.get(), mixKnob.get(),   scHpfKnob.get(),    grLimitKnob.get(), driveKnob.get(),  grLimitLamp.get() };
}

std::array<DetentedKnob*, 8> ChannelStripControls::knobs() const noexcept
{
    return { inputKnob.get(), outputKnob.get(), attackKnob.get(),  releaseKnob.get(),
             mixKnob.get(),   scHpfKnob.get(),  grLimitKnob.get(), driveKnob.get() };
}

} // namespace vorel
