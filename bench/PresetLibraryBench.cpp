// Times what a large preset library costs against an empty preset folder, in
// the same run: the preset model's once-a-second look at the folder and the
// favourites file while nothing changes, and opening the preset list, with
// 10 000 user presets (all of them favourites) against none. Reports the
// counter "ratio" (10 000 presets / empty folder), which scripts/bench.sh
// checks against its limit. Each side runs in turn per iteration, each with
// its own home folder, so a busy machine slows both alike.
//
// Rerun with: build/bench/wendrosil_bench_PresetLibraryBench [--benchmark_repetitions=5]

#include "AlternatingTimer.h"
#include "ResizableEditor.h"
#include "WendrosilAudioProcessor.h"
#include "WendrosilAudioProcessorEditor.h"
#include "presets/PresetManager.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr int c_presets = 10000;

// A home folder for one side of the comparison, made the process's home
// while that side runs.
class Home
{
public:
    Home(const juce::String& name, int presets)
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("wendrosil-bench-" + name, "", false))
    {
        const auto presetFolder = folder.getChildFile(".config/Wendrosil/Presets");
        presetFolder.createDirectory();
        const juce::String document(BinaryData::Default1_xml,
                                    static_cast<size_t>(BinaryData::Default1_xmlSize));
        juce::String favourites;
        for (int i = 0; i < presets; ++i)
        {
            const auto presetName = "Preset " + juce::String(i).paddedLeft('0', 5);
            presetFolder.getChildFile(presetName + ".xml").replaceWithText(document);
            favourites << presetName << "\n";
        }
        presetFolder.getChildFile("favourites.txt").replaceWithText(favourites);
        enter();
    }

    ~Home() { folder.deleteRecursively(); }

    void enter() const { setenv("HOME", folder.getFullPathName().toRawUTF8(), 1); }

private:
    const juce::File folder;
};

// One plug-in instance, made under its own home.
struct Instance
{
    explicit Instance(const Home& home)
        : processor((home.enter(), std::make_unique<WendrosilAudioProcessor>()))
    {
        // Ticked by the benchmark alone, under the right home.
        processor->presetManager->stopTimer();
    }

    std::unique_ptr<WendrosilAudioProcessor> processor;
};

void IdleLookAtTheFolderAgainstAnEmptyFolder(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const Home empty("empty", 0), large("large", c_presets);
    const Instance reference(empty), measured(large);

    // Once the folder's times lie far enough in the past to be trusted, the
    // first look takes them in; from then on nothing changes.
    juce::Thread::sleep(2500);
    empty.enter();
    reference.processor->presetManager->timerCallback();
    large.enter();
    measured.processor->presetManager->timerCallback();
    AlternatingTimer timer(state);
    for (auto _ : state)
    {
        timer.timeInTurn(
            [&]
            {
                empty.enter();
                reference.processor->presetManager->timerCallback();
            },
            [&]
            {
                large.enter();
                measured.processor->presetManager->timerCallback();
            });
    }
    timer.report<std::micro>("tick_us", "empty_folder_tick_us");
}

void OpenTheListAgainstAnEmptyFolder(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const Home empty("empty", 0), large("large", c_presets);
    const Instance reference(empty), measured(large);
    const std::unique_ptr<juce::AudioProcessorEditor> referenceWindow(
        reference.processor->createEditorIfNeeded());
    const std::unique_ptr<juce::AudioProcessorEditor> measuredWindow(
        measured.processor->createEditorIfNeeded());
    const auto barOf = [](juce::AudioProcessorEditor& window) -> PresetComponent&
    {
        auto* editor =
            dynamic_cast<WendrosilAudioProcessorEditor*>(dynamic_cast<ResizableEditor&>(window).getContent());
        return editor->presetComponent;
    };
    auto& referenceBar = barOf(*referenceWindow);
    auto& measuredBar = barOf(*measuredWindow);

    const auto open = [](PresetComponent& bar)
    {
        bar.populateList();
        bar.showPopupMenu();
    };
    const auto close = []
    {
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    };

    AlternatingTimer timer(state);
    for (auto _ : state)
    {
        timer.timeInTurn([&] { open(referenceBar); }, [&] { open(measuredBar); });
        close();
    }
    timer.report<std::milli>("open_ms", "empty_folder_open_ms");
}

BENCHMARK(IdleLookAtTheFolderAgainstAnEmptyFolder)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK(OpenTheListAgainstAnEmptyFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

BENCHMARK_MAIN();
