/*
 * Builds a knob's right-click menu and the inline field for typing a value; both send their edits
 * through the edit history as user edits of the parameter. The field sits in the knob's parent and
 * listens to mouse presses anywhere on the desktop. It swaps its text for a short "cannot read"
 * message while keeping the typed text aside. Every way of closing goes through close(), which
 * hides the field at once and runs onClose on a later message-loop turn.
 */
#include "framework/ui/KnobMenu.h"

#include "framework/state/EditHistory.h"

namespace vantrel
{

namespace
{
const juce::String unreadablePrefix { "Cannot read: " };
} // namespace

juce::PopupMenu createKnobMenu(ObloAudioParameter& parameter, EditHistory& history,
                               const juce::AudioProcessorEditor* editor, std::function<void()> enterValue)
{
    juce::PopupMenu menu;
    menu.addItem(juce::String::fromUTF8("Enter value\xe2\x80\xa6"), std::move(enterValue));
    // The action holds references to parameter and history, so both must outlive the menu's use.
    menu.addItem("Default value", [&parameter, &history] {
        history.performStep([&parameter] {
            parameter.editAsUser(parameter.getDefaultValue());
            return parameter.getName(0);
        });
    });

    // Host items appear only when there is an editor, it has a host context, and the host's menu
    // is not empty; they are copied after a separator.
    if (auto* host = editor != nullptr ? editor->getHostContext() : nullptr)
        if (const auto hostMenu = host->getContextMenuForParameter(&parameter))
        {
            const auto items = hostMenu->getEquivalentPopupMenu();
            if (items.getNumItems() > 0)
            {
                menu.addSeparator();
                for (juce::PopupMenu::MenuItemIterator item(items); item.next();)
                    menu.addItem(item.getItem());
            }
        }
    return menu;
}

bool enterTypedValue(ObloAudioParameter& parameter, EditHistory& history, const juce::String& text)
{
    const auto reading = parameter.readValueText(text);
    // An unreadable text returns here before any step is made, so the history is untouched.
    if (! reading)
        return false;
    history.performStep([&] {
        parameter.editAsUser(reading->normalised);
        return parameter.getName(0);
    });
    return true;
}

//==============================================================================
ValueEntryField::ValueEntryField(ObloAudioParameter& p, EditHistory& h, juce::Slider& knob, std::function<void()> done)
    : parameter(p), history(h), onClose(std::move(done))
{
    const auto accent = knob.findColour(juce::TooltipWindow::textColourId, true);
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xf00b100d));
    setColour(juce::TextEditor::textColourId, accent);
    setColour(juce::TextEditor::outlineColourId, accent.withAlpha(0.6f));
    setColour(juce::TextEditor::focusedOutlineColourId, accent);
    setColour(juce::TextEditor::highlightColourId, accent.withAlpha(0.35f));
    setColour(juce::CaretComponent::caretColourId, accent);
    setJustification(juce::Justification::centred);
    setFont(knob.getLookAndFeel().getSliderPopupFont(knob));
    setSelectAllWhenFocused(true);

    // The height is 1.4 font heights and the width at least 150 pixels: a 60-pixel knob with a
    // 14-pixel font gets a 150 by 20 field centred on it.
    const auto height = juce::roundToInt(getFont().getHeight() * 1.4f);
    setBounds(knob.getBounds().withSizeKeepingCentre(juce::jmax(knob.getWidth(), 150), height));
    setText(parameter.getCurrentValueAsText(), false);

    onReturnKey = [this] { applyTypedText(); };
    onEscapeKey = [this] { close(); };
    onFocusLost = [this] { close(); };
    onTextChange = [this] {
        // Once the text no longer starts with the message prefix, Return reads what was typed
        // instead of the stored text.
        if (isShowingUnreadable() && ! getText().startsWith(unreadablePrefix))
            showingUnreadable = false; // typing replaced the message
    };

    if (auto* parent = knob.getParentComponent())
    {
        parent->addAndMakeVisible(this);
        toFront(true);
        grabKeyboardFocus();
        // A field opened from a menu item opens while the menu still holds the keyboard: take
        // it again once the menu has gone.
        juce::MessageManager::callAsync([self = juce::Component::SafePointer<ValueEntryField>(this)] {
            // The SafePointer covers a field deleted before the call runs; a field that is closing
            // or already focused is left alone.
            if (self != nullptr && ! self->closing && ! self->hasKeyboardFocus(false))
            {
                if (auto* window = self->getTopLevelComponent())
                    window->toFront(true);
                self->grabKeyboardFocus();
            }
        });
    }
    juce::Desktop::getInstance().addGlobalMouseListener(&outsideClicks);
}

ValueEntryField::~ValueEntryField()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(&outsideClicks);
}

void ValueEntryField::OutsideClicks::mouseDown(const juce::MouseEvent& event)
{
    const auto* clicked = event.eventComponent;
    // Presses on the field itself or on its children keep it open.
    if (clicked != &field && ! field.isParentOf(clicked))
        field.close();
}

void ValueEntryField::applyTypedText()
{
    if (closing)
        return;
    // While the message shows, the field's own text carries the prefix, so the stored text is read
    // instead.
    const auto typed = isShowingUnreadable() ? unreadableText : getText();
    if (enterTypedValue(parameter, history, typed))
        close();
    else
        showUnreadable(typed);
}

void ValueEntryField::showUnreadable(const juce::String& typed)
{
    unreadableText = typed;
    showingUnreadable = true;
    setText(unreadablePrefix + typed, false);
    selectAll();
    juce::Timer::callAfterDelay(unreadableMessageMs, [self = juce::Component::SafePointer<ValueEntryField>(this)] {
        if (self != nullptr)
            self->showTypedAgain();
    });
}

void ValueEntryField::showTypedAgain()
{
    // Does nothing if typing already replaced the message, so the user's new text stays.
    if (! std::exchange(showingUnreadable, false))
        return;
    setText(unreadableText, false);
    selectAll();
}

void ValueEntryField::close()
{
    // Escape, focus loss and outside clicks can each call close; only the first call acts.
    if (std::exchange(closing, true))
        return;
    // The listener is removed here as well as in the destructor, so no later press reaches a
    // closing field.
    juce::Desktop::getInstance().removeGlobalMouseListener(&outsideClicks);
    setVisible(false);
    juce::MessageManager::callAsync([self = juce::Component::SafePointer<ValueEntryField>(this)] {
        if (self != nullptr && self->onClose != nullptr)
            self->onClose();
    });
}

} // namespace vantrel
