/*
 * Tests the header's channel-mode and settings menus. Menus are built with buildChannelModeMenu
 * and buildSettingsMenu and read back through menuItems, checking texts, ids, ticks and enabled
 * states. Choices are fed straight to onChannelModeChosen and onSettingsMenuResult, without
 * showing a popup. Parameter choices are checked through GestureRecorder, and processor options
 * through HostChanges, which counts change reports to the host. The last test renders single items
 * with the plug-in's look-and-feel and measures where the tick and the text land.
 */
#include "editor/EditorTestSupport.h"
#include "support/MenuItems.h"
#include "widgets/TavilLookAndFeel.h"

#include <set>
#include <vector>

namespace vorel::test
{
namespace
{
// The channel-mode and settings menus: what they show when they open, and what each choice does.

std::set<int> tickedIds (const juce::PopupMenu& menu)
{
    std::set<int> ticked;
    // The iterator's second argument makes it walk into submenus, so ticks from every submenu are
    // gathered into one set.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked)
            ticked.insert (it.getItem().itemID);
    return ticked;
}

/** Counts the processor's change reports to the host. */
struct HostChanges : public juce::AudioProcessorListener
{
    explicit HostChanges (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostChanges() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Counts each kind of report separately, since one report can carry both flags.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
        if (details.latencyChanged)
            ++latencyChanges;
    }

    juce::AudioProcessor& processor;
    int nonParameterChanges = 0;
    int latencyChanges = 0;
};

using EditorModeMenu = EditorFixture;

TEST_F (EditorModeMenu, ListsTheFourModesAndTicksTheCurrentOne)
{
    struct Case
    {
        float stereoMode;
        float sumSc;
        int tickedId;
    };
    // Ids 1 to 4 are Stereo, Summed S/C, Dual Mono and Mid-Side. sumSc picks id 2 only in Stereo:
    // with stereoMode 1 or 2 it is ignored, so {1, 1} still ticks 3.
    const Case cases[] = { { 0, 0, 1 }, { 0, 1, 2 }, { 1, 0, 3 }, { 1, 1, 3 }, { 2, 0, 4 }, { 2, 1, 4 } };

    auto& e = open (2);
    for (const auto& c : cases)
    {
        parameters.set ("stereoMode", c.stereoMode);
        parameters.set ("sumSc", c.sumSc);
        SCOPED_TRACE (juce::String (c.stereoMode) + " / " + juce::String (c.sumSc));

        // The menu is rebuilt for each case, so the tick reflects the parameters at the moment it
        // is built.
        const auto items = menuItems (e.getMenus().buildChannelModeMenu());
        ASSERT_EQ (items.size(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (items[(size_t) i].id, i + 1);
            EXPECT_EQ (items[(size_t) i].text, HeaderMenus::channelModeName (i));
            EXPECT_TRUE (items[(size_t) i].enabled);
            EXPECT_FALSE (items[(size_t) i].separator);
            EXPECT_EQ (items[(size_t) i].ticked, i + 1 == c.tickedId);
        }
    }
}

// stereoMode is already 0 in Summed S/C, yet choosing Stereo still writes it inside its own begin,
// value and end gesture, next to the gesture that clears sumSc.
TEST_F (EditorModeMenu, StereoFromSummedSetsBothParametersInOneGestureEach)
{
    parameters.set ("sumSc", 1.0f);
    auto& e = open (2);
    EXPECT_EQ (e.getModeButton().getButtonText(), "Summed S/C");

    GestureRecorder sumSc (parameters.parameter ("sumSc"));
    GestureRecorder stereoMode (parameters.parameter ("stereoMode"));
    e.getMenus().onChannelModeChosen (1);

    EXPECT_EQ (sumSc.calls, (std::vector<juce::String> { "begin", "value", "end" }));
    EXPECT_EQ (stereoMode.calls, (std::vector<juce::String> { "begin", "value", "end" }));
    EXPECT_EQ (parameters.get ("sumSc"), 0.0f);
    EXPECT_EQ (parameters.get ("stereoMode"), 0.0f);
    EXPECT_EQ (e.getModeButton().getButtonText(), "Stereo");
}

// Set B is copied from set A only when a choice moves between linked Stereo and unlinked Dual
// Mono, in either direction. Dual Mono to Mid-Side and Stereo to Summed S/C copy nothing.
TEST_F (EditorModeMenu, SetBStartsFromSetAOnlyWhenLinkingChanges)
{
    struct Case
    {
        float stereoMode;
        int chosenId;
        bool copies;
        int newStereoMode;
    };
    const Case cases[] = {
        { 0, 3, true, 1 },  // Stereo to Dual Mono
        { 1, 1, true, 0 },  // Dual Mono to Stereo
        { 1, 4, false, 2 }, // Dual Mono to Mid-Side
        { 0, 2, false, 0 }, // Stereo to Summed S/C
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stereoMode) + " to " + juce::String (c.chosenId));
        editor.reset();
        parameters.set ("sumSc", 0.0f);
        parameters.set ("stereoMode", c.stereoMode);
        auto& e = open (2);
        parameters.set ("attack", 0.2f);
        // attackB is given its own value only when unlinked; in Stereo it has to follow attack
        // anyway.
        if (c.stereoMode != 0)
            parameters.set ("attackB", 0.8f);

        GestureRecorder attackB (parameters.parameter ("attackB"));
        e.getMenus().onChannelModeChosen (c.chosenId);

        EXPECT_EQ (attackB.count ("value") > 0, c.copies);
        EXPECT_EQ (parameters.get ("stereoMode"), (float) c.newStereoMode);
        EXPECT_EQ (parameters.get ("sumSc"), c.chosenId == 2 ? 1.0f : 0.0f);
        if (c.stereoMode != 0)
        {
            // A copy brings attackB to attack's value; without one it keeps 0.8.
            EXPECT_NEAR (parameters.get ("attackB"), c.copies ? parameters.get ("attack") : 0.8f, 0.001f);
        }
        // The button text for chosen id k is channelModeName (k - 1).
        EXPECT_EQ (e.getModeButton().getButtonText(), HeaderMenus::channelModeName (c.chosenId - 1));
    }
}

TEST_F (EditorModeMenu, TheTickedModeAndADismissedMenuChangeNothing)
{
    parameters.set ("stereoMode", 2.0f);
    auto& e = open (2);
    GestureRecorder sumSc (parameters.parameter ("sumSc"));
    GestureRecorder stereoMode (parameters.parameter ("stereoMode"));

    // 4 is the mode already ticked (Mid-Side); 0, 5 and -1 fall outside 1 to 4, as a dismissed
    // menu does.
    for (const auto id : { 0, 4, 5, -1 })
        e.getMenus().onChannelModeChosen (id);

    EXPECT_TRUE (sumSc.calls.empty());
    EXPECT_TRUE (stereoMode.calls.empty());
    EXPECT_EQ (parameters.get ("stereoMode"), 2.0f);
}

//==============================================================================
using EditorSettingsMenu = EditorFixture;

TEST_F (EditorSettingsMenu, RowsSubmenusAndEnabledStates)
{
    auto& e = open (2);
    const auto items = menuItems (e.getMenus().buildSettingsMenu());
    // Layout of the 11 rows: a disabled title at 0, separators at 1 and 4, submenus at 2, 3 and 5
    // to 9, and a disabled latency line last.
    ASSERT_EQ (items.size(), 11u);

    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (items[0].text, "Vorel 1.1.0");
    EXPECT_FALSE (items[0].enabled);
    EXPECT_TRUE (items[1].separator);
    EXPECT_TRUE (items[4].separator);

    // The empty entry stands for row 4, the separator, so that subMenus[row - 2] lines up with
    // each row.
    const juce::StringArray subMenus {
        "Display",    "UI scale", "", "SC input", "Look (detection)", "Oversampling (Realtime)", "Oversampling (Offline)",
        "Detector OS"
    };
    for (int row = 2; row <= 9; ++row)
    {
        if (row == 4)
            continue;
        const auto& item = items[(size_t) row];
        EXPECT_EQ (item.text, subMenus[row - 2]);
        EXPECT_NE (item.subMenu, nullptr) << item.text;
        EXPECT_TRUE (item.enabled) << item.text;
    }

    EXPECT_EQ (items[10].id, 3);
    EXPECT_FALSE (items[10].enabled);
    EXPECT_FALSE (items[10].ticked);
    EXPECT_TRUE (items[10].text.startsWith ("Latency: "));

    // Every submenu item is enabled, under the ids and texts the handler understands.
    const auto menu = e.getMenus().buildSettingsMenu();
    const auto idsAndTexts = [] (const juce::PopupMenu* m)
    {
        juce::StringArray out;
        for (const auto& item : menuItems (*m))
        {
            EXPECT_TRUE (item.enabled) << item.text;
            out.add (juce::String (item.id) + "=" + item.text);
        }
        return out.joinIntoString (",");
    };
    EXPECT_EQ (idsAndTexts (subMenuNamed (menu, "Display")), "600=Comp Curve,601=GR History,602=SC EQ");
    // Scale ids are 300 plus the percentage, so 150 % is 450.
    EXPECT_EQ (idsAndTexts (subMenuNamed (menu, "UI scale")), "400=100%,425=125%,450=150%,475=175%,500=200%");
    EXPECT_EQ (idsAndTexts (subMenuNamed (menu, "SC input")), "20=Internal,21=External (SC bus)");
    EXPECT_EQ (idsAndTexts (subMenuNamed (menu, "Look (detection)")),
               "720=Off,721=Behind 5 ms,722=Behind 10 ms,723=Ahead 5 ms,724=Ahead 10 ms,725=Ahead 20 ms");
    EXPECT_EQ (idsAndTexts (subMenuNamed (menu, "Oversampling (Realtime)")), "100=Off,101=2x,102=4x,103=8x");
    EXPECT_EQ (idsAndTexts (subMenuNamed (menu, "Oversampling (Offline)")), "200=Same as Realtime,201=Off,202=2x,203=4x,204=8x");
    EXPECT_EQ (idsAndTexts (subMenuNamed (menu, "Detector OS")), "740=Off,741=On");
}

// Each row sets every option and parameter the menu reflects and expects exactly this set of
// ticked ids. A scale of 110 has no item of its own, so no scale item is ticked. An osOffline of 0
// ticks 200, "Same as Realtime".
TEST_F (EditorSettingsMenu, TicksShowTheStateWhenTheMenuOpens)
{
    struct Case
    {
        float dispMode;
        int uiScale;
        float scSource;
        float lookMode;
        int osMode;
        int osOffline;
        int detOs;
        std::set<int> ticked;
    };
    const Case cases[] = {
        { 0, 100, 0, 0, 1, 0, 0, { 600, 400, 20, 720, 101, 200, 740 } },
        { 1, 110, 1, 3, 2, 0, 1, { 601, 21, 723, 102, 200, 741 } }, // 110% ticks no scale
        { 2, 150, 0, 5, 3, 2, 0, { 602, 450, 20, 725, 103, 202, 740 } },
        { 1, 200, 1, 1, 0, 4, 1, { 601, 500, 21, 721, 100, 204, 741 } },
    };

    auto& e = open (2);
    for (const auto& c : cases)
    {
        parameters.set ("dispMode", c.dispMode);
        parameters.set ("scSource", c.scSource);
        parameters.set ("lookMode", c.lookMode);
        processor().options.uiScale = c.uiScale;
        processor().options.osMode = c.osMode;
        processor().options.osOffline = c.osOffline;
        processor().options.detOs = c.detOs;

        // The menu is rebuilt after each change, so the ticks show the state when it opens.
        EXPECT_EQ (tickedIds (e.getMenus().buildSettingsMenu()), c.ticked);
    }
}

// lookAheadSamples is the look-ahead at 48 kHz. Ahead 5 ms adds 240 samples, 10 ms adds 480 and 20
// ms adds 960, while Off and the Behind modes add none.
TEST_F (EditorSettingsMenu, TheLatencyLineReadsTheProcessorsLatency)
{
    struct Case
    {
        int lookMode;
        int osMode;
        bool offline;
        int osOffline;
        int lookAheadSamples;
    };
    const Case cases[] = {
        { 0, 0, false, 0, 0 },   { 3, 0, false, 0, 240 }, { 5, 0, false, 0, 960 }, { 1, 0, false, 0, 0 }, { 0, 1, false, 0, 0 },
        { 4, 2, false, 0, 480 }, { 0, 3, false, 0, 0 },   { 3, 0, true, 4, 240 },  { 2, 3, true, 1, 0 },  { 0, 2, true, 0, 0 },
    };

    auto& e = open (2);
    processor().prepareToPlay (48000.0, 256);
    EXPECT_EQ (menuItems (e.getMenus().buildSettingsMenu()).back().text,
               "Latency: " + juce::String (processor().getLatencySamples()) + " smp");

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("look " + juce::String (c.lookMode) + " os " + juce::String (c.osMode) + " offline "
                      + juce::String (c.osOffline));
        processor().setNonRealtime (c.offline);
        // Choices are applied in the order look, offline, realtime. The processor is then prepared
        // again, so getLatencySamples() reflects them.
        e.getMenus().onSettingsMenuResult (720 + c.lookMode);
        e.getMenus().onSettingsMenuResult (200 + c.osOffline);
        e.getMenus().onSettingsMenuResult (100 + c.osMode);
        processor().prepareToPlay (48000.0, 256);

        // Realtime and offline report one figure: the slower of the two factors' oversamplers
        // (the faster one is padded up to it), in either mode.
        const auto delayOf = [&] (int index) { return (int) std::lround (processor().getMainOversamplerLatency (index)); };
        // osOffline 0 means "Same as Realtime" and adds nothing beyond osMode. Otherwise osOffline
        // - 1 is the matching realtime factor index: 1 is Off and 4 is 8x.
        const auto oversamplerLatency = std::max (delayOf (c.osMode), c.osOffline != 0 ? delayOf (c.osOffline - 1) : 0);
        // Only factors above Off add latency: a realtime index above 0, or an offline index above
        // 1.
        EXPECT_EQ (oversamplerLatency > 0, c.osMode > 0 || c.osOffline > 1);

        const auto expected = oversamplerLatency + c.lookAheadSamples;
        EXPECT_EQ (processor().getLatencySamples(), expected);
        EXPECT_EQ (menuItems (e.getMenus().buildSettingsMenu()).back().text, "Latency: " + juce::String (expected) + " smp");
    }
    processor().setNonRealtime (false);
}

// Menu choices that set parameters write the value with host notification but with no begin or end
// gesture.
TEST_F (EditorSettingsMenu, ParameterChoicesNotifyTheHostWithoutAGesture)
{
    struct Case
    {
        int id;
        const char* parameterId;
        float value;
    };
    const Case cases[] = {
        { 21, "scSource", 1 },  { 20, "scSource", 0 },  { 602, "dispMode", 2 },
        { 600, "dispMode", 0 }, { 725, "lookMode", 5 }, { 721, "lookMode", 1 },
    };

    auto& e = open (2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        GestureRecorder host (parameters.parameter (c.parameterId));
        e.getMenus().onSettingsMenuResult (c.id);
        EXPECT_EQ (host.calls, (std::vector<juce::String> { "value" }));
        EXPECT_EQ (parameters.get (c.parameterId), c.value);
    }
}

TEST_F (EditorSettingsMenu, ProcessorSettingsAreStoredAndReportedToTheHost)
{
    auto& e = open (2);
    processor().prepareToPlay (48000.0, 256);
    auto& options = processor().options;
    HostChanges host (processor());

    // "Off" is set first to get a baseline latency; both counters are then cleared so that only
    // the later choices are counted.
    e.getMenus().onSettingsMenuResult (100);
    const auto latencyOff = processor().getLatencySamples();
    host.latencyChanges = 0;
    host.nonParameterChanges = 0;

    // "8x" takes effect and its latency reaches the host at once.
    e.getMenus().onSettingsMenuResult (103);
    EXPECT_EQ (options.osMode.load(), 3);
    EXPECT_GT (processor().getLatencySamples(), latencyOff);
    EXPECT_EQ (host.latencyChanges, 1);
    EXPECT_EQ (host.nonParameterChanges, 1);

    e.getMenus().onSettingsMenuResult (203);
    EXPECT_EQ (options.osOffline.load(), 3);
    EXPECT_EQ (host.nonParameterChanges, 2);

    // Detector oversampling leaves the latency alone.
    const auto latency = processor().getLatencySamples();
    host.latencyChanges = 0;
    e.getMenus().onSettingsMenuResult (741);
    EXPECT_EQ (options.detOs.load(), 1);
    EXPECT_EQ (processor().getLatencySamples(), latency);
    EXPECT_EQ (host.latencyChanges, 0);
    EXPECT_EQ (host.nonParameterChanges, 3);

    // A new scale resizes the editor.
    e.getMenus().onSettingsMenuResult (450);
    EXPECT_EQ (options.uiScale.load(), 150);
    // The width is the two-strip design width times 1.25 times 1.5: 744 * 1.875 = 1395.
    EXPECT_EQ (e.getWidth(), (int) std::nearbyint (VorelEditor::designWidthTwoStrips * 1.25f * 1.5f));
    EXPECT_EQ (host.nonParameterChanges, 4);

    // Dismissal, the disabled rows and ids between the ranges change nothing.
    for (const auto id : { 0, 1, 3, 22, 104, 205, 399, 501, 603, 726, 742 })
        e.getMenus().onSettingsMenuResult (id);
    EXPECT_EQ (options.osMode.load(), 3);
    EXPECT_EQ (options.osOffline.load(), 3);
    EXPECT_EQ (options.detOs.load(), 1);
    EXPECT_EQ (options.uiScale.load(), 150);
    EXPECT_EQ (host.nonParameterChanges, 4);
}

//==============================================================================
// How a menu item is drawn (the same in the top level and in submenus): a tick stands clear of
// its text, and the texts of ticked and unticked items start in one column.

/** Columns of an item's picture that hold ink (differ clearly from the menu's background). */
std::vector<bool> inkColumns (juce::LookAndFeel& lf, const juce::String& text, bool ticked, bool hasSubMenu,
                              juce::Rectangle<int> area)
{
    // The picture is cleared first and then filled with the menu background, so ink is measured
    // against that colour alone.
    juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g (picture);
        g.fillAll (lf.findColour (juce::PopupMenu::backgroundColourId));
        // The item is drawn highlighted-off and enabled, with no shortcut or icon, so only the
        // tick, text and submenu arrow can leave ink.
        lf.drawPopupMenuItem (g, area, false, true, false, ticked, hasSubMenu, text, {}, nullptr, nullptr);
    }

    const auto background = lf.findColour (juce::PopupMenu::backgroundColourId);
    std::vector<bool> ink ((size_t) area.getWidth(), false);
    for (int x = 0; x < area.getWidth(); ++x)
        for (int y = 0; y < area.getHeight(); ++y)
            ink[(size_t) x] = ink[(size_t) x] || picture.getPixelAt (x, y).getBrightness() > background.getBrightness() + 0.25f;
    return ink;
}

// Returns the index of the first inked column at or after from, or -1 if there is none.
int firstInk (const std::vector<bool>& ink, int from = 0)
{
    for (auto x = (size_t) from; x < ink.size(); ++x)
        if (ink[x])
            return (int) x;
    return -1;
}

// Returns the index of the first blank column at or after from, or -1 if the rest is all ink.
int firstBlank (const std::vector<bool>& ink, int from)
{
    for (auto x = (size_t) from; x < ink.size(); ++x)
        if (! ink[x])
            return (int) x;
    return -1;
}

TEST (MenuItemLook, ATickStandsClearOfItsTextAndTextsShareOneColumn)
{
    TavilLookAndFeel lf;
    const auto fontHeight = lf.getPopupMenuFont().getHeight();

    // Both checks run with and without a submenu arrow, because the arrow must not shift the tick
    // or the text.
    for (const bool subMenu : { false, true })
    {
        SCOPED_TRACE (subMenu ? "with a submenu arrow" : "plain");
        int width = 0, height = 0;
        // The area is the item's ideal size for "Internal", the same for every render, so the
        // columns of the different renders line up.
        lf.getIdealPopupMenuItemSize ("Internal", false, 0, width, height);
        const juce::Rectangle<int> area (0, 0, width, height);

        const auto ticked = inkColumns (lf, "Internal", true, subMenu, area);
        const auto tickStart = firstInk (ticked);
        ASSERT_GE (tickStart, 0);
        // The tick is the first run of inked columns; the text is the next ink after it.
        const auto tickEnd = firstBlank (ticked, tickStart);
        const auto textStart = firstInk (ticked, tickEnd);
        ASSERT_GT (textStart, tickEnd);
        // The gap between tick and text must be at least 0.4 font heights.
        EXPECT_GE (textStart - tickEnd, 0.4f * fontHeight) << "tick ends at " << tickEnd << ", text starts at " << textStart;

        const auto plain = inkColumns (lf, "Internal", false, subMenu, area);
        // Unticked text must start within one column of where ticked text starts.
        EXPECT_NEAR (firstInk (plain), textStart, 1);
    }
}

} // namespace
} // namespace vorel::test
