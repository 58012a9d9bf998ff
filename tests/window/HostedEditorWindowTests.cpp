#include "EditorLibrary.h"
#include "VorelEditor.h"
#include "support/AllocationCounter.h"
#include "support/HostAutomation.h"
#include "support/HostedPlugin.h"
#include "support/Snapshot.h"
#include "window/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace vorel
{
namespace
{
using test::pumpUntil;

/** What the X server shows of a window: the hosted editor lives in its own child window, which a
    component snapshot of ours cannot see. */
juce::Image grabWindow (juce::ComponentPeer& peer, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return image;

    // Only a mapped window that covers the area has pixels to give; before that the server answers
    // with an error that ends the process. Then the picture stays black and the caller waits on.
    XWindowAttributes attributes {};
    const auto viewable = XGetWindowAttributes (display, (::Window) peer.getNativeHandle(), &attributes) != 0
                          && attributes.map_state == IsViewable && area.getRight() <= attributes.width
                          && area.getBottom() <= attributes.height && area.getX() >= 0 && area.getY() >= 0;

    if (! viewable)
    {
        XCloseDisplay (display);
        return image;
    }

    if (auto* x = XGetImage (display, (::Window) peer.getNativeHandle(), area.getX(), area.getY(),
                             (unsigned int) image.getWidth(), (unsigned int) image.getHeight(), AllPlanes, ZPixmap))
    {
        for (int py = 0; py < image.getHeight(); ++py)
        {
            for (int px = 0; px < image.getWidth(); ++px)
            {
                const auto p = XGetPixel (x, px, py);
                image.setPixelAt (
                    px, py,
                    juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff), (juce::uint8) (p & 0xff)));
            }
        }
        XDestroyImage (x);
    }

    XCloseDisplay (display);
    return image;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

//==============================================================================
// The built Vorel.vst3, hosted as a host does, opens its editor in a real window at the design
// size times the scale, for mono and stereo buses and each stereo mode.
struct WindowCase
{
    int channels;
    int stereoMode;
    const char* name;
    int width, height;
};

class HostedEditorWindow : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (HostedEditorWindow, OpensAtTheDesignSizeAndDraws)
{
    const auto c = GetParam();
    auto instance = test::loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);

    auto layout = instance->getBusesLayout();
    const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;
    ASSERT_TRUE (instance->setBusesLayout (layout));
    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (instance->getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;
    buffer.clear();
    instance->processBlock (buffer, midi);

    auto* stereoMode = findParameter (*instance, "Stereo Mode");
    ASSERT_NE (stereoMode, nullptr);
    stereoMode->setValueNotifyingHost ((float) c.stereoMode / 2.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    const auto windowHolder = test::showInWindow (*editor);
    auto& window = *windowHolder;
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }));
    ASSERT_TRUE (pumpUntil ([&] { return editor->getWidth() == c.width && editor->getHeight() == c.height; }))
        << editor->getWidth() << " x " << editor->getHeight();

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto area = window.getLocalArea (editor.get(), editor->getLocalBounds());

    // The header band is drawn, and below it the panel, which is lighter. The hosted editor paints
    // in its own window when the server asks it to: wait until the server shows it.
    const auto headerColour = [] (const juce::Image& i) { return test::averageColour (i, { 200, 5, 100, 20 }); };
    const auto panelColour = [] (const juce::Image& i) { return test::averageColour (i, { 20, 150, 200, 200 }); };
    juce::Image image;
    pumpUntil (
        [&]
        {
            image = grabWindow (*peer, area);
            return test::closeTo (headerColour (image), juce::Colour (0xff17191d), 6)
                   && panelColour (image).getBrightness() > headerColour (image).getBrightness() + 0.1f;
        });
    test::writeSnapshot (image, juce::String ("window-hosted-") + c.name);

    const auto header = headerColour (image);
    EXPECT_TRUE (test::closeTo (header, juce::Colour (0xff17191d), 6)) << header.toDisplayString (true);
    EXPECT_GT (panelColour (image).getBrightness(), header.getBrightness() + 0.1f);

    window.clearContentComponent();
    editor.reset();
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (BusesAndModes, HostedEditorWindow,
                          ::testing::Values (WindowCase { 1, 0, "mono", 570, 730 }, WindowCase { 2, 0, "stereo", 930, 730 },
                                             WindowCase { 2, 1, "dual-mono", 930, 730 },
                                             WindowCase { 2, 2, "mid-side", 930, 730 }),
                          [] (const auto& info)
                          {
                              return std::string (info.param.name == std::string ("mid-side")    ? "midSide"
                                                  : info.param.name == std::string ("dual-mono") ? "dualMono"
                                                                                                 : info.param.name);
                          });

//==============================================================================
// The built bundle with its editor open in a window, while a host's audio thread runs blocks and
// its automation moves every parameter through the host's queue: the plug-in's process calls
// allocate nothing (the editor's controls and the latency only note what changed; the message
// thread shows and reports it), and the editor keeps painting.
TEST (HostedEditorWindowAutomation, EveryParameterAutomatedAllocatesNothingInProcess)
{
    auto instance = test::loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    const auto windowHolder = test::showInWindow (*editor);
    auto& window = *windowHolder;
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }));

    constexpr int numBlocks = 400;
    std::atomic<int> blocks { 0 };
    std::atomic<size_t> allocations { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (instance->getTotalNumInputChannels(), 512);
            juce::MidiBuffer midi;

            for (int block = 0; block < numBlocks; ++block)
            {
                test::automateEveryParameter (*instance, block);

                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) (i + 512 * block)));

                // A new audio thread's first blocks allocate once (the host's channel mapping, the
                // module's thread-local storage); every later block is counted.
                const test::AllocationCounter counter;
                instance->processBlock (buffer, midi);
                if (block >= 8)
                    allocations += counter.count();
                ++blocks;

                // About a block's worth of real time, so the message thread ticks in between.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    // The message thread keeps its loop running until the audio thread is done (a loaded machine
    // may take a while: the deadline is generous).
    test::pumpUntil ([&] { return blocks.load() >= numBlocks; }, std::chrono::seconds (60));

    audio.join();
    ASSERT_EQ (blocks.load(), numBlocks);

    if (test::allocationCountingAvailable)
    {
        EXPECT_EQ (allocations.load(), 0u) << "over " << numBlocks << " automated blocks";
    }

    EXPECT_TRUE (editor->isShowing());

    window.clearContentComponent();
    editor.reset();
    instance->releaseResources();
}

//==============================================================================
// On a showing window, a repaint that lies inside a needle meter's glass draws nothing of the
// editor's own background; one that reaches outside it draws the panel.
TEST (EditorWindow, ANeedleRepaintDrawsNoBackground)
{
    registerEditorLibrary();
    VorelProcessor processor;
    VorelEditor editor (processor);

    juce::DocumentWindow window ("Vorel", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&editor, true);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor.isShowing(); }));

    auto* layer = editor.getStrip (1).vuMeter->getWindowLayer();
    ASSERT_NE (layer, nullptr);
    const auto glass = editor.getLocalArea (layer, layer->getLocalBounds());

    auto paintClipped = [&] (juce::Rectangle<int> clip)
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        editor.paint (g);
        return test::averageColour (image, clip).getAlpha();
    };

    EXPECT_EQ (paintClipped (glass.reduced (4)), 0);
    EXPECT_GT (paintClipped (glass.expanded (4)), 0);

    window.clearContentComponent();
}

} // namespace
} // namespace vorel
