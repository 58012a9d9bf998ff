/*
 * Paints three dots stacked at the centre, over an accent tint when hovered (0.18) or pressed
 * (0.3).
 */
#include "KebabButton.h"
#include "EditorPalette.h"

namespace vorel
{

void KebabButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (highlighted || down)
    {
        g.setColour (EditorPalette::accent.withAlpha (down ? 0.3f : 0.18f));
        g.fillRoundedRectangle (1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f), 3.0f);
    }

    // The spacing exceeds the diameter, leaving 0.4 between dots.
    constexpr float diameter = 4.8f, spacing = 5.2f;
    g.setColour (EditorPalette::text);
    for (const auto offset : { -spacing, 0.0f, spacing })
        g.fillEllipse (w * 0.5f - diameter * 0.5f, h * 0.5f + offset - diameter * 0.5f, diameter, diameter);
}

} // namespace vorel
