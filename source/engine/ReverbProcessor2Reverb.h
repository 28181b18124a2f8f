#pragma once

#include "ReverbProcessor2.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// The reverb engine: per channel eight parallel damped comb filters and four
// all-pass filters in series, the right channel's lines 23 samples longer.
// Each comb runs its damped feedback through its own low-pass, whose cutoff
// follows the room size, and has its own feedback gain set from a decay time;
// the comb outputs are weighted by a density factor. Delay lengths, ramp
// lengths and feedback are counted at a scaled rate, cutoffs at the real one.
class ReverbProcessor2::Reverb
{
public:
    struct Parameters
    {
        float roomSize = 0.5f;
        float damping = 0.5f;
        float wetLevel = 0.33f;
        float dryLevel = 0.4f;
        float width = 1.0f;
        float freezeMode = 0.0f;
        float density = 1.0f;
        float decayTime = 1.0f; // seconds
    };

    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int numChannels = 2;
    static constexpr int rightChannelOffset = 23;
    static const short combTunings[numCombs];
    static const short allPassTunings[numAllPasses];

    // The combs of both channels side by side: lane c * numCombs + k.
    static constexpr int numCombLanes = numChannels * numCombs;

    // Longest run of samples processed as one piece (fewer when a delay line is shorter).
    static constexpr int chunkSize = 64;

    // Coefficients of a comb's second-order state-variable low-pass (the
    // topology-preserving form, resonance 1 / sqrt 2): g = tan(pi fc / fs) and
    // h = 1 / (1 + sqrt 2 g + g^2).
    struct LowPassCoefficients
    {
        float g = 0.0f;
        float h = 0.0f;
    };
    static constexpr float lowPassDampingTerm = 1.4142135f; // 1 / resonance

    // A circular delay line; the next sample is read and then written at
    // bufferIndex. Its storage holds capacity samples, of which the line uses
    // the first bufferSize.
    struct DelayLine
    {
        juce::HeapBlock<float> buffer;
        int capacity = 0;
        int bufferSize = 0;
        int bufferIndex = 0;

        // Makes room for a line of up to size samples; storage that has to grow
        // comes back zeroed.
        void reserve(int size);

        // Zeroes the line and, when its size changes, restarts it at its first
        // sample. Allocates only when the size is beyond the capacity.
        void setSize(int size);
    };
    using CombFilter = DelayLine;
    using AllPassFilter = DelayLine;

    // What each comb keeps between samples besides its line: the damped
    // feedback value and the low-pass's two integrator states.
    struct CombStates
    {
        float last[numCombLanes] = {};
        float s1[numCombLanes] = {};
        float s2[numCombLanes] = {};
    };

    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    Reverb();

    // Allocates every line for the lengths of the given scaled rate, so that a
    // later setSampleRate with a rate up to it only changes lengths and clears.
    void reserveForScaledRate(double largestScaledRate);

    // Resizes and clears every line and restarts every ramp from its target.
    // The rates are taken as 44100 Hz when they are not positive numbers.
    void setSampleRate(double scaledRate, double realRate);

    // Silences the engine: every line, the combs' feedback and low-pass
    // states, and every ramp settled at its target. Never allocates.
    void clear();

    // Line lengths at a scaled rate truncated to whole hertz, in 32-bit
    // integer arithmetic: the tuning at 44100 Hz scaled, rounded down.
    static int combLength(std::int32_t wholeRate, int channel, int k) noexcept;
    static int allPassLength(std::int32_t wholeRate, int channel, int j) noexcept;
    // Takes values outside their ranges as the nearest one within, and ones
    // that are not numbers as the defaults above.
    void setParameters(const Parameters& newParameters);

    // Processes both channels in place: each becomes the output of its combs
    // and all-passes fed with the sum of both inputs, mixed by the wet and dry gains.
    void processStereo(float* left, float* right, int numSamples) noexcept;

    // The low-pass cutoff of comb number k at a room size: from 6000 + 200 k Hz
    // at room 0 up to 20 kHz at room 1 on a logarithmic scale, kept just below
    // half of the real rate so that the filter stays stable at low host rates.
    static float combCutoff(int k, float roomSize, double realRate) noexcept;
    static LowPassCoefficients lowPassCoefficients(float cutoff, double realRate) noexcept;

    // The coefficients of all combs for a run of room sizes, computed without
    // calls into the maths library so that the loop vectorises; used while the
    // room size ramps. They agree with the two functions above to float rounding.
    static void rampingLowPassCoefficients(const float* roomSizes, int numSamples, double realRate,
                                           float (*g)[numCombs], float (*h)[numCombs]) noexcept;

    double sampleRate = 44100.0;
    double realSampleRate = 44100.0;
    Parameters parameters;
    float gain = 0.015f;
    CombFilter comb[numChannels][numCombs];
    AllPassFilter allPass[numChannels][numAllPasses];
    CombStates combStates;

    Ramp smoothedDamping, smoothedRoomSize, smoothedDensity, dryGain, wetGain1, wetGain2;
    Ramp combFeedback[numCombs];

private:
    struct ChunkValues;

    void updateCombFeedback();
    void fillRampValues(ChunkValues& values, int numSamples) noexcept;
    void fillLowPassCoefficients(ChunkValues& values, int numSamples) noexcept;
    void processChunk(float* left, float* right, int numSamples) noexcept;
    void runCombs(ChunkValues& values, int numSamples) noexcept;
    void runCombSegment(ChunkValues& values, int start, int length) noexcept;
    void runAllPasses(int channel, float* samples, int numSamples) noexcept;

    // The longest piece that no line is shorter than: within it, no sample
    // written into a line is read back.
    int longestChunk = chunkSize;

    // Low-pass coefficients of the room size the ramp last settled on; reused
    // for as long as the room size holds still.
    float settledRoomSize = -1.0f;
    LowPassCoefficients settledCoefficients[numCombs];
};
