#include "LevelMeter.h"

LevelMeter::LevelMeter() = default;

LevelMeter::~LevelMeter() = default;

void LevelMeter::paint(juce::Graphics& g)
{
    g.setColour(backgroundColour);
    g.fillRect(getLocalBounds());

    const auto proportion = maxLevel > 0.0f ? level / maxLevel : 0.0f;
    if (!std::isfinite(proportion))
        return;

    g.setColour(barColour);
    g.fillRect(juce::Rectangle<float>(0.0f, 0.0f,
                                      static_cast<float>(getWidth()) * juce::jlimit(0.0f, 1.0f, proportion),
                                      static_cast<float>(getHeight())));
}

void LevelMeter::resized() {}
