#pragma once

#include "meters/MorvaneVU.h"
#include "widgets/DetentedKnob.h"
#include "widgets/GrLimitLamp.h"
#include "widgets/VorelButtonBank.h"

#include <memory>

namespace vorel
{

/** The twelve components of one channel strip, owned here. Members are declared in the strip's
    order, so destruction runs in reverse: the lamp goes first, the needle meter last. */
struct ChannelStripControls
{
    ChannelStripControls() = default;
    ChannelStripControls (ChannelStripControls&&) = default;
    ChannelStripControls& operator= (ChannelStripControls&&) = default;
    ~ChannelStripControls();

    std::unique_ptr<MorvaneVU> vuMeter;
    std::unique_ptr<VorelButtonBank> ratioBank;
    std::unique_ptr<VorelButtonBank> revisionBank;
    std::unique_ptr<DetentedKnob> inputKnob;
    std::unique_ptr<DetentedKnob> outputKnob;
    std::unique_ptr<DetentedKnob> attackKnob;
    std::unique_ptr<DetentedKnob> releaseKnob;
    std::unique_ptr<DetentedKnob> mixKnob;
    std::unique_ptr<DetentedKnob> scHpfKnob;
    std::unique_ptr<DetentedKnob> grLimitKnob;
    std::unique_ptr<DetentedKnob> driveKnob;
    std::unique_ptr<GrLimitLamp> grLimitLamp;

    /** Shows or hides every component that exists, in the strip's order. */
    void setVisible (bool visible);

    /** The strip's components in the strip's order (null entries for missing ones). */
    std::array<juce::Component*, 12> components() const noexcept;

    /** The eight knobs in the order the revision colours them: input, output, attack, release,
        mix, sidechain high-pass, GR limit, drive. */
    std::array<DetentedKnob*, 8> knobs() const noexcept;

    JUCE_DECLARE_NON_COPYABLE (ChannelStripControls)
};

} // namespace vorel
