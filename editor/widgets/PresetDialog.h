#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vorel
{

/** A question or notice drawn inside the editor: a title, a message, an optional warning icon, an
    optional text field and a row of buttons that each end it with a result.

    It lives in the editor's content component, so it takes the editor's scale and can never
    leave the editor's window, and it draws every text with the embedded faces and every colour
    from the palette. (A framework alert window opens as a desktop window of its own: unscaled,
    placed by the window manager, with its fonts looked up through the default look-and-feel.)

    Shown with enterModalState; the result of the button, or of Return or Escape, is the modal
    result. The editor dims itself around the panel (see getPanelBounds). */
class PresetDialog : public juce::Component, private juce::Timer, private juce::FocusChangeListener
{
public:
    PresetDialog (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon);
    ~PresetDialog() override;

    /** The text field, with its label above it; at most one. */
    void addTextEditor (const juce::String& name, const juce::String& initialText, const juce::String& label);

    /** Buttons sit right-aligned in the order added. Return and Escape press the button that
        carries them as shortcut; with a single button both press it. */
    void addButton (const juce::String& text, int result, const juce::KeyPress& shortcut);

    juce::TextEditor* getTextEditor (const juce::String& name) const;
    juce::String getTextEditorContents (const juce::String& name) const;
    const juce::String& getMessage() const noexcept { return message; }

    /** The message's lines as drawn: each line break in it starts a new line, and a wrap never
        leaves one word alone on the last line of a paragraph when a narrower wrap avoids it. */
    juce::StringArray getMessageLines() const;
    juce::MessageBoxIconType getIconType() const noexcept { return iconType; }
    int getNumButtons() const noexcept { return (int) buttons.size(); }
    juce::TextButton* getButton (int index) const;

    /** Where the parts are drawn, in this component's coordinates (for tests and the editor). */
    juce::Rectangle<int> getPanelBounds() const noexcept { return panel; }
    juce::Rectangle<float> getIconBounds() const noexcept { return iconArea; }
    juce::Rectangle<float> getTitleBounds() const noexcept { return titleArea; }
    juce::Rectangle<float> getMessageBounds() const noexcept { return messageArea; }
    juce::Rectangle<float> getLabelBounds() const noexcept { return labelArea; }

    /** Centres the panel in an area of the parent, at most as wide as the area allows. */
    void placeWithin (juce::Rectangle<int> parentArea);

    static constexpr int preferredPanelWidth = 320;
    static constexpr int shadowMargin = 14;   // room around the panel for its shadow
    static constexpr float cornerSize = 5.0f; // the panel's rounded corners

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void parentSizeChanged() override;
    void lookAndFeelChanged() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    struct Button
    {
        std::unique_ptr<juce::TextButton> component;
        int result = 0;
        juce::KeyPress shortcut;
    };

    juce::String message;
    juce::MessageBoxIconType iconType;
    std::unique_ptr<juce::TextEditor> field;
    juce::String fieldLabel;
    std::vector<Button> buttons;

    juce::Rectangle<int> panel;
    juce::Rectangle<float> iconArea, titleArea, messageArea, labelArea;

    // A dialog usually opens from a popup menu's result, while the menu's window still lies over
    // it and before the keyboard focus has come back to this window. Whatever the window system
    // does with the area the menu uncovers, the whole dialog is drawn again on every focus change
    // and once the last menu window has gone, so no part keeps a state it had under the menu.
    int menuWindowsShown = 0;
    int ticksWithoutMenus = 0;
    int ticksWatched = 0;
    void timerCallback() override;
    void globalFocusChanged (juce::Component*) override;
    void repaintWindowArea();

    int panelHeightFor (int panelWidth) const;
    void finish (int result);
    void drawWarningIcon (juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDialog)
};

} // namespace vorel
