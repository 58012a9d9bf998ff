#include "TavilLookAndFeel.h"

#include "EditorFonts.h"
#include "EditorPalette.h"

namespace vorel
{

TavilLookAndFeel::TavilLookAndFeel()
{
    if (auto face = getEmbeddedTypeface (false))
        setDefaultSansSerifTypeface (face);

    setColour (juce::PopupMenu::backgroundColourId, EditorPalette::dark);
    setColour (juce::PopupMenu::textColourId, EditorPalette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, EditorPalette::accent.withAlpha ((juce::uint8) 0x40));
    setColour (juce::PopupMenu::highlightedTextColourId, EditorPalette::text);
}

juce::Font TavilLookAndFeel::getPopupMenuFont()
{
    return makeFont (13.6f, false);
}

} // namespace vorel
