/*
 * Image helpers for tests of drawn components. They paint a component into an image without a
 * display, save an image as PNG where people can look at it, and reduce a region to one
 * alpha-weighted average colour. Colours are compared channel by channel within a tolerance.
 */
#include "Snapshot.h"

namespace vorel::test
{

juce::Image snapshot (juce::Component& component, float scale)
{
    // Local bounds take the whole component; the true flag includes its children.
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
{
    // The environment variable overrides the folder compiled in as VOREL_SNAPSHOT_DIR.
    auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("VOREL_SNAPSHOT_DIR", VOREL_SNAPSHOT_DIR));
    folder.createDirectory();
    auto file = folder.getChildFile (name).withFileExtension ("png");
    // An existing file is deleted first, because FileOutputStream appends to a file that is
    // already there.
    file.deleteFile();

    // If the stream fails to open, nothing is written, but the file is still returned.
    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);

    return file;
}

juce::Colour averageColour (const juce::Image& image, juce::Rectangle<int> region)
{
    // Clipped to the image; a region wholly outside it gives a default colour.
    region = region.getIntersection (image.getBounds());
    if (region.isEmpty())
        return {};

    double a = 0, r = 0, g = 0, b = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = region.getY(); y < region.getBottom(); ++y)
    {
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            a += c.getFloatAlpha();
            // Colour channels are weighted by alpha, so transparent pixels add nothing to the hue.
            r += c.getFloatRed() * c.getFloatAlpha();
            g += c.getFloatGreen() * c.getFloatAlpha();
            b += c.getFloatBlue() * c.getFloatAlpha();
        }
    }

    if (a <= 0.0)
        return juce::Colours::transparentBlack;

    const auto n = (double) region.getWidth() * region.getHeight();
    // Alpha is averaged over every pixel: half opaque red and half fully transparent gives red at
    // alpha 0.5.
    return juce::Colour::fromFloatRGBA ((float) (r / a), (float) (g / a), (float) (b / a), (float) (a / n));
}

bool closeTo (juce::Colour a, juce::Colour b, int tolerance)
{
    // Compares the 0-255 byte value of each channel.
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

} // namespace vorel::test
