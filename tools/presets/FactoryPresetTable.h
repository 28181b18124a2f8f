#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The settings of the factory presets: the processor's main parameters and,
// band by band, the equaliser. Bands not listed are off.
namespace factory_preset_table
{
struct Band
{
    int type;        // 0 off, 1 high pass, 2 high shelf, 3 peak/notch, 4 low shelf, 5 low pass
    float frequency; // hertz
    float gain;      // linear factor; the pass filters take it as their resonance
    float q;
};

struct Preset
{
    juce::String name; // the file name without ".xml"
    float wet, roomSize, preDelayTime, decayTime, stereoSpread, damping, diffusion;
    float compAttack, compRelease, compThreshold, compRatio;
    std::vector<Band> bands;
};

// The 35 presets, in resource order.
const std::vector<Preset>& presets();

// What a band that is off holds: the values a fresh band is left at.
Band offBand();

// Every parameter ID with its value in the preset, in no particular order.
std::vector<std::pair<juce::String, float>> parameterValues(const Preset& preset);
} // namespace factory_preset_table
