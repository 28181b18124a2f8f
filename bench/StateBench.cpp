// Times restoring and saving the largest state the plug-in accepts (a text
// just under its 16 MiB limit, shaped to cost the most: every parameter, so
// that the restore adds nothing, and on "wet" as many long attribute names as
// the reader takes, short enough that the state still saves back within the
// limits) against the framework's own XML reader and writer on the same text,
// and reports the counter "ratio" (plug-in / framework), which
// scripts/bench.sh checks against its limit. Each side runs in turn per
// iteration, so a busy machine slows both alike.
//
// Rerun with: build/bench/wendrosil_bench_StateBench [--benchmark_repetitions=5]

#include "AlternatingTimer.h"
#include "../tests/support/StateBlob.h"
#include "WendrosilAudioProcessor.h"
#include "XmlTreeReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Room left under the size limit for what saving the state adds: each
// wrapped attribute's line break and indent in a preset file, and the
// parameters' values written anew.
constexpr size_t c_roomForSaving = 64 * 1024;

// The default state's text with attributes of long names added to "wet", as
// many as the reader takes in one document.
std::string largestAcceptedDocument()
{
    WendrosilAudioProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    const std::string state(static_cast<const char*>(blob.getData()) + 8, blob.getSize() - 9);
    const std::string wet = "<PARAM id=\"wet\" value=\"";
    const auto insertAt = state.find("\"", state.find(wet) + wet.size()) + 1;

    const int stateItems = 1 + 3 * processor.getParameters().size();
    const int attributes = XmlTreeReader::c_maximumItems - stateItems;
    const size_t room = XmlTreeReader::c_maximumDocumentBytes - state.size() - c_roomForSaving;
    const size_t nameLength = room / static_cast<size_t>(attributes) - 16;

    std::string added;
    for (int i = 0; i < attributes; ++i)
        added += " a" + std::to_string(i) + std::string(nameLength, 'n') + "=\"1\"";
    return state.substr(0, insertAt) + added + state.substr(insertAt);
}

// The document must be one the plug-in accepts, or its restore would time
// nothing but a refusal.
bool isAccepted(WendrosilAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.wetParameter->setValueNotifyingHost(1.0f);
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    return processor.wetParameter->get() < processor.wetParameter->range.end;
}

void RestoreLargestAcceptedStateAgainstFrameworkReader(benchmark::State& state)
{
    const auto text = largestAcceptedDocument();
    const auto blob = stateBlobWith(text);
    WendrosilAudioProcessor processor;
    if (!isAccepted(processor, blob))
    {
        state.SkipWithError("the document is refused");
        return;
    }

    AlternatingTimer timer(state);
    for (auto _ : state)
    {
        std::unique_ptr<juce::XmlElement> parsed;
        timer.timeInTurn(
            [&] { parsed = juce::parseXML(juce::String::fromUTF8(text.data(), (int)text.size())); },
            [&] { processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize())); });
        benchmark::DoNotOptimize(parsed.get());
    }
    timer.report<std::milli>("restore_ms", "framework_read_ms");
}

void SaveLargestAcceptedStateAgainstFrameworkWriter(benchmark::State& state)
{
    const auto text = largestAcceptedDocument();
    const auto blob = stateBlobWith(text);
    WendrosilAudioProcessor processor;
    if (!isAccepted(processor, blob))
    {
        state.SkipWithError("the document is refused");
        return;
    }
    const auto document = juce::parseXML(juce::String::fromUTF8(text.data(), (int)text.size()));

    AlternatingTimer timer(state);
    for (auto _ : state)
    {
        juce::String written;
        juce::MemoryBlock saved;
        timer.timeInTurn([&] { written = document->toString(juce::XmlElement::TextFormat().singleLine()); },
                         [&] { processor.getStateInformation(saved); });
        benchmark::DoNotOptimize(written.length());
        benchmark::DoNotOptimize(saved.getSize());
    }
    timer.report<std::milli>("save_ms", "framework_write_ms");
}

BENCHMARK(RestoreLargestAcceptedStateAgainstFrameworkReader)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(SaveLargestAcceptedStateAgainstFrameworkWriter)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
} // namespace

BENCHMARK_MAIN();
