// Times what a large preset library costs against an empty preset folder, in
// the same run: the preset model's once-a-second look at the folder and the
// favourites file while nothing changes (with regular files, and with links
// to files elsewhere), opening the preset list, and what a star, one file
// added and removed, and a case-only rename of every file cost four instances
// on one home, with 10 000 user presets (all of them favourites) against
// none. Reports the counter "ratio" (10 000 presets / empty folder), which
// scripts/bench.sh checks against its limit, and each side's time (for four
// instances, the time of all four). Each side runs in turn per iteration, each
// with its own home folder, so a busy machine slows both alike.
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
#include <unistd.h>
#include <vector>

namespace
{
constexpr int c_presets = 10000;

// A home folder for one side of the comparison, made the process's home
// while that side runs.
class Home
{
public:
    // With links in the folder, each preset file lies in a folder beside it.
    Home(const juce::String& name, int presets, bool linked = false)
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("wendrosil-bench-" + name, "", false))
    {
        presetFolder.createDirectory();
        const auto library = folder.getChildFile("library");
        library.createDirectory();
        const juce::String document(BinaryData::Default1_xml,
                                    static_cast<size_t>(BinaryData::Default1_xmlSize));
        juce::String favourites;
        for (int i = 0; i < presets; ++i)
        {
            const auto presetName = "Preset " + juce::String(i).paddedLeft('0', 5);
            const auto file = presetFolder.getChildFile(presetName + ".xml");
            if (linked)
            {
                library.getChildFile(presetName + ".xml").replaceWithText(document);
                ::symlink(library.getChildFile(presetName + ".xml").getFullPathName().toRawUTF8(),
                          file.getFullPathName().toRawUTF8());
            }
            else
            {
                file.replaceWithText(document);
            }
            favourites << presetName << "\n";
        }
        presetFolder.getChildFile("favourites.txt").replaceWithText(favourites);
        enter();
    }

    ~Home() { folder.deleteRecursively(); }

    void enter() const { setenv("HOME", folder.getFullPathName().toRawUTF8(), 1); }

    const juce::File folder;
    const juce::File presetFolder = folder.getChildFile(".config/Wendrosil/Presets");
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

void idleLookAgainstAnEmptyFolder(benchmark::State& state, bool linked)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const Home empty("empty", 0), large("large", c_presets, linked);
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

void IdleLookAtTheFolderAgainstAnEmptyFolder(benchmark::State& state)
{
    idleLookAgainstAnEmptyFolder(state, false);
}

void IdleLookAtLinkedPresetsAgainstAnEmptyFolder(benchmark::State& state)
{
    idleLookAgainstAnEmptyFolder(state, true);
}

// Four instances on one home, each ticked by the benchmark alone.
struct FourInstances
{
    explicit FourInstances(const Home& onHome) : home(onHome)
    {
        for (int i = 0; i < 4; ++i)
            instances.push_back(std::make_unique<Instance>(home));
        tick();
    }

    PresetManager& first() { return *instances.front()->processor->presetManager; }

    // Each instance's next tick, which takes in whatever changed.
    void tick()
    {
        home.enter();
        for (auto& instance : instances)
            instance->processor->presetManager->timerCallback();
    }

    const Home& home;
    std::vector<std::unique_ptr<Instance>> instances;
};

// A change made in each home untimed (or, for a star, timed in the first
// instance), then the four instances' next ticks timed. The reference folder
// holds one preset, so that it has one to rename.
template <typename Change>
void changeWithFourInstancesAgainstAnEmptyFolder(benchmark::State& state, int presets, Change&& change,
                                                 bool timeTheChange)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const Home empty("empty", presets == c_presets ? 1 : 0), large("large", presets);
    FourInstances reference(empty), measured(large);

    AlternatingTimer timer(state);
    int iteration = 0;
    for (auto _ : state)
    {
        if (!timeTheChange)
        {
            change(reference, iteration);
            change(measured, iteration);
        }
        timer.timeInTurn(
            [&]
            {
                if (timeTheChange)
                    change(reference, iteration);
                reference.tick();
            },
            [&]
            {
                if (timeTheChange)
                    change(measured, iteration);
                measured.tick();
            });
        ++iteration;
    }
    timer.report<std::milli>("four_instances_ms", "empty_folder_ms");
}

void StarWithFourInstancesAgainstAnEmptyFolder(benchmark::State& state)
{
    changeWithFourInstancesAgainstAnEmptyFolder(
        state, c_presets,
        [](FourInstances& instances, int iteration)
        {
            instances.home.enter();
            auto& manager = instances.first();
            const auto& preset = manager.factoryPresets.getReference(3);
            manager.setPresetFavouriteState(preset.id, iteration % 2 == 0);
        },
        true);
}

void OneFileAddedOrRemovedWithFourInstancesAgainstAnEmptyFolder(benchmark::State& state)
{
    const juce::String document(BinaryData::Default1_xml, static_cast<size_t>(BinaryData::Default1_xmlSize));
    changeWithFourInstancesAgainstAnEmptyFolder(
        state, c_presets,
        [&](FourInstances& instances, int iteration)
        {
            const auto file = instances.home.presetFolder.getChildFile("Added.xml");
            if (iteration % 2 == 0)
                file.replaceWithText(document);
            else
                file.deleteFile();
        },
        false);
}

void CaseOnlyRenameOfEveryPresetWithFourInstancesAgainstAnEmptyFolder(benchmark::State& state)
{
    // The reference renames its one preset.
    changeWithFourInstancesAgainstAnEmptyFolder(
        state, c_presets,
        [](FourInstances& instances, int iteration)
        {
            for (const auto& file :
                 instances.home.presetFolder.findChildFiles(juce::File::findFiles, false, "*.xml"))
            {
                const auto name = file.getFileNameWithoutExtension();
                ::rename(file.getFullPathName().toRawUTF8(),
                         file.getSiblingFile((iteration % 2 == 0 ? name.toUpperCase() : name.toLowerCase()) +
                                             ".xml")
                             .getFullPathName()
                             .toRawUTF8());
            }
        },
        false);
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
BENCHMARK(IdleLookAtLinkedPresetsAgainstAnEmptyFolder)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK(OpenTheListAgainstAnEmptyFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StarWithFourInstancesAgainstAnEmptyFolder)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(OneFileAddedOrRemovedWithFourInstancesAgainstAnEmptyFolder)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(CaseOnlyRenameOfEveryPresetWithFourInstancesAgainstAnEmptyFolder)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);
} // namespace

BENCHMARK_MAIN();
