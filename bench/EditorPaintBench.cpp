// Times painting the whole plug-in window (the scaling shell with every child)
// into an image at scale 1 and 2, against a reference painted in the same run
// at the same scale: a plain 1035 x 831 white fill plus the divider image, the
// least any frame of the window costs. Prints the time per frame, the ratio and
// the share of the 33 ms frame interval the window redraws at. The aim at scale
// 1 is at most an eighth of the frame interval; where the reference takes about
// half a millisecond, that is a ratio of about 8, the limit in scripts/bench.sh.
// The two sides are painted in turn and every paint is timed on its own, so a
// busy machine slows both sides alike.
//
// With the about overlay showing, the window beneath it is hidden and the
// overlay's picture is copied from a copy made once for its size: a frame of
// the window with the overlay is timed against a frame of the window without
// it (all its animated parts drawn) in the same run, and should cost well
// under half (the limit in scripts/bench.sh).
//
// Rerun with: build/bench/wendrosil_bench_EditorPaintBench [--benchmark_repetitions=5]

#include "AlternatingTimer.h"
#include "ResizableEditor.h"
#include "WendrosilAudioProcessor.h"
#include "WendrosilAudioProcessorEditor.h"

#include <BinaryData.h>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
constexpr int c_width = 1035;
constexpr int c_height = 831;
constexpr double c_frameIntervalMs = 33.0;

juce::Image loadDivider()
{
    juce::MemoryInputStream stream(BinaryData::divider_png, static_cast<size_t>(BinaryData::divider_pngSize),
                                   false);
    return juce::ImageFileFormat::loadFrom(stream);
}

// What every frame paints at the least: the white background and the divider.
void paintReference(juce::Graphics& g, const juce::Image& divider, float scale)
{
    g.addTransform(juce::AffineTransform::scale(scale));
    g.fillAll(juce::Colours::white);
    g.drawImage(divider, juce::Rectangle<float>(0.0f, 343.0f, static_cast<float>(c_width), 20.0f));
}

void paintAtScale(benchmark::State& state, float scale)
{
    juce::ScopedJuceInitialiser_GUI juce;

    WendrosilAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> window(processor.createEditorIfNeeded());
    window->setSize(juce::roundToInt(c_width * scale), juce::roundToInt(c_height * scale));
    // The meters show a signal, as they do while audio plays.
    for (auto& level : processor.meterLevels)
        level = 0.5f;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);

    const auto divider = loadDivider();
    juce::Image measuredImage(juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    juce::Image referenceImage(juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    AlternatingTimer timer(state);

    for (auto _ : state)
    {
        timer.timeInTurn(
            [&]
            {
                juce::Graphics g(referenceImage);
                paintReference(g, divider, scale);
            },
            [&]
            {
                juce::Graphics g(measuredImage);
                window->paintEntireComponent(g, false);
            });

        benchmark::DoNotOptimize(referenceImage.getPixelAt(0, 0));
        benchmark::DoNotOptimize(measuredImage.getPixelAt(0, 0));
    }

    timer.report<std::milli>("editor_ms", "reference_ms");
    state.counters["frame_share"] = timer.measuredPerIteration<std::milli>() / c_frameIntervalMs;

    window.reset();
    processor.releaseResources();
}

// A processor with its window open at a scale, the meters showing a signal.
struct OpenWindow
{
    explicit OpenWindow(float scale)
    {
        processor.prepareToPlay(48000.0, 512);
        window.reset(processor.createEditorIfNeeded());
        window->setSize(juce::roundToInt(c_width * scale), juce::roundToInt(c_height * scale));
        for (auto& level : processor.meterLevels)
            level = 0.5f;
    }

    ~OpenWindow()
    {
        window.reset();
        processor.releaseResources();
    }

    WendrosilAudioProcessorEditor& editor()
    {
        return *dynamic_cast<WendrosilAudioProcessorEditor*>(
            dynamic_cast<ResizableEditor&>(*window).getContent());
    }

    WendrosilAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};

void paintWithAboutOverlay(benchmark::State& state, float scale)
{
    juce::ScopedJuceInitialiser_GUI juce;

    OpenWindow animated(scale), covered(scale);
    covered.editor().aboutScreen.setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);

    juce::Image measuredImage(juce::Image::ARGB, covered.window->getWidth(), covered.window->getHeight(),
                              true);
    juce::Image referenceImage(juce::Image::ARGB, animated.window->getWidth(), animated.window->getHeight(),
                               true);
    AlternatingTimer timer(state);

    for (auto _ : state)
    {
        timer.timeInTurn(
            [&]
            {
                juce::Graphics g(referenceImage);
                animated.window->paintEntireComponent(g, false);
            },
            [&]
            {
                juce::Graphics g(measuredImage);
                covered.window->paintEntireComponent(g, false);
            });

        benchmark::DoNotOptimize(referenceImage.getPixelAt(0, 0));
        benchmark::DoNotOptimize(measuredImage.getPixelAt(0, 0));
    }

    timer.report<std::milli>("with_overlay_ms", "animated_ms");
}

void EditorPaintAtScaleOne(benchmark::State& state)
{
    paintAtScale(state, 1.0f);
}

void EditorPaintAtScaleTwo(benchmark::State& state)
{
    paintAtScale(state, 2.0f);
}

void EditorPaintWithAboutOverlayAtScaleOne(benchmark::State& state)
{
    paintWithAboutOverlay(state, 1.0f);
}

void EditorPaintWithAboutOverlayAtScaleTwo(benchmark::State& state)
{
    paintWithAboutOverlay(state, 2.0f);
}

BENCHMARK(EditorPaintAtScaleOne)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(EditorPaintAtScaleTwo)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(EditorPaintWithAboutOverlayAtScaleOne)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(EditorPaintWithAboutOverlayAtScaleTwo)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
