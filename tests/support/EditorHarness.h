#pragma once

// One harness for every editor test: a real processor and the window its
// createEditor returns, on the desktop with a real peer. Mouse and key events
// go through the peer in the window's coordinates, so hit-testing, the scale
// transform and overlays take part; positions are given in the interface's
// own 1035 x 831 layout coordinates and scaled to the window here. Pixels are
// read from snapshots at layout coordinates.

#include "ResizableEditor.h"
#include "WendrosilAudioProcessor.h"
#include "WendrosilAudioProcessorEditor.h"
#include "support/WaitFor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <stdexcept>
#include <utility>

class EditorHarness
{
public:
    static constexpr double c_sampleRate = 48000.0;
    static constexpr int c_blockSize = 512;

    // Builds and prepares a processor and opens its window on the desktop.
    EditorHarness()
    {
        movePointerAway();
        processorInstance = std::make_unique<WendrosilAudioProcessor>();
        processorInstance->setPlayConfigDetails(2, 2, c_sampleRate, c_blockSize);
        processorInstance->prepareToPlay(c_sampleRate, c_blockSize);
        openEditor();
    }

    ~EditorHarness()
    {
        closeEditor();
        processorInstance->releaseResources();
        processorInstance.reset();
    }

    EditorHarness(const EditorHarness&) = delete;
    EditorHarness& operator=(const EditorHarness&) = delete;

    WendrosilAudioProcessor& processor() { return *processorInstance; }
    bool isOpen() const { return windowInstance != nullptr; }

    // The host-facing window (the scaling shell).
    ResizableEditor& window()
    {
        if (windowInstance == nullptr)
            throw std::logic_error("the editor is closed");
        return *windowInstance;
    }

    // The interface inside the window, in layout coordinates.
    WendrosilAudioProcessorEditor& editor()
    {
        return *dynamic_cast<WendrosilAudioProcessorEditor*>(window().getContent());
    }

    juce::ComponentPeer& peer()
    {
        auto* p = window().getPeer();
        if (p == nullptr)
            throw std::logic_error("the window has no peer");
        return *p;
    }

    // Opens the window as a host does: createEditor, then onto the desktop.
    void openEditor()
    {
        closeEditor();
        auto* created = processorInstance->createEditorIfNeeded();
        windowInstance.reset(dynamic_cast<ResizableEditor*>(created));
        if (windowInstance == nullptr)
        {
            delete created;
            throw std::logic_error("createEditor did not return a ResizableEditor");
        }
        windowInstance->setTopLeftPosition(0, 0);
        windowInstance->addToDesktop(0);
        windowInstance->setVisible(true);
        pump(50);
    }

    // Closes the window as a host does; the processor lives on.
    void closeEditor()
    {
        if (windowInstance == nullptr)
            return;
        windowInstance->removeFromDesktop();
        windowInstance.reset();
        pump(20);
    }

    // Resizes the window as the host or the corner does (through the constrainer
    // when constrained is true).
    void resizeWindow(int width, int height, bool constrained = false)
    {
        if (constrained)
            window().setBoundsConstrained(window().getBounds().withSize(width, height));
        else
            window().setSize(width, height);
        pump(20);
    }

    // A layout position in the window's (and so the peer's) coordinates.
    juce::Point<float> toWindow(juce::Point<float> layoutPosition)
    {
        return layoutPosition.transformedBy(editor().getTransform());
    }

    void mouseMove(juce::Point<float> at, juce::ModifierKeys keys = {}) { send(at, keys); }
    void mouseDown(juce::Point<float> at, juce::ModifierKeys keys = {}) { send(at, withButton(keys)); }
    void mouseDrag(juce::Point<float> at, juce::ModifierKeys keys = {}) { send(at, withButton(keys)); }
    void mouseUp(juce::Point<float> at, juce::ModifierKeys keys = {}) { send(at, keys); }

    // Move there, press and release, then let the double-click time pass so the
    // next click is a single one again.
    void click(juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        mouseMove(at, keys);
        mouseDown(at, keys);
        mouseUp(at, keys);
        advanceClock(1000);
        pump(10);
    }

    void doubleClick(juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        mouseMove(at, keys);
        mouseDown(at, keys);
        mouseUp(at, keys);
        mouseDown(at, keys);
        mouseUp(at, keys);
        advanceClock(1000);
        pump(10);
    }

    // Press at `from`, drag in `steps` even steps to `to`, release there.
    void drag(juce::Point<float> from, juce::Point<float> to, int steps = 10, juce::ModifierKeys keys = {})
    {
        mouseMove(from, keys);
        mouseDown(from, keys);
        for (int i = 1; i <= steps; ++i)
            mouseDrag(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)), keys);
        mouseUp(to, keys);
        advanceClock(1000);
        pump(10);
    }

    // One wheel event; deltaY 50.0f / 256.0f is one notch of an X11 wheel.
    void wheel(juce::Point<float> at, float deltaY, bool isSmooth = false, juce::ModifierKeys keys = {})
    {
        mouseMove(at, keys);
        juce::MouseWheelDetails details{};
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = isSmooth;
        details.isInertial = false;
        juce::ModifierKeys::currentModifiers = keys;
        peer().handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, toWindow(at), nextTime(),
                                details);
        pump(10);
    }

    // A key press to the focused component (or the window).
    bool keyPress(const juce::KeyPress& key)
    {
        juce::ModifierKeys::currentModifiers = key.getModifiers();
        const auto used = peer().handleKeyPress(key);
        pump(10);
        return used;
    }

    // Runs the message loop for the given time.
    static void pump(int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    // Runs the message loop until condition() holds (false only when a hang
    // deadline passes first).
    template <typename Condition> static bool pumpUntil(Condition&& condition)
    {
        return wait_for::pumpUntil(std::forward<Condition>(condition));
    }

    // The interface as drawn, at layout coordinates (scale 1).
    juce::Image snapshot()
    {
        auto& content = editor();
        return content.createComponentSnapshot(content.getLocalBounds(), true, 1.0f);
    }

    // The whole window as drawn, at window coordinates.
    juce::Image windowSnapshot()
    {
        return window().createComponentSnapshot(window().getLocalBounds(), true, 1.0f);
    }

    static juce::Colour pixel(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y); }

    // Whether b holds a's pixels.
    static bool sameImages(const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    }

    // The centre of a component of the interface, in layout coordinates.
    juce::Point<float> centreOf(const juce::Component& component)
    {
        return editor().getLocalPoint(&component, component.getLocalBounds().toFloat().getCentre());
    }

    // Moves the event clock on, so that the next press does not count as a
    // further click of the last one (for press sequences sent one by one).
    void advanceClock(int milliseconds) { clock += milliseconds; }

    // The real pointer rests in the screen's far corner, away from the
    // window: X reports the real pointer to a window mapped under it, and
    // those events would mix with the ones a test sends.
    static void movePointerAway()
    {
        const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
        juce::Desktop::setMousePosition(area.getBottomRight() - juce::Point<int>(1, 1));
    }

private:
    static juce::ModifierKeys withButton(juce::ModifierKeys keys)
    {
        return keys.isAnyMouseButtonDown() ? keys : keys.withFlags(juce::ModifierKeys::leftButtonModifier);
    }

    void send(juce::Point<float> at, juce::ModifierKeys keys)
    {
        juce::ModifierKeys::currentModifiers = keys;
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, toWindow(at), keys,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, nextTime());
    }

    // Event times run on a clock of their own, so that double-clicks and
    // separate clicks do not depend on how fast the test runs.
    juce::int64 nextTime() { return clock += 5; }

    std::unique_ptr<WendrosilAudioProcessor> processorInstance;
    std::unique_ptr<ResizableEditor> windowInstance;
    juce::int64 clock = juce::Time::currentTimeMillis();
};
