#include "PresetManager.h"

#include "FactoryPresets.h"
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
const juce::String c_favouritesFileName{"favourites.txt"};
constexpr int c_rescanIntervalMs = 1000;
constexpr int c_favouritesBufferSize = 16384;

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
        factoryPresets.add({entry.id, FactoryPresets::category, false, false, entry.name});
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

juce::File PresetManager::getFavouritesFile() const
{
    return getPresetDirectory().getChildFile(c_favouritesFileName);
}

void PresetManager::updateUserPresets()
{
    // Each second, and each time a preset is deleted: looked at, the folder
    // costs one look at it (and at any links in it) while nothing changes.
    const auto now = FileStamp::nowNanoseconds();
    const auto stamp = FileStamp::of(getPresetDirectory());
    if (stamp == folderStamp && folderStampSettled && !anyLinkedEntryChanged())
        return;

    folderStamp = stamp;
    folderStampSettled = stamp.isSettledAt(now);
    rescanUserPresets();
}

bool PresetManager::anyLinkedEntryChanged() const
{
    for (const auto& entry : linkedEntries)
        if (UserFileReader::isRegularFile(entry.first) != entry.second)
            return true;
    return false;
}

namespace
{
// Names compare ignoring case as juce::String::equalsIgnoreCase compares them.
juce::String keyOf(const juce::String& name)
{
    return name.toUpperCase();
}
} // namespace

void PresetManager::rescanUserPresets()
{
    std::unordered_map<juce::String, PresetInfo> listed;
    listed.reserve(static_cast<size_t>(factoryPresets.size() + userPresets.size()));
    for (const auto* list : {&factoryPresets, &userPresets})
        for (const auto& preset : *list)
            listed.emplace(keyOf(preset.name), preset); // the first of a name, as findPreset finds

    std::unordered_set<int> presentIds;
    std::vector<PresetInfo> added;
    bool listChanged = false;

    for (const auto& name : findUserPresetNames())
    {
        const auto key = keyOf(name);
        if (const auto known = listed.find(key); known != listed.end())
        {
            presentIds.insert(known->second.id);
            listChanged = followCaseOnlyRename(known->second, name) || listChanged;
            continue;
        }

        const PresetInfo preset{nextUserPresetId++, c_userCategory, true, false, name};
        listed.emplace(key, preset);
        presentIds.insert(preset.id);
        added.push_back(preset);
        log("Found new preset '" + presetPathFor(name) + "'");
    }

    for (int i = userPresets.size(); --i >= 0;)
    {
        if (presentIds.count(userPresets.getReference(i).id) != 0)
            continue;

        log("Preset '" + userPresets.getReference(i).name + "' no longer exists");
        userPresets.getReference(i).id = 0; // taken out below, all at once
        listChanged = true;
    }
    userPresets.removeIf([](const PresetInfo& preset) { return preset.id == 0; });

    if (!added.empty())
    {
        // Merged in name order at once, rather than each inserted on its own.
        const auto inNameOrder = [](const PresetInfo& a, const PresetInfo& b)
        { return a.name.compareIgnoreCase(b.name) < 0; };
        std::stable_sort(added.begin(), added.end(), inNameOrder);
        std::vector<PresetInfo> merged;
        merged.reserve(static_cast<size_t>(userPresets.size()) + added.size());
        std::merge(userPresets.begin(), userPresets.end(), added.begin(), added.end(),
                   std::back_inserter(merged), inNameOrder);
        userPresets = juce::Array<PresetInfo>(merged.data(), static_cast<int>(merged.size()));
        listChanged = true;
    }

    if (!listChanged)
        return;

    // New names may be favourites already.
    favouritesNeedApplying = true;
    for (auto* listener : juce::Array<PresetChangeListener*>(listeners))
        if (listeners.contains(listener))
            listener->onPresetListChanged();
}

juce::StringArray PresetManager::findUserPresetNames()
{
    juce::StringArray names;
    linkedEntries.clear();
    const auto folder = getPresetDirectory();
    const auto path = folder.getFullPathName();
    DIR* directory = ::opendir(path.toRawUTF8());
    if (directory == nullptr)
        return names;

    // Every entry whose name ends with ".xml" in any letter case, hidden ones
    // included, in the order the file system gives them. A file name that is
    // not valid UTF-8 comes back as some other text: only a name that leads
    // back to a regular file through the same path that loading and deleting
    // take is a preset, so that every listed preset can be loaded or deleted.
    // A link is looked at again at each tick: what it leads to may change
    // without the folder changing.
    while (const auto* entry = ::readdir(directory))
    {
        const auto fileName = juce::String::fromUTF8(entry->d_name);
        if (fileName == "." || fileName == ".." || !fileName.endsWithIgnoreCase(c_presetExtension))
            continue;

        const auto name = fileName.dropLastCharacters(c_presetExtension.length());
        const auto givenBack = getPresetFile(name);
        if (givenBack == juce::File())
            continue;

        const bool isPreset = UserFileReader::isRegularFile(givenBack);
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            linkedEntries.emplace_back(givenBack, isPreset);
        if (isPreset)
            names.add(name);
    }
    ::closedir(directory);
    return names;
}

bool PresetManager::followCaseOnlyRename(const PresetInfo& known, const juce::String& foundName)
{
    // Another program renamed the file with other letter case: the listed
    // name leads nowhere on a file system that tells cases apart. A listed
    // name whose own file is still there keeps the listing (a case twin).
    if (!known.isUserPreset || known.name == foundName ||
        UserFileReader::isRegularFile(juce::File(presetPathFor(known.name))))
        return false;

    for (int i = 0; i < userPresets.size(); ++i)
    {
        if (userPresets.getReference(i).id != known.id)
            continue;

        auto renamed = userPresets.removeAndReturn(i);
        log("Preset '" + renamed.name + "' is now '" + foundName + "'");
        renamed.name = foundName;
        PresetElementComparator comparator;
        userPresets.addSorted(comparator, renamed);
        if (currentPreset.id == renamed.id)
            currentPreset.name = foundName;
        return true;
    }
    return false;
}

void PresetManager::updateFavourites()
{
    // Read again only when the file has changed, or when new names may match
    // its lines; otherwise it costs one look at the file.
    const auto now = FileStamp::nowNanoseconds();
    const auto file = getFavouritesFile();
    const auto stamp = FileStamp::of(file);
    if (stamp == favouritesStamp && favouritesStampSettled && !favouritesNeedApplying)
        return;

    favouritesStamp = stamp;
    favouritesStampSettled = stamp.isSettledAt(now);
    favouritesNeedApplying = false;

    const auto text = readFavouritesText(file);

    // Every line is looked up among the names by its hash: the file may hold
    // millions of lines, the lists thousands of names.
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
    forEachLine(text,
                [&](std::string_view line)
                {
                    if (const auto found = byName.find(line); found != byName.end())
                        for (const auto i : found->second)
                            listed[i] = true;
                });

    for (size_t i = 0; i < presets.size(); ++i)
        applyFavouriteFlag(*presets[i], listed[i]);
}

juce::String PresetManager::readFavouritesText(const juce::File& file)
{
    // Anything but a regular file within the cap reads as no favourites.
    const auto read = UserFileReader::read(file);
    if (read.outcome != UserFileReader::Outcome::read || read.data.isEmpty())
        return {};

    // The framework's reading recognises a byte-order mark, but given nothing
    // after one it looks at the byte past the end: a zero byte put there,
    // outside the size it is given, ends it.
    juce::MemoryBlock terminated(read.data);
    terminated.append("", 1);
    return juce::String::createStringFromData(terminated.getData(), static_cast<int>(read.data.getSize()));
}

void PresetManager::forEachLine(const juce::String& text, const std::function<void(std::string_view)>& visit)
{
    // As juce::StringArray::addLines splits: at a line feed, a carriage
    // return or both, with what follows the last break as a last line.
    const char* const begin = text.toRawUTF8();
    const char* const end = begin + text.getNumBytesAsUTF8();
    if (begin == end)
        return;

    const char* start = begin;
    for (const char* p = begin;; ++p)
    {
        if (p == end)
        {
            visit(std::string_view(start, static_cast<size_t>(p - start)));
            return;
        }
        if (*p != '\n' && *p != '\r')
            continue;

        visit(std::string_view(start, static_cast<size_t>(p - start)));
        if (*p == '\r' && p + 1 != end && p[1] == '\n')
            ++p;
        start = p + 1;
    }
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
    writeFavouriteChange(name, isFavourite);
}

namespace
{
// Holds an advisory lock on the preset folder for the object's life, so that
// instances (in this process or in others) change the favourites file one at
// a time. Waits a while for another holder, then gives up.
class FolderLock
{
public:
    explicit FolderLock(const juce::File& folder)
        : descriptor(::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        constexpr int attempts = 2000; // about two seconds
        for (int i = 0; descriptor >= 0 && i < attempts; ++i)
        {
            if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            {
                locked = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            juce::Thread::sleep(1);
        }
    }

    ~FolderLock()
    {
        if (descriptor >= 0)
            ::close(descriptor); // lets the lock go
    }

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool isLocked() const { return locked; }

private:
    const int descriptor;
    bool locked = false;
};
} // namespace

void PresetManager::writeFavouriteChange(const juce::String& name, bool isFavourite)
{
    const auto folder = getPresetDirectory();
    if (!folder.exists())
    {
        const auto result = folder.createDirectory();
        if (result.failed())
            throw PresetException("Failed to create preset directory '" + folder.getFullPathName() +
                                  "' : " + result.getErrorMessage());
    }

    const auto file = getFavouritesFile();
    if (file.isDirectory()) // moving the new file into place would remove it
        throw PresetException("Failed to open favourites.txt file for writing");

    // The file is read afresh under the lock and only this name changes in
    // it: another instance's stars, made since this one last read the file,
    // stay. Names this instance does not know (presets it has not found yet)
    // stay too, after the ones it lists; a line holding a control character
    // names no preset that can be a favourite, and is never written.
    const FolderLock lock(folder);
    if (!lock.isLocked())
        throw PresetException("Failed to open favourites.txt file for writing");

    const auto text = readFavouritesText(file);
    std::vector<std::string> lines;
    std::unordered_set<std::string> favourites;
    forEachLine(text,
                [&](std::string_view line)
                {
                    if (!line.empty() && favourites.emplace(line).second)
                        lines.emplace_back(line);
                });

    const auto changed = name.toStdString();
    if (isFavourite)
        favourites.insert(changed);
    else
        favourites.erase(changed);

    // Factory favourites first, then user favourites, each in list order.
    juce::MemoryOutputStream written;
    std::unordered_set<std::string> writtenNames;
    for (const auto* list : {&factoryPresets, &userPresets})
        for (const auto& preset : *list)
            if (const auto presetName = preset.name.toStdString(); canBeFavourite(preset.name) &&
                                                                   favourites.count(presetName) != 0 &&
                                                                   writtenNames.insert(presetName).second)
                written << preset.name << "\n";
    for (const auto& line : lines)
        if (const auto lineName = juce::String::fromUTF8(line.data(), static_cast<int>(line.size()));
            canBeFavourite(lineName) && favourites.count(line) != 0 && writtenNames.insert(line).second)
            written << lineName << "\n";

    writeWholeFavourites(file, written);
}

void PresetManager::writeWholeFavourites(const juce::File& file, const juce::MemoryOutputStream& text)
{
    // Written beside the file and moved over it only once complete, so that a
    // failed write (a full disk, say) leaves the favourites as they were, and
    // a reader never sees half a file.
    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream(temporary.getFile(), c_favouritesBufferSize);
        if (stream.failedToOpen())
            throw PresetException("Failed to open favourites.txt file for writing");

        stream.write(text.getData(), text.getDataSize());
        stream.flush();

        // The stream reports a short write only through the file's size.
        if (stream.getStatus().failed() ||
            temporary.getFile().getSize() != static_cast<juce::int64>(text.getDataSize()))
            throw PresetException("Failed to write favourites.txt file");
    }

    // Fails where the file cannot be replaced, as where it cannot be opened.
    if (!temporary.overwriteTargetFileWithTemporary())
        throw PresetException("Failed to open favourites.txt file for writing");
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
