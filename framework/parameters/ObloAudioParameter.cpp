/*
 * Keeps a host parameter's value in an atomic normalised float. setValue writes it from any
 * thread, calls the value callbacks in place and raises a refresh flag. dispatchPendingUpdate, on
 * the message thread, takes that flag and brings the listeners, the bound controls and the
 * juce::Value mirror up to date. Bound sliders, buttons and combo boxes send user edits back
 * through setValue and the host notification, while updatingControls keeps the parameter's own
 * control updates from echoing back as edits. Text goes both ways: textForValue writes it, and
 * readValueText reads it, then nudges the result until the written text shows the number read. A
 * bound slider also gets a hover value popup and a double-click reset.
 */
#include "framework/parameters/ObloAudioParameter.h"

#include "framework/core/ReverseListenerList.h"
#include "framework/parameters/ValueText.h"

#include <cmath>
#include <limits>

namespace vantrel
{

// The range is set before the default, because the default arrives in real units and is normalised
// through the range. No slider is bound yet, so setRange calls no callbacks here.
ObloAudioParameter::ObloAudioParameter(const juce::String& id, const juce::String& displayName,
                                       float defaultReal, float start, float end, float interval,
                                       float skew)
    : juce::AudioProcessorParameterWithID(juce::ParameterID { id }, displayName), parameterID(id)
{
    setRange(start, end, interval, skew);
    setDefaultValue(range.convertTo0to1(defaultReal));
    value.addListener(this);
    // Room for 32 callbacks is reserved, so adding up to that many does not reallocate the array.
    valueCallbacks.ensureStorageAllocated(32);
}

ObloAudioParameter::~ObloAudioParameter()
{
    popup.reset();
    value.removeListener(this);
}

//==============================================================================
float ObloAudioParameter::getValue() const
{
    return normalisedValue.load(std::memory_order_relaxed);
}

void ObloAudioParameter::setValue(float newValue)
{
    // A locked parameter ignores every write, host writes included.
    if (locked.load(std::memory_order_relaxed))
        return;
    // An unchanged value returns early, with no callbacks and no refresh, so a host that repeats a
    // value costs nothing.
    if (normalisedValue.load(std::memory_order_relaxed) == newValue)
        return;

    // Raised before the store, so control callbacks fired by the coming refresh see it and do not
    // write the value back.
    updatingControls.store(true, std::memory_order_relaxed);
    normalisedValue.store(newValue, std::memory_order_relaxed);
    callValueCallbacks();

    // With syncControls off (a combo box bound without sync), no refresh is scheduled, and
    // listeners and controls hear nothing of this change.
    if (syncControls.load(std::memory_order_relaxed))
        markRefreshPending();
}

void ObloAudioParameter::callValueCallbacks()
{
    // Called in place: copying a std::function may allocate, and this runs on the audio thread.
    const auto real = getRealValue();
    for (int i = 0; i < valueCallbacks.size(); ++i)
        valueCallbacks.getReference(i)(real);
}

void ObloAudioParameter::markRefreshPending() noexcept
{
    // Release pairs with the acquire in dispatchPendingUpdate and isRefreshPending, so the new
    // value is visible once the flag is seen.
    refreshPending.store(true, std::memory_order_release);
}

float ObloAudioParameter::getDefaultValue() const
{
    return defaultValue.load(std::memory_order_relaxed);
}

juce::String ObloAudioParameter::getName(int) const { return name; }
juce::String ObloAudioParameter::getLabel() const { return {}; }
int ObloAudioParameter::getNumSteps() const { return juce::AudioProcessor::getDefaultNumParameterSteps(); }
bool ObloAudioParameter::isDiscrete() const { return false; }
bool ObloAudioParameter::isBoolean() const { return false; }
bool ObloAudioParameter::isOrientationInverted() const { return false; }
bool ObloAudioParameter::isAutomatable() const { return true; }
bool ObloAudioParameter::isMetaParameter() const { return false; }

juce::AudioProcessorParameter::Category ObloAudioParameter::getCategory() const
{
    return genericParameter;
}

juce::String ObloAudioParameter::getText(float normalised, int maximumStringLength) const
{
    return fitValueText(textForValue(normalised), maximumStringLength);
}

juce::String ObloAudioParameter::textForValue(float normalised) const
{
    // Hosts ask for texts from their own threads; the bound controls belong to the message
    // thread and may be deleted there at any time, so only that thread looks at them.
    if (normalised == getValue() && juce::MessageManager::existsAndIsCurrentThread())
    {
        // Only at the current value does a bound control shape the text, since it reflects that
        // value alone.
        if (slider != nullptr && ! slider->isEnabled())
            return "Disabled";
        if (comboBox != nullptr)
            return comboBox->getText();
    }

    // Choices are stored as real values 0..n-1, and rounding picks the nearest index: real 1.6
    // gives choice 2. An index outside the list gives an empty text.
    const auto real = range.convertFrom0to1(normalised);
    if (isChoice)
    {
        const auto index = juce::roundToInt(real);
        return juce::isPositiveAndBelow(index, choices.size()) ? choices[index] : juce::String();
    }

    // The real value with two decimals: 0.5 reads "0.50".
    return juce::String(real, 2);
}

std::optional<ObloAudioParameter::TextReading> ObloAudioParameter::readValueText(const juce::String& text) const
{
    auto reading = readCompactText(compactValueText(text));
    // A choice name (shownNumber NaN) or an out-of-range text has no number the clamped value
    // could show, so it is returned as read.
    if (! reading || reading->outsideRange || ! std::isfinite(reading->shownNumber))
        return reading;

    // Float rounding may put the text one last digit off the number read ("7999.99 hz" for
    // 8000 hz): step a few units in the last place until the kind's text shows that number.
    auto shows = [&](float v) { return v >= 0.0f && v <= 1.0f && textShowsReading(textForValue(v), reading->shownNumber); };
    if (shows(reading->normalised))
        return reading;
    float up = reading->normalised, down = reading->normalised;
    // Each step moves up and down by one representable float, nearest first and up before down at
    // equal distance. The search stops after 512 steps each way, and shows() rejects candidates
    // outside 0..1. If none matches, the first reading stands.
    for (int step = 0; step < 512; ++step)
    {
        up = std::nextafter(up, 2.0f);
        down = std::nextafter(down, -1.0f);
        for (const auto candidate : { up, down })
            if (shows(candidate))
            {
                reading->normalised = candidate;
                return reading;
            }
    }
    return reading;
}

bool ObloAudioParameter::textShowsReading(const juce::String& text, double number) const
{
    return textShowsNumber(text, number);
}

float ObloAudioParameter::getValueForText(const juce::String& text) const
{
    if (const auto reading = readValueText(text))
        return reading->normalised;
    // An unreadable text leaves the value where it is.
    return getValue();
}

std::optional<ObloAudioParameter::TextReading> ObloAudioParameter::readCompactText(const juce::String& compact) const
{
    // Choice names are compacted the same way as the input, so a typed "HALL" matches a choice
    // "Hall"; names are tried before numbers.
    if (isChoice)
        for (int i = 0; i < choices.size(); ++i)
            if (compactValueText(choices[i]) == compact)
            {
                // A choice reads as its index taken as a real value.
                auto reading = readingOfRealValue((double) i);
                reading.shownNumber = std::numeric_limits<double>::quiet_NaN(); // a name, no number
                return reading;
            }

    // Otherwise the text must be a plain number in the range's units.
    if (const auto number = readPlainNumber(compact))
        return readingOfRealValue(*number);
    return std::nullopt;
}

ObloAudioParameter::TextReading ObloAudioParameter::readingOfRealValue(double real) const
{
    TextReading reading;
    reading.shownNumber = real;
    // outsideRange uses the unclamped number, while normalised uses the clamped one: with a range
    // of 0..10, real 12 gives outsideRange true and normalised 1.
    reading.outsideRange = real < (double) range.start || real > (double) range.end;
    reading.normalised = range.convertTo0to1((float) juce::jlimit((double) range.start, (double) range.end, real));
    return reading;
}

ObloAudioParameter::TextReading ObloAudioParameter::readingOfDisplayNumber(double number) const
{
    return readingOfRealValue(number);
}

ObloAudioParameter::DisplayScale ObloAudioParameter::getDisplayScale() const
{
    // The base scale is the range's ends, linear, with no unit, not toggled and not integer.
    DisplayScale scale;
    scale.minimum = (double) range.start;
    scale.maximum = (double) range.end;
    return scale;
}

double ObloAudioParameter::displayNumberAt(float normalised) const
{
    return (double) range.convertFrom0to1(normalised);
}

//==============================================================================
float ObloAudioParameter::getRealValue() const
{
    return range.convertFrom0to1(getValue());
}

int ObloAudioParameter::getIndex() const
{
    return juce::roundToInt(range.convertFrom0to1(getValue()));
}

int ObloAudioParameter::comboIdForValue() const
{
    // With comboIdsFromOne, index 0 becomes item ID 1, since a JUCE combo box reserves ID 0 for no
    // selection.
    return getIndex() + (comboIdsFromOne ? 1 : 0);
}

juce::String ObloAudioParameter::getPopupText() const
{
    // The suffix is asked for on each call, so a popup shows the editor's current figure.
    const auto suffix = popupSuffix != nullptr ? popupSuffix() : juce::String();
    if (comboBox != nullptr)
        return name + ": " + comboBox->getText() + suffix;
    return name + ": " + getText(getValue(), 0) + suffix;
}

void ObloAudioParameter::refreshPopup()
{
    if (popup != nullptr)
        popup->updatePosition(getPopupText());
}

void ObloAudioParameter::setDefaultValue(float normalised)
{
    defaultValue.store(normalised, std::memory_order_relaxed);
    normalisedValue.store(normalised, std::memory_order_relaxed);
    // Only the mirror is set; no value callbacks or refresh run.
    value = (double) normalised;
}

void ObloAudioParameter::setRange(float start, float end, float interval, float skew)
{
    // The skew is not symmetric about the middle.
    range = juce::NormalisableRange<float>(start, end, interval, skew, false);

    // A bound slider takes the new range and position. The callbacks run because the unchanged
    // normalised value now maps to another real value.
    if (slider != nullptr)
    {
        slider->setRange(start, end, interval);
        slider->setValue(range.convertFrom0to1(getValue()), juce::dontSendNotification);
        callValueCallbacks();
    }
}

//==============================================================================
void ObloAudioParameter::addListener(Listener* listener)
{
    // Adding a listener already present does not duplicate it, but parameterChanged is still
    // called at once.
    listeners.addIfNotAlreadyThere(listener);
    listener->parameterChanged(this);
    refreshesNeeded();
}

void ObloAudioParameter::refreshesNeeded()
{
    if (onRefreshesNeeded != nullptr)
        onRefreshesNeeded();
}

void ObloAudioParameter::removeListener(Listener* listener)
{
    listeners.removeAllInstancesOf(listener);
}

void ObloAudioParameter::addValueCallback(std::function<void(float)> callback)
{
    valueCallbacks.add(std::move(callback));
}

bool ObloAudioParameter::dispatchPendingUpdate()
{
    // Taking the flag with exchange turns several setValue calls between two dispatches into one
    // refresh; a setValue during this refresh raises it again for the next one.
    if (! refreshPending.exchange(false, std::memory_order_acq_rel))
        return false;

    // Held for the whole refresh, so controls moved below do not report the change back as an
    // edit.
    updatingControls.store(true);
    callLastToFirst(listeners, [this](Listener& l) { l.parameterChanged(this); });
    refreshBoundControls();
    // The mirror is written here, on the message thread, never from setValue.
    value = (double) getValue();
    updatingControls.store(false);
    // Whatever moved the value (undo, a reset, automation, a preset), a bubble on show reads it.
    refreshPopup();
    return true;
}

void ObloAudioParameter::refreshBoundControls()
{
    const auto real = range.convertFrom0to1(getValue());

    // Only one primary control is refreshed, a slider before a button before a combo box. The
    // button is set with notification, so buttonClicked runs, finds the flag set and clears it.
    if (slider != nullptr)
        slider->setValue(real, juce::dontSendNotification);
    else if (button != nullptr)
        button->setToggleState(real != 0.0f, juce::sendNotification);
    else if (comboBox != nullptr)
        comboBox->setSelectedId(comboIdForValue(), juce::dontSendNotification);

    if (secondComboBox != nullptr)
    {
        // The button's own handler may have cleared the flag; the second box's synchronous
        // notification must still find it set so nothing is written back.
        updatingControls.store(true);
        secondComboBox->setSelectedId(comboIdForValue(), juce::sendNotificationSync);
    }
}

//==============================================================================
void ObloAudioParameter::attachSlider(juce::Slider* s)
{
    // A different slider replaces the old one: the old one is unregistered and its popup closed.
    if (slider != nullptr && slider != s)
    {
        slider->removeListener(this);
        slider->removeMouseListener(this);
        popup.reset();
    }

    showValuePopup = true;
    syncControls = true;
    slider = s;
    s->addListener(this);
    s->setName(name);
    s->setComponentID(name);
    s->addMouseListener(this, false);
    s->setNormalisableRange({ range.start, range.end, range.interval, range.skew, false });
    // Set without notification, so binding a slider is not taken as an edit.
    s->setValue(range.convertFrom0to1(getValue()), juce::dontSendNotification);
    refreshesNeeded();
}

void ObloAudioParameter::attachButton(juce::Button* b)
{
    if (button != nullptr && button != b)
    {
        button->removeListener(this);
        button->removeMouseListener(this);
    }

    syncControls = true;
    button = b;
    b->setName(name);
    b->addMouseListener(this, false);
    // The initial state is set before this parameter listens, so its own buttonClicked does not
    // take it as a click; the button's other listeners still hear it.
    b->setToggleState(getValue() != 0.0f, juce::sendNotification);
    b->addListener(this);
    refreshesNeeded();
}

void ObloAudioParameter::attachComboBox(juce::ComboBox* box, bool sync)
{
    comboBox = box;
    syncControls = sync;
    box->setName(name);
    // Without sync, the box is neither set to the value nor listened to by the mouse; it only
    // reports selections.
    if (sync)
    {
        box->addMouseListener(this, false);
        box->setSelectedId(comboIdForValue(), juce::sendNotificationSync);
    }
    box->addListener(this);
    refreshesNeeded();
}

void ObloAudioParameter::attachSecondComboBox(juce::ComboBox* box)
{
    secondComboBox = box;
    box->setName(name);
    box->addMouseListener(this, false);
    // Set before this parameter listens, so the initial selection is not taken as an edit.
    box->setSelectedId(comboIdForValue(), juce::sendNotificationSync);
    box->addListener(this);
    refreshesNeeded();
}

void ObloAudioParameter::detachControls()
{
    popup.reset(); // it points at the slider

    // The slider's drag end will never reach this parameter once it is unbound.
    if (dragGestureOpen)
    {
        dragGestureOpen = false;
        endChangeGesture();
    }

    if (slider != nullptr)
    {
        slider->removeListener(this);
        slider->removeMouseListener(this);
        slider = nullptr;
    }
    if (button != nullptr)
    {
        button->removeListener(this);
        button->removeMouseListener(this);
        button = nullptr;
    }
    // Both combo boxes are unbound the same way.
    for (auto* box : { comboBox, secondComboBox })
    {
        if (box != nullptr)
        {
            box->removeListener(this);
            box->removeMouseListener(this);
        }
    }
    comboBox = nullptr;
    secondComboBox = nullptr;
}

//==============================================================================
void ObloAudioParameter::sliderValueChanged(juce::Slider* s)
{
    // A change the parameter made itself is skipped. The flag is cleared either way, and a refresh
    // is marked so the other controls and listeners follow the slider.
    if (! updatingControls.load())
    {
        // The slider holds the real value; convertTo0to1 turns it back into the normalised one.
        const auto x = range.convertTo0to1((float) s->getValue());
        setValue(x);
        sendValueChangedMessageToListeners(x);
        if (popup != nullptr)
            popup->updatePosition(getPopupText());
        callLastToFirst(listeners, [this](Listener& l) { l.parameterEditedByUser(this); });
    }
    updatingControls.store(false);
    markRefreshPending();
}

// Gestures are never suppressed by a pending refresh: a drag only comes from the user, and a
// skipped begin would leave the host with an unbalanced end.
void ObloAudioParameter::sliderDragStarted(juce::Slider*)
{
    // The flag is cleared, so the drag's first value change is not skipped.
    dragGestureOpen = true;
    beginChangeGesture();
    updatingControls.store(false);
}

void ObloAudioParameter::sliderDragEnded(juce::Slider*)
{
    dragGestureOpen = false;
    endChangeGesture();
    updatingControls.store(false);
}

void ObloAudioParameter::setValueAsUserEdit(float normalised)
{
    // The gesture brackets a single value, so touch and latch automation record one point.
    beginChangeGesture();
    setValue(normalised);
    sendValueChangedMessageToListeners(normalised);
    endChangeGesture();
}

void ObloAudioParameter::editAsUser(float normalised)
{
    setValueAsUserEdit(normalised);
    if (popup != nullptr)
        popup->updatePosition(getPopupText());
    callLastToFirst(listeners, [this](Listener& l) { l.parameterEditedByUser(this); });
}

void ObloAudioParameter::buttonClicked(juce::Button* b)
{
    if (! updatingControls.load())
    {
        // On is real 1 and off real 0, normalised through the range: with a range of 0..1 that is
        // 1 or 0.
        const auto x = range.convertTo0to1(b->getToggleState() ? 1.0f : 0.0f);
        setValue(x);
        sendValueChangedMessageToListeners(x);
        callLastToFirst(listeners, [this](Listener& l) { l.parameterEditedByUser(this); });
    }
    updatingControls.store(false);
}

void ObloAudioParameter::comboBoxChanged(juce::ComboBox* box)
{
    if (! updatingControls.load())
    {
        // Item ID back to index: with comboIdsFromOne, ID 3 gives index 2, which the range then
        // normalises.
        const auto id = box->getSelectedId() - (comboIdsFromOne ? 1 : 0);
        setValueAsUserEdit(range.convertTo0to1((float) id));
        callLastToFirst(listeners, [this](Listener& l) { l.parameterEditedByUser(this); });
    }
    updatingControls.store(false);
}

//==============================================================================
void ObloAudioParameter::mouseEnter(const juce::MouseEvent& event)
{
    // The popup only shows when the pointer is over the slider itself and the slider is enabled.
    if (showValuePopup && slider != nullptr && event.eventComponent == slider && slider->isEnabled())
        showPopupFor(*slider);
}

void ObloAudioParameter::mouseExit(const juce::MouseEvent&)
{
    // Leaving any bound control closes the popup while a slider is bound.
    if (slider != nullptr)
        popup.reset();
}

void ObloAudioParameter::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    // Only a double-click with the left button on a bound slider resets the value.
    if (event.getNumberOfClicks() != 2 || slider == nullptr)
        return;

    // The reset is recorded as an edit: inside the drag gesture that the click has started, or
    // inside one of its own.
    const bool ownGesture = ! dragGestureOpen;
    if (ownGesture)
        beginChangeGesture();
    // The synchronous notification runs sliderValueChanged now, inside the gesture, so the host
    // gets the reset as an edit.
    slider->setValue(range.convertFrom0to1(getDefaultValue()), juce::sendNotificationSync);
    if (ownGesture)
        endChangeGesture();
}

void ObloAudioParameter::showPopupFor(juce::Slider& target)
{
    // Any open popup is closed first; when findOwnerFor finds no owner for the slider, no popup is
    // shown.
    popup.reset();
    auto* owner = PopupDisplayComponent::findOwnerFor(target);
    if (owner == nullptr)
        return;

    popup = std::make_unique<PopupDisplayComponent>(&target);
    owner->addChildComponent(*popup);
    popup->toFront(false);
    popup->updatePosition(getPopupText());
    popup->setVisible(true);
}

} // namespace vantrel
