#pragma once

// Stand-ins for the window's listeners in tests without a window, so that the
// processor's change messages and notices are really sent and can be counted.

#include "WendrosilAudioProcessor.h"
#include "presets/PresetChangeListener.h"

#include <juce_events/juce_events.h>

// Stands in for the preset bar, which hears of every change on the message
// thread: counts what it hears, the notices that the preset became modified
// apart, and notes any call that comes off the message thread.
struct PresetBarStandIn : PresetChangeListener
{
    int notifications = 0;
    int modifiedNotices = 0;
    bool calledOffMessageThread = false;

    void onPresetChanged(PresetInfo) override { note(); }
    void onPresetModifiedStateChanged(bool isModified) override
    {
        note();
        modifiedNotices += isModified ? 1 : 0;
    }
    void onPresetFavouriteStateChanged(PresetInfo) override { note(); }
    void onPresetListChanged() override { note(); }

private:
    void note()
    {
        ++notifications;
        calledOffMessageThread |= !juce::MessageManager::existsAndIsCurrentThread();
    }
};

// Stands in for the curve editor, which listens to the spectrum feed and to
// the equaliser's bands while the window is open, and counts their messages.
// Opening and closing the window adds and removes it on the message thread.
class CurveEditorStandIn : public juce::ChangeListener
{
public:
    explicit CurveEditorStandIn(WendrosilAudioProcessor& processorToWatch, bool openAtOnce = false)
        : processor(processorToWatch)
    {
        if (openAtOnce)
            toggle();
    }

    ~CurveEditorStandIn() override
    {
        if (isOpen)
            toggle();
    }

    // Opens the window when closed, closes it when open.
    void toggle()
    {
        isOpen = !isOpen;
        for (juce::ChangeBroadcaster* broadcaster : broadcasters())
        {
            if (isOpen)
                broadcaster->addChangeListener(this);
            else
                broadcaster->removeChangeListener(this);
        }
    }

    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++messages; }

    int messages = 0;

private:
    juce::Array<juce::ChangeBroadcaster*> broadcasters()
    {
        juce::Array<juce::ChangeBroadcaster*> all{&processor.spectrogramData};
        for (auto* band : processor.curveEQ.broadcasters)
            all.add(band);
        return all;
    }

    WendrosilAudioProcessor& processor;
    bool isOpen = false;
};
