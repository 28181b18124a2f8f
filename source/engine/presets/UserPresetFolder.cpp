#include "UserPresetFolder.h"

#include "UserFileReader.h"

#include <algorithm>
#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>

namespace
{
const juce::String c_presetExtension{".xml"};
} // namespace

UserPresetFolder::UserPresetFolder(juce::File presetFolder)
    : folder(std::move(presetFolder)), folderPath(folder.getFullPathName().toStdString()), watcher(folder)
{
}

juce::String UserPresetFolder::keyOf(const juce::String& name)
{
    return name.toUpperCase();
}

UserPresetFolder::Update UserPresetFolder::update()
{
    Update result;
    const auto changes = watcher.takeChanges();
    if (changes.everything)
    {
        listEverything();
        result.everything = true;
        return result;
    }

    std::unordered_set<juce::String> changedKeys;
    for (const auto& entry : changes.entries)
        if (const auto key = lookAt(entry); key.isNotEmpty())
            changedKeys.insert(key);
    result.keys.assign(changedKeys.begin(), changedKeys.end());
    return result;
}

const std::vector<juce::String>& UserPresetFolder::namesUnder(const juce::String& key) const
{
    static const std::vector<juce::String> none;
    const auto found = namesByKey.find(key);
    return found == namesByKey.end() ? none : found->second;
}

std::vector<juce::String> UserPresetFolder::keys() const
{
    std::vector<juce::String> all;
    all.reserve(namesByKey.size());
    for (const auto& [key, names] : namesByKey)
        all.push_back(key);
    return all;
}

void UserPresetFolder::listEverything()
{
    entries.clear();
    namesByKey.clear();

    DIR* directory = ::opendir(folderPath.c_str());
    if (directory == nullptr)
        return;

    // Every entry whose name ends with ".xml", hidden ones included, in the
    // order the file system gives them.
    while (const auto* entry = ::readdir(directory))
        lookAt(entry->d_name);
    ::closedir(directory);
}

juce::String UserPresetFolder::lookAt(const std::string& entry)
{
    ++looked;
    const auto fileName = juce::String::fromUTF8(entry.data(), static_cast<int>(entry.size()));
    if (!fileName.endsWith(c_presetExtension))
        return {};

    // Only where the name leads back to this entry, as it does when the
    // preset is loaded or deleted by it.
    const auto name = fileName.dropLastCharacters(c_presetExtension.length());
    const auto path = folderPath + "/" + entry;
    if ((folder.getFullPathName() + "/" + name + c_presetExtension).toStdString() != path)
        return {};
    const auto key = keyOf(name);

    if (const auto known = entries.find(entry); known != entries.end())
    {
        if (known->second.isPreset)
            removeName(key, name);
        entries.erase(known);
    }
    watcher.forgetLink(entry);

    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return key; // gone

    // A link is followed: what it leads to may change while the folder stays.
    Entry state;
    state.isLink = S_ISLNK(info.st_mode);
    state.isPreset =
        S_ISREG(info.st_mode) ||
        (state.isLink && UserFileReader::isRegularFile(juce::File(juce::String::fromUTF8(path.c_str()))));
    if (state.isLink)
        watcher.followLink(entry);
    if (state.isPreset)
        namesByKey[key].push_back(name);
    entries.emplace(entry, state);
    return key;
}

void UserPresetFolder::removeName(const juce::String& key, const juce::String& name)
{
    const auto found = namesByKey.find(key);
    if (found == namesByKey.end())
        return;

    auto& names = found->second;
    if (const auto at = std::find(names.begin(), names.end(), name); at != names.end())
        names.erase(at);
    if (names.empty())
        namesByKey.erase(found);
}
