#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorel
{

/** The moving-needle meter at the top of a channel strip: a face (a picture, or a drawn scale), a
    needle whose angle follows a value, a soft needle shadow and a bezel picture over the whole.
    It shows a level in dB, a linear quantity or gain reduction in dB.

    The editor's timer feeds it through feed() every 33 ms; the meter itself only draws
    displayedValue. With a style whose face carries its own scale and a window layer, the face and
    bezel are cached at device resolution and a needle move redraws two blits, the shadow and one
    small path.

    Angles are in radians, clockwise from straight up: the point at angle a and distance R from a
    pivot p is (p.x + R sin a, p.y - R cos a). */
class MorvaneVU : public juce::Component
{
public:
    /** The look of a meter. The defaults name no embedded picture, so a meter left with them
        draws its own housing and scale. */
    struct Style
    {
        juce::String faceImageName { "morvane_vu_face.png" };
        juce::String faceOffImageName; // empty: the lit face is always used
        juce::String bezelImageName { "morvane_vu_bezel.png" };
        float faceInsetX = 5.0f / 108.0f, faceInsetY = 5.0f / 59.0f;
        juce::Colour arcColour { 0xff7a6b42 };
        juce::Colour redColour { 0xffb03030 };
        juce::Colour markColour { 0xff6b5a32 };
        juce::Colour needleColour { 0xffb03030 };
        juce::String caption { "OLVAN AUDIO" };
        juce::String subCaption;
        float windowLeft = -1.0f, windowRight = 1.0f, windowTop = 0.0f, windowBottom = 1.0f; // left < 0: no window
        bool pivotInside = false;
        float needleInset = 0.21f;
        float needleLengthScale = 1.0f;
        float halfSweepDegrees = 52.0f;
        float numeralScale = 1.0f;
        bool legendsLow = false;
        bool showVuLegend = true;
        bool customScale = false;
        float pivotHeight = 0.8f;
        bool darkFace = false;
        bool hideCustomArc = false;
        std::vector<int> customMarks; // empty: 0, 1, 3, 5, 7, 10, 20
        bool linearScale = false;
        float linearFullScale = 20.0f;
        bool faceHasScale = false;
        bool needleShadow = false;
        float shadowReach = 1.0f;
        float shadowOffsetX = 0.0f, shadowOffsetY = 0.0f;
        float shadowWidth = 2.0f;
        float shadowSoftnessNear = 0.5f, shadowSoftnessFar = 1.0f;
        float shadowOpacity = 0.0f;
        float shadowFadeStart = 0.0f, shadowFadeEnd = 60.0f;
        bool shadowOnlyWhenLit = true;
        bool taperedNeedle = false;
        float needleBaseWidth = 2.4f, needleTipWidth = 1.3f;
        bool useWindowLayer = false;
    };

    /** The editor's style: the printed faces and the bezel of the plug-in, a window layer, a
        tapered needle and its shadow. */
    static Style editorStyle();

    class WindowLayer;

    MorvaneVU();
    ~MorvaneVU() override;

    /** Takes the pictures and the window layer in line with `style`; call after changing it. */
    void applyStyle();

    float dbToAngle (float dB) const noexcept;
    float valueToAngle (float value) const noexcept;

    /** The face, the scale when the face has none, the shadow and the needle, into an area. */
    void renderFace (juce::Graphics&, juce::Rectangle<float> area, float value);
    void renderNeedleShadow (juce::Graphics&, juce::Point<float> windowCentre, juce::Point<float> pivot, float needleLength,
                             float angle);
    void buildNeedlePath (juce::Graphics&, juce::Point<float> pivot, juce::Point<float> tip) const;

    /** (1, 1, width - 2, height - 2), never negative. */
    juce::Rectangle<float> getInnerArea() const noexcept;
    /** The face's visible area: the style's window, or the inner area inset by the face insets. */
    juce::Rectangle<float> getWindowArea() const noexcept;

    /** One step of the editor's 33 ms feed towards a target value: the needle eases towards it by
        `smoothing`, snaps onto it on the second tick within 2^-11 rad, and repaints (only when
        the drawn state changed, with repaintOnlyOnMove). Returns whether it repainted. */
    bool feed (float target);

    /** Sets `lit`, repainting only on a change. */
    void setLit (bool shouldBeLit);

    WindowLayer* getWindowLayer() const noexcept { return windowLayer.get(); }
    int getStyleGeneration() const noexcept { return styleGeneration; }
    const juce::Image& getShadowImage() const noexcept { return shadowImage; }

    void paint (juce::Graphics&) override;
    void resized() override;

    Style style;
    bool lit = true;
    bool levelMode = false;
    juce::String modeLabel { "GR" };
    juce::String windowCaption;

    // The feed's state.
    float targetValue = 0.0f;
    float displayedValue = 0.0f;
    bool repaintOnlyOnMove = false;
    juce::int64 lastPaintKey = -1;
    int settleCount = 0;
    float smoothing = 0.3f;

private:
    friend class WindowLayer;

    const juce::Image& faceFor (bool isLit) const;
    juce::Point<float> pivotFor (juce::Rectangle<float> face) const noexcept;
    float needleLengthFor (juce::Rectangle<float> face) const noexcept;
    bool wantsShadow() const noexcept;
    void renderDrawnScale (juce::Graphics&, juce::Rectangle<float> area, float value);
    void paintHousing (juce::Graphics&);

    juce::Image faceImage, bezelImage;
    mutable juce::Image faceOffImage;
    mutable bool faceOffLoaded = false;
    std::unique_ptr<WindowLayer> windowLayer;
    int styleGeneration = 0;
    juce::Image shadowImage, shadowNativeImage;
    float shadowScale = 0.0f, shadowLength = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvaneVU)
};

/** The meter's window drawn as a child: the face and bezel cached as pictures at device
    resolution, so that the needle's frequent repaints touch only this small area. */
class MorvaneVU::WindowLayer : public juce::Component
{
public:
    explicit WindowLayer (MorvaneVU& ownerMeter);
    ~WindowLayer() override;

    void paint (juce::Graphics&) override;

    const juce::Image& getFaceCache() const noexcept { return faceCache; }
    const juce::Image& getBezelCache() const noexcept { return bezelCache; }
    /** How often the caches were made, for tests and diagnostics. */
    int getCacheBuilds() const noexcept { return cacheBuilds; }

private:
    void rebuildCaches (juce::Point<int> size, float scale, bool software);

    MorvaneVU& owner;
    juce::Image faceCache, bezelCache;
    bool cachedLit = true;
    int cachedGeneration = -1;
    bool cachedSoftware = false;
    int cacheBuilds = 0;

    JUCE_DECLARE_NON_COPYABLE (WindowLayer)
};

} // namespace vorel
