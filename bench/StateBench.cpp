// Times restoring and saving the costliest states the plug-in accepts against
// the framework's own XML reader and writer on the same text, and reports the
// counter "ratio" (plug-in / framework), which scripts/bench.sh checks
// against its limit. Each state holds every parameter, so that the restore
// adds nothing, and as many items as the reader takes with names as long as
// it takes that differ only at their end (the framework pools every name, and
// its look-ups compare whole names): attributes on "wet", elements, or
// elements with one attribute each. A long value brings the text just under
// the size limit, short enough that the state still saves back within the
// limits. Each side runs in turn per iteration, so a busy machine slows both
// alike.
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
// Room left under the size limit for what saving the state adds: the
// parameters' values written anew, and a preset file's line breaks.
constexpr size_t c_roomForSaving = 64 * 1024;

enum class Shape
{
    attributesOnWet,
    elements,
    elementsWithAnAttribute
};

// The i-th of the longest names the reader takes, all differing only at their end.
std::string endDifferingName(int i)
{
    const auto number = std::to_string(i);
    return std::string(XmlTreeReader::c_maximumNameBytes - number.size(), 'n') + number;
}

// The default state's text with as many items of the shape as the reader
// takes, and a long value bringing it just under the size limit.
std::string largestAcceptedDocument(Shape shape)
{
    WendrosilAudioProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    const std::string state(static_cast<const char*>(blob.getData()) + 8, blob.getSize() - 9);
    const std::string wet = "<PARAM id=\"wet\" value=\"";
    const auto onWet = state.find("\"", state.find(wet) + wet.size()) + 1;
    const auto beforeRootEnd = state.rfind("</");

    const int stateItems = 1 + 3 * processor.getParameters().size();
    const int fillerItems = 2;
    const int room = XmlTreeReader::c_maximumItems - stateItems - fillerItems;

    std::string added;
    switch (shape)
    {
    case Shape::attributesOnWet:
        for (int i = 0; i < room; ++i)
            added += " " + endDifferingName(i) + "=\"1\"";
        break;
    case Shape::elements:
        for (int i = 0; i < room; ++i)
            added += "<" + endDifferingName(i) + "/>";
        break;
    case Shape::elementsWithAnAttribute:
        for (int i = 0; i < room / 2; ++i)
            added += "<P " + endDifferingName(i) + "=\"1\"/>";
        break;
    }

    auto text = shape == Shape::attributesOnWet
                    ? state.substr(0, onWet) + added + state.substr(onWet)
                    : state.substr(0, beforeRootEnd) + added + state.substr(beforeRootEnd);
    const auto fillerAt = text.rfind("</");
    const std::string fillerStart = "<F v=\"", fillerEnd = "\"/>";
    const auto fillerLength = XmlTreeReader::c_maximumDocumentBytes - c_roomForSaving - text.size() -
                              fillerStart.size() - fillerEnd.size();
    return text.substr(0, fillerAt) + fillerStart + std::string(fillerLength, 'v') + fillerEnd +
           text.substr(fillerAt);
}

// The document must be one the plug-in accepts, or its restore would time
// nothing but a refusal.
bool isAccepted(WendrosilAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.wetParameter->setValueNotifyingHost(1.0f);
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    return processor.wetParameter->get() < processor.wetParameter->range.end;
}

void restoreAgainstFrameworkReader(benchmark::State& state, Shape shape)
{
    const auto text = largestAcceptedDocument(shape);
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

void saveAgainstFrameworkWriter(benchmark::State& state, Shape shape)
{
    const auto text = largestAcceptedDocument(shape);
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

void RestoreLargestAcceptedStateAgainstFrameworkReader(benchmark::State& state)
{
    restoreAgainstFrameworkReader(state, Shape::attributesOnWet);
}
void SaveLargestAcceptedStateAgainstFrameworkWriter(benchmark::State& state)
{
    saveAgainstFrameworkWriter(state, Shape::attributesOnWet);
}
void RestoreEndDifferingElementNamesAgainstFrameworkReader(benchmark::State& state)
{
    restoreAgainstFrameworkReader(state, Shape::elements);
}
void SaveEndDifferingElementNamesAgainstFrameworkWriter(benchmark::State& state)
{
    saveAgainstFrameworkWriter(state, Shape::elements);
}
void RestoreEndDifferingAttributesOnElementsAgainstFrameworkReader(benchmark::State& state)
{
    restoreAgainstFrameworkReader(state, Shape::elementsWithAnAttribute);
}
void SaveEndDifferingAttributesOnElementsAgainstFrameworkWriter(benchmark::State& state)
{
    saveAgainstFrameworkWriter(state, Shape::elementsWithAnAttribute);
}

#define WENDROSIL_STATE_BENCHMARK(name)                                                                      \
    BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)
WENDROSIL_STATE_BENCHMARK(RestoreLargestAcceptedStateAgainstFrameworkReader);
WENDROSIL_STATE_BENCHMARK(SaveLargestAcceptedStateAgainstFrameworkWriter);
WENDROSIL_STATE_BENCHMARK(RestoreEndDifferingElementNamesAgainstFrameworkReader);
WENDROSIL_STATE_BENCHMARK(SaveEndDifferingElementNamesAgainstFrameworkWriter);
WENDROSIL_STATE_BENCHMARK(RestoreEndDifferingAttributesOnElementsAgainstFrameworkReader);
WENDROSIL_STATE_BENCHMARK(SaveEndDifferingAttributesOnElementsAgainstFrameworkWriter);
} // namespace

BENCHMARK_MAIN();
