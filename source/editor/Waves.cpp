#include "Waves.h"

#include "WendrosilAudioProcessor.h"

Waves::Waves(WendrosilAudioProcessor& processorToUse) : processor(processorToUse) {}

Waves::~Waves() = default;

void Waves::mouseDown(const juce::MouseEvent&) {}

void Waves::paint(juce::Graphics&) {}

void Waves::resized() {}

void Waves::timerCallback() {}
