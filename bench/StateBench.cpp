// Times restoring and saving the largest state the plug-in accepts (a text
// just under its 16 MiB limit, shaped to cost the most: one element with as
// many long attribute names as the reader takes) against the framework's own
// XML reader and writer on the same text, and reports the counter "ratio"
// (plug-in / framework), which scripts/bench.sh checks against its limit.
// Each side runs in turn per iteration, so a busy machine slows both alike.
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
// The text of a state just under the size limit: "wet" and then attributes
// with long names, as many as the reader takes in one document.
std::string largestAcceptedDocument()
{
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Wendrosil><PARAM id=\"wet\" value=\"0.5\"";
    const std::string tail = "/></Wendrosil>";
    const int attributes = XmlTreeReader::c_maximumItems - 10;
    const size_t room = XmlTreeReader::c_maximumDocumentBytes - head.size() - tail.size() - 64;
    const size_t nameLength = room / static_cast<size_t>(attributes) - 16;

    std::string text = head;
    for (int i = 0; i < attributes; ++i)
        text += " a" + std::to_string(i) + std::string(nameLength, 'n') + "=\"1\"";
    return text + tail;
}

void RestoreLargestAcceptedStateAgainstFrameworkReader(benchmark::State& state)
{
    const auto text = largestAcceptedDocument();
    const auto blob = stateBlobWith(text);
    WendrosilAudioProcessor processor;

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
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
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
