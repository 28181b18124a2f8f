#include "LevelMeter.h"

#include <cmath>

LevelMeter::LevelMeter() = default;

LevelMeter::~LevelMeter() = default;

void LevelMeter::paint(juce::Graphics& g)
{
    g.setColour(backgroundColour);
    g.fillRect(getLocalBounds());

    // Only a finite proportion is drawn, and never past either end: one bad
    // level must not leave a bar lit or paint outside the meter.
    const auto proportion = maxLevel > 0.0f ? level / maxLevel : 0.0f;
    if (!std::isfinite(proportion) || proportion <= 0.0f)
        return;

    g.setColour(barColour);
    g.fillRect(juce::Rectangle<float>(0.0f, 0.0f,
                                      static_cast<float>(getWidth()) * juce::jmin(1.0f, proportion),
                                      static_cast<float>(getHeight())));
}

void LevelMeter::resized() {}
