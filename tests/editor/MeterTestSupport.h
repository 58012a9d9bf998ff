#pragma once

// Helpers shared by the meter and display tests: synthetic mouse events, a recorder of what the
// host would see from the processor's parameters, and a renderer that notes the typeface of every
// glyph drawn.

#include "VorelProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorel::test
{

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                      int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             position, now, clicks, false);
}

inline juce::MouseWheelDetails wheelDelta (float deltaY, bool smooth = false, float deltaX = 0.0f)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = smooth;
    wheel.isInertial = false;
    return wheel;
}

/** What a host hears from the processor: change gestures and value changes, by parameter ID. */
class HostRecorder : private juce::AudioProcessorListener
{
public:
    explicit HostRecorder (VorelProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    std::vector<juce::String> events; // "begin scEqGain1", "set scEqGain1", "end scEqGain1"

    int count (const juce::String& event) const { return (int) std::count (events.begin(), events.end(), event); }

    int countOf (const juce::String& kind) const
    {
        return (int) std::count_if (events.begin(), events.end(), [&] (const auto& e) { return e.startsWith (kind + " "); });
    }

private:
    juce::String idOf (int index) const
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->paramID;
        return juce::String (index);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        events.push_back ("set " + idOf (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + idOf (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + idOf (index));
    }

    VorelProcessor& processor;
};

/** The software renderer, noting the typeface and height of every glyph it draws. */
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        faces.push_back (getFont().getTypefacePtr().get());
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    std::vector<const juce::Typeface*> faces;
};

/** Real value of a parameter of the processor's tree. */
inline float valueOf (VorelProcessor& processor, const juce::String& id)
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

inline void setValue (VorelProcessor& processor, const juce::String& id, float realValue)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

} // namespace vorel::test
