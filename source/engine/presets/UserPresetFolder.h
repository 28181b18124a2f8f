#pragma once

#include "PresetFolderWatcher.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// What the user preset folder holds: the names of its user presets, by the
// key under which names equal ignoring case meet. Kept up to date from the
// entries that PresetFolderWatcher reports as changed, so that a change costs
// in proportion to what changed; the whole folder is listed only when the
// watcher cannot tell which entries changed.
//
// A preset is an entry named "<name>.xml" that leads, through the same path
// that loading and deleting take, to a regular file: a name that is not valid
// UTF-8, or an extension in other letter case, does not.
class UserPresetFolder
{
public:
    explicit UserPresetFolder(juce::File folder);

    struct Update
    {
        bool everything = false;        // the whole folder was listed again
        std::vector<juce::String> keys; // otherwise, the keys whose presets may have changed
    };

    Update update();

    // The names of the presets under this key, in the order they were found.
    const std::vector<juce::String>& namesUnder(const juce::String& key) const;

    // Every key that has a preset.
    std::vector<juce::String> keys() const;

    // Names equal ignoring case, as juce::String::equalsIgnoreCase compares
    // them, have the same key.
    static juce::String keyOf(const juce::String& name);

    // How many entries have been looked at so far: each one listed or looked
    // at again.
    std::uint64_t entriesLookedAt() const { return looked; }

private:
    void listEverything();
    // Looks at the entry again, of the kind the listing gave (a dirent type;
    // DT_UNKNOWN when it must be looked at); gives the key of the preset it
    // names, or an empty key when it names none.
    juce::String lookAt(const std::string& entry, unsigned char listedKind);
    void removeName(const juce::String& key, const juce::String& name);

    struct Entry
    {
        bool isPreset = false, isLink = false;
    };

    const juce::File folder;
    const std::string folderPath;
    PresetFolderWatcher watcher;
    std::unordered_map<std::string, Entry> entries;
    std::unordered_map<juce::String, std::vector<juce::String>> namesByKey;
    std::uint64_t looked = 0;
};
