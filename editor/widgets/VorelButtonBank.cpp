#include "VorelButtonBank.h"
#include "EditorFonts.h"
#include "EditorPalette.h"
#include "FilmstripCache.h"
#include "ScaledPicture.h"

namespace vorel
{
namespace
{
// The slot picture is composed at five times the resolution of the area it fills.
constexpr int slotResolution = 5;

juce::uint8 darkenChannel (juce::uint8 v)
{
    // v x 0.85 rounded to nearest with halves to even, in integers so 8.5 stays a half.
    const auto scaled = (int) v * 85;
    auto result = scaled / 100;
    const auto remainder = scaled % 100;
    if (remainder > 50 || (remainder == 50 && result % 2 == 1))
        ++result;
    return (juce::uint8) result;
}
} // namespace

VorelButtonBank::VorelButtonBank (juce::StringArray rowLabels, std::vector<int> rowValues, std::function<int()> get,
                                  std::function<void (int)> set, int valueForAll, bool labelsOnTheRight)
    : textColour (EditorPalette::text), labels (std::move (rowLabels)), values (std::move (rowValues)), getter (std::move (get)),
      setter (std::move (set)), allValue (valueForAll), labelsOnRight (labelsOnTheRight)
{
    jassert (labels.size() == (int) values.size() && ! values.empty());
}

VorelButtonBank::~VorelButtonBank() = default;

void VorelButtonBank::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void VorelButtonBank::setLabels (const juce::StringArray& newLabels)
{
    if (newLabels.size() != (int) values.size())
        return;

    labels = newLabels;
    repaint();
}

// A mismatched pair of lists would index past the shorter one; the bank shows only the rows that
// have both a label and a value.
int VorelButtonBank::numRows() const noexcept
{
    return std::min (labels.size(), (int) values.size());
}

VorelButtonBank::Geometry VorelButtonBank::geometry() const
{
    Geometry geo;
    const auto w = getWidth(), h = getHeight();
    const auto m = std::min (w, 2);
    geo.innerWidth = w - m;
    geo.x0 = labelsOnRight ? m : 0;
    const auto hr = h - std::min (h, 2);
    geo.titleHeight = title.isNotEmpty() ? std::min (hr, 15) : 0;
    geo.rowsHeight = hr - geo.titleHeight;
    geo.labelWidth = std::min (geo.innerWidth, 24);
    geo.slotWidth = geo.innerWidth - geo.labelWidth;
    geo.slotX = labelsOnRight ? geo.x0 : geo.labelWidth;
    geo.labelX = labelsOnRight ? geo.x0 + geo.slotWidth : 0;
    const auto n = numRows();
    geo.rowHeight = n > 0 ? (float) geo.rowsHeight / (float) n : 0.0f;
    return geo;
}

int VorelButtonBank::rowAt (float y) const
{
    const auto geo = geometry();
    const auto n = numRows();
    if (n <= 0 || geo.rowHeight <= 0.0f || ! std::isfinite (y))
        return -1;

    // Truncated towards zero, so a click just above the first row (on the title) still picks it.
    const auto row = (y - (float) geo.titleHeight) / geo.rowHeight;
    return juce::jlimit (0, n - 1, (int) juce::jlimit (-1.0f, (float) n, row));
}

void VorelButtonBank::mouseDown (const juce::MouseEvent& e)
{
    // A right-click (the popup-menu click) is no choice of a row.
    if (! setter || ! e.mods.isLeftButtonDown() || e.mods.isPopupMenu())
        return;

    const auto row = rowAt (e.position.y);
    if (row < 0)
        return;

    const auto value = allValue >= 0 && e.mods.isCommandDown() ? allValue : values[(size_t) row];
    setter (value);
    repaint();
}

//==============================================================================
juce::Image VorelButtonBank::darkenedCopy (const juce::Image& source)
{
    if (source.isNull())
        return {};

    auto copy = source.convertedToFormat (juce::Image::ARGB).createCopy();
    const juce::Image::BitmapData data (copy, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            pixel->setARGB (pixel->getAlpha(), darkenChannel (pixel->getRed()), darkenChannel (pixel->getGreen()),
                            darkenChannel (pixel->getBlue()));
        }
    }
    return copy;
}

// Top slice at the top, the middle slice stretched down to 10 px above the end, the bottom slice
// there, each drawn over what is already there. The stretch was the largest part of the editor's
// first paint after the panel (four banks of it through the renderer's general resampling path);
// ScaledPicture lays down the same pixels for a fraction of that.
juce::Image VorelButtonBank::composeSlot (const juce::Image& top, const juce::Image& middle, const juce::Image& bottom,
                                          int rowsHeight)
{
    const auto height = slotResolution * rowsHeight + 20;
    if (top.isNull() || middle.isNull() || bottom.isNull() || height <= 60)
        return {};

    const auto width = top.getWidth();
    const auto middleTop = 30, middleBottom = slotResolution * rowsHeight - 10;
    juce::Image slot (juce::Image::ARGB, width, height, true);
    juce::Graphics g (slot);
    g.drawImageAt (top, 0, 0);

    const auto stretch = juce::AffineTransform::scale ((float) width / (float) middle.getWidth(),
                                                       (float) (middleBottom - middleTop) / (float) middle.getHeight())
                             .translated (0.0f, (float) middleTop);
    const auto stretched = ScaledPicture::render (middle.convertedToFormat (juce::Image::ARGB), stretch, slot.getBounds());
    stretched.drawUnscaled (g);

    g.drawImageAt (bottom, 0, middleBottom);
    return slot;
}

void VorelButtonBank::loadImages()
{
    if (imagesLoaded)
        return;

    imagesLoaded = true;
    buttonUpImage = FilmstripCacheImpl::getImage ("vorel_btn_up.png");
    slotTopImage = FilmstripCacheImpl::getImage ("vorel_slot_top.png");
    slotMidImage = FilmstripCacheImpl::getImage ("vorel_slot_mid.png");
    slotBottomImage = FilmstripCacheImpl::getImage ("vorel_slot_bot.png");
    buttonDownImage = FilmstripCacheImpl::getMade (
        "pressed button, darkened", [] { return darkenedCopy (FilmstripCacheImpl::getImage ("vorel_btn_down.png")); });
}

void VorelButtonBank::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    loadImages();
    g.setOpacity (1.0f);

    // The slot is composed from three slices once per rows' height, shared by every bank in the
    // process with rows that high, then drawn as one picture.
    if (geo.rowsHeight != slotBackgroundHeight)
    {
        slotBackgroundHeight = geo.rowsHeight;
        slotBackground =
            FilmstripCacheImpl::getMade ("slot of rows " + juce::String (geo.rowsHeight) + " high", [this, &geo]
                                         { return composeSlot (slotTopImage, slotMidImage, slotBottomImage, geo.rowsHeight); });
    }

    const juce::Rectangle<int> slotArea (geo.slotX - 2, geo.titleHeight - 2, std::max (0, geo.slotWidth + 4),
                                         std::max (0, geo.rowsHeight + 4));
    if (slotBackground.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (slotBackground, slotArea.toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        g.setColour (juce::Colour (0xff050506));
        g.fillRect (slotArea);
    }

    if (title.isNotEmpty())
    {
        g.setColour (textColour);
        g.setFont (makeFont (9.5f, true));
        g.drawText (title, juce::Rectangle<int> (geo.x0, 0, geo.innerWidth, geo.titleHeight), juce::Justification::centred, true);
    }

    const auto current = getter ? getter() : 0;
    const auto allLit = allValue >= 0 && current == allValue;
    const auto labelInset = std::min (geo.labelWidth, 7);

    for (int i = 0; i < numRows(); ++i)
    {
        const auto lit = allLit || values[(size_t) i] == current;
        const auto rowY = (float) geo.titleHeight + (float) i * geo.rowHeight;
        const juce::Rectangle<float> slot ((float) geo.slotX, rowY, (float) geo.slotWidth, geo.rowHeight);

        g.setOpacity (1.0f);
        const auto& picture = lit ? buttonDownImage : buttonUpImage;
        if (picture.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (picture, slot, juce::RectanglePlacement::stretchToFit);
        }
        else
        {
            const auto base = juce::Colour (0xff141619);
            g.setColour (lit ? base.darker (0.3f) : base);
            g.fillRect (slot.getX() + 1.5f, slot.getY() + 0.7f, std::max (0.0f, slot.getWidth() - 3.0f),
                        std::max (0.0f, slot.getHeight() - 1.4f));
        }

        g.setColour (textColour.withAlpha (lit ? 1.0f : 0.72f));
        g.setFont (makeFont (8.5f, lit));
        const juce::Rectangle<float> labelBox ((float) (geo.labelX + (labelsOnRight ? labelInset : 0) + 1), rowY,
                                               (float) std::max (geo.labelWidth - labelInset - 2, 0), geo.rowHeight);
        g.drawFittedText (labels[i], labelBox.toNearestInt(),
                          (labelsOnRight ? juce::Justification::centredLeft : juce::Justification::centredRight), 1);
    }
}

} // namespace vorel
