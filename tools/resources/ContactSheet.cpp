/*
 * Paints a contact sheet that shows each panel revision in a preview of the editor's layout, along
 * with the raw picture strips, so the artwork can be judged in one image. paintPreview draws one
 * 456 by 584 layout from image files in a folder. paintContactSheet places five previews on a grid
 * through a scaling transform and adds panel and part images below them. paintPreviewAtScale
 * renders a single preview at any scale. Knob and lamp images are vertical strips of frames, read
 * through frameOf.
 */
#include "Painters.h"

namespace vorel::art
{

namespace
{
using juce::Colour;

juce::Image load (const juce::File& folder, const char* name)
{
    return juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
}

// Picks one frame from a vertical strip of equal frames, using value clamped to 0..1. For 150
// frames, 0.5 gives floor(149 × 0.5) = 74 and 1.0 gives the last frame, 149.
juce::Image frameOf (const juce::Image& strip, int frames, float value)
{
    const auto h = strip.getHeight() / frames;
    const auto index = (int) std::floor ((float) (frames - 1) * juce::jlimit (0.0f, 1.0f, value));
    return strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });
}

void drawInto (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> r)
{
    g.drawImage (image, r, juce::RectanglePlacement::stretchToFit);
}

// One strip and the right-hand column put together roughly as the editor places them, so the
// pictures can be judged side by side with the texts the editor draws over them.
void paintPreview (juce::Graphics& g, const juce::File& folder, int revision, const char* panelName, const Faces& faces)
{
    // Revisions 0 and 4 get black knob labels; only revision 4 also turns the bank labels black.
    const auto knobText = (revision == 0 || revision == 4) ? Colour (0xff000000) : Colour (0xffe2e4e8);
    const auto bankText = revision == 4 ? Colour (0xff000000) : Colour (0xffe2e4e8);
    const auto light = Colour (0xffe2e4e8);

    g.setColour (Colour (0xff17191d));
    g.fillRect (0.0f, 0.0f, 456.0f, 56.0f);
    g.setColour (light);
    g.setFont (faces.font (15.0f, true));
    g.drawText ("OLVAN AUDIO", juce::Rectangle<float> (16, 0, 160, 56), juce::Justification::centredLeft);
    drawInto (g, load (folder, panelName), { 0, 56, 456, 528 });

    g.setFont (faces.font (17.0f, true));
    g.drawText ("Vorel", juce::Rectangle<float> (300, 90, 144, 20), juce::Justification::centred);
    g.setColour (Colour (0xff4fae78));
    g.fillRect (350.0f, 114.0f, 44.0f, 2.0f);

    const auto silver = load (folder, "vorel_knob_silver.png");
    const auto white = load (folder, "tavil_knob_white.png");
    const std::pair<juce::Point<float>, const char*> knobs[] = { { { 100, 329 }, "INPUT" },   { { 188, 329 }, "OUTPUT" },
                                                                 { { 56, 414 }, "ATTACK" },   { { 144, 414 }, "MIX" },
                                                                 { { 232, 414 }, "RELEASE" }, { { 56, 499 }, "SC HPF" },
                                                                 { { 144, 499 }, "DRIVE" },   { { 232, 499 }, "GR LIMIT" } };
    // Each knob shows a different frame: 0.1 for the first, then 0.11 more per knob, reaching 0.87
    // for the eighth.
    float value = 0.1f;

    for (auto& [centre, label] : knobs)
    {
        // The knob is drawn 12 px right of its listed centre, and the ticks and the label follow
        // the shifted point.
        const auto c = centre.translated (12.0f, 0.0f);
        drawInto (g, frameOf (silver, 150, value), juce::Rectangle<float> (59.4f, 59.4f).withCentre (c));
        value += 0.11f;
        g.setColour (knobText.withAlpha (0.82f));
        for (int i = 1; i < 10; ++i)
        {
            // Nine ticks run from -108° to 108° in 27° steps. 0° points straight up, because x
            // uses sin and y uses -cos. A radius of 33 puts them just outside the 59.4 px knob.
            const auto a = juce::degreesToRadians (-135.0f + 27.0f * (float) i);
            g.fillEllipse (
                juce::Rectangle<float> (2.3f, 2.3f).withCentre (c.translated (33.0f * std::sin (a), -33.0f * std::cos (a))));
        }
        g.setColour (knobText);
        g.setFont (faces.font (8.0f, false));
        g.drawText (label, juce::Rectangle<float> (c.x - 44.0f, c.y + 27.0f + 5.0f, 88.0f, 14.0f), juce::Justification::centred);
    }

    for (auto x : { 339.0f, 405.0f })
        drawInto (g, frameOf (white, 150, 0.5f), juce::Rectangle<float> (35.42f, 35.42f).withCentre ({ x, 418.0f }));

    // The needle meter: face in the window, bezel over the inner area, four screws.
    const juce::Rectangle<float> inner (77.0f, 103.0f, 158.0f, 158.0f);
    // The face window is fixed 110ths of the 158 px inner square: x + 11.5, y + 30.2, 135 by 86.2
    // px. The face is drawn before the bezel so the bezel covers its edges.
    const juce::Rectangle<float> window (inner.getX() + 8.0f / 110.0f * 158.0f, inner.getY() + 21.0f / 110.0f * 158.0f,
                                         94.0f / 110.0f * 158.0f, 60.0f / 110.0f * 158.0f);
    drawInto (g, load (folder, "vorel_vu_face_real_on.png"), window);
    drawInto (g, load (folder, "vorel_vu_bezel_real.png"), inner);
    const auto screw = load (folder, "dornak_screw_hex.png");
    for (auto p : { juce::Point<float> (89, 115), { 223, 115 }, { 89, 249 }, { 223, 249 } })
        drawInto (g, screw, juce::Rectangle<float> (15, 15).withCentre (p));

    // Banks: the slot composed from its slices, one button pressed.
    const auto up = load (folder, "vorel_btn_up.png"), down = load (folder, "vorel_btn_down.png");
    const auto top = load (folder, "vorel_slot_top.png"), mid = load (folder, "vorel_slot_mid.png"),
               bot = load (folder, "vorel_slot_bot.png");
    // The slot is first built at full height in its own image: the top slice, the 20-row middle
    // slice stretched to 700 rows, then the bottom slice, 760 rows in all. It is then scaled as
    // one picture into each 30 by 152 bank.
    juce::Image slot (juce::Image::ARGB, 150, 760, true);
    {
        juce::Graphics s (slot);
        s.drawImageAt (top, 0, 0);
        s.drawImage (mid, 0, 30, 150, 700, 0, 0, 150, 20);
        s.drawImageAt (bot, 0, 730);
    }

    const char* ratio[] = { "ALL", "20", "12", "8", "4" };
    const char* revisions[] = { "A", "AE", "LN", "F", "H" };

    for (int bank = 0; bank < 2; ++bank)
    {
        const auto bx = bank == 0 ? 20.0f : 240.0f;
        const auto slotX = bank == 0 ? bx + 24.0f : bx + 2.0f;
        g.setColour (bankText);
        g.setFont (faces.font (9.5f, true));
        g.drawText (bank == 0 ? "RATIO" : "REVISION", juce::Rectangle<float> (bx, 100, 52, 15), juce::Justification::centred);
        drawInto (g, slot, { slotX - 2.0f, 113.0f, 30.0f, 152.0f });

        for (int i = 0; i < 5; ++i)
        {
            // The ratio bank always shows its third button ("12") pressed. The revision bank
            // lights the button whose index equals revision, the same index that picks the panel.
            const auto lit = bank == 0 ? i == 2 : i == revision;
            const auto row = juce::Rectangle<float> (slotX, 115.0f + 29.6f * (float) i, 26.0f, 29.6f);
            drawInto (g, lit ? down : up, row);
            g.setColour (bankText.withAlpha (lit ? 1.0f : 0.72f));
            g.setFont (faces.font (8.5f, lit));
            // Ratio labels sit right-aligned to the left of their buttons. Revision labels start
            // bx + 36, past the 26 px button at bx + 2 and a 7 px gap.
            const auto labelX = bank == 0 ? bx + 1.0f : bx + 2.0f + 26.0f + 7.0f + 1.0f;
            g.drawText (bank == 0 ? ratio[i] : revisions[i], juce::Rectangle<float> (labelX, row.getY(), 15.0f, 29.6f),
                        bank == 0 ? juce::Justification::centredRight : juce::Justification::centredLeft);
        }
    }

    const auto green = load (folder, "dornak_lamp_green.png"), red = load (folder, "dornak_lamp_red.png");
    const char* rails[] = { "+48V", "+16V", "-16V" };
    for (int i = 0; i < 3; ++i)
    {
        // A value of 1.0 takes the last of the 16 frames. The first rail uses the red strip and
        // the other two the green one.
        drawInto (g, frameOf (i == 0 ? red : green, 16, 1.0f),
                  juce::Rectangle<float> (11.52f, 11.52f).withCentre ({ 350.0f, 506.0f + 19.0f * (float) i }));
        g.setColour (light);
        g.setFont (juce::Font ("Liberation Sans", 8.5f, juce::Font::bold));
        g.drawText (rails[i], juce::Rectangle<float> (300, 500.0f + 19.0f * (float) i, 37, 12),
                    juce::Justification::centredRight);
    }
    drawInto (g, frameOf (load (folder, "vorel_lamp_orange.png"), 16, 0.6f),
              juce::Rectangle<float> (6.48f, 6.48f).withCentre ({ 220.5f, 538.5f }));

    const auto rocker = load (folder, "dornak_rocker.png");
    // Only the lower half of the rocker strip, rows 274 to 547, is shown, centred within 26 by 30
    // px.
    g.drawImageWithin (rocker.getClippedImage ({ 0, 274, 228, 274 }), 359, 510, 26, 30, juce::RectanglePlacement::centred);
}
} // namespace

juce::Image paintContactSheet (const juce::File& folder, const Faces& faces)
{
    constexpr float previewScale = 1.25f;
    // Order of revisions on the sheet: 0, 4 and 2 in the first row, then 1 and 3. Each entry also
    // picks its panel from panels.
    const int previews[] = { 0, 4, 2, 1, 3 };
    const char* panels[] = { "vorel_panel_bg_narrow_reva.png", "vorel_panel_bg_narrow_revae.png", "vorel_panel_bg_narrow.png",
                             "vorel_panel_bg_narrow_revf.png", "vorel_panel_bg_narrow_revh.png" };

    const auto previewW = (int) (456 * previewScale), previewH = (int) (584 * previewScale);
    // A width of 2300 px holds three 570 px previews with 20 px gaps. The height leaves 700 px
    // below the two rows for the raw pictures.
    juce::Image sheet (juce::Image::RGB, 2300, previewH * 2 + 700, true);
    juce::Graphics g (sheet);
    g.fillAll (Colour (0xff808080));

    for (int i = 0; i < 5; ++i)
    {
        // Restores the transform and clip after each pass; without it, scales and clips would pile
        // up from one preview to the next.
        juce::Graphics::ScopedSaveState state (g);
        const auto x = (float) ((i % 3) * (previewW + 20));
        const auto y = (float) ((i / 3) * (previewH + 20));
        // Scaling comes before the move, so x and y are in sheet pixels; the third column starts
        // at 2 × 590 = 1180.
        g.addTransform (juce::AffineTransform::scale (previewScale).translated (x, y));
        // The clip is given in preview units after the transform, so nothing spills outside the
        // 456 by 584 layout.
        g.reduceClipRegion (0, 0, 456, 584);
        paintPreview (g, folder, previews[i], panels[previews[i]], faces);
    }

    // The raw pictures below: knob frames, lamp frames, rocker, screw, buttons, meter parts.
    auto y = previewH * 2 + 60;
    int x = previewW * 2 + 40;
    const auto wide = load (folder, "vorel_panel_bg_wide_revh.png");
    // The wide panel fills the empty third column of the second row at (1180, 750): 570 px wide
    // and 570 × 1056 / 1488 = 404 px tall.
    g.drawImage (wide, x, previewH + 20, previewW, (int) (previewW * 1056.0f / 1488.0f), 0, 0, wide.getWidth(), wide.getHeight());

    x = 10;
    const auto silver = load (folder, "vorel_knob_silver.png"), white = load (folder, "tavil_knob_white.png");
    // Five frames across each 150-frame knob strip, from first to last. Silver frames are 176 px
    // tall and white ones 160.
    for (int f : { 0, 37, 74, 111, 149 })
    {
        g.drawImageAt (silver.getClippedImage ({ 0, f * 176, 176, 176 }), x, y);
        g.drawImageAt (white.getClippedImage ({ 0, f * 160, 160, 160 }), x + 8, y + 190);
        x += 185;
    }

    for (auto name : { "dornak_lamp_red.png", "dornak_lamp_green.png", "vorel_lamp_orange.png" })
    {
        const auto strip = load (folder, name);
        for (int f : { 0, 7, 15 })
        {
            // The first, middle and last frames of each 16-frame lamp strip; each 128 px frame is
            // drawn at 64 px.
            g.drawImage (strip, x, y, 64, 64, 0, f * 128, 128, 128);
            x += 68;
        }
        x += 8;
    }

    g.drawImage (load (folder, "dornak_rocker.png"), x, y, 114, 274, 0, 0, 228, 548);
    x += 124;
    g.drawImageAt (load (folder, "dornak_screw_hex.png"), x, y);
    g.drawImageAt (load (folder, "vorel_btn_up.png"), x + 170, y);
    g.drawImageAt (load (folder, "vorel_btn_down.png"), x + 310, y);

    const auto faceOff = load (folder, "vorel_vu_face_real_off.png");
    // 10 + 5 × 185 + 9 × 68 + 24 = 1571 is where the knob and lamp columns ended, so the unlit
    // meter face starts below the rocker, 300 px lower.
    g.drawImage (faceOff, 10 + 5 * 185 + 9 * 68 + 24, y + 300, 337, 215, 0, 0, faceOff.getWidth(), faceOff.getHeight());
    const auto bezel = load (folder, "vorel_vu_bezel_real.png");
    g.drawImage (bezel, 10 + 5 * 185 + 9 * 68 + 380, y + 290, 250, 250, 0, 0, 800, 800);
    return sheet;
}

} // namespace vorel::art

namespace vorel::art
{

juce::Image paintPreviewAtScale (const juce::File& folder, int revision, float scale, const Faces& faces)
{
    const char* panels[] = { "vorel_panel_bg_narrow_reva.png", "vorel_panel_bg_narrow_revae.png", "vorel_panel_bg_narrow.png",
                             "vorel_panel_bg_narrow_revf.png", "vorel_panel_bg_narrow_revh.png" };
    // The image is sized to the scaled layout, and the transform scales the 456 by 584 drawing
    // into it. revision indexes panels, so it must be 0 to 4.
    juce::Image image (juce::Image::RGB, (int) (456 * scale), (int) (584 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paintPreview (g, folder, revision, panels[revision], faces);
    return image;
}

} // namespace vorel::art
