#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the plug-in's window, shared by every image so that the
// artwork matches the controls drawn over it.
namespace palette
{
const juce::Colour purple{0xFF4E4CB8};
const juce::Colour darkPurple{0xFF53229A};
const juce::Colour nearWhite{0xFFF6F6F6};
const juce::Colour lightTrack{0xFFDFE2EB};
const juce::Colour duckerAccent{0xFFF9A601};
const juce::Colour reverbAccent{0xFF8943F0};

// The header's own gradient, bottom left to top right.
const juce::Colour headerBottomLeft{0xFF543AB7};
const juce::Colour headerTopRight{0xFF00ACC1};

// The about overlay's night sky, darkest at the top left.
const juce::Colour night{0xFF150C33};
const juce::Colour dusk{0xFF2A1763};

// The mascot's feathers and beak.
const juce::Colour featherLight{0xFFFFD95C};
const juce::Colour featherShade{0xFFF08C00};
const juce::Colour beak{0xFFF26A1B};
const juce::Colour beakLight{0xFFFF9548};
} // namespace palette
