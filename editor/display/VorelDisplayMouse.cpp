// The display's mouse: channel tabs on every page; on the SC EQ page the "EXT" and "SOLO" buttons,
// band handles dragged for frequency and gain, the wheel over a handle for Q, and double-clicks
// that reset a band's gain (or, with alt, its Q). Hit tests use the geometry of the last paint.

#include "VorelDisplay.h"

#include <cmath>

namespace vorel
{
namespace
{
constexpr float handleRadius = 11.0f;
constexpr int qReadoutDuration = 30; // ticks, about one second

void setWithGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
} // namespace

juce::Rectangle<float> VorelDisplay::tabArea (int index) const noexcept
{
    return { headerArea.getX() + 2.0f + 17.0f * (float) index, headerArea.getY() + 1.0f, 15.0f, 12.0f };
}

juce::Rectangle<float> VorelDisplay::extButtonArea() const noexcept
{
    return { headerArea.getRight() - 61.0f, headerArea.getY() + 1.0f, 26.0f, 12.0f };
}

juce::Rectangle<float> VorelDisplay::soloButtonArea() const noexcept
{
    return { headerArea.getRight() - 32.0f, headerArea.getY() + 1.0f, 30.0f, 12.0f };
}

// Until the page has been drawn while powered its plot is empty, and while bypassed its handles
// are not drawn: in both cases nothing on the plot can be grabbed.
bool VorelDisplay::equaliserTakesInput() const noexcept
{
    return powered && page == scEqPage && plotArea.getWidth() >= 1.0f && plotArea.getHeight() >= 1.0f;
}

int VorelDisplay::hitTestBand (juce::Point<float> point) const
{
    if (plotArea.getWidth() < 1.0f || plotArea.getHeight() < 1.0f)
        return -1;

    for (int band = 0; band < numEqBands; ++band)
    {
        const juce::Point<float> handle { frequencyToX (getBandFrequency (band), plotArea),
                                          gainToY (getBandGain (band), plotArea) };

        if (handle.getDistanceFrom (point) < handleRadius)
            return band;
    }

    return -1;
}

void VorelDisplay::endBandGestures()
{
    for (auto** parameter : { &dragFrequencyParameter, &dragGainParameter })
    {
        if (*parameter != nullptr)
            (*parameter)->endChangeGesture();

        *parameter = nullptr;
    }
}

//==============================================================================
void VorelDisplay::mouseDown (const juce::MouseEvent& e)
{
    endBandGestures();
    dragBand = -1;

    // Bypassed, the display shows only its frame: there is nothing to click.
    if (! e.mods.isLeftButtonDown() || ! powered)
        return;

    const auto hasHeader = headerArea.getWidth() >= 1.0f && headerArea.getHeight() >= 1.0f;

    if (hasHeader && processor.usesSecondChannelSet())
    {
        for (int i = 0; i < 2; ++i)
        {
            if (tabArea (i).contains (e.position))
            {
                selectedSet = i;
                repaint();
                return;
            }
        }
    }

    if (page != scEqPage)
        return;

    if (hasHeader && extButtonArea().contains (e.position))
    {
        if (auto* source = processor.findParameter ("scSource"))
            setWithGesture (*source, source->getValue() > 0.5f ? 0.0f : 1.0f);

        repaint();
        return;
    }

    if (hasHeader && soloButtonArea().contains (e.position))
    {
        // A flag, not a parameter: the host records nothing.
        processor.getSidechainListen().exchange (! processor.getSidechainListen().load());
        repaint();
        return;
    }

    if (e.mods.isAltDown() || ! equaliserTakesInput())
        return;

    const auto band = hitTestBand (e.position);

    if (band < 0)
        return;

    auto* gain = getBandGainParameter (band);
    auto* frequency = getBandFrequencyParameter (band);

    if (gain == nullptr || frequency == nullptr)
        return;

    dragBand = band;
    dragGainParameter = gain;
    dragFrequencyParameter = frequency;
    dragGainParameter->beginChangeGesture();
    dragFrequencyParameter->beginChangeGesture();
}

void VorelDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragBand < 0 || dragFrequencyParameter == nullptr || dragGainParameter == nullptr || ! equaliserTakesInput())
        return;

    const auto& range = eqBandRanges[(size_t) dragBand];
    const auto frequency = juce::jlimit (range.minimum, range.maximum, xToFrequency (e.position.x, plotArea));
    const auto gain = juce::jlimit (-12.0, 12.0, yToGain (e.position.y, plotArea));

    dragFrequencyParameter->setValueNotifyingHost (dragFrequencyParameter->convertTo0to1 ((float) frequency));
    dragGainParameter->setValueNotifyingHost (dragGainParameter->convertTo0to1 ((float) gain));
    repaint();
}

void VorelDisplay::mouseUp (const juce::MouseEvent&)
{
    if (dragFrequencyParameter == nullptr && dragGainParameter == nullptr)
        return;

    endBandGestures();
    dragBand = -1;
    repaint();
}

void VorelDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || ! equaliserTakesInput())
        return;

    const auto band = hitTestBand (e.position);

    if (band < 0)
        return;

    endBandGestures();
    dragBand = -1;

    const auto resetQ = e.mods.isAltDown();
    auto* target = resetQ ? getBandQParameter (band) : getBandGainParameter (band);

    if (target == nullptr)
        return;

    if (resetQ)
    {
        setWithGesture (*target, target->getDefaultValue());
        qReadoutBand = band;
        qReadoutTicks = qReadoutDuration;
    }
    else
    {
        setWithGesture (*target, target->convertTo0to1 (0.0f));
    }

    repaint();
}

void VorelDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto band = (dragBand < 0 && ! wheel.isInertial && equaliserTakesInput()) ? hitTestBand (e.position) : -1;

    if (band < 0)
    {
        juce::Component::mouseWheelMove (e, wheel); // the parent scrolls as usual
        return;
    }

    auto d = wheel.deltaY;

    if (d == 0.0f)
        d = e.mods.isShiftDown() ? wheel.deltaX : 0.0f;

    if (wheel.isReversed)
        d = -d;

    int steps = 0;

    if (wheel.isSmooth)
    {
        // Trackpads send many small deltas: carry the part of a step left over, but not across a
        // change of band or of direction.
        const auto sameWay = band == wheelBand && ((wheelRemainder < 0.0f) == (d < 0.0f));
        const auto total = (sameWay ? wheelRemainder : 0.0f) + d;
        steps = (int) (total / 0.1f);
        wheelRemainder = total - (float) steps * 0.1f;
        wheelBand = band;
    }
    else
    {
        wheelRemainder = 0.0f;
        wheelBand = band;
        steps = d > 0.0f ? 1 : (d < 0.0f ? -1 : 0);
    }

    if (steps == 0)
        return;

    auto* q = getBandQParameter (band);

    if (q == nullptr)
        return;

    // Q moves on a grid of tenths.
    const auto step = e.mods.isShiftDown() ? 0.1f : 0.4f;
    const auto stepped = (float) juce::roundToInt ((getBandQ (band) + (float) steps * step) * 10.0f) / 10.0f;
    setWithGesture (*q, q->convertTo0to1 (juce::jlimit (0.1f, 24.0f, stepped)));
    qReadoutBand = band;
    qReadoutTicks = qReadoutDuration;
    repaint();
}

} // namespace vorel
