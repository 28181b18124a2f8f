#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include "ChangeMessageRelay.h"

// Carries the signal entering the equaliser from the audio thread to the curve
// editor's spectrum: the channels are averaged into mono blocks of fftSize
// samples in a locked double buffer, and every completed block is announced
// with a change message on the message thread. The reader transforms the ready block in place with
// fft while it holds lock, and sets consumed once it has.
class SpectrogramData : public juce::ChangeBroadcaster
{
public:
    SpectrogramData();
    ~SpectrogramData() override;

    // Called on the audio thread once per block. Fills the current block and,
    // when it is full, makes it the ready one; samples past the end of the block
    // being filled are dropped, so at most one block completes per call. Never
    // waits: while the reader holds the lock, the call drops its samples.
    void pushData(const juce::AudioBuffer<float>& buffer);

    // Guards every member below; held by the writer for one push (it only
    // tries to take it) and by the reader while it transforms and reads the
    // ready block.
    juce::CriticalSection lock;
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    juce::dsp::FFT fft{fftOrder};
    // Two halves of 2 × fftSize floats each: the room an in-place
    // frequency-only transform of fftSize points needs.
    juce::Array<float> storage;
    float* readyBuffer = nullptr;
    bool consumed = true;
    float* fillBuffer = nullptr;
    int writeIndex = 0;

private:
    // Announces completed blocks without posting from the audio thread.
    ChangeMessageRelay relay{{this}};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpectrogramData)
};
