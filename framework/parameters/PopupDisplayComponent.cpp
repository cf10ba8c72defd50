/*
 * Shows a text in a bubble that points at a target component, keeping the bubble inside its
 * parent. updatePosition stores the text and lets BubbleComponent place the bubble from
 * getContentSize. keepInsideParent then moves it into the parent and re-aims the arrow, and paint
 * draws the outline and arrow before paintContent draws the text.
 */
#include "framework/parameters/PopupDisplayComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantrel
{

namespace
{
// Sliders take their popup font from their look and feel; any other target gets 15-point bold.
juce::Font popupFontFor(juce::Component& target)
{
    if (auto* slider = dynamic_cast<juce::Slider*>(&target))
        return target.getLookAndFeel().getSliderPopupFont(*slider);
    return juce::Font(15.0f, juce::Font::bold);
}
} // namespace

PopupDisplayComponent::PopupDisplayComponent(juce::Component* targetComponent)
    : target(targetComponent), font(popupFontFor(*targetComponent))
{
    setAlwaysOnTop(true);
    // Only sliders restrict placement; other targets keep BubbleComponent's default placements.
    if (auto* slider = dynamic_cast<juce::Slider*>(target))
        setAllowedPlacement(target->getLookAndFeel().getSliderPopupPlacement(*slider));
    setLookAndFeel(&target->getLookAndFeel());
}

juce::Component* PopupDisplayComponent::findOwnerFor(juce::Component& target)
{
    auto* owner = target.getParentComponent();
    // Climbs until the owner's parent is the editor. If the target sits directly in the editor,
    // the loop stops at the editor itself.
    if (auto* editor = target.findParentComponentOfClass<juce::AudioProcessorEditor>())
        while (owner != nullptr && owner != editor && owner->getParentComponent() != editor)
            owner = owner->getParentComponent();
    return owner;
}

void PopupDisplayComponent::updatePosition(const juce::String& newText)
{
    text = newText;
    // BubbleComponent sizes and places the bubble from getContentSize, with the arrow spanning the
    // 10-pixel gap.
    juce::BubbleComponent::setPosition(target, distanceFromTarget, distanceFromTarget);
    keepInsideParent();
    repaint();
}

void PopupDisplayComponent::keepInsideParent()
{
    const auto placed = getBounds();
    auto* parent = getParentComponent();
    if (parent == nullptr)
    {
        arrowTip = {};
        return;
    }

    // BubbleComponent put the arrow's tip on the target's edge that faces the bubble.
    const auto aim = parent->getLocalArea(target, target->getLocalBounds());
    juce::Point<int> tip;
    // The tip sits at the centre of the target edge that faces the bubble: above, below, left, or
    // otherwise right.
    if (placed.getBottom() <= aim.getY())
        tip = { aim.getCentreX(), aim.getY() };
    else if (placed.getY() >= aim.getBottom())
        tip = { aim.getCentreX(), aim.getBottom() };
    else if (placed.getRight() <= aim.getX())
        tip = { aim.getX(), aim.getCentreY() };
    else
        tip = { aim.getRight(), aim.getCentreY() };

    const auto inside = placed.constrainedWithin(parent->getLocalBounds());
    setBounds(inside);

    // The arrow leaves the body along the side that faces the target, away from its rounded
    // corners.
    const auto body = getLocalBounds().reduced(distanceFromTarget);
    // Half the body's shorter side keeps the arrow off the rounded corners. For an 80 by 30 body
    // starting at x 10, margin 15 clamps x into 25..75. jmax keeps the upper bound from falling
    // below the lower bound.
    const int margin = juce::jmin(body.getWidth(), body.getHeight()) / 2;
    const auto along = [margin](int value, int start, int end) {
        return juce::jlimit(start + margin, juce::jmax(start + margin, end - margin), value);
    };
    arrowTip = tip - inside.getPosition();
    // A tip above or below the body slides along x; otherwise it slides along y.
    if (arrowTip.y < body.getY() || arrowTip.y > body.getBottom())
        arrowTip.x = along(arrowTip.x, body.getX(), body.getRight());
    else
        arrowTip.y = along(arrowTip.y, body.getY(), body.getBottom());
}

void PopupDisplayComponent::paint(juce::Graphics& g)
{
    // BubbleComponent's own paint, with the arrow where keepInsideParent aimed it.
    const auto body = getLocalBounds().reduced(distanceFromTarget);
    getLookAndFeel().drawBubble(g, *this, arrowTip.toFloat(), body.toFloat());
    // Clipping and the moved origin let paintContent draw in body coordinates from 0,0.
    g.reduceClipRegion(body);
    g.setOrigin(body.getPosition());
    paintContent(g, body.getWidth(), body.getHeight());
}

void PopupDisplayComponent::getContentSize(int& width, int& height)
{
    // Side margins grow with the font, so a large bubble keeps its proportions.
    width = (int) std::ceil(font.getStringWidthFloat(text) + juce::jmax(12.0f, 0.6f * font.getHeight()));
    height = (int) (font.getHeight() * 1.5f);
}

void PopupDisplayComponent::paintContent(juce::Graphics& g, int width, int height)
{
    g.setFont(font);
    // The tooltip text colour is looked up from the target and its parents.
    g.setColour(target->findColour(juce::TooltipWindow::textColourId, true));
    g.drawFittedText(text, 0, 0, width, height, juce::Justification::centred, 1);
}

} // namespace vantrel
