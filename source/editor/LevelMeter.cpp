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

void LevelMeter::showLevel(float newLevel)
{
    const auto before = barEndSteps(level);
    level = newLevel;
    const auto after = barEndSteps(level);
    if (before == after)
        return;

    // A pixel either side for the anti-aliased end.
    const auto from = std::min(before, after) / 256 - 1;
    const auto to = std::max(before, after) / 256 + 2;
    repaint(from, 0, to - from, getHeight());
}

int LevelMeter::barEndSteps(float levelToShow) const
{
    const auto width = static_cast<float>(getWidth());
    const auto fraction = maxLevel > 0.0f ? levelToShow / maxLevel : 0.0f;
    const auto end = std::isfinite(fraction) ? juce::jlimit(0.0f, width, width * fraction) : 0.0f;
    return juce::roundToInt(end * 256.0f);
}
