#include "PresetManager.h"

#include "FactoryPresets.h"
#include "FavouritesFile.h"
#include "FileStamp.h"
#include "UserFileReader.h"
#include "WendrosilAudioProcessor.h"
#include "XmlTreeReader.h"

#include <BinaryData.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
const juce::String c_userCategory{"User Presets"};
const juce::String c_presetExtension{".xml"};
constexpr int c_rescanIntervalMs = 1000;
// Up to this many changed names are each found in the list by a search.
constexpr size_t c_fewKeys = 64;

bool isUtf16ByteOrderMark(const char* bytes, size_t size)
{
    return size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(bytes) ||
                         juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(bytes));
}

// The text of a user's preset file, which must be UTF-16 with its byte-order
// mark or UTF-8 with or without one. The framework would take any bytes as
// UTF-8, and its string and XML code trusts them to be valid.
std::optional<juce::String> unicodeTextOf(const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*>(data.getData());
    auto size = data.getSize();
    if (size == 0)
        return juce::String();

    if (isUtf16ByteOrderMark(bytes, size))
        return juce::String::createStringFromData(bytes, static_cast<int>(size));

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(bytes))
    {
        bytes += 3;
        size -= 3;
    }

    // A zero byte would end the text early and hide what follows from the checks.
    if (std::memchr(bytes, 0, size) != nullptr ||
        !juce::CharPointer_UTF8::isValidString(bytes, static_cast<int>(size)))
        return std::nullopt;

    return juce::String::fromUTF8(bytes, static_cast<int>(size));
}

// Equal within single-precision rounding: a difference below the smallest
// normal float, or no larger than the larger value's relative float precision.
bool isSameValue(float snapshotValue, float newValue)
{
    const auto difference = std::abs(newValue - snapshotValue);
    return difference < std::numeric_limits<float>::min() ||
           difference <= std::max(snapshotValue, newValue) * std::numeric_limits<float>::epsilon();
}

PresetException notAPresetDocument(const juce::String& where)
{
    return PresetException(where + " is not a valid preset document");
}
} // namespace

juce::HashMap<juce::String, float> PresetManager::s_defaultValues;

PresetManager::PresetManager(WendrosilAudioProcessor& owner)
    : processor(owner), parameterSnapshot(owner.getParameters().size())
{
    buildFactoryPresets();

    // No listener is registered yet, so these notify nobody.
    updateUserPresets();
    updateFavourites();

    // The parameters already hold the defaults, which are the settings of
    // "Default": no document needs reading.
    currentPreset = factoryPresets.getFirst();
    isModified = false;

    takeParameterSnapshot();

    processor.addListener(this);
    startTimer(c_rescanIntervalMs);
}

PresetManager::~PresetManager()
{
    stopTimer();
    processor.removeListener(this);
}

void PresetManager::buildFactoryPresets()
{
    for (const auto& entry : FactoryPresets::list())
    {
        factoryPresets.add({entry.id, FactoryPresets::category, false, false, entry.name});
        factoryKeys.insert(UserPresetFolder::keyOf(entry.name));
    }
}

void PresetManager::addListener(PresetChangeListener* listener)
{
    listeners.addIfNotAlreadyThere(listener);
}

void PresetManager::removeListener(PresetChangeListener* listener)
{
    listeners.removeFirstMatchingValue(listener);
}

PresetInfo PresetManager::findPreset(const juce::String& name) const
{
    for (const auto& preset : factoryPresets)
        if (preset.name.equalsIgnoreCase(name))
            return preset;
    for (const auto& preset : userPresets)
        if (preset.name.equalsIgnoreCase(name))
            return preset;
    return {};
}

PresetInfo PresetManager::findPreset(int id) const
{
    for (const auto& preset : factoryPresets)
        if (preset.id == id)
            return preset;
    for (const auto& preset : userPresets)
        if (preset.id == id)
            return preset;
    return {};
}

juce::File PresetManager::getPresetDirectory() const
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Wendrosil")
        .getChildFile("Presets");
}

juce::String PresetManager::presetPathFor(const juce::String& name) const
{
    // Not getChildFile: it takes a name starting with "~" as a home folder and
    // a leading "../" as a step up, so the file could lie elsewhere.
    return getPresetDirectory().getFullPathName() + juce::File::getSeparatorString() + name +
           c_presetExtension;
}

juce::File PresetManager::getPresetFile(const juce::String& name) const
{
    const auto folder = getPresetDirectory();
    const juce::File file(presetPathFor(name));
    if (file.getParentDirectory() != folder || !file.isAChildOf(folder))
        return {};
    return file;
}

void PresetManager::updateUserPresets()
{
    // Each second, and each time a preset is deleted: only the entries that
    // changed since the last look are looked at, unless the whole folder must
    // be listed again.
    const auto update = userFolder.update();
    if (!update.everything && update.keys.empty())
        return;

    std::unordered_set<juce::String> keys(update.keys.begin(), update.keys.end());
    std::unordered_map<juce::String, int> listedIndex;
    if (update.everything || keys.size() > c_fewKeys)
    {
        // Many keys: each listed preset is found by its key in one pass.
        listedIndex.reserve(static_cast<size_t>(userPresets.size()));
        for (int i = 0; i < userPresets.size(); ++i)
            listedIndex.emplace(UserPresetFolder::keyOf(userPresets.getReference(i).name), i);
    }
    if (update.everything)
    {
        for (const auto& key : userFolder.keys())
            keys.insert(key);
        for (const auto& [key, index] : listedIndex)
            keys.insert(key);
    }
    applyFolderChanges(keys, listedIndex);
}

int PresetManager::indexOfUserPreset(const juce::String& key,
                                     const std::unordered_map<juce::String, int>& listedIndex) const
{
    if (!listedIndex.empty())
    {
        const auto found = listedIndex.find(key);
        return found == listedIndex.end() ? -1 : found->second;
    }

    // The list is in name order ignoring case, and no two names in it are
    // equal ignoring case.
    const auto found = std::lower_bound(userPresets.begin(), userPresets.end(), key,
                                        [](const PresetInfo& preset, const juce::String& name)
                                        { return preset.name.compareIgnoreCase(name) < 0; });
    if (found == userPresets.end() || !found->name.equalsIgnoreCase(key))
        return -1;
    return static_cast<int>(found - userPresets.begin());
}

void PresetManager::applyFolderChanges(const std::unordered_set<juce::String>& keys,
                                       const std::unordered_map<juce::String, int>& listedIndex)
{
    // A name equal to a listed one ignoring case keeps that listing: a file
    // named like a factory preset is never listed, and a case twin of a user
    // preset is not listed beside it. A listed name whose file has gone while
    // a case twin stays was renamed by another program: the listing follows.
    // Such a rename keeps the list's order, which ignores case.
    std::vector<PresetInfo> added;
    bool removed = false, renamed = false;
    std::string logLines; // grows by doubling, unlike juce::String
    const auto addLogLine = [&logLines](const juce::String& line)
    {
        logLines += line.toStdString();
        logLines += '\n';
    };
    for (const auto& key : keys)
    {
        if (factoryKeys.count(key) != 0)
            continue;

        const auto& names = userFolder.namesUnder(key);
        const auto index = indexOfUserPreset(key, listedIndex);
        if (index < 0)
        {
            if (names.empty())
                continue;
            added.push_back({nextUserPresetId++, c_userCategory, true, false, names.front()});
            addLogLine("Found new preset '" + presetPathFor(names.front()) + "'");
            continue;
        }

        auto& listed = userPresets.getReference(index);
        if (names.empty())
        {
            addLogLine("Preset '" + listed.name + "' no longer exists");
            listed.id = 0; // taken out below, all at once
            removed = true;
        }
        else if (std::find(names.begin(), names.end(), listed.name) == names.end())
        {
            addLogLine("Preset '" + listed.name + "' is now '" + names.front() + "'");
            listed.name = names.front();
            if (currentPreset.id == listed.id)
                currentPreset.name = listed.name;
            renamed = true;
        }
    }
    // One write for the lot: a rename of every file logs a line for each.
    std::cout << logLines << std::flush;

    if (removed)
        userPresets.removeIf([](const PresetInfo& preset) { return preset.id == 0; });
    const bool anyAdded = !added.empty();
    if (anyAdded)
        insertUserPresets(std::move(added));

    if (!removed && !renamed && !anyAdded)
        return;

    // New names may be favourites already.
    favouritesNeedApplying = true;
    for (auto* listener : juce::Array<PresetChangeListener*>(listeners))
        if (listeners.contains(listener))
            listener->onPresetListChanged();
}

void PresetManager::insertUserPresets(std::vector<PresetInfo> added)
{
    const auto inNameOrder = [](const PresetInfo& a, const PresetInfo& b)
    { return a.name.compareIgnoreCase(b.name) < 0; };
    std::stable_sort(added.begin(), added.end(), inNameOrder);

    // A few go in one by one; many are merged in at once.
    constexpr size_t fewEnoughToInsert = 16;
    if (added.size() <= fewEnoughToInsert)
    {
        for (const auto& preset : added)
        {
            const auto at = std::upper_bound(userPresets.begin(), userPresets.end(), preset, inNameOrder);
            userPresets.insert(static_cast<int>(at - userPresets.begin()), preset);
        }
        return;
    }

    std::vector<PresetInfo> merged;
    merged.reserve(static_cast<size_t>(userPresets.size()) + added.size());
    std::merge(userPresets.begin(), userPresets.end(), added.begin(), added.end(), std::back_inserter(merged),
               inNameOrder);
    userPresets = juce::Array<PresetInfo>(merged.data(), static_cast<int>(merged.size()));
}

void PresetManager::updateFavourites()
{
    // Read again only when the file has changed, or when new names may match
    // its lines; otherwise it costs one look at the file.
    const auto now = FileStamp::nowNanoseconds();
    const auto stamp = FileStamp::of(favouritesFile.getFile());
    if (stamp == favouritesStamp && favouritesStampSettled && !favouritesNeedApplying)
        return;

    favouritesStamp = stamp;
    favouritesStampSettled = stamp.isSettledAt(now);
    favouritesNeedApplying = false;

    const auto contents = favouritesFile.read();

    // Every line is looked up among the names by its hash: the file may hold
    // millions of lines, the lists thousands of names. A line is compared by
    // its bytes, so one that is not valid UTF-8 matches nothing.
    std::vector<PresetInfo*> presets;
    for (auto* list : {&factoryPresets, &userPresets})
        for (auto& preset : *list)
            presets.push_back(&preset);

    std::unordered_map<std::string_view, std::vector<size_t>> byName;
    std::vector<std::string> names;
    names.reserve(presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
    {
        names.push_back(presets[i]->name.toStdString());
        if (canBeFavourite(presets[i]->name))
            byName[names.back()].push_back(i);
    }

    std::vector<bool> listed(presets.size(), false);
    contents.forEachLine(
        [&](std::string_view line)
        {
            if (const auto found = byName.find(line); found != byName.end())
                for (const auto i : found->second)
                    listed[i] = true;
        });

    for (size_t i = 0; i < presets.size(); ++i)
        applyFavouriteFlag(*presets[i], listed[i]);
}

bool PresetManager::holdsControlCharacter(const juce::String& name)
{
    for (auto c : name)
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            return true;
    return false;
}

bool PresetManager::canBeFavourite(const juce::String& name)
{
    // The favourites file holds one name a line: a line break in a name would
    // split it, and other control characters have no business there either.
    return !holdsControlCharacter(name);
}

bool PresetManager::applyFavouriteFlag(PresetInfo& preset, bool isFavourite)
{
    if (preset.isFavourite == isFavourite)
        return false;

    preset.isFavourite = isFavourite;
    const auto changed = preset; // listeners might change the lists
    for (auto* listener : juce::Array<PresetChangeListener*>(listeners))
        if (listeners.contains(listener))
            listener->onPresetFavouriteStateChanged(changed);
    return true;
}

void PresetManager::setPresetFavouriteState(int id, bool isFavourite)
{
    if (const auto preset = findPreset(id); isFavourite && preset.id != 0 && !canBeFavourite(preset.name))
        throw PresetException("Preset '" + preset.name +
                              "' cannot be a favourite: its name holds a control character");

    bool anyChanged = false;
    juce::String name;
    for (auto* list : {&factoryPresets, &userPresets})
        for (int i = 0; i < list->size(); ++i)
            if (auto& preset = list->getReference(i); preset.id == id)
            {
                name = preset.name;
                anyChanged = applyFavouriteFlag(preset, isFavourite) || anyChanged;
            }

    if (!anyChanged)
        return;

    // The flags follow the file again at the next tick: it holds other
    // instances' changes too, and keeps this one only if the write succeeds.
    favouritesNeedApplying = true;
    favouritesFile.change(name, isFavourite, listedNames());
}

std::vector<juce::String> PresetManager::listedNames() const
{
    std::vector<juce::String> names;
    names.reserve(static_cast<size_t>(factoryPresets.size() + userPresets.size()));
    for (const auto* list : {&factoryPresets, &userPresets})
        for (const auto& preset : *list)
            if (canBeFavourite(preset.name))
                names.push_back(preset.name);
    return names;
}

void PresetManager::setCurrentPreset(int id)
{
    const auto info = findPreset(id);
    if (info.id == 0)
        throw PresetException("Invalid preset id");

    // Everything is read and checked before the first parameter changes, so
    // that a bad document leaves the parameters and the current preset alone.
    // Read with XmlTreeReader, not the framework's reader, which could loop
    // for ever on a damaged file, or follow a DOCTYPE to other files.
    // A document that could not be saved back is refused the same way.
    const auto root = XmlTreeReader::parse(readDocumentText(info));
    if (root == nullptr || !readPreset(*root))
        throw info.isUserPreset
            ? notAPresetDocument("File '" + getPresetFile(info.name).getFullPathName() + "'")
            : notAPresetDocument("Factory preset '" + info.name + "'");
    makeCurrent(info);
}

juce::String PresetManager::readDocumentText(const PresetInfo& preset) const
{
    if (preset.isUserPreset)
        return readUserPresetText(preset);

    return FactoryPresets::readDocument({preset.id, preset.name});
}

juce::String PresetManager::readUserPresetText(const PresetInfo& preset) const
{
    const auto file = getPresetFile(preset.name);
    if (file == juce::File())
        throw PresetException("File '" + presetPathFor(preset.name) + "' does not exist");

    const auto where = "File '" + file.getFullPathName() + "'";
    const auto read = UserFileReader::read(file);
    switch (read.outcome)
    {
    case UserFileReader::Outcome::missing:
        throw PresetException(where + " does not exist");
    case UserFileReader::Outcome::notRegular:
        throw PresetException(where + " is not a regular file");
    case UserFileReader::Outcome::unreadable:
        throw PresetException(where + " cannot be read");
    case UserFileReader::Outcome::tooLarge:
        throw notAPresetDocument(where);
    case UserFileReader::Outcome::read:
        break;
    }

    log("Loading " + file.getFullPathName());
    auto text = unicodeTextOf(read.data);
    if (!text.has_value())
        throw notAPresetDocument(where);
    return *text;
}

void PresetManager::readPreset(juce::XmlDocument& document)
{
    if (const auto root = document.getDocumentElement())
        readPreset(*root);
}

bool PresetManager::readPreset(const juce::XmlElement& root)
{
    isLoading = true;

    // The root's tag plays no part: the tree keeps its own type, so that the
    // state the host saves next still opens in a fresh instance.
    juce::ValueTree newState(processor.parameterState->state.getType());
    newState.copyPropertiesAndChildrenFrom(juce::ValueTree::fromXml(root), nullptr);
    const bool replaced = processor.replaceParameterState(newState);

    // Refreshed while the loading flag still keeps other threads from reading it.
    if (replaced)
        takeParameterSnapshot();
    isLoading = false;
    return replaced;
}

void PresetManager::takeParameterSnapshot()
{
    for (auto* parameter : processor.getParameters())
        parameterSnapshot.set(parameter->getParameterIndex(), parameter->getValue());
}

void PresetManager::makeCurrent(const PresetInfo& preset)
{
    currentPreset = preset;
    isModified = false;

    for (auto* listener : juce::Array<PresetChangeListener*>(listeners))
    {
        if (listeners.contains(listener))
            listener->onPresetChanged(currentPreset);
        if (listeners.contains(listener))
            listener->onPresetModifiedStateChanged(false);
    }
}

void PresetManager::setCurrentPresetRelative(int offset)
{
    // The order in which the list shows them: factory presets, then user presets.
    auto all = factoryPresets;
    all.addArray(userPresets);
    const int count = all.size();

    for (int i = 0; i < count; ++i)
    {
        if (all.getReference(i).id != currentPreset.id)
            continue;

        // A preset that fails to load is stepped over, in the same direction,
        // up to the current preset itself.
        const int step = offset < 0 ? -1 : 1;
        std::optional<PresetException> firstFailure;
        for (int target = i + offset % count;; target += step)
        {
            const auto& candidate = all.getReference((target % count + count) % count);
            if (candidate.id == currentPreset.id)
                break;

            try
            {
                setCurrentPreset(candidate.id);
                return;
            }
            catch (const PresetException& failure)
            {
                log("Skipping preset '" + candidate.name + "': " + failure.message);
                if (!firstFailure.has_value())
                    firstFailure = failure;
            }
        }

        if (firstFailure.has_value())
            throw *firstFailure;
        setCurrentPreset(currentPreset.id); // the only preset there is
        return;
    }

    // The current user preset has gone from the folder since it was loaded.
    std::cout << "Preset not found" << std::flush;
    setCurrentPreset(factoryPresets.getFirst().id);
}

void PresetManager::deletePreset(int id)
{
    const auto info = findPreset(id);
    if (info.id == 0 || !info.isUserPreset)
        return;

    const auto file = getPresetFile(info.name);
    if (file == juce::File() || !file.existsAsFile())
        return;

    log("Deleting " + file.getFullPathName());
    file.deleteFile(); // a file that stays is still listed at the next scan
    updateUserPresets();
}

void PresetManager::audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // May run on the audio thread: two flags and one float. The first change
    // after a load only raises the flag; the log line and the listeners follow
    // on the message thread (announceModified).
    if (isLoading || isModified)
        return;

    if (isSameValue(parameterSnapshot[parameterIndex], newValue))
        return;

    if (isModified.exchange(true))
        return; // another thread got there first

    modifiedChanges.fetch_add(1);
    modifiedNotice.raise();
}

void PresetManager::announceModified()
{
    // Once for the changes from clean to modified since the last look. A load
    // (or a save) that made a preset current since then has told the listeners
    // the preset is clean.
    const auto changes = modifiedChanges.load();
    if (changes == seenModifiedChanges)
        return;

    seenModifiedChanges = changes;
    if (!isModified)
        return;

    log("Current preset is now modified");
    for (auto* listener : juce::Array<PresetChangeListener*>(listeners))
        if (listeners.contains(listener))
            listener->onPresetModifiedStateChanged(true);
}

void PresetManager::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) {}

void PresetManager::timerCallback()
{
    updateUserPresets();
    updateFavourites();
}

void PresetManager::log(const juce::String& text)
{
    std::cout << text << std::endl;
}

float PresetManager::getDefaultValue(const juce::String& parameterId)
{
    // Called only from constructors on the message thread, so the map takes no lock.
    if (s_defaultValues.size() == 0)
        fillDefaultValues();

    return s_defaultValues.contains(parameterId) ? s_defaultValues[parameterId] : 0.0f;
}

void PresetManager::fillDefaultValues()
{
    const juce::String text(BinaryData::Default1_xml, static_cast<size_t>(BinaryData::Default1_xmlSize));
    const auto root = juce::XmlDocument(text).getDocumentElement();
    if (root == nullptr)
        return;

    for (auto* element : root->getChildIterator())
    {
        if (!element->getTagName().equalsIgnoreCase("PARAM"))
            continue;

        const auto id = element->getStringAttribute("id");
        const auto value = static_cast<float>(element->getDoubleAttribute("value"));
        s_defaultValues.set(id, value);
    }
}
