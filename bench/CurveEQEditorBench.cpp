// Times one frame of the curve editor with all 16 bands active (a new spectrum
// block transformed, smoothed and drawn, then the whole component painted),
// at scale 1 and 2, against a plain spectrum display measured in the same run:
// the same transform of the same block, drawn as one filled path of its 1025
// bins over a gradient panel of the same size. Two kinds of frame:
//   Frame      the spectrum moves, the bands stand still (curves from the cache)
//   DragFrame  as well, one band is being dragged: its gain parameter is written
//              and its curve and the combined curve are computed again
// Counters: frame_ms and reference_ms per frame, ratio = frame / reference.
// A frame comes every 33 ms; the curve editor shares it with the header and the
// meters.
//
// Rerun with: build/bench/wendrosil_bench_CurveEQEditorBench [--benchmark_repetitions=5]

#include "AlternatingTimer.h"
#include "CurveEQEditor.h"
#include "LookAndFeel.h"
#include "WendrosilAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
constexpr double c_sampleRate = 48000.0;
constexpr int c_width = 991;
constexpr int c_height = 277;

juce::AudioBuffer<float> makeNoiseBlock()
{
    juce::AudioBuffer<float> buffer(2, SpectrogramData::fftSize);
    juce::Random random(77);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

void writeParameter(juce::RangedAudioParameter& parameter, float realValue)
{
    const auto value = parameter.convertTo0to1(realValue);
    parameter.setValue(value);
    parameter.sendValueChangedMessageToListeners(value);
}

// Every band on, the five types in turn, spread over the range.
void activateAllBands(CurveEQProcessor& eq)
{
    for (int band = 0; band < CurveEQProcessor::c_numBands; ++band)
    {
        auto& parameters = eq.bandParameters[band];
        writeParameter(*parameters.freq, 30.0f * std::pow(1.5f, static_cast<float>(band)));
        writeParameter(*parameters.gain, std::pow(10.0f, (static_cast<float>(band % 7) - 3.0f) / 20.0f));
        writeParameter(*parameters.q, 0.5f + 0.3f * static_cast<float>(band % 4));
        writeParameter(*parameters.type, static_cast<float>(1 + band % 5));
    }
}

// The plain display: transform, scale, one point per bin, one fill.
class PlainSpectrum
{
public:
    void drawFrame(const float* block, juce::Graphics& g)
    {
        std::copy(block, block + SpectrogramData::fftSize, data.begin());
        std::fill(data.begin() + SpectrogramData::fftSize, data.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform(data.data(), true);

        const auto bins = SpectrogramData::fftSize / 2 + 1;
        const auto width = static_cast<float>(c_width), height = static_cast<float>(c_height);
        path.clear();
        path.startNewSubPath(0.0f, height);
        for (int i = 1; i < bins; ++i)
        {
            const auto hz =
                static_cast<float>(i) * static_cast<float>(c_sampleRate) / SpectrogramData::fftSize;
            const auto x = width * std::log(hz / 20.0f) / std::log(1000.0f);
            const auto level = data[static_cast<size_t>(i)] / SpectrogramData::fftSize;
            const auto db = juce::jmax(-100.0f, 20.0f * std::log10(juce::jmax(level, 1.0e-9f)));
            path.lineTo(juce::jlimit(0.0f, width, x), height * (-db / 100.0f));
        }
        path.lineTo(width, height);
        path.closeSubPath();

        g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF5149B8), 0.0f, 0.0f, juce::Colour(0xFF239DC0),
                                               width, 0.0f, false));
        g.fillRoundedRectangle(0.0f, 0.0f, width, height, 16.0f);
        g.setColour(juce::Colour(0x5CFFFFFF));
        g.fillPath(path);
    }

private:
    juce::dsp::FFT fft{SpectrogramData::fftOrder};
    std::vector<float> data = std::vector<float>(2 * SpectrogramData::fftSize);
    juce::Path path;
};

void curveEditorFrame(benchmark::State& state, float scale, bool dragging)
{
    juce::ScopedJuceInitialiser_GUI juce;
    LookAndFeel::useEmbeddedDefaultTypeface();

    WendrosilAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, c_sampleRate, 512);
    processor.prepareToPlay(c_sampleRate, 512);
    auto& eq = processor.curveEQ;
    activateAllBands(eq);

    CurveEQEditor editor(eq);
    editor.setSpectrogramData(processor.spectrogramData);
    editor.setBounds(0, 0, c_width, c_height);
    for (auto* broadcaster : eq.broadcasters)
        editor.changeListenerCallback(broadcaster);

    const auto noise = makeNoiseBlock();
    PlainSpectrum reference;
    const auto pixelWidth = juce::roundToInt(static_cast<float>(c_width) * scale);
    const auto pixelHeight = juce::roundToInt(static_cast<float>(c_height) * scale);
    juce::Image measuredImage(juce::Image::ARGB, pixelWidth, pixelHeight, true);
    juce::Image referenceImage(juce::Image::ARGB, pixelWidth, pixelHeight, true);
    constexpr int draggedBand = 7;
    auto& dragged = *eq.bandParameters[draggedBand].gain;

    AlternatingTimer timer(state);
    int frame = 0;
    for (auto _ : state)
    {
        // Untimed: the audio thread's part, and a clean canvas for each side.
        processor.spectrogramData.pushData(noise);
        measuredImage.clear(measuredImage.getBounds());
        referenceImage.clear(referenceImage.getBounds());
        ++frame;

        timer.timeInTurn(
            [&]
            {
                juce::Graphics g(referenceImage);
                g.addTransform(juce::AffineTransform::scale(scale));
                reference.drawFrame(processor.spectrogramData.readyBuffer, g);
            },
            [&]
            {
                if (dragging)
                {
                    // What one drag event and the band's change message do.
                    writeParameter(dragged, std::pow(10.0f, static_cast<float>(frame % 24 - 12) / 20.0f));
                    editor.changeListenerCallback(eq.broadcasters[draggedBand]);
                }
                editor.changeListenerCallback(&processor.spectrogramData);
                juce::Graphics g(measuredImage);
                g.addTransform(juce::AffineTransform::scale(scale));
                editor.paintEntireComponent(g, false);
            });

        benchmark::DoNotOptimize(measuredImage.getPixelAt(pixelWidth / 2, pixelHeight / 2));
        benchmark::DoNotOptimize(referenceImage.getPixelAt(pixelWidth / 2, pixelHeight / 2));
    }
    timer.report<std::milli>("frame_ms", "reference_ms");
}

const auto registered = []
{
    for (const auto& [name, scale, dragging] : {std::tuple{"CurveEditorFrameScale1", 1.0f, false},
                                                std::tuple{"CurveEditorFrameScale2", 2.0f, false},
                                                std::tuple{"CurveEditorDragFrameScale1", 1.0f, true},
                                                std::tuple{"CurveEditorDragFrameScale2", 2.0f, true}})
        benchmark::RegisterBenchmark(name, curveEditorFrame, scale, dragging)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    return true;
}();
} // namespace

BENCHMARK_MAIN();
