#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel
{

/** The editor's look-and-feel: the regular embedded face as the default sans-serif face, and the
    palette's colours and font for popup menus. */
class TavilLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TavilLookAndFeel();

    juce::Font getPopupMenuFont() override;
};

} // namespace vorel
