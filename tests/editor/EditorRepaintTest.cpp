#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

// What the window's timers repaint: the animation only where it moves, the
// meters only when their bars move, the spectrum only when it shows something.
namespace
{
// Counts the paints that reach an area of the window: a transparent
// component laid over it is painted whenever a repaint touches it.
class PaintProbe : public juce::Component
{
public:
    explicit PaintProbe(juce::Rectangle<int> area)
    {
        setInterceptsMouseClicks(false, false);
        setBounds(area);
    }

    void paint(juce::Graphics&) override { ++paints; }

    int paints = 0;
};

struct ProbedWindow
{
    ProbedWindow()
    {
        auto& editor = harness.editor();
        for (auto* probe : {&waveRows, &presetBar, &logo, &meter, &spectrum})
            editor.addAndMakeVisible(probe);
        harness.pump(100);
    }

    ~ProbedWindow()
    {
        for (auto* probe : {&waveRows, &presetBar, &logo, &meter, &spectrum})
            harness.editor().removeChildComponent(probe);
    }

    // Runs the window until the animation has painted `frames` more frames,
    // then clears every count.
    void runFrames(int frames)
    {
        const auto target = waveRows.paints + frames;
        ASSERT_TRUE(harness.pumpUntil([&] { return waveRows.paints >= target; }));
    }

    void clearCounts()
    {
        for (auto* probe : {&waveRows, &presetBar, &logo, &meter, &spectrum})
            probe->paints = 0;
    }

    // Hands the spectrum feed `blocks` blocks of 512 samples of `level`
    // (alternating in sign, a tone at half the rate) and lets the window
    // take them.
    void feedSpectrum(int blocks, float level)
    {
        juce::AudioBuffer<float> buffer(2, EditorHarness::c_blockSize);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(channel, i, i % 2 == 0 ? level : -level);
        for (int block = 0; block < blocks; ++block)
        {
            harness.processor().spectrogramData.pushData(buffer);
            runFrames(1);
        }
        // The feed announces a block on its own timer.
        runFrames(3);
    }

    EditorHarness harness;
    // Rows the waves swing through at every threshold, beside the mascot.
    PaintProbe waveRows{{40, 118, 40, 6}};
    PaintProbe presetBar{harness.editor().presetComponent.getBounds()};
    PaintProbe logo{harness.editor().logoButton.getBounds()};
    PaintProbe meter{harness.editor().inputMeterLeft.getBounds()};
    PaintProbe spectrum{{400, 600, 40, 40}};
};

TEST(EditorRepaint, TheAnimationRepaintsNeitherThePresetBarNorTheLogo)
{
    ProbedWindow window;
    window.runFrames(2);
    window.clearCounts();

    window.runFrames(10);
    EXPECT_EQ(window.presetBar.paints, 0);
    EXPECT_EQ(window.logo.paints, 0);
}

TEST(EditorRepaint, AMeterRepaintsOnlyWhenItsLevelMoves)
{
    ProbedWindow window;
    for (auto& level : window.harness.processor().meterLevels)
        level = 0.0f;
    window.runFrames(4);
    window.clearCounts();

    window.runFrames(10);
    EXPECT_EQ(window.meter.paints, 0) << "a meter standing still was repainted";

    window.harness.processor().meterLevels[0] = 0.5f;
    EXPECT_TRUE(window.harness.pumpUntil([&] { return window.meter.paints > 0; }));
}

TEST(EditorRepaint, ASilentSpectrumLyingFlatIsNotRepainted)
{
    ProbedWindow window;
    window.feedSpectrum(8, 0.0f);
    window.clearCounts();

    window.feedSpectrum(8, 0.0f);
    EXPECT_EQ(window.spectrum.paints, 0) << "a flat, silent spectrum was repainted";

    window.feedSpectrum(4, 0.5f);
    EXPECT_GT(window.spectrum.paints, 0) << "a sounding spectrum was not drawn";
}
// The times the framework's timer thread has given up the processor to wait:
// about twice for each time a timer fell due (it waits for the message
// thread to run the callbacks).
long wakeUpsOfTheTimerThread()
{
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
    {
        if (task.getChildFile("comm").loadFileAsString().trim() != "JUCE Timer")
            continue;
        std::ifstream status(task.getChildFile("status").getFullPathName().toStdString());
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

// Wake-ups a second of the timer thread while the message thread runs for
// about two seconds.
double timerWakeUpsPerSecond()
{
    const auto start = std::chrono::steady_clock::now();
    const auto before = wakeUpsOfTheTimerThread();
    EditorHarness::pump(2000);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(wakeUpsOfTheTimerThread() - before) / seconds;
}

// A window the host has hidden (its X window unmapped) wakes the timers about
// as often as no window does: the window's own frame timer rests too, once
// its last paint is done with.
TEST(EditorRepaint, AHiddenWindowWakesTheTimersNoMoreThanAClosedOneWould)
{
    EditorHarness harness;
    ASSERT_GE(wakeUpsOfTheTimerThread(), 0) << "needs the timer thread's /proc/self/task/*/status";
    harness.pumpUntil([&] { return harness.editor().waves.isTimerRunning(); });

    harness.window().setVisible(false);
    ASSERT_TRUE(harness.pumpUntil([&] { return !harness.editor().waves.isTimerRunning(); }));
    // The window lets go of its last paint's image after three seconds.
    harness.pump(3500);
    const auto hidden = timerWakeUpsPerSecond();

    harness.closeEditor();
    const auto closed = timerWakeUpsPerSecond();

    // A text field makes the framework look at the pointer ten times a
    // second while the window exists: about 20 wake-ups.
    EXPECT_LT(hidden - closed, 80.0) << "hidden " << hidden << " a second, closed " << closed;
}
} // namespace
