/*
 * Keeps an index of the folder's preset names by case-insensitive key. update() takes the
 * watcher's changes and either relists the whole folder or passes each changed entry through
 * lookAt. lookAt drops what that entry stood for last time, classifies it again and records its
 * name if it now leads to a regular file. entries remembers each entry's last state so its old
 * name can be removed; namesByKey is what callers read.
 */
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

namespace
{
// Valid UTF-8 as the standard has it: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing past U+10FFFF, no zero.
bool isStrictUtf8(const std::string& bytes)
{
    // Example: bytes C3 A9 give length 2 and code (0x03 << 6) | 0x29 = 0xE9, at least 0x80, so
    // they pass; C0 80 gives code 0, below 0x80, and is refused as overlong.
    for (size_t i = 0; i < bytes.size();)
    {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        uint32_t code = 0, lowest = 0;
        if ((lead & 0xE0) == 0xC0)
            length = 2, code = lead & 0x1Fu, lowest = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            length = 3, code = lead & 0x0Fu, lowest = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            length = 4, code = lead & 0x07u, lowest = 0x10000;
        else
            return false;
        // A sequence cut short by the end of the string is refused before any continuation byte
        // past the end is read.
        if (i + length > bytes.size())
            return false;
        for (size_t j = 1; j < length; ++j)
        {
            const auto next = static_cast<unsigned char>(bytes[i + j]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}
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
        // After a full relist, keys stays empty: the caller is to take every key afresh.
        listEverything();
        result.everything = true;
        return result;
    }

    // Kept as a set so that "pad.xml" and "PAD.xml" changing together report "PAD" once.
    std::unordered_set<juce::String> changedKeys;
    for (const auto& entry : changes.entries)
        if (const auto key = lookAt(entry, DT_UNKNOWN); key.isNotEmpty())
            changedKeys.insert(key);
    result.keys.assign(changedKeys.begin(), changedKeys.end());
    return result;
}

const std::vector<juce::String>& UserPresetFolder::namesUnder(const juce::String& key) const
{
    // A static empty list lets an unknown key still return a reference.
    static const std::vector<juce::String> none;
    const auto found = namesByKey.find(key);
    return found == namesByKey.end() ? none : found->second;
}

std::vector<juce::String> UserPresetFolder::keys() const
{
    std::vector<juce::String> all;
    all.reserve(namesByKey.size());
    // The keys come in the map's own order, not in name order.
    for (const auto& [key, names] : namesByKey)
        all.push_back(key);
    return all;
}

void UserPresetFolder::listEverything()
{
    // Both maps are cleared first, so entries gone from the folder vanish; if the folder cannot be
    // opened, it reads as empty.
    entries.clear();
    namesByKey.clear();

    DIR* directory = ::opendir(folderPath.c_str());
    if (directory == nullptr)
        return;

    // Every entry whose name ends with ".xml", hidden ones included, in the
    // order the file system gives them.
    while (const auto* entry = ::readdir(directory))
        lookAt(entry->d_name, entry->d_type);
    ::closedir(directory);
}

juce::String UserPresetFolder::lookAt(const std::string& entry, unsigned char listedKind)
{
    ++looked;
    const auto extensionLength = static_cast<size_t>(c_presetExtension.length());
    // Only a lower-case ".xml" ending counts; "Pad.XML" names no preset.
    if (entry.size() < extensionLength ||
        entry.compare(entry.size() - extensionLength, extensionLength, c_presetExtension.toRawUTF8()) != 0)
        return {};

    // A name that is not valid UTF-8 would come back as other text, whose
    // path leads elsewhere when the preset is loaded or deleted by it.
    if (!isStrictUtf8(entry))
        return {};

    const auto path = folderPath + "/" + entry;
    const auto name = juce::String::fromUTF8(entry.data(), static_cast<int>(entry.size() - extensionLength));
    const auto key = keyOf(name);

    // The entry's old name is removed first, so an entry that has become a folder or has vanished
    // leaves nothing behind.
    if (const auto known = entries.find(entry); known != entries.end())
    {
        if (known->second.isPreset)
            removeName(key, name);
        entries.erase(known);
    }
    // The link is forgotten here and followed again below only if the entry is still a link.
    watcher.forgetLink(entry);

    // The listing tells most entries' kind without a look at each.
    mode_t kind = 0;
    // DT_LNK and DT_UNKNOWN fall through to lstat. If lstat fails, the key is still returned so
    // the caller checks it again, with no entry recorded.
    if (listedKind == DT_REG)
        kind = S_IFREG;
    else if (listedKind == DT_DIR)
        kind = S_IFDIR;
    else if (struct stat info; ::lstat(path.c_str(), &info) == 0)
        kind = info.st_mode & S_IFMT;
    else
        return key; // gone

    // A link is followed: what it leads to may change while the folder stays.
    Entry state;
    state.isLink = kind == S_IFLNK;
    // A link counts only while it leads to a regular file; a broken link is recorded but lists no
    // name.
    state.isPreset =
        kind == S_IFREG ||
        (state.isLink && UserFileReader::isRegularFile(juce::File(juce::String::fromUTF8(path.c_str()))));
    if (state.isLink)
        watcher.followLink(entry);
    // One key can hold several names, e.g. "Pad" and "PAD" both under "PAD".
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
    // The key goes with its last name, so keys() lists only keys that have a preset.
    if (names.empty())
        namesByKey.erase(found);
}
