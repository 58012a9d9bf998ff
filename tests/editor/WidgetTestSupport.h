#pragma once

#include "VorelProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorel::test
{

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

/** A mouse event on a component as JUCE would deliver it: at a position, with the press that
    started it at downPosition, and the number of clicks in a row. */
juce::MouseEvent mouseAt (juce::Component&, juce::Point<float> position, juce::ModifierKeys mods = leftButton,
                          juce::Point<float> downPosition = {}, int numberOfClicks = 1);

/** What a host sees of a parameter: gesture begins and ends, and value changes, in order. */
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureRecorder (juce::AudioProcessorParameter&);
    ~GestureRecorder() override;

    /** The calls so far as "begin", "end" and "value". */
    std::vector<juce::String> calls;
    int count (const juce::String& call) const;
    void clear() { calls.clear(); }

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool starting) override;

    juce::AudioProcessorParameter& parameter;
};

/** A processor whose parameters the widgets bind to. */
struct ProcessorParameters
{
    VorelProcessor processor;

    juce::RangedAudioParameter& parameter (const juce::String& id);
    void set (const juce::String& id, float realValue);
    float get (const juce::String& id);
};

/** Largest per-channel difference (premultiplied) between two equally sized ARGB images in a
    region. */
int maxDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region);

/** Mean absolute per-channel difference (premultiplied) between two images in a region. */
double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region);

/** The bytes of one of the committed pictures or fonts, by file name (empty when it is missing). */
juce::MemoryBlock resourceFileData (const char* fileName);

} // namespace vorel::test
