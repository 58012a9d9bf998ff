#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorel
{

/** The editor's shared colours, read by value by every widget; nothing changes them. */
struct EditorPalette
{
    static inline const juce::Colour scaleTick { 0xff40444c };        // knob scale ticks, other steps
    static inline const juce::Colour surface { 0xff2a2d34 };          // small buttons, tabs, plot grid
    static inline const juce::Colour accent { 0xff4fae78 };           // active states, meter bars, menu highlight
    static inline const juce::Colour text { 0xffe2e4e8 };             // light text and symbols
    static inline const juce::Colour scaleLabel { 0xff9a9890 };       // knob tick labels and value text
    static inline const juce::Colour knobRim { 0xff2e3138 };          // outline of a knob without a filmstrip
    static inline const juce::Colour accentBright { 0xff5dcaa5 };     // current step of a stepped knob
    static inline const juce::Colour knobBody { 0xff191c21 };         // channel-strip knob body
    static inline const juce::Colour trimKnobBody { 0xffe9e7df };     // IN and OUT trim knob body
    static inline const juce::Colour dark { 0xff181a1f };             // popup menus, bar-meter troughs
    static inline const juce::Colour headerLine { 0xff0d0e11 };       // line under the header
    static inline const juce::Colour textDim { 0xff80858e };          // secondary text and scales
    static inline const juce::Colour highlight { 0xfff2c14c };        // the display's amber highlight
    static inline const juce::Colour editorBackground { 0xff3e2a1c }; // the whole editor, first
    static inline const juce::Colour panelFallback { 0xff5c3d28 };    // the panel when its picture is missing
    static inline const juce::Colour alert { 0xffe05a4e };            // "SOLO", clip marks, warnings
    static inline const juce::Colour spectrum { 0xff3f6fa8 };         // the sidechain spectrum line
    static inline const juce::Colour headerBackground { 0xff17191d }; // the header band
    static inline const juce::Colour buttonFill { 0xff101114 };       // the preset bar's text buttons
};

} // namespace vorel
