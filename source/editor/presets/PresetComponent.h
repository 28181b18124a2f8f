#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel.h"
#include "presets/PresetChangeListener.h"
#include "presets/PresetException.h"

#include <memory>

class PresetManager;
class SavePresetDialog;

// The preset bar: previous / next, the current preset's name (a click opens
// the preset list), search (opens the list with a search field over the name)
// and save (opens the save dialog). Follows every notification of the preset
// model and calls it for every preset action.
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
    bool canModalEventBeSentToComponent(const juce::Component* target) override;

    void onPresetChanged(PresetInfo preset) override;
    void onPresetModifiedStateChanged(bool isModified) override;
    void onPresetListChanged() override;
    void onPresetFavouriteStateChanged(PresetInfo preset) override;

    // Rebuilds the list from the presets and the search text; an open list
    // closes and reopens with the new content.
    void populateList();
    // Shows the list below the bar.
    void showPopupMenu();

    // The region of a point in the bar's own coordinates.
    Region regionAt(juce::Point<float> position) const;

    LookAndFeel lookAndFeel;
    PresetManager& presetManager;
    juce::TextEditor searchField;
    juce::Path previousIcon, nextIcon, searchIcon, saveIcon;
    int hoveredRegion = None;
    std::unique_ptr<SavePresetDialog> saveDialog;
    juce::PopupMenu popupMenu;
    bool isMenuShowing = false;

private:
    void setHoveredRegion(juce::Point<float> position);
    // The current preset's name, and " *" after it when it is modified.
    void drawPresetName(juce::Graphics& g, juce::Rectangle<int> area) const;
    void stepPreset(int offset);
    // Shows a failed load or favourite change in a message box over the editor.
    void showFailure(const juce::String& title, const PresetException& failure);
    void openSaveDialog();
    void openSearch();
    void closeSearch();
    void showPendingList();
    void rebuildOpenList();
    // How far the rows of a list window are scrolled, in pixels; and scrolls
    // the open list that far from its top.
    int scrollOffsetOf(const juce::Component& list) const;
    void scrollListBy(int pixels);
    // Scrolls the open list so that the current preset's row shows.
    void bringCurrentRowIntoView();
    void onListResult(int result, int generation);
    juce::Component* findEditor() const;

    // The window of the list on screen, once shown; gone when it closes.
    SafePointer<juce::Component> openList;
    // Counts the lists shown, so that a closed list's late result does not
    // mark a newer one as closed.
    int listGeneration = 0;
    // At most one reopening is pending at a time, whatever asks for it.
    bool reshowPending = false;
    bool rebuildPending = false;
    bool reshowRestoresSearch = false;
    // Where the list being reopened was scrolled to, and the search text the
    // open list was made for.
    int reshowScroll = 0;
    juce::String shownFilter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetComponent)
};
