#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether anybody can see the plug-in's window. A host may hide the window, or
// the window it sits in, instead of closing the view (the view then lives on,
// unseen), and other windows may cover it whole. While it cannot be seen the
// window's animated parts stop their timers and paint nothing; showing it again
// makes the window system ask for its picture, and that first paint brings
// every part back at once. Message thread only.
class ViewVisibility
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The window can no longer be seen (false) or can be seen again (true).
        virtual void viewVisibilityChanged(bool canBeSeen) = 0;
    };

    // `view` is any component inside the window: the top-level component of
    // the window it lies on is the one asked about.
    explicit ViewVisibility(juce::Component& view);

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    bool canBeSeen() const noexcept { return seen; }

    // For a part that runs anyway (a timer tick): asks the window system
    // whether the window can still be seen and tells every listener when it
    // no longer can. Nothing is asked before `minimumIntervalMs` has passed
    // since the last question.
    void check(double minimumIntervalMs);

    // For every paint of the window: a paint while the window was unseen
    // means it may show again; the listeners hear of it once the window
    // system agrees (a part may repaint itself while hidden).
    void windowPainted();

private:
    // True also where the component is on no window of its own (painted into
    // an image) or no window system can tell.
    bool windowCanBeSeen() const;
    void setSeen(bool isSeen);

    juce::Component& view;
    juce::ListenerList<Listener> listeners;
    bool seen = true;
    double lastCheckMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE(ViewVisibility)
};
