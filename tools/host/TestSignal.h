#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short stereo test signal: plucked chords, a snare-like burst and a spoken-
// length gap, enough to hear the reverb bloom and the ducking release.
juce::AudioBuffer<float> makeTestSignal(double sampleRate, double seconds);
