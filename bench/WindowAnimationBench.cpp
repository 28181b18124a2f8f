// Times one second of the open window's animation while audio plays, as the
// window's timers repaint it: 30 frames, each running the header's tick, the
// meters' tick and the spectrum's update, then painting what they asked to
// repaint (with every child there, clipped to those areas as the window system
// does), at window scales 1 and 2. The reference, timed in the same run, is
// one paint of the whole still window at the same scale. The ratio is the
// cost of a second of animation in paints of the whole window; at scale 1 a
// whole paint takes about 3 ms, so a ratio of 1 is about 0.3 % of a core.
// Audio (noise at -12 dBFS, 48 kHz, blocks of 512) is processed between the
// frames and not timed. Limits in scripts/bench.sh.
//
// Rerun with: build/bench/wendrosil_bench_WindowAnimationBench [--benchmark_repetitions=5]

#include "ResizableEditor.h"
#include "WendrosilAudioProcessor.h"
#include "WendrosilAudioProcessorEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>

namespace
{
constexpr int c_width = 1035;
constexpr int c_height = 831;
constexpr int c_framesPerSecond = 30;
constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

using Clock = std::chrono::steady_clock;

// Collects the areas repainted anywhere in the window: a component's repaint
// reaches its parents up to the one holding this, in that one's coordinates.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder(juce::Component& ownerToUse) : owner(ownerToUse) {}

    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        region.add(owner.getLocalBounds());
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        region.add(area);
        return false;
    }
    void releaseResources() override {}

    juce::Component& owner;
    juce::RectangleList<int> region;
};

// The host's side of the window: a parent that hears every repaint.
struct AnimatedWindow
{
    explicit AnimatedWindow(float scale)
    {
        processor.setPlayConfigDetails(2, 2, c_rate, c_block);
        processor.prepareToPlay(c_rate, c_block);
        window.reset(processor.createEditorIfNeeded());
        window->setSize(juce::roundToInt(c_width * scale), juce::roundToInt(c_height * scale));
        host.setSize(window->getWidth(), window->getHeight());
        host.addAndMakeVisible(*window);
        host.setVisible(true);
        host.setCachedComponentImage(recorder);
    }

    ~AnimatedWindow()
    {
        host.setCachedComponentImage(nullptr);
        host.removeChildComponent(window.get());
        window.reset();
        processor.releaseResources();
    }

    WendrosilAudioProcessorEditor& editor()
    {
        return *dynamic_cast<WendrosilAudioProcessorEditor*>(
            dynamic_cast<ResizableEditor&>(*window).getContent());
    }

    // The audio of one frame's time (3 or 4 blocks, 93.75 a second).
    void playFrame(int frame)
    {
        const auto blocksBefore = frame * c_rate / c_block / c_framesPerSecond;
        const auto blocksAfter = (frame + 1) * c_rate / c_block / c_framesPerSecond;
        for (auto block = static_cast<int>(blocksBefore); block < static_cast<int>(blocksAfter); ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < c_block; ++i)
                    audio.setSample(channel, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
            processor.processBlock(audio, midi);
        }
    }

    // What the timers do in one frame, as their ticks and the spectrum's
    // change message run them.
    void tick()
    {
        auto& content = editor();
        // A tick 33 ms after the one before, whatever the benchmark's pace.
        content.waves.lastTime = juce::Time::getMillisecondCounterHiRes() / 1000.0 - 0.033;
        content.waves.timerCallback();
        content.timerCallback();
        if (!processor.spectrogramData.consumed)
            content.curveEQEditor.changeListenerCallback(&processor.spectrogramData);
    }

    // Paints what was asked to be repainted since the last paint.
    void paintRepaints(juce::Image& target)
    {
        if (recorder->region.isEmpty())
            return;
        juce::Graphics g(target);
        g.reduceClipRegion(recorder->region);
        recorder->region.clear();
        window->paintEntireComponent(g, false);
    }

    WendrosilAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> window;
    juce::Component host;
    RepaintRecorder* recorder = new RepaintRecorder(host);
    juce::AudioBuffer<float> audio{2, c_block};
    juce::MidiBuffer midi;
    juce::Random random{42};
};

void animateOneSecond(benchmark::State& state, float scale)
{
    juce::ScopedJuceInitialiser_GUI juce;

    AnimatedWindow animated(scale);
    juce::Image frameImage(juce::Image::ARGB, animated.window->getWidth(), animated.window->getHeight(),
                           true);
    juce::Image stillImage(juce::Image::ARGB, animated.window->getWidth(), animated.window->getHeight(),
                           true);

    // The first paint shows the whole window and fills the caches; a second
    // of frames settles the meters and the spectrum.
    animated.recorder->region.add(animated.host.getLocalBounds());
    animated.paintRepaints(frameImage);
    for (int frame = 0; frame < c_framesPerSecond; ++frame)
    {
        animated.playFrame(frame);
        animated.tick();
        animated.paintRepaints(frameImage);
    }

    Clock::duration animationTime{}, stillTime{};
    for (auto _ : state)
    {
        const auto stillStart = Clock::now();
        {
            juce::Graphics g(stillImage);
            animated.window->paintEntireComponent(g, false);
        }
        const auto stillTaken = Clock::now() - stillStart;

        Clock::duration taken{};
        for (int frame = 0; frame < c_framesPerSecond; ++frame)
        {
            animated.playFrame(frame);
            const auto start = Clock::now();
            animated.tick();
            animated.paintRepaints(frameImage);
            taken += Clock::now() - start;
        }

        stillTime += stillTaken;
        animationTime += taken;
        state.SetIterationTime(std::chrono::duration<double>(stillTaken + taken).count());
        benchmark::DoNotOptimize(frameImage.getPixelAt(0, 0));
        benchmark::DoNotOptimize(stillImage.getPixelAt(0, 0));
    }

    const auto iterations = static_cast<double>(state.iterations());
    const auto animationMs = std::chrono::duration<double, std::milli>(animationTime).count() / iterations;
    const auto stillMs = std::chrono::duration<double, std::milli>(stillTime).count() / iterations;
    state.counters["second_ms"] = animationMs;
    state.counters["still_window_ms"] = stillMs;
    state.counters["ratio"] = animationMs / stillMs;
    // The share of one core the animation's painting takes.
    state.counters["core_share"] = animationMs / 1000.0;
}

void AnimationSecondAtScaleOne(benchmark::State& state)
{
    animateOneSecond(state, 1.0f);
}

void AnimationSecondAtScaleTwo(benchmark::State& state)
{
    animateOneSecond(state, 2.0f);
}

BENCHMARK(AnimationSecondAtScaleOne)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(AnimationSecondAtScaleTwo)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace

BENCHMARK_MAIN();
