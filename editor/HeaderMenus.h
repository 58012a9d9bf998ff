#pragma once

#include "VorelProcessor.h"
#include "widgets/KebabButton.h"
#include "widgets/ModeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorel
{

/** The editor's two menus and the buttons that open them: the channel mode (the mode button
    under the meters, shown with two channels) and the settings (the kebab button at the header's
    right end). Each opening builds the menu from the current values; the results set parameters
    and processor settings and tell the editor what to lay out again. The editor places the two
    buttons; a result after this is gone does nothing. */
class HeaderMenus
{
public:
    HeaderMenus (VorelProcessor&, juce::LookAndFeel&);
    ~HeaderMenus();

    /** The sets were linked and are no longer, or the other way round: set B takes set A's values. */
    std::function<void()> onLinkingChanged;
    /** The channel mode changed: the strips and the mode button's text follow. */
    std::function<void()> onChannelModeChanged;
    /** The UI scale changed: the window takes the new size. */
    std::function<void()> onUiScaleChanged;

    ModeButton& getModeButton() noexcept { return modeButton; }
    KebabButton& getSettingsButton() noexcept { return settingsButton; }

    /** 0 Stereo, 1 Summed S/C, 2 Dual Mono, 3 Mid-Side, from the parameters. */
    int getChannelMode() const;
    static juce::String channelModeName (int mode);

    /** The menus as they would open now; showing them is separate so that tests can inspect them. */
    juce::PopupMenu buildChannelModeMenu();
    juce::PopupMenu buildSettingsMenu();
    void showChannelModeMenu();
    void showSettingsMenu();

    /** Result handlers; 0 means the menu was dismissed. */
    void onChannelModeChosen (int id);
    void onSettingsMenuResult (int id);

private:
    void showMenu (juce::PopupMenu menu, juce::Component& target, void (HeaderMenus::*onResult) (int));
    void setChoiceParameter (const char* parameterId, int index, bool asGesture);

    VorelProcessor& processor;
    juce::LookAndFeel& lookAndFeel;
    ModeButton modeButton;
    KebabButton settingsButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HeaderMenus)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderMenus)
};

} // namespace vorel
