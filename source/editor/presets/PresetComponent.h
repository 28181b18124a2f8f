#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel.h"
#include "presets/PresetChangeListener.h"

class PresetManager;

// The preset bar: previous / next, the current preset's name (opening the
// list), search and save. Follows the preset model's notifications.
class PresetComponent : public juce::Component, public PresetChangeListener
{
public:
    enum Region
    {
        None = 0,
        Previous = 1,
        Next = 2,
        Name = 3,
        Search = 4,
        Save = 5
    };

    explicit PresetComponent(PresetManager& presetManager);
    ~PresetComponent() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void inputAttemptWhenModal() override;

    void onPresetChanged(PresetInfo preset) override;
    void onPresetModifiedStateChanged(bool isModified) override;
    void onPresetListChanged() override;
    void onPresetFavouriteStateChanged(PresetInfo preset) override;

    // Rebuilds the list from the presets and the search text.
    void populateList();
    // Shows the list below the bar.
    void showPopupMenu();

    LookAndFeel lookAndFeel;
    PresetManager& presetManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetComponent)
};
