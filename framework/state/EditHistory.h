#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <vector>

#include "framework/parameters/ObloAudioParameter.h"
#include "framework/state/StateSnapshot.h"

namespace vantrel
{

class PluginState;

/**
    The user's own changes as steps that can be taken back (undo) and done again (redo).

    A step is one drag of a control, one burst of wheel notches (edits of one parameter with
    less than burstPauseMs between them), one double-click reset, or whatever runs inside one
    performStep (a typed value, a preset load, Init). Steps record every parameter's value, the
    preset's names and file and its modified mark before and after; taking a step back or doing
    it again sets each parameter that differs as a user edit, inside a gesture of its own, so the
    host records it like a turn of the knob. Host automation and host restores are not steps:
    they never come through a control or performStep.

    Message thread only. Parameter values are read through their atomics; nothing here is
    touched by the audio thread.
*/
class EditHistory : private ObloAudioParameter::Listener, private juce::Timer
{
public:
    /** Steps kept at least (more while they are few in memory). */
    static constexpr int minimumSteps = 64;
    /** A pause this long between wheel notches (or other edits outside a drag) ends a step. */
    static constexpr int burstPauseMs = 500;

    /** Listens to every parameter of the state; create once the parameters are registered. */
    explicit EditHistory(PluginState& state);
    ~EditHistory() override;

    /** Runs `change` as one step and names it with what `change` returns ("Load Vocal Plate");
        an edit still open is closed first. A change that alters nothing leaves no step. */
    void performStep(const std::function<juce::String()>& change);

    /** Runs `toggle` now as one step whose undo and redo run it again (switching A and B). */
    void performToggleStep(const juce::String& name, std::function<void()> toggle);

    /** Takes the last step back, or does the last step taken back again; false when there is
        none. An edit still open (a wheel burst) is closed first, so it is the one undone. */
    bool undo();
    bool redo();
    bool canUndo();
    bool canRedo();
    /** The name of the step undo or redo would take ("Size"), empty when none. */
    juce::String getUndoName();
    juce::String getRedoName();

    /** Ends the edit being recorded now (a drag's or a burst's), making it a step. */
    void closeOpenEdit();

private:
    struct SnapshotStep;
    struct ToggleStep;

    /** An edit of one parameter through its control, recorded until it ends. */
    struct OpenEdit
    {
        ObloAudioParameter* parameter = nullptr;
        StateSnapshot before;
        bool duringDrag = false;
        juce::uint32 lastEditMs = 0;
    };

    StateSnapshot take() const { return StateSnapshot::of(state); }
    void apply(const StateSnapshot& snapshot);
    void push(juce::UndoableAction* step, const juce::String& name);
    /** closeOpenEdit, when the edit that ends it has already changed `editedNow`. */
    void closeOpenEditBefore(ObloAudioParameter* editedNow);

    void parameterChanged(ObloAudioParameter* parameter) override;
    void parameterEditedByUser(ObloAudioParameter* parameter) override;
    void timerCallback() override;

    PluginState& state;
    juce::UndoManager manager { 4 * minimumSteps, minimumSteps };
    /** Each parameter's value before the edit now open: follows every refresh outside it. */
    std::vector<float> settledValues;
    std::optional<OpenEdit> openEdit;
    /** Set while a step runs or is applied: the edits it makes are not recorded on their own. */
    bool changingItself = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EditHistory)
};

} // namespace vantrel
