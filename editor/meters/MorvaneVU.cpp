/*
 * Paints an analogue needle meter from face and bezel pictures, with a drawn fallback when there
 * is no bezel. feed is called repeatedly to ease displayedValue toward a target and request a
 * repaint; valueToAngle turns that value into a needle angle on a level, linear or gain-reduction
 * scale. applyStyle reloads the pictures and bumps styleGeneration. When the style asks for it,
 * applyStyle also creates a WindowLayer child covering only the window. That layer caches the face
 * and bezel as bitmaps and redraws just the needle and its shadow between them. The shadow is a
 * precomputed blurred strip, rebuilt only when the pixel scale or the needle length changes.
 */
#include "MorvaneVU.h"

#include "FilmstripCache.h"
#include "EditorFonts.h"

#include <cmath>
#include <cstring>

namespace vorel
{
namespace
{
constexpr float faceCorner = 5.0f;
constexpr float plusThreeDbAboveTenth = 1.312538f; // 10^(3/20) - 0.1: the scale's span in amplitude

juce::Path roundedArea (juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (area, corner);
    return path;
}

float devicePixelScale (juce::Graphics& g)
{
    // The factor is never below 1, so bitmaps are built at least at logical resolution.
    return std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
}

bool rendersInSoftware (juce::Graphics& g)
{
    // Any other renderer gets a native-image copy of the bitmaps instead.
    return dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()) != nullptr;
}

juce::Point<float> pointAt (juce::Point<float> pivot, float angle, float distance)
{
    // Angle 0 points straight up and positive angles lean right; y subtracts the cosine because
    // screen y grows downward.
    return { pivot.x + distance * std::sin (angle), pivot.y - distance * std::cos (angle) };
}
} // namespace

//==============================================================================
MorvaneVU::Style MorvaneVU::editorStyle()
{
    // Window and inset fractions are in units of a 110-unit square, later multiplied by the inner
    // area in getWindowArea. Fields not set here keep the Style defaults.
    Style s;
    s.faceImageName = "vorel_vu_face_real_on.png";
    s.faceOffImageName = "vorel_vu_face_real_off.png";
    s.bezelImageName = "vorel_vu_bezel_real.png";
    s.faceInsetX = s.faceInsetY = 6.0f / 110.0f;
    s.arcColour = juce::Colour (0xff4a4033);
    s.redColour = juce::Colour (0xffb0302f);
    s.markColour = juce::Colour (0xff342c22);
    s.needleColour = juce::Colour (0xff1c1c18);
    s.caption = {};
    s.windowLeft = 8.0f / 110.0f;
    s.windowRight = 102.0f / 110.0f;
    s.windowTop = 21.0f / 110.0f;
    s.windowBottom = 81.0f / 110.0f;
    s.needleLengthScale = 0.77f;
    s.halfSweepDegrees = 48.0f;
    s.numeralScale = 0.85f;
    s.legendsLow = true;
    s.pivotHeight = 0.98f;
    s.faceHasScale = true;
    s.needleShadow = true;
    s.shadowReach = 1.4879f;
    s.shadowOffsetX = -0.0106f;
    s.shadowOffsetY = -31.7064f;
    s.shadowWidth = 2.9758f;
    s.shadowSoftnessNear = 0.4018f;
    s.shadowSoftnessFar = 1.2952f;
    s.shadowOpacity = 1.8073f;
    s.shadowFadeStart = -50.1086f;
    s.shadowFadeEnd = 60.3212f;
    s.taperedNeedle = true;
    s.useWindowLayer = true;
    return s;
}

MorvaneVU::MorvaneVU()
{
    // This loads whatever style the member holds, so the pictures and any window layer exist
    // before the first paint.
    applyStyle();
}

MorvaneVU::~MorvaneVU()
{
    // The layer holds a reference to this meter, so it is destroyed while the meter is still
    // whole.
    windowLayer.reset();
}

void MorvaneVU::applyStyle()
{
    faceImage = FilmstripCacheImpl::getImage (style.faceImageName);
    faceOffImage = {}; // decoded when the meter first goes dark: most windows open lit
    // With no off-face name, the flag starts true, so faceFor never attempts a load and falls back
    // to the lit face.
    faceOffLoaded = style.faceOffImageName.isEmpty();
    bezelImage = FilmstripCacheImpl::getImage (style.bezelImageName);

    // Dropping the shadow bitmaps forces renderNeedleShadow to rebuild them. The new generation
    // invalidates the layer's caches and the paint key in feed.
    shadowImage = {};
    shadowNativeImage = {};
    ++styleGeneration;

    // The layer is kept only when the style wants one, a bezel loaded, and the window is given by
    // fractions. Otherwise it is removed and paint draws the face itself.
    if (! style.useWindowLayer || ! bezelImage.isValid() || style.windowLeft < 0.0f)
    {
        if (windowLayer != nullptr)
        {
            removeChildComponent (windowLayer.get());
            windowLayer.reset();
        }
        return;
    }

    if (windowLayer == nullptr)
    {
        windowLayer = std::make_unique<WindowLayer> (*this);
        addAndMakeVisible (*windowLayer);
    }

    resized(); // the new style may place the window elsewhere
}

//==============================================================================
float MorvaneVU::dbToAngle (float dB) const noexcept
{
    const auto h = juce::degreesToRadians (style.halfSweepDegrees);
    // Non-finite input rests at the left end. With halfSweepDegrees 48: -20 dB gives amplitude 0.1
    // and so -48°; +3 dB gives +48°; 0 dB gives 0.9 / 1.3125 ≈ 0.686 of the 96° sweep, which is
    // about +17.8°.
    const auto d = std::isfinite (dB) ? juce::jlimit (-20.0f, 3.0f, dB) : -20.0f;
    return (std::pow (10.0f, d / 20.0f) - 0.1f) / plusThreeDbAboveTenth * 2.0f * h - h;
}

float MorvaneVU::valueToAngle (float value) const noexcept
{
    if (levelMode)
        return dbToAngle (value);

    if (style.linearScale)
    {
        const auto h = juce::degreesToRadians (style.halfSweepDegrees);
        // This is a fraction of linearFullScale, whose floor of 0.001 avoids dividing by zero.
        // Non-finite or negative values rest at the left end.
        const auto fraction =
            std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value / std::max (style.linearFullScale, 0.001f)) : 0.0f;
        return 2.0f * h * fraction - h;
    }

    // Gain reduction: none rests at the 0 dB mark, 20 dB or more at the left end.
    return dbToAngle (std::isfinite (value) ? -juce::jlimit (0.0f, 23.0f, value) : 0.0f);
}

//==============================================================================
juce::Rectangle<float> MorvaneVU::getInnerArea() const noexcept
{
    return { 1.0f, 1.0f, (float) std::max (getWidth() - 2, 0), (float) std::max (getHeight() - 2, 0) };
}

juce::Rectangle<float> MorvaneVU::getWindowArea() const noexcept
{
    const auto inner = getInnerArea();
    const auto W = inner.getWidth(), H = inner.getHeight();

    // With an inner width of 110, windowLeft 8/110 puts the window at x = 9 with a width of 94.
    // Without fractions, the face inset is removed from every side.
    if (style.windowLeft >= 0.0f)
        return { 1.0f + style.windowLeft * W, 1.0f + style.windowTop * H,
                 std::max ((style.windowRight - style.windowLeft) * W, 0.0f),
                 std::max ((style.windowBottom - style.windowTop) * H, 0.0f) };

    const auto dx = style.faceInsetX * W, dy = style.faceInsetY * H;
    return { inner.getX() + dx, inner.getY() + dy, std::max (W - 2.0f * dx, 0.0f), std::max (H - 2.0f * dy, 0.0f) };
}

const juce::Image& MorvaneVU::faceFor (bool isLit) const
{
    // Although faceFor is const, it performs the deferred off-face load, at most once. An off face
    // that fails to load falls back to the lit face.
    if (! isLit && ! faceOffLoaded)
    {
        faceOffLoaded = true;
        faceOffImage = FilmstripCacheImpl::getImage (style.faceOffImageName);
    }

    return (isLit || ! faceOffImage.isValid()) ? faceImage : faceOffImage;
}

juce::Point<float> MorvaneVU::pivotFor (juce::Rectangle<float> face) const noexcept
{
    // The pivot sits 1.22 face heights below the top, which is past the bottom edge, so only the
    // needle's upper part shows in the face.
    return { face.getCentreX(), face.getY() + 1.22f * face.getHeight() };
}

float MorvaneVU::needleLengthFor (juce::Rectangle<float> face) const noexcept
{
    // The length runs from the pivot toward the top, less needleInset, then scaled. It never falls
    // below 0.001, which keeps later divisions finite.
    return std::max ((1.22f - style.needleInset) * face.getHeight() * style.needleLengthScale, 0.001f);
}

bool MorvaneVU::wantsShadow() const noexcept
{
    return style.needleShadow && (lit || ! style.shadowOnlyWhenLit);
}

//==============================================================================
bool MorvaneVU::feed (float target)
{
    // A non-finite target is ignored, and the last valid target stays in force.
    if (std::isfinite (target))
        targetValue = target;

    // This is one-pole smoothing per call: with smoothing at 0.25 and a gap of 8, the value moves
    // 2.
    displayedValue += (targetValue - displayedValue) * smoothing;

    const auto targetAngle = valueToAngle (targetValue);

    // Once the needle angle is within 1/2048 rad of the target for two calls in a row, the value
    // snaps to the target, so the smoothing never creeps on forever.
    if (std::abs (targetAngle - valueToAngle (displayedValue)) < 1.0f / 2048.0f)
    {
        if (settleCount < 2)
            ++settleCount;

        if (settleCount >= 2)
            displayedValue = targetValue;
    }
    else
    {
        settleCount = 0;
    }

    if (repaintOnlyOnMove)
    {
        const auto angle = valueToAngle (displayedValue);
        std::uint32_t angleBits = 0;
        std::memcpy (&angleBits, &angle, sizeof (angleBits));

        // The key packs the angle's float bits into the low 32 bits, lit into bit 32, levelMode
        // into bit 33 and styleGeneration from bit 34 up. An unchanged key means nothing visible
        // moved, so feed returns false without repainting.
        const auto key = ((juce::int64) styleGeneration << 34) | ((juce::int64) (levelMode ? 1 : 0) << 33)
                         | ((juce::int64) (lit ? 1 : 0) << 32) | (juce::int64) angleBits;

        if (key == lastPaintKey)
            return false;

        lastPaintKey = key;
    }

    // When the layer exists, only it is repainted, because the bezel around it does not move.
    if (windowLayer != nullptr)
        windowLayer->repaint();
    else
        repaint();

    return true;
}

void MorvaneVU::setLit (bool shouldBeLit)
{
    if (lit == shouldBeLit)
        return;

    lit = shouldBeLit;
    repaint();
}

//==============================================================================
void MorvaneVU::resized()
{
    // The layer's bounds are the window rounded outward to whole pixels.
    if (windowLayer != nullptr)
        windowLayer->setBounds (getWindowArea().getSmallestIntegerContainer());
}

void MorvaneVU::paint (juce::Graphics& g)
{
    if (! bezelImage.isValid())
    {
        paintHousing (g);
        return;
    }

    const auto window = getWindowArea();

    // The face and needle are drawn here only without a layer; a layer child paints over this area
    // and draws the bezel itself.
    if (windowLayer == nullptr)
        renderFace (g, window, displayedValue);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (bezelImage, getInnerArea(), juce::RectanglePlacement::stretchToFit);

    // The caption sits 3 px below the window and appears only in window mode.
    if (windowCaption.isNotEmpty() && style.windowLeft >= 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 235));
        g.setFont (makeFont (9.0f, true));
        g.drawText (windowCaption, juce::Rectangle<float> (1.0f, window.getBottom() + 3.0f, getInnerArea().getWidth(), 12.0f),
                    juce::Justification::centred, true);
    }
}

// Without a bezel picture the meter draws a plain dark housing around its face.
void MorvaneVU::paintHousing (juce::Graphics& g)
{
    const auto inner = getInnerArea();
    const auto W = inner.getWidth(), H = inner.getHeight();

    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xff33363c), inner.getY(), juce::Colour (0xff0b0d11), inner.getBottom()));
    g.fillRoundedRectangle (inner, 6.0f);

    g.setColour (juce::Colour (0x994a4e56));
    g.drawLine (7.0f, 1.7f, W - 5.0f, 1.7f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 153));
    g.drawLine (7.0f, H + 0.3f, W - 5.0f, H + 0.3f, 1.0f);

    // The face is inset 8 px, with a black well drawn slightly larger around it.
    const auto faceW = std::max (W - 14.0f, 0.0f), faceH = std::max (H - 14.0f, 0.0f);
    g.setColour (juce::Colour (0xff050608));
    g.fillRoundedRectangle (5.5f, 5.5f, faceW + 5.0f, faceH + 5.0f, 4.2f);
    g.setColour (juce::Colour (0x8c2b2d33));
    g.drawRoundedRectangle (6.0f, 6.0f, faceW + 4.0f, faceH + 4.0f, 4.2f, 1.0f);

    renderFace (g, { 8.0f, 8.0f, faceW, faceH }, displayedValue);
}

void MorvaneVU::renderFace (juce::Graphics& g, juce::Rectangle<float> area, float value)
{
    const auto& picture = faceFor (lit);
    const auto clip = roundedArea (area, faceCorner);

    if (picture.isValid())
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (picture, area, juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        // With no face picture, a vertical gradient stands in, in dark tones when darkFace is set.
        const auto top = style.darkFace ? juce::Colour (0xff141416) : juce::Colour (0xfff0e4c0);
        const auto bottom = style.darkFace ? juce::Colour (0xff020203) : juce::Colour (0xffe6d6a4);
        g.setGradientFill (juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom()));
        g.fillPath (clip);
    }

    // Faces without a printed scale are handed to renderDrawnScale, and the needle code below is
    // skipped.
    if (! style.faceHasScale)
    {
        renderDrawnScale (g, area, value);
        return;
    }

    // The shadow and needle are clipped to the rounded face so they never cross onto the bezel.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);

    const auto pivot = pivotFor (area);
    const auto length = needleLengthFor (area);
    const auto angle = valueToAngle (value);

    if (wantsShadow())
        renderNeedleShadow (g, area.getCentre(), pivot, length, angle);

    buildNeedlePath (g, pivot, pointAt (pivot, angle, length));
}

void MorvaneVU::buildNeedlePath (juce::Graphics& g, juce::Point<float> pivot, juce::Point<float> tip) const
{
    g.setColour (style.needleColour);

    if (! style.taperedNeedle)
    {
        g.drawLine ({ pivot, tip }, 2.0f);
        return;
    }

    // u is the unit vector along the needle and n is its perpendicular. The quad is
    // needleBaseWidth wide at the pivot and needleTipWidth wide at the tip. The 0.001 floor guards
    // a zero-length needle.
    const auto along = tip - pivot;
    const auto u = along / std::max (along.getDistanceFromOrigin(), 0.001f);
    const juce::Point<float> n { -u.y, u.x };

    juce::Path needle;
    needle.startNewSubPath (pivot + n * (style.needleBaseWidth * 0.5f));
    needle.lineTo (tip + n * (style.needleTipWidth * 0.5f));
    needle.lineTo (tip - n * (style.needleTipWidth * 0.5f));
    needle.lineTo (pivot - n * (style.needleBaseWidth * 0.5f));
    needle.closeSubPath();
    g.fillPath (needle);
}

// The shadow is a soft strip (a box blurred by a Gaussian across and along it, fading out towards
// the tip) computed once per device scale and needle length, then drawn rotated with the needle.
void MorvaneVU::renderNeedleShadow (juce::Graphics& g, juce::Point<float> windowCentre, juce::Point<float> pivot,
                                    float needleLength, float angle)
{
    const auto s = devicePixelScale (g);
    const auto L = std::max (needleLength, 0.001f);
    const auto len = L * style.shadowReach;
    // The margin m covers three of the widest softness plus one unit, so the blur tails fit inside
    // the bitmap. o is the half-height from the centre line.
    const auto m = 3.0f * std::max (style.shadowSoftnessNear, style.shadowSoftnessFar) + 1.0f;
    const auto o = style.shadowWidth * 0.5f + m;

    // The bitmap is rebuilt when none exists, when the pixel scale moves by more than 0.01, or
    // when the strip length changes.
    if (! shadowImage.isValid() || std::abs (shadowScale - s) > 0.01f || shadowLength != len)
    {
        const auto width = std::max ((int) std::ceil ((2.0f * m + len) * s), 4);
        const auto height = std::max ((int) std::ceil (2.0f * o * s), 4);
        shadowImage = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

        const auto fadeSpan = std::max (style.shadowFadeEnd - style.shadowFadeStart, 0.001f);
        const auto halfWidth = style.shadowWidth * 0.5f;
        const auto safeLen = std::max (len, 0.001f);
        juce::Image::BitmapData pixels (shadowImage, juce::Image::BitmapData::writeOnly);

        for (int i = 0; i < width; ++i)
        {
            // along and across are logical units measured from the strip's start and centre line.
            // f, the fraction along, blends softness from near to far. The √2 factor puts the
            // Gaussian into the erf form used below.
            const auto along = ((float) i + 0.5f) / s - m;
            const auto f = juce::jlimit (0.0f, 1.0f, along / safeLen);
            const auto sigma =
                std::max (style.shadowSoftnessNear + (style.shadowSoftnessFar - style.shadowSoftnessNear) * f, 0.05f)
                * juce::MathConstants<float>::sqrt2;
            // peak is a raised cosine in needle-length units: full opacity up to shadowFadeStart,
            // zero from shadowFadeEnd on, scaled by shadowOpacity and capped at 1.
            const auto t = juce::jlimit (0.0f, 1.0f, (f * L - style.shadowFadeStart) / fadeSpan);
            const auto peak =
                std::min ((std::cos (t * juce::MathConstants<float>::pi) + 1.0f) * style.shadowOpacity * 0.5f, 1.0f) * 255.0f;
            // Each erf difference is a box of the strip's length or width convolved with the
            // Gaussian. Their product, times peak, gives each pixel's alpha.
            const auto lengthwise = (std::erf (along / sigma) - std::erf ((along - len) / sigma)) * 0.5f;

            for (int j = 0; j < height; ++j)
            {
                const auto across = ((float) j + 0.5f) / s - o;
                const auto crosswise = (std::erf ((across + halfWidth) / sigma) - std::erf ((across - halfWidth) / sigma)) * 0.5f;
                const auto alpha = juce::jlimit (0, 255, juce::roundToInt (crosswise * lengthwise * peak));
                pixels.setPixelColour (i, j,
                                       juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) alpha));
            }
        }

        shadowScale = s;
        shadowLength = len;
        // The native copy is now stale and is remade on the next hardware draw.
        shadowNativeImage = {};
    }

    const auto software = rendersInSoftware (g);

    if (! software && ! shadowNativeImage.isValid())
        shadowNativeImage = juce::NativeImageType().convert (shadowImage);

    // The anchor pushes the pivot away from the window centre by shadowReach, then applies the
    // style offset.
    const auto anchor =
        windowCentre + (pivot - windowCentre) * style.shadowReach + juce::Point<float> (style.shadowOffsetX, style.shadowOffsetY);
    // This converts the needle angle, where 0 means up, into an x-axis angle, so the bitmap's x
    // runs along the needle: angle 0 gives −π/2, which points up on screen.
    const auto direction = std::atan2 (-std::cos (angle), std::sin (angle));

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The transform maps bitmap pixels to logical units, moves the strip's start on its centre
    // line to the origin, rotates it, and places it at the anchor.
    g.drawImageTransformed (software ? shadowImage : shadowNativeImage,
                            juce::AffineTransform::scale (1.0f / s).translated (-m, -o).rotated (direction).translated (anchor));
}

//==============================================================================
MorvaneVU::WindowLayer::WindowLayer (MorvaneVU& ownerMeter) : owner (ownerMeter)
{
    // The layer ignores clicks, so mouse events reach the meter beneath it.
    setInterceptsMouseClicks (false, false);
}

MorvaneVU::WindowLayer::~WindowLayer() = default;

void MorvaneVU::WindowLayer::paint (juce::Graphics& g)
{
    const auto window = owner.getWindowArea();
    // This lets the owner's drawing code, written in meter coordinates, run inside the layer.
    const auto toMeter = juce::AffineTransform::translation ((float) -getX(), (float) -getY());

    // Faces with a drawn scale get no caching: every paint redraws the face, then the bezel over
    // it.
    if (! owner.style.faceHasScale)
    {
        g.fillAll (juce::Colours::black);
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (toMeter);
        owner.renderFace (g, window, owner.displayedValue);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (owner.bezelImage, owner.getInnerArea(), juce::RectanglePlacement::stretchToFit);
        return;
    }

    const auto s = devicePixelScale (g);
    const juce::Point<int> size { std::max ((int) std::ceil ((float) getWidth() * s), 1),
                                  std::max ((int) std::ceil ((float) getHeight() * s), 1) };
    const auto software = rendersInSoftware (g);

    // The caches are rebuilt when the physical size, lit state, style generation or renderer type
    // changes.
    if (! faceCache.isValid() || faceCache.getWidth() != size.x || faceCache.getHeight() != size.y || cachedLit != owner.lit
        || cachedGeneration != owner.styleGeneration || cachedSoftware != software)
        rebuildCaches (size, s, software);

    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // At a scale of 1/s, each cache pixel covers one device pixel, so low-quality resampling loses
    // nothing.
    g.drawImageTransformed (faceCache, juce::AffineTransform::scale (1.0f / s));

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (toMeter);
        g.reduceClipRegion (roundedArea (window, faceCorner));

        const auto pivot = owner.pivotFor (window);
        const auto length = owner.needleLengthFor (window);
        const auto angle = owner.valueToAngle (owner.displayedValue);

        if (owner.wantsShadow())
            owner.renderNeedleShadow (g, window.getCentre(), pivot, length, angle);

        owner.buildNeedlePath (g, pivot, pointAt (pivot, angle, length));
    }

    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // The bezel goes on top because this layer covers the meter's own bezel drawing.
    g.drawImageTransformed (bezelCache, juce::AffineTransform::scale (1.0f / s));
}

void MorvaneVU::WindowLayer::rebuildCaches (juce::Point<int> size, float scale, bool software)
{
    // Both caches use the image type the current renderer draws fastest: software or native.
    const auto makeCleared = [&]
    {
        return software ? juce::Image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType())
                        : juce::Image (juce::Image::ARGB, size.x, size.y, true, juce::NativeImageType());
    };
    faceCache = makeCleared();
    bezelCache = makeCleared();

    // Meter coordinates to cache pixels.
    const auto toCache = juce::AffineTransform::translation ((float) -getX(), (float) -getY()).scaled (scale);
    const auto window = owner.getWindowArea();

    {
        // The face cache is black outside the rounded window. The bezel cache below stays
        // transparent wherever the bezel picture is.
        juce::Graphics g (faceCache);
        g.fillAll (juce::Colours::black);
        g.addTransform (toCache);
        g.reduceClipRegion (roundedArea (window, faceCorner));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (owner.faceFor (owner.lit), window, juce::RectanglePlacement::stretchToFit);
    }

    {
        juce::Graphics g (bezelCache);
        g.addTransform (toCache);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (owner.bezelImage, owner.getInnerArea(), juce::RectanglePlacement::stretchToFit);
    }

    cachedLit = owner.lit;
    cachedGeneration = owner.styleGeneration;
    cachedSoftware = software;
    // cacheBuilds counts every rebuild.
    ++cacheBuilds;
}

} // namespace vorel
