#include "AboutScreen.h"

AboutScreen::AboutScreen() = default;

AboutScreen::~AboutScreen() = default;

void AboutScreen::mouseDown(const juce::MouseEvent&) {}

void AboutScreen::paint(juce::Graphics&) {}

void AboutScreen::resized() {}
