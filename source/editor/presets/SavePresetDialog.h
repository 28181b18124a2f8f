#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "DialogBox.h"

class PresetComponent;

// The modal panel in which the user names the current settings and saves them
// as a user preset: checks the name, asks before overwriting, writes the
// preset file, registers the preset with the preset model and makes it
// current. The preset bar owns it; resetting the bar's saveDialog closes it.
class SavePresetDialog : public juce::Component, public juce::Timer
{
public:
    SavePresetDialog(juce::Component& parent, PresetComponent& presetComponent, const juce::String& name);
    ~SavePresetDialog() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Checks the entered name, then saves, asks or refuses.
    void onSaveButtonClicked();
    // Saves under the entered name and closes the dialog.
    void doSave();

    juce::Component& parent;
    PresetComponent& presetComponent;
    juce::Label titleLabel;
    juce::TextEditor nameEditor;
    juce::TextButton saveButton;
    juce::TextButton cancelButton;

private:
    // Why a name (not empty, not listed yet) cannot be a preset file's name;
    // empty when it can.
    static juce::String refusalOfFileName(const juce::String& name);
    // The name as it will be saved: the field's text without surrounding spaces.
    juce::String enteredName() const;
    void showMessage(const juce::String& message, const juce::StringArray& buttonTexts,
                     std::function<void(int)> callback);
    void writePresetAndMakeCurrent(const juce::String& name);
    void close();
    void saveBy(DialogBox::ShownBy trigger);

    // What asked for the save in progress: a box it shows waits for the key to
    // come up only when a key asked.
    DialogBox::ShownBy saveTrigger = DialogBox::ShownBy::key;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SavePresetDialog)
};
