/*
 * Turns font bytes held in memory into a CustomTypeface that has its own FreeType library and
 * face. create copies the bytes, opens them and picks a Unicode charmap, falling back to the first
 * charmap. The constructor then sets the family, style and ascent proportion. Glyphs are added
 * only when loadGlyphIfPossible asks for a character: its unhinted outline, in font units, becomes
 * a juce::Path scaled so that ascender minus descender is 1, and its advance and kerning pairs are
 * registered with the base class.
 */
#include "EmbeddedTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vorel
{

// A library of its own per face: FreeType objects are used by one thread at a time, and the
// typeface's glyph table already serialises the loading of glyphs.
struct EmbeddedTypeface::Face
{
    // FreeType reads a memory face straight from this buffer, so the bytes must outlive the face.
    juce::MemoryBlock bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // The face goes before the library that created it.
    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }
};

namespace
{
// The outline conversion and kerning below follow the framework's FreeType typeface step for
// step, so text is drawn exactly as it was when the faces came through the framework.
bool getGlyphShape (juce::Path& destShape, const FT_Outline& outline, float scaleX)
{
    // Font units grow upwards and Path y grows downwards, hence the sign flip.
    const auto scaleY = -scaleX;
    const auto* contours = outline.contours;
    const auto* tags = outline.tags;
    const auto* points = outline.points;

    for (int c = 0; c < outline.n_contours; ++c)
    {
        // contours[c] is the index of the last point of contour c; with contours {3, 7}, contour 1
        // runs over points 4 to 7.
        const int startPoint = (c == 0) ? 0 : contours[c - 1] + 1;
        const int endPoint = contours[c];

        for (int p = startPoint; p <= endPoint; ++p)
        {
            const auto x = scaleX * (float) points[p].x;
            const auto y = scaleY * (float) points[p].y;

            if (p == startPoint)
            {
                // A contour that begins off the curve has no on-curve start: it starts at the last
                // point when that is on the curve, else at the midpoint of the two off-curve
                // points.
                if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CONIC)
                {
                    auto x2 = scaleX * (float) points[endPoint].x;
                    auto y2 = scaleY * (float) points[endPoint].y;

                    if (FT_CURVE_TAG (tags[endPoint]) != FT_CURVE_TAG_ON)
                    {
                        x2 = (x + x2) * 0.5f;
                        y2 = (y + y2) * 0.5f;
                    }

                    destShape.startNewSubPath (x2, y2);
                }
                else
                {
                    destShape.startNewSubPath (x, y);
                }
            }

            if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_ON)
            {
                if (p != startPoint)
                    destShape.lineTo (x, y);
            }
            else if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CONIC)
            {
                // The curve's end is the next point, wrapping to the start after the last one. Two
                // conic points in a row imply an on-curve midpoint; otherwise the on-curve point
                // is consumed by ++p.
                const int nextIndex = (p == endPoint) ? startPoint : p + 1;
                auto x2 = scaleX * (float) points[nextIndex].x;
                auto y2 = scaleY * (float) points[nextIndex].y;

                if (FT_CURVE_TAG (tags[nextIndex]) == FT_CURVE_TAG_CONIC)
                {
                    x2 = (x + x2) * 0.5f;
                    y2 = (y + y2) * 0.5f;
                }
                else
                {
                    ++p;
                }

                destShape.quadraticTo (x, y, x2, y2);
            }
            else if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CUBIC)
            {
                const int next1 = p + 1;
                const int next2 = (p == (endPoint - 1)) ? startPoint : (p + 2);

                // A cubic needs a second control point and then an on-curve point; any other shape
                // rejects the whole glyph.
                if (p >= endPoint || FT_CURVE_TAG (tags[next1]) != FT_CURVE_TAG_CUBIC
                    || FT_CURVE_TAG (tags[next2]) != FT_CURVE_TAG_ON)
                    return false;

                const auto x2 = scaleX * (float) points[next1].x;
                const auto y2 = scaleY * (float) points[next1].y;
                const auto x3 = scaleX * (float) points[next2].x;
                const auto y3 = scaleY * (float) points[next2].y;

                destShape.cubicTo (x, y, x2, y2, x3, y3);
                // Together with the loop's ++p this skips the control point and the end point just
                // used.
                p += 2;
            }
        }

        destShape.closeSubPath();
    }

    return true;
}
} // namespace

juce::Typeface::Ptr EmbeddedTypeface::create (const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return nullptr;

    auto face = std::make_unique<Face>();
    // The copy frees the caller's buffer from having to outlive the typeface.
    face->bytes.append (data, numBytes);

    if (FT_Init_FreeType (&face->library) != 0)
    {
        // Cleared so that ~Face, run by the unique_ptr on return, releases only what was created.
        face->library = nullptr;
        return nullptr;
    }

    if (FT_New_Memory_Face (face->library, static_cast<const FT_Byte*> (face->bytes.getData()), (FT_Long) face->bytes.getSize(),
                            0, &face->face)
        != 0)
    {
        face->face = nullptr;
        return nullptr;
    }

    // Without a Unicode charmap the first one is used; a face with no charmaps keeps none.
    if (FT_Select_Charmap (face->face, FT_ENCODING_UNICODE) != 0 && face->face->num_charmaps > 0)
        FT_Set_Charmap (face->face, face->face->charmaps[0]);

    return new EmbeddedTypeface (std::move (face));
}

EmbeddedTypeface::EmbeddedTypeface (std::unique_ptr<Face> faceToUse) : face (std::move (faceToUse))
{
    const auto* ft = face->face;
    // The descender is negative: with an ascender of 800 and a descender of -200 the ascent
    // proportion is 800 / 1000 = 0.8.
    setCharacteristics (ft->family_name, ft->style_name, (float) ft->ascender / (float) (ft->ascender - ft->descender), L' ');
}

EmbeddedTypeface::~EmbeddedTypeface() = default;

bool EmbeddedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    auto* ft = face->face;
    const auto glyphIndex = FT_Get_Char_Index (ft, (FT_ULong) character);

    // Unscaled loading gives font units; a glyph that is only a bitmap fails the format check.
    if (FT_Load_Glyph (ft, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
        || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    // With 1000 units from descender to ascender the scale is 0.001, so an advance of 500 becomes
    // 0.5.
    const auto scale = 1.0f / (float) (ft->ascender - ft->descender);
    juce::Path shape;

    if (! getGlyphShape (shape, ft->glyph->outline, scale))
        return false;

    addGlyph (character, shape, (float) ft->glyph->metrics.horiAdvance * scale);

    if ((ft->face_flags & FT_FACE_FLAG_KERNING) != 0)
    {
        const auto height = (float) (ft->ascender - ft->descender);
        FT_UInt rightGlyphIndex = 0;
        // Every mapped character is tried as the right-hand partner, so each glyph load costs a
        // walk over the whole charmap; zero kerning adds no pair.
        auto rightCharCode = FT_Get_First_Char (ft, &rightGlyphIndex);

        while (rightGlyphIndex != 0)
        {
            FT_Vector kerning;

            if (FT_Get_Kerning (ft, glyphIndex, rightGlyphIndex, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
                addKerningPair (character, (juce::juce_wchar) rightCharCode, (float) kerning.x / height);

            rightCharCode = FT_Get_Next_Char (ft, rightCharCode, &rightGlyphIndex);
        }
    }

    return true;
}

} // namespace vorel
