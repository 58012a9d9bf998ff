/*
 * Helpers for widget tests. They build mouse events, record the listener calls a parameter makes,
 * read and write processor parameters in real units, compare images pixel by pixel, and load
 * resource files. GestureRecorder registers with its parameter in the constructor and removes
 * itself in the destructor, so it must not outlive that parameter. The image comparisons read raw
 * pixel data as PixelARGB, so both images need that layout and must cover the whole region.
 */
#include "WidgetTestSupport.h"

namespace vorel::test
{

juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                          juce::Point<float> downPosition, int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The component serves as both the event and the originating component, and the press time
    // equals the event time. The drag flag is set whenever position differs from downPosition,
    // whose default is the origin, so an event away from the origin counts as a drag unless a
    // matching downPosition is given.
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             downPosition,
             now,
             numberOfClicks,
             position != downPosition };
}

GestureRecorder::GestureRecorder (juce::AudioProcessorParameter& p) : parameter (p)
{
    parameter.addListener (this);
}

GestureRecorder::~GestureRecorder()
{
    parameter.removeListener (this);
}

int GestureRecorder::count (const juce::String& call) const
{
    // Counts exact matches; for example, two value changes inside one gesture give count ("value")
    // == 2.
    return (int) std::count (calls.begin(), calls.end(), call);
}

void GestureRecorder::parameterValueChanged (int, float)
{
    // The index and the new value are ignored; only the order of calls is kept.
    calls.push_back ("value");
}

void GestureRecorder::parameterGestureChanged (int, bool starting)
{
    calls.push_back (starting ? "begin" : "end");
}

juce::RangedAudioParameter& ProcessorParameters::parameter (const juce::String& id)
{
    // An unknown id trips the debug assertion.
    auto* p = processor.valueTreeState.getParameter (id);
    jassert (p != nullptr);
    return *p;
}

void ProcessorParameters::set (const juce::String& id, float realValue)
{
    auto& p = parameter (id);
    // Converts from the parameter's real range to 0..1 before setting, and notifies the host, so
    // listeners such as GestureRecorder record a "value" call.
    p.setValueNotifyingHost (p.convertTo0to1 (realValue));
}

float ProcessorParameters::get (const juce::String& id)
{
    auto& p = parameter (id);
    // Applies the inverse conversion, so get returns a value in the same units that set takes.
    return p.convertFrom0to1 (p.getValue());
}

// Premultiplied channels: a faint edge pixel of a glyph differs by its small alpha, not by the
// full colour that unpremultiplying would blow it up to.
int maxDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    int worst = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = region.getY(); y < region.getBottom(); ++y)
    {
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto pa = *reinterpret_cast<const juce::PixelARGB*> (da.getPixelPointer (x, y));
            const auto pb = *reinterpret_cast<const juce::PixelARGB*> (db.getPixelPointer (x, y));
            // Keeps the largest absolute difference over the four channels; alpha 10 against 12
            // with red 200 against 190 gives 10.
            worst = std::max ({ worst, std::abs (pa.getAlpha() - pb.getAlpha()), std::abs (pa.getRed() - pb.getRed()),
                                std::abs (pa.getGreen() - pb.getGreen()), std::abs (pa.getBlue() - pb.getBlue()) });
        }
    }
    return worst;
}

double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    double sum = 0.0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = region.getY(); y < region.getBottom(); ++y)
    {
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto pa = *reinterpret_cast<const juce::PixelARGB*> (da.getPixelPointer (x, y));
            const auto pb = *reinterpret_cast<const juce::PixelARGB*> (db.getPixelPointer (x, y));
            sum += std::abs (pa.getAlpha() - pb.getAlpha()) + std::abs (pa.getRed() - pb.getRed())
                   + std::abs (pa.getGreen() - pb.getGreen()) + std::abs (pa.getBlue() - pb.getBlue());
        }
    }
    // Dividing by four times the pixel count gives a per-channel mean; one channel off by 8 in a 2
    // by 1 region gives 8 / 8 = 1. The max with 1 makes an empty region return 0 instead of
    // dividing by zero.
    return sum / (4.0 * std::max (1, region.getWidth() * region.getHeight()));
}

juce::MemoryBlock resourceFileData (const char* fileName)
{
    juce::MemoryBlock data;
    // The load's result is ignored, so a missing file returns an empty block.
    juce::File (VOREL_RESOURCE_DIR).getChildFile (fileName).loadFileAsData (data);
    return data;
}

} // namespace vorel::test
