#pragma once

#include "WendrosilAudioProcessor.h"
#include "support/TemporaryHome.h"
#include "support/WaitFor.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <unistd.h>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace preset_test
{
using test_home::TemporaryHome;

// Everything the preset model tells its observer, in order, as short texts.
struct RecordingListener : PresetChangeListener
{
    std::vector<std::string> events;
    bool calledOffMessageThread = false;

    void record(const juce::String& event)
    {
        calledOffMessageThread |= !juce::MessageManager::existsAndIsCurrentThread();
        events.push_back(event.toStdString());
    }

    void onPresetChanged(PresetInfo preset) override { record("changed " + preset.name); }
    void onPresetModifiedStateChanged(bool isModified) override { record(isModified ? "modified" : "clean"); }
    void onPresetFavouriteStateChanged(PresetInfo preset) override
    {
        record((preset.isFavourite ? "favourite " : "not favourite ") + preset.name);
    }
    void onPresetListChanged() override { record("list"); }

    std::vector<std::string> take() { return std::exchange(events, {}); }
};

// Collects what the code under test writes to standard output.
class CapturedOutput
{
public:
    CapturedOutput() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CapturedOutput() { std::cout.rdbuf(previous); }

    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};

// Runs the message loop until posted calls have arrived and whatever was
// raised for the message thread (the preset model's notice) has been
// delivered, however long that takes.
inline void deliverPostedMessages()
{
    wait_for::letTimersTick(20);
}

// The embedded default preset with some values replaced, as multi-line text.
inline juce::String presetDocument(const std::map<juce::String, juce::String>& values,
                                   const juce::String& rootName = "Wendrosil")
{
    const juce::String defaultText(BinaryData::Default1_xml, (size_t)BinaryData::Default1_xmlSize);
    auto root = juce::parseXML(defaultText);
    root->setTagName(rootName);
    for (const auto& [id, value] : values)
        root->getChildByAttribute("id", id)->setAttribute("value", value);
    return root->toString();
}

inline juce::RangedAudioParameter& parameter(WendrosilAudioProcessor& processor, const juce::String& id)
{
    return *processor.parameterState->getParameter(id);
}

inline float realValue(WendrosilAudioProcessor& processor, const juce::String& id)
{
    auto& p = parameter(processor, id);
    return p.convertFrom0to1(p.getValue());
}

inline std::vector<float> normalisedValues(juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back(p->getValue());
    return values;
}

inline juce::StringArray namesOf(const juce::Array<PresetInfo>& presets)
{
    juce::StringArray names;
    for (const auto& preset : presets)
        names.add(preset.name);
    return names;
}

// Replaces the file's content with exactly these bytes, none included.
inline void writeBytes(const juce::File& file, const std::string& bytes)
{
    juce::FileOutputStream stream(file);
    stream.setPosition(0);
    stream.truncate();
    stream.write(bytes.data(), bytes.size());
}

inline std::string bytesOf(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return data.isEmpty() ? std::string()
                          : std::string(static_cast<const char*>(data.getData()), data.getSize());
}

// A processor, and so a preset manager, over a temporary user folder, with a
// recording listener registered.
class PresetModelFixture : public ::testing::Test
{
protected:
    TemporaryHome home;
    RecordingListener listener;
    std::unique_ptr<WendrosilAudioProcessor> processor;

    void SetUp() override { createProcessor(); }

    void createProcessor()
    {
        processor.reset();
        processor = std::make_unique<WendrosilAudioProcessor>();
        manager().addListener(&listener);
    }

    PresetManager& manager() { return *processor->presetManager; }

    // Not getChildFile, which would take a name starting with "~" elsewhere.
    juce::File writeFile(const juce::String& fileName, const std::string& bytes)
    {
        home.presetFolder().createDirectory();
        const juce::File file(home.presetFolder().getFullPathName() + "/" + fileName);
        writeBytes(file, bytes);
        return file;
    }

    juce::File writePreset(const juce::String& name, const std::map<juce::String, juce::String>& values)
    {
        return writeFile(name + ".xml", presetDocument(values).toStdString());
    }

    int idOf(const juce::String& name) { return manager().findPreset(name).id; }

    void setWet(float realValue)
    {
        auto& wet = parameter(*processor, "wet");
        wet.setValueNotifyingHost(wet.convertTo0to1(realValue));
    }
};
} // namespace preset_test
