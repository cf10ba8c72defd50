#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "framework/parameters/ObloAudioParameter.h"

namespace vantrel
{

class EditHistory;

/** What a right-click on a knob bound to `parameter` offers, each item acting itself: "Enter
    value…" (calls enterValue), "Default value" (one step of the history) and, when the editor's
    host offers them (JUCE's host context: automation lanes, MIDI learn), the host's own items
    for the parameter below a separator. `editor` may be null. Message thread. */
juce::PopupMenu createKnobMenu(ObloAudioParameter& parameter, EditHistory& history,
                               const juce::AudioProcessorEditor* editor, std::function<void()> enterValue);

/** Sets the value a typed text names ("150 ms", "8 khz", "70/30", "55.6%") as one step of the
    history, as a user edit the host records; false, changing nothing, when the text cannot be
    read. Message thread. */
bool enterTypedValue(ObloAudioParameter& parameter, EditHistory& history, const juce::String& text);

/**
    The inline field of "Enter value…": opens over a knob with the keyboard focus, showing the
    value's text, all selected. Return sets the value typed and closes; a text it cannot read
    changes nothing and the field says so for a moment ("Cannot read: abc"), then shows the text
    again to be corrected. Escape, a click anywhere outside it and the loss of the focus close it
    without a change. Closing runs onClose later on the message thread, never inside the field's
    own callbacks, so onClose may delete it. Message thread only.
*/
class ValueEntryField : public juce::TextEditor
{
public:
    /** Placed in the knob's parent over the knob; the knob and parameter must outlive it. */
    ValueEntryField(ObloAudioParameter& parameter, EditHistory& history, juce::Slider& knob, std::function<void()> onClose);
    ~ValueEntryField() override;

    /** How long the field says that it cannot read a text. */
    static constexpr int unreadableMessageMs = 1500;

    /** True while the field says that it cannot read the text typed. */
    bool isShowingUnreadable() const noexcept { return showingUnreadable; }

    /** What Return does: sets the value typed and closes, or says that the text is unreadable. */
    void applyTypedText();

private:
    /** Closes the field on a press of the mouse outside it, wherever on the desktop. */
    struct OutsideClicks : public juce::MouseListener
    {
        explicit OutsideClicks(ValueEntryField& f) : field(f) {}
        void mouseDown(const juce::MouseEvent&) override;
        ValueEntryField& field;
    };

    void close();
    void showUnreadable(const juce::String& typed);
    void showTypedAgain();

    ObloAudioParameter& parameter;
    EditHistory& history;
    std::function<void()> onClose;
    OutsideClicks outsideClicks { *this };
    /** The unreadable text while the field names it. */
    juce::String unreadableText;
    bool showingUnreadable = false;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ValueEntryField)
};

} // namespace vantrel
