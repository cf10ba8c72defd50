#include "framework/state/EditHistory.h"

#include "framework/state/PluginState.h"

#include <utility>

namespace vantrel
{

namespace
{
constexpr int closeCheckMs = 50;
} // namespace

/** Done once already when recorded; undo and redo restore the snapshots. */
struct EditHistory::SnapshotStep : public juce::UndoableAction
{
    SnapshotStep(EditHistory& h, StateSnapshot b, StateSnapshot a) : history(h), before(std::move(b)), after(std::move(a)) {}

    bool perform() override
    {
        if (std::exchange(recorded, false))
            return true;
        history.apply(after);
        return true;
    }
    bool undo() override
    {
        history.apply(before);
        return true;
    }
    int getSizeInUnits() override { return 1; }

    EditHistory& history;
    const StateSnapshot before, after;
    bool recorded = true;
};

/** Its own inverse: perform, undo and redo all run the toggle. */
struct EditHistory::ToggleStep : public juce::UndoableAction
{
    ToggleStep(EditHistory& h, std::function<void()> t) : history(h), toggle(std::move(t)) {}

    bool perform() override { return run(); }
    bool undo() override { return run(); }
    int getSizeInUnits() override { return 1; }

    bool run()
    {
        const auto wasChanging = std::exchange(history.changingItself, true);
        toggle();
        history.changingItself = wasChanging;
        history.settledValues = history.take().values;
        return true;
    }

    EditHistory& history;
    std::function<void()> toggle;
};

//==============================================================================
EditHistory::EditHistory(PluginState& s) : state(s)
{
    settledValues = take().values;
    for (auto* p : state.parameters)
        p->addListener(this);
}

EditHistory::~EditHistory()
{
    stopTimer();
    for (auto* p : state.parameters)
        p->removeListener(this);
}

void EditHistory::apply(const StateSnapshot& snapshot)
{
    const auto wasChanging = std::exchange(changingItself, true);
    snapshot.applyTo(state);
    settledValues = take().values;
    changingItself = wasChanging;
}

void EditHistory::push(juce::UndoableAction* step, const juce::String& name)
{
    manager.beginNewTransaction(name);
    manager.perform(step, name);
    manager.beginNewTransaction();
}

//==============================================================================
void EditHistory::performStep(const std::function<juce::String()>& change)
{
    closeOpenEdit();
    auto before = take();
    const auto wasChanging = std::exchange(changingItself, true);
    const auto name = change();
    changingItself = wasChanging;
    auto after = take();
    settledValues = after.values;
    if (after != before)
        push(new SnapshotStep(*this, std::move(before), std::move(after)), name);
}

void EditHistory::performToggleStep(const juce::String& name, std::function<void()> toggle)
{
    closeOpenEdit();
    push(new ToggleStep(*this, std::move(toggle)), name);
}

bool EditHistory::undo()
{
    closeOpenEdit();
    return manager.undo();
}

bool EditHistory::redo()
{
    closeOpenEdit();
    return manager.redo();
}

bool EditHistory::canUndo()
{
    return openEdit.has_value() || manager.canUndo();
}

bool EditHistory::canRedo()
{
    return ! openEdit.has_value() && manager.canRedo();
}

juce::String EditHistory::getUndoName()
{
    if (openEdit)
        return openEdit->parameter->getName(0);
    return manager.canUndo() ? manager.getUndoDescription() : juce::String();
}

juce::String EditHistory::getRedoName()
{
    return canRedo() ? manager.getRedoDescription() : juce::String();
}

void EditHistory::closeOpenEdit()
{
    closeOpenEditBefore(nullptr);
}

void EditHistory::closeOpenEditBefore(ObloAudioParameter* editedNow)
{
    if (! openEdit)
        return;
    auto edit = std::move(*openEdit);
    openEdit.reset();
    stopTimer();

    // A parameter whose edit is what ends this one already holds its new value; this step ends
    // before that edit.
    auto after = take();
    const int index = state.parameters.indexOf(editedNow);
    if (index >= 0 && (size_t) index < after.values.size())
        after.values[(size_t) index] = settledValues[(size_t) index];
    settledValues = after.values;
    // A drag that ends where it started changed nothing worth a step.
    if (after.values != edit.before.values)
        push(new SnapshotStep(*this, std::move(edit.before), std::move(after)), edit.parameter->getName(0));
}

//==============================================================================
void EditHistory::parameterChanged(ObloAudioParameter* parameter)
{
    // Host automation, restores and our own steps all end here; the parameter being edited
    // keeps the value it had before its edit.
    if (openEdit && openEdit->parameter == parameter)
        return;
    const int index = state.parameters.indexOf(parameter);
    if (index >= 0 && (size_t) index < settledValues.size())
        settledValues[(size_t) index] = parameter->getValue();
}

void EditHistory::parameterEditedByUser(ObloAudioParameter* parameter)
{
    if (changingItself)
        return;

    // The wheel wraps each notch in a drag gesture of its own; only a held button makes a drag.
    const bool dragging = parameter->isDragGestureOpen() && juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    if (openEdit && (openEdit->parameter != parameter || openEdit->duringDrag != dragging))
        closeOpenEditBefore(parameter);

    if (! openEdit)
    {
        // The state hears of the edit after this listener (listeners run last added first), so
        // names and mark are still those from before it.
        OpenEdit edit;
        edit.parameter = parameter;
        edit.before = take();
        edit.before.values = settledValues;
        edit.duringDrag = dragging;
        openEdit = std::move(edit);
        startTimer(closeCheckMs);
    }
    openEdit->lastEditMs = juce::Time::getMillisecondCounter();
}

void EditHistory::timerCallback()
{
    if (! openEdit)
    {
        stopTimer();
        return;
    }
    const bool ended = openEdit->duringDrag
                           ? ! openEdit->parameter->isDragGestureOpen()
                           : juce::Time::getMillisecondCounter() - openEdit->lastEditMs >= (juce::uint32) burstPauseMs;
    if (ended)
        closeOpenEdit();
}

} // namespace vantrel
