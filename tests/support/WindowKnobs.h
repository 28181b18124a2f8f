#pragma once

#include "WendrosilAudioProcessorEditor.h"

#include <array>

// Every knob of the window, the pre-delay knob riding on the decay knob among
// them, in the order of the window's layout: dry, wet, the reverb's seven and
// the compressor's four.
inline std::array<Knob*, 13> windowKnobs(WendrosilAudioProcessorEditor& editor)
{
    return {&editor.dryKnob,
            &editor.wetKnob,
            &editor.roomSizeKnob,
            &editor.decayKnob,
            &editor.decayKnob.secondaryKnob,
            &editor.stereoSpreadKnob,
            &editor.dampingKnob,
            &editor.diffusionKnob,
            &editor.densityKnob,
            &editor.attackKnob,
            &editor.releaseKnob,
            &editor.thresholdKnob,
            &editor.ratioKnob};
}
