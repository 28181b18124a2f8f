// Times one frame of the animated header (its whole 1035 x 241 area, as a
// paint of the whole window draws it) at window scales 1 and 2, plain and greyed as while
// muted, against filling the same area with the header's gradient alone, and
// prints the ratio and the share of the 33 ms frame interval the frame takes.
// Expected: a ratio of at most 2 plain and 3.5 greyed (the greying renders the
// header into an image of its own first).
// The two sides are drawn frame by frame in turn and each is timed on its own,
// so a busy machine slows both alike.
//
// Rerun with: build/bench/wendrosil_bench_HeaderPaintBench [--benchmark_repetitions=5]

#include "AlternatingTimer.h"
#include "GreyscaleFilter.h"
#include "Waves.h"
#include "WendrosilAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr int c_width = 1035;
constexpr int c_height = 241;
constexpr double c_frameIntervalUs = 33000.0;

// What the window's renderer does for the header: clip to its area at the
// window's scale, then paint it (and its effect, if any).
void paintFrame(juce::Image& target, juce::Component& header, float scale)
{
    juce::Graphics g(target);
    g.addTransform(juce::AffineTransform::scale(scale));
    header.paintEntireComponent(g, false);
}

void paintReference(juce::Image& target, float scale)
{
    juce::Graphics g(target);
    g.addTransform(juce::AffineTransform::scale(scale));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF543AB7), 0.0f, static_cast<float>(c_height),
                                           juce::Colour(0xFF00ACC1), static_cast<float>(c_width), 0.0f,
                                           false));
    g.fillRect(0, 0, c_width, c_height);
}

void HeaderFrameAgainstGradientFill(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    const auto greyed = state.range(1) != 0;

    juce::ScopedJuceInitialiser_GUI juce;
    WendrosilAudioProcessor processor;
    Waves waves(processor);
    waves.stopTimer(); // the benchmark drives the ticks
    waves.setBounds(0, 0, c_width, c_height);
    GreyscaleFilter greyscale;
    if (greyed)
        waves.setComponentEffect(&greyscale);

    const auto width = juce::roundToInt(c_width * scale), height = juce::roundToInt(c_height * scale);
    juce::Image measuredImage(juce::Image::RGB, width, height, true);
    juce::Image referenceImage(juce::Image::RGB, width, height, true);
    AlternatingTimer timer(state);

    for (auto _ : state)
    {
        waves.timerCallback(); // advances the waves as a tick does

        timer.timeInTurn([&] { paintReference(referenceImage, scale); },
                         [&] { paintFrame(measuredImage, waves, scale); });

        benchmark::DoNotOptimize(referenceImage.getPixelAt(0, 0));
        benchmark::DoNotOptimize(measuredImage.getPixelAt(0, 0));
    }

    timer.report<std::micro>("header_us", "gradient_us");
    state.counters["frame_share_pct"] = 100.0 * timer.measuredPerIteration<std::micro>() / c_frameIntervalUs;
}

BENCHMARK(HeaderFrameAgainstGradientFill)
    ->ArgNames({"scale", "greyed"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();
