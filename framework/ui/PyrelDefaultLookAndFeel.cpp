/*
 * Draws the framework's widgets around one accent colour. The constructor fills the colour table
 * from defaultAccent, and the button, toggle, menu-highlight, combo-text and corner-handle drawing
 * ask getAccent for it, not the component, so changing accentColourId after construction recolours
 * all of them. The font getters return fixed sizes, which the draw methods then cap by the
 * widget's or row's height. Rotary knobs are drawn as a ring when they are large enough and as a
 * pointer otherwise.
 */
#include "framework/ui/PyrelDefaultLookAndFeel.h"

namespace vantrel
{
namespace
{
constexpr int unusedAccentSlotId = 0x22; // kept in the table for older skins; nothing here reads it
const juce::Colour restingHandleColour { 0xff555555 };
const juce::Colour disabledRotaryColour { 0x80808080 };
} // namespace

PyrelDefaultLookAndFeel::PyrelDefaultLookAndFeel()
{
    const juce::Colour accent { defaultAccent };
    // Black moved 0.2 of the way towards its contrast gives a dark grey for alert and tooltip
    // panels.
    const auto darkPanel = juce::Colour(0xff000000).contrasting(0.2f);

    setColour(accentColourId, accent);
    setColour(secondAccentColourId, accent);
    setColour(juce::Slider::rotarySliderFillColourId, accent.withAlpha(0.5f));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour(juce::Label::textColourId, accent.withAlpha(0.8f));
    setColour(juce::AlertWindow::backgroundColourId, darkPanel);
    setColour(juce::AlertWindow::outlineColourId, juce::Colour(0xff000000));
    setColour(juce::TooltipWindow::backgroundColourId, darkPanel);
    setColour(juce::TooltipWindow::textColourId, juce::Colour(0xffffffff));
    setColour(juce::TextButton::textColourOnId, accent);
    setColour(juce::TextButton::buttonOnColourId, accent);
    setColour(juce::ScrollBar::thumbColourId, accent);
    setColour(juce::ScrollBar::backgroundColourId, accent.withAlpha(0.4f));
    setColour(unusedAccentSlotId, accent);
}

juce::Colour PyrelDefaultLookAndFeel::getAccent() const
{
    // Looked up here, never on the component, so a product's accent reaches every widget.
    return isColourSpecified(accentColourId) ? findColour(accentColourId) : juce::Colour(0xff000000);
}

//==============================================================================
void PyrelDefaultLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                   bool isHighlighted, bool isDown)
{
    // Only an outline is drawn and the background colour argument is ignored; pressing darkens the
    // outline and hovering brightens it.
    auto outline = getAccent();
    if (isDown)
        outline = outline.darker(0.4f);
    else if (isHighlighted)
        outline = outline.brighter(0.4f);

    g.setColour(outline);
    g.drawRoundedRectangle(button.getLocalBounds().toFloat(), 8.0f, 2.0f);
}

juce::Font PyrelDefaultLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // The height is 60% of the button's, capped at 15; a 20 px button gets 12 and a 30 px button
    // gets 15.
    return juce::Font(juce::jmin(15.0f, 0.6f * (float) buttonHeight));
}

void PyrelDefaultLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool isHighlighted,
                                             bool isDown)
{
    const auto font = getTextButtonFont(button, button.getHeight());
    g.setFont(font);

    const auto accent = getAccent();
    // Hovering brightens the text more than pressing does (0.8 against 0.6).
    g.setColour(isDown ? accent.brighter(0.6f) : isHighlighted ? accent.brighter(0.8f) : accent);

    const int width = button.getWidth();
    const int height = button.getHeight();
    // Example: a 100 x 20 button with a 12 px font gives yIndent 4, fontIndent 8 and half 10, so
    // leftIndent is min(8, 2 + 5) = 7, or min(8, 2 + 2) = 4 when the button is connected on the
    // left.
    const int yIndent = juce::jmin(4, juce::roundToInt(0.3f * (float) height));
    const int fontIndent = juce::roundToInt(0.7f * font.getHeight());
    const int half = juce::jmin(width, height) / 2;
    const int leftIndent = juce::jmin(fontIndent, 2 + half / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin(fontIndent, 2 + half / (button.isConnectedOnRight() ? 4 : 2));

    g.drawFittedText(button.getButtonText(), leftIndent, yIndent, width - leftIndent - rightIndent,
                     height - 2 * yIndent, juce::Justification::centred, 2);
}

void PyrelDefaultLookAndFeel::drawCentredButtonText(juce::Graphics& g, juce::Button& button)
{
    g.drawFittedText(button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 2);
}

void PyrelDefaultLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool,
                                               bool isDown)
{
    const auto accent = getAccent();
    // Pressed shows the plain accent, on shows a brighter accent and off shows mid grey; a
    // disabled button halves the alpha of both outline and text.
    auto outline = isDown ? accent : button.getToggleState() ? accent.brighter(0.5f) : juce::Colour(0xff808080);
    if (! button.isEnabled())
        outline = outline.withMultipliedAlpha(0.5f);

    g.setColour(outline);
    g.drawRect(button.getLocalBounds(), 1);

    auto text = button.findColour(juce::ToggleButton::textColourId);
    if (! button.isEnabled())
        text = text.withMultipliedAlpha(0.5f);

    g.setColour(text);
    // The font is 75% of the button height, capped at 15; the highlight flag does not change
    // anything.
    g.setFont(juce::Font(juce::jmin(15.0f, 0.75f * (float) button.getHeight())));
    drawCentredButtonText(g, button);
}

//==============================================================================
void PyrelDefaultLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent& bubble,
                                         const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    drawBubbleShape(g, bubble, tip, body, 5.0f, 1.0f);
}

void PyrelDefaultLookAndFeel::drawBubbleShape(juce::Graphics& g, juce::BubbleComponent& bubble,
                                              juce::Point<float> tip, juce::Rectangle<float> body,
                                              float cornerSize, float outlineThickness)
{
    // The arrow base is a fifth of the body's smaller side, capped at 20; a 60 x 30 body gets 6.
    const float arrowBase = juce::jmin(0.2f * body.getWidth(), 0.2f * body.getHeight(), 20.0f);

    juce::Path path;
    // The body is inset by half the outline so the stroke stays inside it, and the bounds are
    // grown by a 1 x 1 rectangle at the tip so the arrow can reach it.
    path.addBubble(body.reduced(0.5f * outlineThickness),
                   body.getUnion(juce::Rectangle<float>(tip.x, tip.y, 1.0f, 1.0f)), tip, cornerSize, arrowBase);

    g.setColour(bubble.findColour(juce::BubbleComponent::backgroundColourId));
    g.fillPath(path);
    g.setColour(bubble.findColour(juce::BubbleComponent::outlineColourId));
    g.strokePath(path, juce::PathStrokeType(outlineThickness));
}

//==============================================================================
void PyrelDefaultLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                bool isSeparator, bool isActive, bool isHighlighted,
                                                bool isTicked, bool hasSubMenu, const juce::String& text,
                                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // A dark line over a light one reads as an engraved groove on any background.
        auto r = area.reduced(5, 0);
        // The separator is drawn just above the middle of the row, inset 5 px at each side; in a
        // 10 px row the dark line falls on row 4 and the light one on row 5.
        r.removeFromTop(r.getHeight() / 2 - 1);
        g.setColour(juce::Colour(0x33000000));
        g.fillRect(r.removeFromTop(1));
        g.setColour(juce::Colour(0x66ffffff));
        g.fillRect(r.removeFromTop(1));
        return;
    }

    // A colour passed in by the caller overrides the table's text colour.
    auto colour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(1);

    if (isHighlighted)
    {
        const auto accent = getAccent();
        g.setColour(accent);
        g.fillRect(r);
        // On the accent fill the text switches to whichever of black or white contrasts most.
        colour = accent.contrasting(1.0f);
    }

    if (! isActive)
        colour = colour.withMultipliedAlpha(0.3f);

    auto font = getPopupMenuFont();
    // The 40-point menu font is capped at the row height divided by 1.3, so a 40 px row draws it
    // at about 30.8.
    const float maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);

    // A column 5/4 of the row height wide (limited to the row width) and inset by 3 is taken for
    // the icon or tick even when there is neither, so item texts line up.
    auto iconArea = r.removeFromLeft(juce::jmin(r.getWidth(), r.getHeight() * 5 / 4)).reduced(3);
    if (icon != nullptr)
    {
        icon->drawWithin(g, iconArea.toFloat(),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape(1.0f);
        g.setColour(colour);
        // The tick keeps its proportions while it is fitted into the icon column.
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea.toFloat(), true));
    }

    g.setColour(colour);

    if (hasSubMenu)
    {
        // The submenu arrow is a right-pointing triangle half the font's ascent tall, taken from
        // the right end of the row and centred vertically.
        const float arrow = 0.5f * font.getAscent();
        const float x = (float) r.removeFromRight(juce::jmin(r.getWidth(), (int) arrow)).getX();
        const float centreY = (float) r.getCentreY();

        juce::Path triangle;
        triangle.addTriangle(x, centreY - arrow / 2, x, centreY + arrow / 2, x + arrow / 2, centreY);
        g.fillPath(triangle);
    }

    r.removeFromRight(3);
    g.setFont(font);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        // The shortcut is drawn at the right of the same area as the text, at three quarters of
        // its height and slightly narrowed.
        small.setHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font PyrelDefaultLookAndFeel::getPopupMenuFont()
{
    return juce::Font(40.0f);
}

void PyrelDefaultLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool, int, int& idealWidth,
                                                        int& idealHeight)
{
    // Separators are as tall as items: the menu keeps an even rhythm when it is scaled.
    const auto font = getPopupMenuFont();
    // The height is 1.2 times the font, clamped to 18..40; the 40-point font gives 48, so 40 is
    // used. Two heights are added to the width to leave room for the icon column and the arrow.
    idealHeight = juce::jlimit(18, 40, juce::roundToInt(font.getHeight() * 1.2f));
    idealWidth = (int) std::ceil(font.getStringWidthFloat(text)) + 2 * idealHeight;
}

//==============================================================================
void PyrelDefaultLookAndFeel::drawComboBox(juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
}

juce::Font PyrelDefaultLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return juce::Font(30.0f);
}

void PyrelDefaultLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label covers the whole box in the accent colour and centred, because drawComboBox draws
    // nothing and there is no arrow area to avoid.
    label.setColour(juce::Label::textColourId, getAccent());
    label.setJustificationType(juce::Justification::centred);
    label.setBounds(box.getLocalBounds());
    label.setFont(getComboBoxFont(box));
}

void PyrelDefaultLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const auto font = label.getFont();
    // Only the text is drawn, inside the label's border; it may use as many lines as whole font
    // heights fit, at least one, so a 40 px area with a 14 px font allows 2.
    const auto area = label.getBorderSize().subtractedFrom(label.getLocalBounds());

    g.setColour(label.findColour(juce::Label::textColourId));
    g.setFont(font);
    g.drawFittedText(label.getText(), area, label.getJustificationType(),
                     juce::jmax(1, (int) ((float) area.getHeight() / font.getHeight())),
                     label.getMinimumHorizontalScale());
}

juce::Font PyrelDefaultLookAndFeel::getLabelFont(juce::Label&)
{
    return juce::Font(14.0f);
}

//==============================================================================
void PyrelDefaultLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float startAngle, float endAngle,
                                               juce::Slider& slider)
{
    // The radius is half the smaller side less a 5 px margin; a 60 x 50 knob gets 20.
    const float radius = (float) (juce::jmin(width / 2, height / 2) - 5);
    const float centreX = (float) x + (float) width / 2.0f;
    const float centreY = (float) y + (float) height / 2.0f;
    const juce::Rectangle<float> square(centreX - radius, centreY - radius, 2 * radius, 2 * radius);

    // A bipolar ("uni") knob fills from the middle of its travel.
    float arcStart = startAngle;
    float arcEnd = startAngle + (endAngle - startAngle) * sliderPos;
    if ((bool) slider.getProperties()["uni"])
    {
        // A "uni" knob's arc runs from mid-travel towards the value. With a -2.5..2.5 range and a
        // position of 0.75, it runs from 0 to 1.25; below 0.5 it runs backwards. arcEnd ends at
        // the same angle as for a plain knob, so the pointer is the same either way.
        arcStart = (startAngle + endAngle) / 2.0f;
        arcEnd = arcStart + (endAngle - startAngle) * (sliderPos - 0.5f);
    }

    const bool enabled = slider.isEnabled();
    const bool lit = enabled && slider.isMouseOverOrDragging();
    // The fill is fully opaque while the mouse is over the knob or dragging it, 0.8 otherwise, and
    // brightened by 0.2 in both cases.
    const auto fill = slider.findColour(juce::Slider::rotarySliderFillColourId).withAlpha(lit ? 1.0f : 0.8f)
                          .brighter(0.2f);

    if (radius > 10.0f)
    {
        juce::Path arc;
        // The arc is a ring whose inner edge lies at 70% of the radius.
        arc.addPieSegment(square, arcStart, arcEnd, 0.7f);
        g.setColour(enabled ? fill : disabledRotaryColour);
        g.fillPath(arc);

        juce::Path track;
        track.addPieSegment(square, startAngle, endAngle, 0.7f);
        track.closeSubPath();
        // The full-travel track is filled at 26/255 alpha (about 10%) behind the value arc, then
        // outlined 2 px wide when lit, 1.2 px normally and 0.3 px when disabled.
        g.setColour(fill.withAlpha((juce::uint8) 26));
        g.fillPath(track);

        g.setColour(enabled ? slider.findColour(juce::Slider::rotarySliderOutlineColourId) : disabledRotaryColour);
        g.strokePath(track, juce::PathStrokeType(! enabled ? 0.3f : lit ? 2.0f : 1.2f));
    }
    else
    {
        juce::Path pointer;
        pointer.addEllipse(-0.8f * radius, -0.8f * radius, 1.6f * radius, 1.6f * radius);
        // The circle is replaced by its stroked outline, so the fill paints a ring instead of a
        // disc. The line added next points straight up, so rotating it by arcEnd about the origin
        // and then moving it to the centre aims it at the value.
        juce::PathStrokeType(0.1f * radius).createStrokedPath(pointer, pointer);
        pointer.addLineSegment(juce::Line<float>(0.0f, 0.0f, 0.0f, -0.8f * radius), 0.2f * radius);

        g.setColour(enabled ? fill : disabledRotaryColour);
        g.fillPath(pointer, juce::AffineTransform::rotation(arcEnd).translated(centreX, centreY));
    }
}

//==============================================================================
void PyrelDefaultLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver,
                                                bool isMouseDragging)
{
    g.setColour(isMouseOver || isMouseDragging ? getAccent() : restingHandleColour);

    // The line width is a tenth of the handle's smaller side. i takes the values 0, 0.3, 0.6 and
    // 0.9, giving four parallel diagonals from the bottom edge to the right edge; the first runs
    // from the bottom-left to the top-right corner.
    const float thickness = 0.1f * (float) juce::jmin(w, h);
    for (float i = 0.0f; i < 1.0f; i += 0.3f)
        g.drawLine((float) w * i, (float) h + 1.0f, (float) w + 1.0f, (float) h * i, thickness);
}
} // namespace vantrel
