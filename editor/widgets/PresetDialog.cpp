#include "PresetDialog.h"

#include "EditorFonts.h"
#include "EditorPalette.h"

#include <limits>

namespace vorel
{

namespace
{
// Design units, like everything in the editor's content.
constexpr float padding = 18.0f;
constexpr float iconSize = 26.0f;
constexpr float iconGap = 12.0f;
constexpr float titleHeight = 16.0f;
constexpr float messageHeight = 13.5f;
constexpr float labelHeight = 12.0f;
constexpr float fieldTextHeight = 14.0f;
constexpr int fieldHeight = 28;
constexpr int buttonHeight = 26;
constexpr int buttonGap = 8;
constexpr int minButtonWidth = 80;

juce::Font titleFont()
{
    return makeFont (titleHeight, true);
}
juce::Font messageFont()
{
    return makeFont (messageHeight, false);
}
juce::Font labelFont()
{
    return makeFont (labelHeight, false);
}

juce::GlyphArrangement wrapParagraph (const juce::String& text, float width)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (messageFont(), text, 0.0f, messageFont().getAscent(), width, juce::Justification::left);
    return glyphs;
}

/** The lines of a laid-out text, top to bottom. */
juce::StringArray linesOf (const juce::GlyphArrangement& glyphs)
{
    juce::StringArray lines;
    auto baseline = std::numeric_limits<float>::lowest();

    for (const auto& glyph : glyphs)
    {
        if (lines.isEmpty() || glyph.getBaselineY() > baseline + 0.5f)
        {
            lines.add ({});
            baseline = glyph.getBaselineY();
        }
        lines.getReference (lines.size() - 1) += juce::String::charToString (glyph.getCharacter());
    }

    for (auto& line : lines)
        line = line.trim();
    return lines;
}

/** A paragraph broken into lines of at most width, top left at the origin. When the wrap leaves
    a single word on the last line ("Replace" / "it?"), the lines are made a little narrower until
    the line above hands it company, as long as that costs no extra line. */
juce::GlyphArrangement layOutParagraph (const juce::String& text, float width)
{
    const auto loneLastWord = [] (const juce::StringArray& lines)
    { return lines.size() > 1 && ! lines[lines.size() - 1].containsChar (' '); };

    auto glyphs = wrapParagraph (text, width);
    const auto lines = linesOf (glyphs);
    if (! loneLastWord (lines))
        return glyphs;

    for (auto narrower = width - 2.0f; narrower > 0.5f * width; narrower -= 2.0f)
    {
        auto candidate = wrapParagraph (text, narrower);
        const auto candidateLines = linesOf (candidate);
        if (candidateLines.size() > lines.size())
            break;
        if (! loneLastWord (candidateLines))
            return candidate;
    }

    return glyphs;
}

/** The message broken into lines of at most width, top left at the origin; each line break in
    the text starts a paragraph. */
juce::GlyphArrangement layOutMessage (const juce::String& text, float width)
{
    juce::GlyphArrangement glyphs;
    auto y = 0.0f;

    for (const auto& paragraph : juce::StringArray::fromLines (text))
    {
        auto part = layOutParagraph (paragraph, width);
        const auto lineCount = juce::jmax (1, linesOf (part).size());
        part.moveRangeOfGlyphs (0, -1, 0.0f, y);
        glyphs.addGlyphArrangement (part);
        y += (float) lineCount * messageFont().getHeight();
    }

    return glyphs;
}

float messageBlockHeight (const juce::String& text, float width)
{
    if (text.isEmpty())
        return 0.0f;

    const auto glyphs = layOutMessage (text, width);
    return std::max (glyphs.getBoundingBox (0, -1, true).getBottom(), messageFont().getHeight());
}

/** The name field. Its right-click menu opens at the editor's scale, beside the pointer; the
    framework's own opens unscaled, as if the field were not inside a scaled editor. */
class NameField : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! (isPopupMenuEnabled() && e.mods.isPopupMenu()))
        {
            juce::TextEditor::mouseDown (e);
            return;
        }

        juce::PopupMenu menu;
        menu.setLookAndFeel (&getLookAndFeel());
        addPopupMenuItems (menu, &e);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                            [safe = SafePointer<NameField> (this)] (int chosen)
                            {
                                if (auto* field = safe.getComponent(); field != nullptr && chosen != 0)
                                    field->performPopupMenuAction (chosen);
                            });
    }
};

/** Popup menus and other short-lived windows on the desktop now. */
int countTemporaryWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    int count = 0;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
            if (auto* peer = c->getPeer();
                peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0)
                ++count;

    return count;
}

float textIndentFor (juce::MessageBoxIconType icon)
{
    return icon == juce::MessageBoxIconType::NoIcon ? 0.0f : iconSize + iconGap;
}
} // namespace

PresetDialog::PresetDialog (const juce::String& title, const juce::String& messageText, juce::MessageBoxIconType icon)
    : message (messageText), iconType (icon)
{
    setName (title);
    setTitle (title);
    // The message doubles as the description, which screen readers announce.
    setDescription (messageText);
    setWantsKeyboardFocus (true);
    setSize (preferredPanelWidth + 2 * shadowMargin, panelHeightFor (preferredPanelWidth) + 2 * shadowMargin);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

PresetDialog::~PresetDialog()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    stopTimer();

    // Focus leaves before the field goes, so it cannot land on a half-destroyed sibling.
    if (field != nullptr)
        field->setWantsKeyboardFocus (false);
    giveAwayKeyboardFocus();
}

void PresetDialog::addTextEditor (const juce::String& name, const juce::String& initialText, const juce::String& label)
{
    jassert (field == nullptr);

    field = std::make_unique<NameField> (name);
    field->setFont (makeFont (fieldTextHeight, false));
    field->setJustification (juce::Justification::centredLeft);
    field->setIndents (8, 0);
    field->setSelectAllWhenFocused (true);         // typing replaces the offered name
    field->setEscapeAndReturnKeysConsumed (false); // they reach the dialog, which confirms or cancels
    field->setTitle (label);
    field->setText (initialText, false);
    addAndMakeVisible (*field);
    fieldLabel = label;

    // Focus given to the dialog goes straight on to the field, the one child that takes it.
    setWantsKeyboardFocus (false);

    setSize (getWidth(), panelHeightFor (panel.isEmpty() ? preferredPanelWidth : panel.getWidth()) + 2 * shadowMargin);
    resized();
}

void PresetDialog::addButton (const juce::String& text, int result, const juce::KeyPress& shortcut)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setWantsKeyboardFocus (false); // the field keeps the keys; Return and Escape stay the dialog's
    button->onClick = [this, result] { finish (result); };
    addAndMakeVisible (*button);
    buttons.push_back ({ std::move (button), result, shortcut });

    // The first button confirms: green, or red when it destroys or replaces a preset (a warning
    // that also offers a way back).
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& b = *buttons[i].component;
        const auto confirm = i == 0;
        const auto destructive = confirm && buttons.size() > 1 && iconType != juce::MessageBoxIconType::NoIcon;
        const auto fill = destructive ? EditorPalette::alert : (confirm ? EditorPalette::accent : EditorPalette::buttonFill);
        const auto ink = confirm ? EditorPalette::headerBackground : EditorPalette::text;
        b.setColour (juce::TextButton::buttonColourId, fill);
        b.setColour (juce::TextButton::buttonOnColourId, fill);
        b.setColour (juce::TextButton::textColourOffId, ink);
        b.setColour (juce::TextButton::textColourOnId, ink);
        if (confirm)
            b.setColour (juce::ComboBox::outlineColourId, fill);
        else
            b.removeColour (juce::ComboBox::outlineColourId);
    }

    resized();
}

juce::TextEditor* PresetDialog::getTextEditor (const juce::String& name) const
{
    return field != nullptr && field->getName() == name ? field.get() : nullptr;
}

juce::String PresetDialog::getTextEditorContents (const juce::String& name) const
{
    if (auto* f = getTextEditor (name))
        return f->getText();
    return {};
}

juce::StringArray PresetDialog::getMessageLines() const
{
    juce::StringArray lines;
    for (const auto& paragraph : juce::StringArray::fromLines (message))
        lines.addArray (linesOf (layOutParagraph (paragraph, messageArea.getWidth())));
    return lines;
}

juce::TextButton* PresetDialog::getButton (int index) const
{
    return juce::isPositiveAndBelow (index, (int) buttons.size()) ? buttons[(size_t) index].component.get() : nullptr;
}

//==============================================================================
int PresetDialog::panelHeightFor (int panelWidth) const
{
    const auto textWidth = (float) panelWidth - 2.0f * padding - textIndentFor (iconType);
    auto height = padding + std::max (titleFont().getHeight(), iconType == juce::MessageBoxIconType::NoIcon ? 0.0f : iconSize);

    if (message.isNotEmpty())
        height += 6.0f + messageBlockHeight (message, textWidth);

    if (field != nullptr)
        height += 14.0f + labelFont().getHeight() + 4.0f + (float) fieldHeight;

    height += 20.0f + (float) buttonHeight + padding;
    return (int) std::ceil (height);
}

void PresetDialog::placeWithin (juce::Rectangle<int> parentArea)
{
    // Inside whatever the editor offers, with a margin, however narrow it is.
    const auto width = juce::jlimit (160, preferredPanelWidth, parentArea.getWidth() - 2 * (shadowMargin + 8));
    const auto height = panelHeightFor (width);
    const auto panelArea = juce::Rectangle<int> (width, height).withCentre (parentArea.getCentre());
    setBounds (panelArea.expanded (shadowMargin));
}

void PresetDialog::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        placeWithin (parent->getLocalBounds());
}

void PresetDialog::lookAndFeelChanged()
{
    resized(); // the buttons' widths follow their font
}

void PresetDialog::visibilityChanged()
{
    if (! isShowing())
    {
        stopTimer();
        return;
    }

    menuWindowsShown = countTemporaryWindows();
    ticksWithoutMenus = 0;
    ticksWatched = 0;
    startTimer (25);
}

void PresetDialog::parentHierarchyChanged()
{
    visibilityChanged();
}

void PresetDialog::timerCallback()
{
    // A window that has the focus again while nothing of the dialog holds it: the field takes it.
    if (field != nullptr && field->isShowing() && isCurrentlyModal (false) && ! field->hasKeyboardFocus (false)
        && getPeer() != nullptr && getPeer()->isFocused() && countTemporaryWindows() == 0)
        field->grabKeyboardFocus();

    const auto shown = countTemporaryWindows();
    if (shown < menuWindowsShown)
        repaintWindowArea();
    menuWindowsShown = shown;

    // Once no menu has been up for a while (the window system's exposure and the focus have
    // arrived by then), one last full repaint; a menu that stays up ends the watch too.
    ticksWithoutMenus = shown == 0 ? ticksWithoutMenus + 1 : 0;
    if (ticksWithoutMenus >= 8 || ++ticksWatched >= 200)
    {
        stopTimer();
        repaintWindowArea();
    }
}

void PresetDialog::globalFocusChanged (juce::Component* focused)
{
    if (! isShowing())
        return;

    // When the window gets the keyboard focus back after the dialog opened without it (a menu
    // chosen with the mouse, a host that held the focus), the framework hands it to whatever held
    // it before, typically the button that opened the menu: the field takes it from there, so it
    // shows its outline and caret at once rather than after the first key.
    if (field != nullptr && field->isShowing() && isCurrentlyModal (false) && focused != nullptr && focused != field.get()
        && ! isParentOf (focused) && focused->getTopLevelComponent() == getTopLevelComponent())
        field->grabKeyboardFocus();

    repaint();
}

void PresetDialog::repaintWindowArea()
{
    // The whole window: the dimmed editor around the panel lay under the menu too.
    if (auto* top = getTopLevelComponent())
        top->repaint();
}

void PresetDialog::resized()
{
    panel = getLocalBounds().reduced (shadowMargin);

    const auto left = (float) panel.getX() + padding;
    const auto right = (float) panel.getRight() - padding;
    const auto indent = textIndentFor (iconType);
    auto y = (float) panel.getY() + padding;

    const auto headerHeight = std::max (titleFont().getHeight(), indent > 0.0f ? iconSize : 0.0f);
    iconArea = indent > 0.0f ? juce::Rectangle<float> (left, y + 0.5f * (headerHeight - iconSize), iconSize, iconSize)
                             : juce::Rectangle<float>();
    titleArea = { left + indent, y + 0.5f * (headerHeight - titleFont().getHeight()), std::max (0.0f, right - left - indent),
                  titleFont().getHeight() };
    y += headerHeight;

    if (message.isNotEmpty())
    {
        const auto width = std::max (0.0f, right - left - indent);
        y += 6.0f;
        messageArea = { left + indent, y, width, messageBlockHeight (message, width) };
        y = messageArea.getBottom();
    }
    else
    {
        messageArea = {};
    }

    if (field != nullptr)
    {
        y += 14.0f;
        labelArea = { left, y, right - left, labelFont().getHeight() };
        y = labelArea.getBottom() + 4.0f;
        field->setBounds (juce::Rectangle<float> (left, y, right - left, (float) fieldHeight).toNearestInt());
    }

    // Buttons right-aligned along the bottom, in the order added.
    auto x = (int) right;
    const auto buttonTop = panel.getBottom() - (int) padding - buttonHeight;

    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
    {
        auto& b = *it->component;
        const auto textWidth = b.getLookAndFeel().getTextButtonFont (b, buttonHeight).getStringWidthFloat (b.getButtonText());
        const auto width = std::max (minButtonWidth, (int) std::ceil (textWidth) + 28);
        x -= width;
        b.setBounds (x, buttonTop, width, buttonHeight);
        x -= buttonGap;
    }
}

void PresetDialog::paint (juce::Graphics& g)
{
    const auto area = panel.toFloat();

    juce::Path outline;
    outline.addRoundedRectangle (area, cornerSize);
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), shadowMargin, { 0, 3 }).drawForPath (g, outline);

    g.setColour (EditorPalette::headerBackground);
    g.fillPath (outline);
    g.setColour (EditorPalette::scaleTick);
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    if (iconType != juce::MessageBoxIconType::NoIcon)
        drawWarningIcon (g);

    g.setColour (EditorPalette::text);
    g.setFont (titleFont());
    g.drawText (getName(), titleArea, juce::Justification::centredLeft, true);

    if (message.isNotEmpty())
    {
        auto glyphs = layOutMessage (message, messageArea.getWidth());
        glyphs.moveRangeOfGlyphs (0, -1, messageArea.getX(), messageArea.getY());
        glyphs.draw (g);
    }

    if (field != nullptr && fieldLabel.isNotEmpty())
    {
        g.setColour (EditorPalette::textDim);
        g.setFont (labelFont());
        g.drawText (fieldLabel, labelArea, juce::Justification::centredLeft, true);
    }
}

void PresetDialog::drawWarningIcon (juce::Graphics& g) const
{
    const auto r = iconArea;

    juce::Path triangle;
    triangle.addTriangle (r.getCentreX(), r.getY() + 1.0f, r.getRight() - 0.5f, r.getBottom() - 1.5f, r.getX() + 0.5f,
                          r.getBottom() - 1.5f);
    g.setColour (EditorPalette::alert);
    g.fillPath (triangle);
    g.strokePath (triangle, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The mark in the panel's colour, cut out of the triangle.
    const auto markWidth = 0.12f * r.getWidth();
    g.setColour (EditorPalette::headerBackground);
    g.fillRoundedRectangle (
        { r.getCentreX() - 0.5f * markWidth, r.getY() + 0.36f * r.getHeight(), markWidth, 0.32f * r.getHeight() },
        0.5f * markWidth);
    g.fillEllipse (r.getCentreX() - 0.6f * markWidth, r.getY() + 0.74f * r.getHeight(), 1.2f * markWidth, 1.2f * markWidth);
}

//==============================================================================
bool PresetDialog::keyPressed (const juce::KeyPress& key)
{
    const auto plain = ! key.getModifiers().isAnyModifierKeyDown();

    for (const auto& b : buttons)
    {
        if (b.shortcut.isValid() && plain && key.getKeyCode() == b.shortcut.getKeyCode())
        {
            finish (b.result);
            return true;
        }
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey) || (buttons.size() == 1 && key.isKeyCode (juce::KeyPress::returnKey)))
    {
        finish (buttons.size() == 1 ? buttons.front().result : 0);
        return true;
    }

    // A key that reaches the dialog while the focus sits elsewhere (a window that was inactive
    // when the dialog opened gives the focus back to whatever held it before) is typing meant
    // for the field.
    if (field != nullptr && field->isShowing() && ! field->hasKeyboardFocus (true))
    {
        field->grabKeyboardFocus();
        return field->keyPressed (key);
    }

    return false;
}

void PresetDialog::focusGained (FocusChangeType)
{
    if (field != nullptr && field->isShowing())
        field->grabKeyboardFocus();
}

void PresetDialog::finish (int result)
{
    if (isCurrentlyModal (false))
        exitModalState (result);
}

} // namespace vorel
