#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetException.h"
#include "presets/PresetInfo.h"

#include <functional>

class PresetManager;

// One row of the preset list: a delete button (user presets only; the first
// click arms it, the second deletes), a favourite star and the preset's name
// (a click chooses the preset, closing the list with its id as the result).
class PopupMenuItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    PopupMenuItemComponent(PresetManager& presetManager, const PresetInfo& preset, bool isCurrentPreset);
    ~PopupMenuItemComponent() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void getIdealSize(int& idealWidth, int& idealHeight) override;

    PresetManager& presetManager;
    PresetInfo preset;
    bool isCurrentPreset;
    bool deleteArmed = false;

    // Called by a press on the name just before the row chooses its preset
    // and the list closes under the pointer.
    std::function<void()> onChoose;
    // Called with the failure when the star's change could not be written.
    std::function<void(const PresetException&)> onFailure;

    static juce::Path s_trashIcon;
    static juce::Path s_starOutlineIcon;
    static juce::Path s_starFillIcon;

private:
    void setDeleteArmed(bool shouldBeArmed);
    // The strips of the list where its scroll arrows show, in the row's coordinates.
    juce::RectangleList<int> scrollArrowAreas() const;
    bool isUnderScrollArrow(juce::Point<float> position) const;
    void updateArrowHover(juce::Point<float> position);
    void clipToList(juce::Graphics& g);

    // The pointer rests on this row where a scroll arrow covers it.
    bool pointerUnderArrow = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupMenuItemComponent)
};
