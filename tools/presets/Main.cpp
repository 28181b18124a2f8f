// Writes the factory preset documents:
//   wendrosil_presets <repository folder>
// rewrites resources/presets/<name>.xml for every preset of the table and
// checks that each file loads and saves again unchanged, and that a fresh
// processor saves exactly "Default1.xml".

#include "FactoryPresetTable.h"
#include "PresetDocumentWriter.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Removes the old file so the new text replaces it; writeText adds no byte order mark and keeps
// the line endings as they are.
bool writeDocument(const juce::File& file, const juce::String& document)
{
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && stream.writeText(document, false, false, nullptr);
}

void checkDefaultDocument(const PresetDocumentWriter& writer, const juce::File& presetFolder)
{
    // A missing or unreadable file loads as empty text, which the fresh document does not equal,
    // so the report then says "something other than".
    const auto committed = presetFolder.getChildFile("Default1.xml").loadFileAsString();
    const auto fresh = writer.makeDefaultDocument();
    std::cout << "A fresh processor saves " << (fresh == committed ? "exactly" : "something other than")
              << " Default1.xml\n";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: wendrosil_presets <repository folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto presetFolder =
        juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]).getChildFile("resources/presets");
    const PresetDocumentWriter writer;
    bool ok = true;

    for (const auto& preset : factory_preset_table::presets())
    {
        juce::StringArray notHeld;
        // notHeld is new for each preset, so each report counts only that preset's unknown IDs.
        const auto document = writer.makeDocument(factory_preset_table::parameterValues(preset), notHeld);
        const auto file = presetFolder.getChildFile(preset.name + ".xml");
        // A write failure ends the run at once with status 1; the files already written stay
        // rewritten.
        if (!writeDocument(file, document))
        {
            std::cerr << "Cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        // The document must survive a load into a fresh processor and a save unchanged, byte for
        // byte. A mismatch does not stop the loop, but it makes the exit status 1.
        const bool stable = writer.reloadDocument(document) == document;
        ok = ok && stable;
        std::cout << "Wrote " << file.getFileName() << " (" << document.getNumBytesAsUTF8() << " bytes)"
                  << (stable ? "" : ", which does NOT load and save unchanged");
        if (!notHeld.isEmpty())
            std::cout << "; " << notHeld.size() << " values not held by the processor, written as given";
        std::cout << "\n";
    }

    // This check only prints its result and does not affect the exit status.
    checkDefaultDocument(writer, presetFolder);
    return ok ? 0 : 1;
}
