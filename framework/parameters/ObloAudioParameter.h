#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/parameters/PopupDisplayComponent.h"

namespace vantrel
{

/**
    The framework's host parameter: a normalised value (0..1) with a real-value range, value
    callbacks that feed the engine, listeners and bound controls that follow the value on the
    message thread, and a value popup next to a bound slider.

    Threads: setValue() may run on any thread, the host's audio thread included; it stores the
    value in an atomic, calls the value callbacks in place and raises an atomic "refresh pending"
    flag. Nothing else happens there. Listeners, bound controls and the juce::Value mirror are
    only touched on the message thread, by dispatchPendingUpdate() (which the plugin state's
    timer calls), so several changes between two dispatches give one refresh.
*/
class ObloAudioParameter : public juce::AudioProcessorParameterWithID,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener,
                           public juce::MouseListener,
                           public juce::Value::Listener
{
public:
    /** Told about value changes on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Message thread; once per dispatched refresh and once when added. */
        virtual void parameterChanged(ObloAudioParameter* parameter) = 0;
        virtual void contextMenuItemChosen(ObloAudioParameter*, int /*itemId*/) {}
        /** Message thread; the user changed the value through a bound control (a drag, the
            wheel, a double-click reset, a click). Host automation and loads never call it. */
        virtual void parameterEditedByUser(ObloAudioParameter*) {}
    };

    /** Real-value range (start, end, interval, skew); the default is given in real units. */
    ObloAudioParameter(const juce::String& parameterID, const juce::String& name, float defaultReal,
                       float start, float end, float interval, float skew);
    ~ObloAudioParameter() override;

    //==============================================================================
    /** Normalised value, 0..1 (not clamped). Any thread, lock-free. */
    float getValue() const override;

    /** Any thread, lock-free, never allocates: ignored while locked or when equal to the current
        value; otherwise stores it, calls every value callback with getRealValue() on the
        calling thread and marks the parameter for a refresh on the message thread. */
    void setValue(float newValue) override;

    float getDefaultValue() const override;
    juce::String getName(int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;

    /** Text of any normalised value, as the current value's text would read at that value (the
        kind decides, see textForValue); shortened to maximumStringLength characters when that is
        above 0, never into another number (fitValueText). Hosts ask for other values than the current one (automation points, tooltips). Any
        thread. */
    juce::String getText(float normalisedValue, int maximumStringLength) const override;

    /** What a value text reads as: the normalised value, clamped into 0..1, and whether the text
        named a value outside the range. */
    struct TextReading
    {
        float normalised = 0.0f;
        bool outsideRange = false;
        /** The number the kind's text should show for it (milliseconds, hertz, percent, dry
            share); not a number when the text names no number ("on", a choice). */
        double shownNumber = 0.0;
    };

    /** Reads what getText writes and what people type (case and spaces ignored; the kinds take
        their numbers with or without unit: "150", "150 ms", "8 khz", "70/30", "55.6%", "on").
        The value is settled so that getText shows the number read. None when the text cannot
        be read. Any thread; changes nothing. */
    std::optional<TextReading> readValueText(const juce::String& text) const;

    /** The normalised value of a typed or written text (see readValueText); the current value
        when the text cannot be read. Any thread. */
    float getValueForText(const juce::String& text) const override;

    //==============================================================================
    /** How a value shows as one plain number in the unit of its text, for hosts that carry
        values as numbers (LV2 control ports): "10.0 ms" is 10 (ms), "55.6%" is 55.6 (%),
        "70/30" is 30 (the wet share, %), "12000.00 hz" is 12000 (Hz), "On" is 1. */
    /** The unit a display number is in; none for a switch or a plain number. */
    enum class DisplayUnit
    {
        none,
        milliseconds,
        percent,
        hertz
    };

    struct DisplayScale
    {
        double minimum = 0.0;
        double maximum = 1.0;
        DisplayUnit unit = DisplayUnit::none;
        /** The number moves on a logarithmic scale as the knob turns. */
        bool logarithmic = false;
        /** A switch: above 0 is on, 0 and below off (as LV2 reads a toggled port). */
        bool toggled = false;
        /** Only whole numbers are meant. */
        bool integer = false;
        /** Numbers a host may offer by their value texts (the ends, the middle, the default). */
        std::vector<double> labelledNumbers;
    };

    /** The kind's display scale. Any thread. */
    virtual DisplayScale getDisplayScale() const;

    /** The display number of a normalised value, unrounded. Any thread. */
    virtual double displayNumberAt(float normalised) const;

    /** The normalised value (clamped into 0..1) of a display number: what its value text reads
        as before the last-digit settling of readValueText. Any thread; never allocates, so the
        audio thread may convert port values with it. */
    float normalisedAtDisplayNumber(double number) const { return readingOfDisplayNumber(number).normalised; }

    bool isOrientationInverted() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;
    Category getCategory() const override;

    //==============================================================================
    /** Value in the parameter's own units (ms, Hz, fraction). Any thread. */
    virtual float getRealValue() const;

    /** Binds a combo box; with sync it follows the value and shows its text. Message thread. */
    virtual void attachComboBox(juce::ComboBox* box, bool sync);
    /** Binds a second combo box that shows the same item. Message thread. */
    virtual void attachSecondComboBox(juce::ComboBox* box);

    /** Binds a slider: it takes the range, skew and current value; user moves reach the host
        with gestures; hovering shows the value popup. Message thread. */
    void attachSlider(juce::Slider* slider);
    /** Binds a toggle button: on when the value is not 0; clicks reach the host. Message thread. */
    void attachButton(juce::Button* button);
    /** Unbinds every control; call before a bound control is deleted. A drag of the bound slider
        that is still going on ends its gesture here, so the host never keeps the parameter
        touched. Message thread. */
    void detachControls();

    /** One user edit, as a control makes it: begin gesture, setValue, tell the host, end
        gesture (touch and latch automation record it). Message thread. */
    void setValueAsUserEdit(float normalised);

    /** setValueAsUserEdit, and the listeners hear of it as of an edit through a control
        (parameterEditedByUser): a typed value, a menu's "Default value". Message thread. */
    void editAsUser(float normalised);

    /** True while a drag of the bound slider goes on (between its start and end). Message
        thread. */
    bool isDragGestureOpen() const noexcept { return dragGestureOpen; }

    /** Replaces the real-value range; with a bound slider the slider follows and every value
        callback is called. Construction or message thread. */
    void setRange(float start, float end, float interval, float skew);
    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }

    /** Sets the default and the value to it (normalised), without callbacks or refresh.
        For constructors only. */
    void setDefaultValue(float normalised);

    /** The real value rounded to the nearest integer. */
    int getIndex() const;

    /** "<name>: <value text>", or the combo box's text in place of the value text, followed by
        what popupSuffix adds. */
    juce::String getPopupText() const;

    /** Text the value popup adds after the value (an editor's extra figure); empty by default.
        Set and cleared by the editor that binds the slider. Message thread. */
    std::function<juce::String()> popupSuffix;

    /** Shows the popup's text again, if the popup is open (popupSuffix has news). Message thread. */
    void refreshPopup();

    /** Appends unless present, then calls its parameterChanged at once. Message thread. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** Appends a value callback. Call before the parameter is shared with other threads (the
        list is read without a lock by setValue). */
    void addValueCallback(std::function<void(float)> callback);

    /** Runs the pending refresh, if any: listeners last to first, then the bound controls and the
        juce::Value mirror. Message thread. Returns whether a refresh was pending. */
    bool dispatchPendingUpdate();

    /** The value popup while the mouse is over the bound slider, else null. Message thread. */
    const PopupDisplayComponent* getPopup() const noexcept { return popup.get(); }

    /** True while a refresh waits for the message thread. Any thread. */
    bool isRefreshPending() const noexcept { return refreshPending.load(std::memory_order_acquire); }

    //==============================================================================
    /** Control handlers (message thread). */
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button*) override {}
    void comboBoxChanged(juce::ComboBox* box) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void valueChanged(juce::Value&) override {}

    //==============================================================================
    const juce::String parameterID;

    bool showValuePopup = true;
    /** User edits of this parameter mark the loaded preset as modified (the plugin state's
        isPresetModified); off for a switch that is no part of a sound, such as bypass. */
    bool editsMarkPresetModified = true;
    juce::StringArray choices;
    bool isChoice = false;
    bool comboIdsFromOne = false;

    /** Called on the message thread whenever the parameter gains a listener or a bound control:
        from then on someone needs dispatchPendingUpdate() to run. Set
        once, before the parameter is shared; the plugin state starts its refresh timer here. */
    std::function<void()> onRefreshesNeeded;

    /** While set, setValue does nothing. Any thread. */
    std::atomic<bool> locked { false };
    /** Set while the parameter moves its own controls or a refresh is pending; control callbacks
        skip their work while it is set, so a refresh never echoes back to the host.
        Written by setValue (any thread) and the control handlers (message thread). */
    std::atomic<bool> updatingControls { false };
    /** Value changes schedule the refresh of controls and listeners. */
    std::atomic<bool> syncControls { true };

protected:
    /** The kind's text of a normalised value, without length limit. The base writes the real
        value with two decimals, or the choice at that index; at the current value on the
        message thread a disabled slider reads "Disabled" and a bound combo box its own text. */
    virtual juce::String textForValue(float normalised) const;

    /** The kind's reading of a compact text (compactValueText: lower case, no spaces), before
        settling. The base reads a choice's name or a real value in the range's units. */
    virtual std::optional<TextReading> readCompactText(const juce::String& compact) const;

    /** Whether a text of this kind shows `number` (a reading's shownNumber) to its decimals. */
    virtual bool textShowsReading(const juce::String& text, double number) const;

    /** Reading of a value in the units of the range (clamped into it). */
    TextReading readingOfRealValue(double real) const;

    /** Reading of a display number (see getDisplayScale). The base reads a real value. Never
        allocates. */
    virtual TextReading readingOfDisplayNumber(double number) const;


private:
    int comboIdForValue() const;
    void refreshBoundControls();
    void showPopupFor(juce::Slider& target);
    void callValueCallbacks();
    void markRefreshPending() noexcept;
    void refreshesNeeded();

    juce::Slider* slider = nullptr;
    juce::Button* button = nullptr;
    juce::ComboBox* comboBox = nullptr;
    juce::ComboBox* secondComboBox = nullptr;
    std::unique_ptr<PopupDisplayComponent> popup;
    /** Between sliderDragStarted and sliderDragEnded (or detachControls). Message thread. */
    bool dragGestureOpen = false;

    std::atomic<float> defaultValue { 0.0f };
    /** The authoritative normalised value: written by setValue on any thread, read anywhere. */
    std::atomic<float> normalisedValue { 0.0f };
    /** Raised by setValue (any thread), taken by dispatchPendingUpdate (message thread). */
    std::atomic<bool> refreshPending { false };

    /** Mirror of the value for JUCE value bindings. Message thread only. */
    juce::Value value;
    juce::NormalisableRange<float> range;
    juce::Array<Listener*> listeners;
    juce::Array<std::function<void(float)>> valueCallbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ObloAudioParameter)
};

} // namespace vantrel
