#pragma once

// Shared by the editor, panel, knob, look-and-feel and preset-menu tests: shows a component in a
// real (Xvfb) window, finds what it holds and drives it with mouse events through the window's
// peer, the way the operating system delivers them.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/MessageLoop.h"

namespace tz5test
{
/** Paints a component (and its children) into an ARGB image at its own size. */
inline juce::Image paintToImage(juce::Component& component, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()), juce::jmax(1, component.getHeight()),
                      true);
    juce::Graphics g(image);
    g.fillAll(background);
    component.paintEntireComponent(g, true);
    return image;
}

/** The first component of type `Wanted` in `parent` and its children, depth first. */
template <typename Wanted>
Wanted* findInside(juce::Component* parent)
{
    if (parent == nullptr)
        return nullptr;
    if (auto* wanted = dynamic_cast<Wanted*>(parent))
        return wanted;
    for (auto* child : parent->getChildren())
        if (auto* wanted = findInside<Wanted>(child))
            return wanted;
    return nullptr;
}

/** A component on the (virtual) desktop and a mouse that talks to it through its peer.
    Positions are in the window's own pixels. Each event is stamped a little later than the
    last, so presses far apart in the script are never taken as double clicks. */
class DesktopMouse
{
public:
    explicit DesktopMouse(juce::Component& window) : component(window)
    {
        if (! component.isOnDesktop())
        {
            component.setTopLeftPosition(0, 0);
            component.addToDesktop(juce::ComponentPeer::windowIsTemporary);
            ownsDesktopPlace = true;
        }
        component.setVisible(true);
        pumpMessages();
        leave(); // wherever an earlier test left the pointer, nothing starts out hovered
    }

    ~DesktopMouse()
    {
        release();
        if (ownsDesktopPlace && component.isOnDesktop())
            component.removeFromDesktop();
    }

    /** Keyboard modifiers (Shift, Ctrl...) held from now on, in every event until changed. */
    void holdKeys(juce::ModifierKeys keys) { heldKeys = keys; }

    void move(juce::Point<float> p) { send(p, {}); }
    void press(juce::Point<float> p, bool rightButton = false)
    {
        pressedMods = juce::ModifierKeys(rightButton ? juce::ModifierKeys::rightButtonModifier
                                                     : juce::ModifierKeys::leftButtonModifier);
        send(p, pressedMods);
    }

    /** One notch of the mouse wheel at p (positive: away from the user). */
    void wheel(juce::Point<float> p, float deltaY)
    {
        move(p);
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        clock += 20;
        peer().handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, p, clock, details);
    }
    void drag(juce::Point<float> p) { send(p, pressedMods); }
    void release(juce::Point<float> p) { pressedMods = {}; send(p, {}); }
    void release()
    {
        if (pressedMods.isAnyMouseButtonDown())
            release(lastPosition);
    }

    void click(juce::Point<float> p, bool rightButton = false)
    {
        move(p);
        press(p, rightButton);
        release(p);
    }

    void doubleClick(juce::Point<float> p)
    {
        move(p);
        press(p);
        release(p);
        clock += 50;
        press(p);
        release(p);
        clock += 1000; // the next press is a fresh click
    }

    /** Drag from a to b in a few steps, then release at b. */
    void dragFromTo(juce::Point<float> a, juce::Point<float> b, int steps = 8)
    {
        move(a);
        press(a);
        for (int i = 1; i <= steps; ++i)
            drag(a + (b - a) * ((float) i / (float) steps));
        release(b);
        clock += 1000;
    }

    /** Moves the mouse far outside the window, so everything under it gets its exit. */
    void leave() { move({ -500.0f, -500.0f }); }

    juce::ComponentPeer& peer() const
    {
        auto* p = component.getPeer();
        jassert(p != nullptr);
        return *p;
    }

private:
    void send(juce::Point<float> p, juce::ModifierKeys mods)
    {
        // JUCE asks the X server where the pointer really is to decide what is under the mouse
        // (hover states, isMouseOver), so the real pointer goes wherever no button is held; the
        // motion events the server sends back are handled before the next event is injected.
        const bool wasDown = lastMods.isAnyMouseButtonDown();
        if (! wasDown)
            warpPointerTo(p);

        clock += 20;
        lastPosition = p;
        lastMods = mods;
        mods = mods.withFlags(heldKeys.getRawFlags());
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, clock);

        if (wasDown && ! mods.isAnyMouseButtonDown())
            warpPointerTo(p);
    }

    void warpPointerTo(juce::Point<float> p)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        source.setScreenPosition(peer().localToGlobal(p));
        juce::Desktop::getMousePosition(); // a round trip: the server has moved the pointer
        pumpMessages();
    }

    juce::Component& component;
    bool ownsDesktopPlace = false;
    juce::ModifierKeys pressedMods, lastMods, heldKeys;
    juce::Point<float> lastPosition;
    juce::int64 clock = juce::Time::currentTimeMillis();
};
/** What a plug-in host does: a window whose first child is the processor's editor, following
    the editor's size. */
class HostWindow : public juce::Component
{
public:
    explicit HostWindow(juce::AudioProcessor& p) : editor(p.createEditorIfNeeded())
    {
        addAndMakeVisible(*editor);
        setSize(editor->getWidth(), editor->getHeight());
    }
    void childBoundsChanged(juce::Component* child) override { setSize(child->getWidth(), child->getHeight()); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace tz5test
