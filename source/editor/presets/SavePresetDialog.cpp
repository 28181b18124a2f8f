#include "SavePresetDialog.h"

#include "DialogStyle.h"

#include "DialogBox.h"
#include "DoubleClickShield.h"
#include "PresetComponent.h"
#include "WendrosilAudioProcessor.h"
#include "presets/PresetManager.h"

#include <iostream>

namespace
{
constexpr int c_width = 453;
constexpr int c_height = 254;
const juce::String c_title{"Save Preset"};
const juce::String c_forbiddenCharacters{"\"#@,;:<>*^|?\\/"};
// Room for ".xml" and the temporary name the file is first written under,
// within the 255 bytes that common file systems allow.
constexpr size_t c_maximumNameBytes = 128;

const juce::Colour c_titleColour(0xFF53229A);
const juce::Colour c_purple(0xFF4E4CB8);

// Writes the text into a temporary file beside the target and moves it into
// place once it is all there. The stream reports a short write (a full disk)
// only through the file's size, so that is checked too.
bool writeWhole(const juce::File& target, const juce::String& text)
{
    const auto bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();

    juce::TemporaryFile temporary(target);
    {
        juce::FileOutputStream stream(temporary.getFile());
        if (stream.failedToOpen())
            return false;

        stream.write(bytes, size);
        stream.flush();
        if (stream.getStatus().failed() || temporary.getFile().getSize() != static_cast<juce::int64>(size))
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

void tellListeners(PresetManager& manager, const std::function<void(PresetChangeListener&)>& notify)
{
    // A listener may remove itself or others while being told.
    for (auto* listener : juce::Array<PresetChangeListener*>(manager.listeners))
        if (manager.listeners.contains(listener))
            notify(*listener);
}
} // namespace

SavePresetDialog::SavePresetDialog(juce::Component& parentToUse, PresetComponent& presetComponentToUse,
                                   const juce::String& name)
    : parent(parentToUse), presetComponent(presetComponentToUse)
{
    setOpaque(false);
    auto& barLookAndFeel = presetComponent.lookAndFeel;
    setLookAndFeel(&barLookAndFeel);

    titleLabel.setBounds(0, 31, c_width, 24);
    titleLabel.setJustificationType(juce::Justification::centredTop);
    titleLabel.setText(c_title, juce::dontSendNotification);
    titleLabel.setColour(juce::Label::textColourId, c_titleColour);
    titleLabel.setFont(juce::Font(barLookAndFeel.boldTypeface).withPointHeight(20.0f));
    addAndMakeVisible(titleLabel);

    nameEditor.setBounds(47, 100, 359, 44);
    nameEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x66D9D9D9));
    nameEditor.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    nameEditor.setColour(juce::TextEditor::highlightColourId, c_purple);
    nameEditor.setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    nameEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    nameEditor.setFont(juce::Font(barLookAndFeel.regularTypeface).withPointHeight(20.0f));
    nameEditor.setText(name, true);
    nameEditor.setTextToShowWhenEmpty("Enter Preset Name", juce::Colour(0x66000000));
    nameEditor.setMultiLine(false, true);
    nameEditor.setJustification(juce::Justification::centredLeft);
    nameEditor.selectAll();
    // The field posts its Return and Escape; by the time they arrive a message
    // box may stand over the dialog, and then they are not the dialog's.
    nameEditor.onReturnKey = [this]
    {
        if (!isCurrentlyBlockedByAnotherModalComponent())
            saveBy(DialogBox::ShownBy::key);
    };
    nameEditor.onEscapeKey = [this]
    {
        if (!isCurrentlyBlockedByAnotherModalComponent())
            close();
    };
    addAndMakeVisible(nameEditor);

    saveButton.setBounds(75, 188, 146, 31);
    DialogStyle::colourButton(saveButton, true);
    saveButton.setButtonText("SAVE");
    saveButton.onClick = [this] { saveBy(DialogBox::ShownBy::mouse); };
    // A click leaves the keys with the name field.
    saveButton.setWantsKeyboardFocus(false);
    addAndMakeVisible(saveButton);

    cancelButton.setBounds(233, 188, 146, 31);
    DialogStyle::colourButton(cancelButton, false);
    cancelButton.setButtonText("CANCEL");
    cancelButton.onClick = [this] { close(); };
    cancelButton.setWantsKeyboardFocus(false);
    addAndMakeVisible(cancelButton);

    setBounds(parent.getWidth() / 2 - c_width / 2, parent.getHeight() / 2 - c_height / 2, c_width, c_height);
    parent.addAndMakeVisible(this);

    startTimer(10);
}

SavePresetDialog::~SavePresetDialog()
{
    stopTimer();
    setLookAndFeel(nullptr);
}

void SavePresetDialog::paint(juce::Graphics& g)
{
    DialogStyle::paintPanel(g, getLocalBounds().toFloat());
}

void SavePresetDialog::resized() {}

void SavePresetDialog::timerCallback()
{
    if (!isShowing())
        return;

    stopTimer();
    nameEditor.grabKeyboardFocus();
}

void SavePresetDialog::showMessage(const juce::String& message, const juce::StringArray& buttonTexts,
                                   std::function<void(int)> callback)
{
    DialogBox::showModal(parent, c_title, message, buttonTexts, std::move(callback), saveTrigger);
}

void SavePresetDialog::saveBy(DialogBox::ShownBy trigger)
{
    saveTrigger = trigger;
    onSaveButtonClicked();
}

juce::String SavePresetDialog::enteredName() const
{
    // Spaces around a name would save a preset that looks like another, or
    // like no name at all.
    return nameEditor.getText().trim();
}

void SavePresetDialog::onSaveButtonClicked()
{
    const auto name = enteredName();
    auto& manager = presetComponent.presetManager;

    // Names compare ignoring case, so "DEFAULT" is the factory preset.
    const auto existing = manager.findPreset(name);
    if (existing.id != 0 && !existing.isUserPreset)
    {
        showMessage("A factory preset named '" + name +
                        "' already exists and cannot be overwritten. Please enter a different name.",
                    {"OK"}, nullptr);
        return;
    }

    if (existing.id != 0)
    {
        // Named as listed: that preset's file is the one written over.
        showMessage("A preset named '" + existing.name + "' already exists. Do you want to overwrite it?",
                    {"YES", "NO"},
                    [dialog = SafePointer<SavePresetDialog>(this)](int buttonIndex)
                    {
                        if (buttonIndex == 0 && dialog != nullptr)
                            dialog->doSave();
                    });
        return;
    }

    if (name.isEmpty())
    {
        showMessage("Please enter a preset name.", {"OK"}, nullptr);
        return;
    }

    const auto refusal = refusalOfFileName(name);
    if (refusal.isEmpty() && manager.getPresetFile(name) != juce::File())
    {
        doSave();
        return;
    }

    showMessage(refusal.isNotEmpty() ? refusal : juce::String("Preset name must be a valid file name."),
                {"OK"}, nullptr);
}

juce::String SavePresetDialog::refusalOfFileName(const juce::String& name)
{
    if (PresetManager::holdsControlCharacter(name))
        return "Preset name must be a valid file name, and cannot contain control characters.";

    // The characters that juce::File::createLegalFileName takes out.
    const auto legal = name.removeCharacters(c_forbiddenCharacters);
    if (legal != name)
        return "Preset name must be a valid file name, and cannot contain the character '" +
               juce::String::charToString(name.removeCharacters(legal)[0]) + "'.";

    // File systems limit a file name's bytes, not its characters.
    if (name.getNumBytesAsUTF8() > c_maximumNameBytes)
        return "Preset name is too long: it can take at most " + juce::String(c_maximumNameBytes) +
               " bytes, and a character beyond plain ASCII takes two to four.";

    // The file must be the folder, the name and ".xml", and lie directly in
    // the folder, as the preset model reads it back.
    if (juce::File::createLegalFileName(name) != name)
        return "Preset name must be a valid file name.";
    return {};
}

void SavePresetDialog::doSave()
{
    try
    {
        writePresetAndMakeCurrent(enteredName());
    }
    catch (const PresetException& failure)
    {
        // Over the window, in the plug-in's own box, which hands the keys back
        // to the name field when it closes. The message, not what(): what() is
        // UTF-8 bytes, which a juce::String made from a char pointer would take
        // as one character each.
        DialogBox::showModal(parent, "Problem whilst saving preset", failure.message, {"OK"}, nullptr,
                             saveTrigger);
        return;
    }

    // The press that saved may be the first of a double-click; its second
    // press must not reach what the closing dialog uncovers.
    DoubleClickShield::coverLatestPress(parent);
    close();
}

void SavePresetDialog::writePresetAndMakeCurrent(const juce::String& name)
{
    auto& manager = presetComponent.presetManager;

    const auto folder = manager.getPresetDirectory();
    if (!folder.exists())
    {
        const auto result = folder.createDirectory();
        if (result.failed())
            throw PresetException("Failed to create preset directory '" + folder.getFullPathName() +
                                  "' : " + result.getErrorMessage());
    }

    // An overwrite writes the listed preset's own file, whatever the letter
    // case typed, so that what was saved is what loads under the listed name.
    const auto listed = manager.findPreset(name);
    const auto fileName = listed.id != 0 ? listed.name : name;
    const auto file = manager.getPresetFile(fileName);
    const auto shownPath = file != juce::File() ? file.getFullPathName()
                                                : folder.getFullPathName() +
                                                      juce::File::getSeparatorString() + fileName + ".xml";

    if (file == juce::File())
        throw PresetException("Couldn't write to file '" + shownPath + "'");

    std::cout << "Saving " << shownPath << std::endl;

    // copyState writes every parameter's current value into the tree first.
    const auto state = manager.processor.parameterState->copyState();
    const auto document = state.createXml();
    if (document == nullptr || !writeWhole(file, document->toString()))
        throw PresetException("Couldn't write to file '" + shownPath + "'");

    if (listed.id == 0)
    {
        const PresetInfo added{manager.nextUserPresetId++, "User Presets", true, false, name};
        PresetElementComparator comparator;
        manager.userPresets.addSorted(comparator, added);
        tellListeners(manager, [](PresetChangeListener& listener) { listener.onPresetListChanged(); });
    }

    // The modified state of the saved preset is judged against the values
    // just saved.
    for (auto* parameter : manager.processor.getParameters())
        manager.parameterSnapshot.set(parameter->getParameterIndex(), parameter->getValue());

    manager.currentPreset = manager.findPreset(fileName);
    manager.isModified = false;
    tellListeners(manager,
                  [&manager](PresetChangeListener& listener)
                  {
                      listener.onPresetChanged(manager.currentPreset);
                      if (manager.listeners.contains(&listener))
                          listener.onPresetModifiedStateChanged(false);
                  });
}

void SavePresetDialog::close()
{
    // Destroys this dialog: nothing of it may be used afterwards.
    presetComponent.saveDialog.reset();
}
