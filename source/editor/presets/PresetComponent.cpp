#include "PresetComponent.h"

#include "presets/PresetManager.h"

PresetComponent::PresetComponent(PresetManager& presetManagerToUse) : presetManager(presetManagerToUse)
{
    setLookAndFeel(&lookAndFeel);
    presetManager.addListener(this);
}

PresetComponent::~PresetComponent()
{
    presetManager.removeListener(this);
    setLookAndFeel(nullptr);
}

void PresetComponent::mouseMove(const juce::MouseEvent&) {}

void PresetComponent::mouseEnter(const juce::MouseEvent&) {}

void PresetComponent::mouseExit(const juce::MouseEvent&) {}

void PresetComponent::mouseDown(const juce::MouseEvent&) {}

void PresetComponent::paint(juce::Graphics&) {}

void PresetComponent::resized() {}

void PresetComponent::inputAttemptWhenModal() {}

void PresetComponent::onPresetChanged(PresetInfo) {}

void PresetComponent::onPresetModifiedStateChanged(bool) {}

void PresetComponent::onPresetListChanged() {}

void PresetComponent::onPresetFavouriteStateChanged(PresetInfo) {}

void PresetComponent::populateList() {}

void PresetComponent::showPopupMenu() {}
