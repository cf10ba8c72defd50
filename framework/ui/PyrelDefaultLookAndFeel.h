#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel
{
class PluginState;

/** The framework's default style: one accent colour for text, outlines, highlights and the
    corner handle; flat outlined buttons; large popup-menu items that shrink with a scaled editor;
    a rounded value bubble.

    Everything here runs on the message thread. The colour table is written by the constructors
    (and by a product that changes its accent right after construction) and only read afterwards.
*/
class PyrelDefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Colour IDs shared with the controls that look them up. */
    enum ColourIds
    {
        accentColourId = 0xD56D,       ///< text, outlines, highlights, the corner handle
        secondAccentColourId = 0xD56E  ///< hover glow of image buttons whose property "Colour2" is true
    };

    /** The accent every colour of the table is derived from. */
    static constexpr juce::uint32 defaultAccent = 0xffe5cc84;

    PyrelDefaultLookAndFeel();

    /** The plugin state that owns this object, or null until it is given one. */
    PluginState* getState() const noexcept { return state; }
    /** Called by the product before it hands this object to its plugin state
        (PluginState::setLookAndFeel), which takes ownership but does not call this. */
    void setState(PluginState* owner) noexcept { state = owner; }

    /** The accent as this look and feel holds it (not as a component overrides it);
        opaque black when the table has no accent. */
    juce::Colour getAccent() const;

    // Buttons
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    // Value bubble
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;

    // Popup menus
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;

    // Combo boxes and labels
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawLabel(juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont(juce::Label&) override;

    // Knobs without images
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float startAngle, float endAngle, juce::Slider&) override;

    // Editor corner handle
    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

protected:
    /** Draws a button's text centred in the whole button, in at most two lines. */
    static void drawCentredButtonText(juce::Graphics&, juce::Button&);

    /** The value bubble: a rounded body with an arrow to the tip, filled and outlined with the
        bubble's BubbleComponent colours; the outline lies inside the body. */
    static void drawBubbleShape(juce::Graphics&, juce::BubbleComponent&, juce::Point<float> tip,
                                juce::Rectangle<float> body, float cornerSize, float outlineThickness);

private:
    PluginState* state = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PyrelDefaultLookAndFeel)
};
} // namespace vantrel
