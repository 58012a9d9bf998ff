/*
 * Tests the editor header: the preset bar's name button and its "<" and ">" steps against the
 * preset manager's list, and the channel-mode names the header menus use. The preset tests move
 * the manager's current index directly, then check what the bar selects and shows.
 */
#include "editor/EditorTestSupport.h"
#include "support/MessageLoop.h"

namespace vorel::test
{
namespace
{
// The header's preset bar: the name button follows the current preset; "<" and ">" step through
// the list and wrap at both ends.
using EditorPresetBar = EditorFixture;

// Covers three cases: loading entry 0 and stepping back wraps to the last entry, stepping forward
// from the last wraps to 0, and with currentIndex set to -1 (no current entry) "next" starts at 0
// and "previous" at n - 1.
TEST_F (EditorPresetBar, StepsWrapAtBothEndsAndStartFromTheEndsWithoutACurrentEntry)
{
    auto& e = open (2);
    auto& manager = e.getPresetManager();
    const auto n = (int) manager.presets.size();
    ASSERT_GE (n, 31);
    EXPECT_EQ (e.getPresetNameButton().getButtonText(), manager.currentName);

    manager.loadPreset (0);
    e.getPreviousPresetButton().triggerClick(); // the click arrives as a message
    // The wait ends as soon as the index leaves 0, which the wrap to n - 1 does.
    test::pumpUntil ([&] { return manager.currentIndex != 0; });
    EXPECT_EQ (manager.currentIndex, n - 1);
    EXPECT_EQ (e.getPresetNameButton().getButtonText(), manager.presets.back().name);

    e.getPresetBar().selectNextPreset();
    EXPECT_EQ (manager.currentIndex, 0);

    manager.currentIndex = -1;
    e.getPresetBar().selectNextPreset();
    EXPECT_EQ (manager.currentIndex, 0);
    manager.currentIndex = -1;
    e.getPresetBar().selectPreviousPreset();
    EXPECT_EQ (manager.currentIndex, n - 1);
}

TEST_F (EditorPresetBar, AnEmptyNameShowsNoPreset)
{
    auto& e = open (1);
    // An empty name is not shown as empty text; the button reads "(no preset)" instead.
    e.getPresetBar().showPresetName ({});
    EXPECT_EQ (e.getPresetNameButton().getButtonText(), "(no preset)");
    e.getPresetBar().showPresetName ("Vocal Glue");
    EXPECT_EQ (e.getPresetNameButton().getButtonText(), "Vocal Glue");
}

TEST (EditorChannelMode, ChannelModeNames)
{
    EXPECT_EQ (HeaderMenus::channelModeName (0), "Stereo");
    EXPECT_EQ (HeaderMenus::channelModeName (1), "Summed S/C");
    EXPECT_EQ (HeaderMenus::channelModeName (2), "Dual Mono");
    EXPECT_EQ (HeaderMenus::channelModeName (3), "Mid-Side");
    // Ids outside 0 to 3 fall back to "Stereo", as 7 shows.
    EXPECT_EQ (HeaderMenus::channelModeName (7), "Stereo");
}

} // namespace
} // namespace vorel::test
