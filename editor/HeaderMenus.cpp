/*
 * Builds and answers the editor header's two pop-up menus, channel mode and settings. Each menu is
 * rebuilt from the processor's current parameters and options on every click, shown
 * asynchronously, and its chosen id routed back through a member-function pointer. A result either
 * sets a choice parameter through the value-tree state, or writes an atomic processor option,
 * recomputes latency where oversampling changed and reports a non-parameter state change. Optional
 * callbacks tell the owner about linking, channel-mode and UI-scale changes.
 */
#include "HeaderMenus.h"

namespace vorel
{

namespace
{
// These two ids belong to disabled information rows and fall outside every range
// onSettingsMenuResult handles.
constexpr int settingsIdHeader = 1;
constexpr int settingsIdLatency = 3;

int roundedRaw (const VorelProcessor& processor, int index)
{
    // Rounds a non-negative raw choice value to the nearest index, e.g. 1.6 + 0.5 = 2.1, truncated
    // to 2.
    return (int) (processor.getRawParameter (index) + 0.5f);
}

void giveLookAndFeel (juce::PopupMenu& menu, juce::LookAndFeel& lookAndFeel)
{
    menu.setLookAndFeel (&lookAndFeel);
}
} // namespace

HeaderMenus::HeaderMenus (VorelProcessor& p, juce::LookAndFeel& lf) : processor (p), lookAndFeel (lf)
{
    modeButton.onClick = [this] { showChannelModeMenu(); };
    modeButton.setButtonText (channelModeName (0));
    settingsButton.onClick = [this] { showSettingsMenu(); };
}

HeaderMenus::~HeaderMenus() = default;

int HeaderMenus::getChannelMode() const
{
    // Modes are 0 Stereo, 1 Summed S/C, 2 Dual Mono, 3 Mid-Side; linked mode splits into 0 or 1 by
    // the sumSc switch.
    switch (processor.getStereoMode())
    {
        case StereoMode::dualMono: return 2;
        case StereoMode::midSide: return 3;
        case StereoMode::linked: break;
    }

    return switchIsOn (processor.getRawParameter (globalIndex::sumSc)) ? 1 : 0;
}

juce::String HeaderMenus::channelModeName (int mode)
{
    switch (mode)
    {
        case 1: return "Summed S/C";
        case 2: return "Dual Mono";
        case 3: return "Mid-Side";
        default: return "Stereo";
    }
}

//==============================================================================
juce::PopupMenu HeaderMenus::buildChannelModeMenu()
{
    juce::PopupMenu menu;
    giveLookAndFeel (menu, lookAndFeel);

    const auto current = getChannelMode();
    // Item ids are mode + 1 because a PopupMenu result of 0 means the menu was dismissed.
    for (int mode = 0; mode < 4; ++mode)
        menu.addItem (mode + 1, channelModeName (mode), true, mode == current);

    return menu;
}

void HeaderMenus::showChannelModeMenu()
{
    showMenu (buildChannelModeMenu(), modeButton, &HeaderMenus::onChannelModeChosen);
}

void HeaderMenus::showMenu (juce::PopupMenu menu, juce::Component& target, void (HeaderMenus::*onResult) (int))
{
    // The menu can outlive the editor (the host closes it with a menu open): the result then goes nowhere.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safe = juce::WeakReference<HeaderMenus> (this), onResult] (int id)
                        {
                            // The weak reference is cleared when this object is destroyed, so a
                            // late result is dropped.
                            if (auto* menus = safe.get())
                                (menus->*onResult) (id);
                        });
}

void HeaderMenus::setChoiceParameter (const char* parameterId, int index, bool asGesture)
{
    auto* parameter = processor.valueTreeState.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    // Maps the index through the parameter's own range to 0..1 before it is sent.
    const auto normalised = parameter->convertTo0to1 ((float) index);

    // The begin/end pair makes the host record the change as one user edit; only channel-mode
    // changes ask for it.
    if (asGesture)
        parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    if (asGesture)
        parameter->endChangeGesture();
}

void HeaderMenus::onChannelModeChosen (int id)
{
    // Drops dismissal (0), unknown ids and choosing the mode already active.
    if (id < 1 || id > 4 || id == getChannelMode() + 1)
        return;

    // Ids 1 and 2 both map to linked; only sumSc tells them apart. Choosing 2 gives linked with
    // sumSc 1.
    const auto newStereoMode = id == 3 ? StereoMode::dualMono : id == 4 ? StereoMode::midSide : StereoMode::linked;

    // Going from linked to unlinked or back: set B starts from set A's values.
    if (usesBothSets (processor.getStereoMode()) != usesBothSets (newStereoMode) && onLinkingChanged != nullptr)
        onLinkingChanged();

    setChoiceParameter ("sumSc", id == 2 ? 1 : 0, true);
    setChoiceParameter ("stereoMode", (int) newStereoMode, true);
    if (onChannelModeChanged != nullptr)
        onChannelModeChanged();
}

//==============================================================================
juce::PopupMenu HeaderMenus::buildSettingsMenu()
{
    const auto& options = processor.options;

    juce::PopupMenu displayMenu, scaleMenu, sidechainMenu, lookMenu, realtimeMenu, offlineMenu, detectorMenu;
    for (auto* submenu : { &displayMenu, &scaleMenu, &sidechainMenu, &lookMenu, &realtimeMenu, &offlineMenu, &detectorMenu })
        giveLookAndFeel (*submenu, lookAndFeel);

    const auto page = roundedRaw (processor, globalIndex::dispMode);
    const juce::StringArray pageNames { "Comp Curve", "GR History", "SC EQ" };
    for (int i = 0; i < pageNames.size(); ++i)
        displayMenu.addItem (600 + i, pageNames[i], true, page == i);

    const auto uiScale = options.uiScale.load();
    // Ids run 400 to 500 in steps of 25 (125% is 425); onSettingsMenuResult subtracts 300 to get
    // the percent back.
    for (int percent = 100; percent <= 200; percent += 25)
        scaleMenu.addItem (300 + percent, juce::String (percent) + "%", true, uiScale == percent);

    // A raw scSource above 0.5 counts as external.
    const auto external = processor.getRawParameter (globalIndex::scSource) > 0.5f;
    sidechainMenu.addItem (20, "Internal", true, ! external);
    sidechainMenu.addItem (21, "External (SC bus)", true, external);

    const auto look = roundedRaw (processor, globalIndex::lookMode);
    for (int i = 0; i < lookModeChoices.size(); ++i)
        lookMenu.addItem (720 + i, lookModeChoices[i], true, look == i);

    const juce::StringArray factors { "Off", "2x", "4x", "8x" };
    const auto osMode = options.osMode.load();
    for (int i = 0; i < factors.size(); ++i)
        realtimeMenu.addItem (100 + i, factors[i], true, osMode == i);

    const auto osOffline = options.osOffline.load();
    offlineMenu.addItem (200, "Same as Realtime", true, osOffline == 0);
    // Offline ids 201 to 204 store factor index + 1, because 0 (id 200) means follow the realtime
    // setting.
    for (int i = 0; i < factors.size(); ++i)
        offlineMenu.addItem (201 + i, factors[i], true, osOffline == i + 1);

    const auto detOs = options.detOs.load();
    detectorMenu.addItem (740, "Off", true, detOs == 0);
    detectorMenu.addItem (741, "On", true, detOs == 1);

    juce::PopupMenu menu;
    giveLookAndFeel (menu, lookAndFeel);
    menu.addItem (settingsIdHeader, "Vorel 1.1.0", false, false);
    menu.addSeparator();
    menu.addSubMenu ("Display", displayMenu);
    menu.addSubMenu ("UI scale", scaleMenu);
    menu.addSeparator();
    menu.addSubMenu ("SC input", sidechainMenu);
    menu.addSubMenu ("Look (detection)", lookMenu);
    menu.addSubMenu ("Oversampling (Realtime)", realtimeMenu);
    menu.addSubMenu ("Oversampling (Offline)", offlineMenu);
    menu.addSubMenu ("Detector OS", detectorMenu);
    // The latency figure is read when the menu is built and is not refreshed while it is open.
    menu.addItem (settingsIdLatency, "Latency: " + juce::String (processor.getLatencySamples()) + " smp", false, false);
    return menu;
}

void HeaderMenus::showSettingsMenu()
{
    showMenu (buildSettingsMenu(), settingsButton, &HeaderMenus::onSettingsMenuResult);
}

void HeaderMenus::onSettingsMenuResult (int id)
{
    auto& options = processor.options;

    // The processor settings are no parameters: without this report a host may not save them.
    const auto reportSettingsChange = [this]
    { processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true)); };

    if (id >= 20 && id <= 21)
    {
        // Sidechain, display and look changes go through parameters, which the host already
        // tracks, so they skip the state-change report.
        setChoiceParameter ("scSource", id - 20, false);
    }
    else if (id >= 100 && id <= 103)
    {
        options.osMode.exchange (juce::jlimit (0, 3, id - 100));
        // Changing the oversampling factor changes latency, so it is recomputed before the host is
        // told.
        processor.updateLatency();
        reportSettingsChange();
    }
    else if (id >= 200 && id <= 204)
    {
        options.osOffline.exchange (juce::jlimit (0, 4, id - 200));
        processor.updateLatency();
        reportSettingsChange();
    }
    else if (id >= 740 && id <= 741)
    {
        // Detector oversampling gets no latency update here, only the report.
        options.detOs.exchange (juce::jlimit (0, 1, id - 740));
        reportSettingsChange();
    }
    else if (id >= 400 && id <= 500)
    {
        // Only the five scale items can produce ids in this range; the clamp keeps the value
        // within 100 to 200.
        options.uiScale.exchange (juce::jlimit (100, 200, id - 300));
        if (onUiScaleChanged != nullptr)
            onUiScaleChanged();
        reportSettingsChange();
    }
    else if (id >= 600 && id <= 602)
    {
        setChoiceParameter ("dispMode", id - 600, false);
    }
    else if (id >= 720 && id <= 725)
    {
        setChoiceParameter ("lookMode", id - 720, false);
    }
}

} // namespace vorel
