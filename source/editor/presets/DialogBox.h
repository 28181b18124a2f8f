#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel.h"

#include <functional>

// The plug-in's own modal message box: a white rounded panel centred over a
// parent, with a title, a message and a row of buttons. A click on a button
// calls the callback with the button's index, then removes the box.
//
// The box belongs to no one: it deletes itself after a click, and with its
// parent when the parent goes first (the window closing), then without
// calling the callback.
//
// A box often appears under the pointer or while a key is held: a press that
// arrives within the double-click time after it showed, or that continues a
// multiple click begun before it showed, is ignored. A box shown by a key
// press (Return in a name field) takes Return only once a key has been released
// since it showed, since a held Return repeats into it; a box shown by the
// mouse takes the first Return.
class DialogBox : public juce::Component, private juce::ComponentListener
{
public:
    // The message: wrapped at word breaks (inside a word too long for a line)
    // over as many lines as it takes, never squeezed or cut short.
    class MessageLabel : public juce::Label
    {
    public:
        void paint(juce::Graphics& g) override;
        // The height the whole text takes at this width.
        int heightFor(int width) const;

    private:
        juce::GlyphArrangement layOut(int width) const;
    };

    using Callback = std::function<void(int buttonIndex)>;

    // Shows a box over `parent` and makes it modal; returns at once. An empty
    // list of button texts shows nothing.
    enum class ShownBy
    {
        mouse,
        key
    };

    static void showModal(juce::Component& parent, const juce::String& title, const juce::String& message,
                          const juce::StringArray& buttonTexts, Callback callback,
                          ShownBy shownBy = ShownBy::key);

    DialogBox(juce::Component& parent, const juce::String& title, const juce::String& message,
              const juce::StringArray& buttonTexts, Callback callback, ShownBy shownBy = ShownBy::key);
    ~DialogBox() override;

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    bool keyStateChanged(bool isKeyDown) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    LookAndFeel lookAndFeel;
    juce::Component& parent;
    juce::Label titleLabel;
    MessageLabel messageLabel;
    juce::OwnedArray<juce::TextButton> buttons;

private:
    void componentBeingDeleted(juce::Component& component) override;
    bool isTooEarly(const juce::MouseEvent& e) const;
    void clickButton(int index, const Callback& callback);
    static juce::Component* focusToRestoreAfterwards();

    // What had the keyboard focus when the box took it.
    SafePointer<juce::Component> focusBefore;
    juce::uint32 shownAt;
    bool pressIgnored = false;
    bool keyReleasedSinceShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DialogBox)
};
