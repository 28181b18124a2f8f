#include "PresetManager.h"

#include "FactoryPresets.h"
#include "UserFileReader.h"
#include "WendrosilAudioProcessor.h"
#include "XmlTreeReader.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>

namespace
{
const juce::String c_userCategory{"User Presets"};
const juce::String c_presetExtension{".xml"};
const juce::String c_favouritesFileName{"favourites.txt"};
constexpr int c_rescanIntervalMs = 1000;
// How often the message thread looks for a change that made the preset modified.
constexpr int c_modifiedPollIntervalMs = 20;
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
    modifiedNotice.startTimer(c_modifiedPollIntervalMs);
}

PresetManager::~PresetManager()
{
    stopTimer();
    modifiedNotice.stopTimer();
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
    juce::Array<int> presentIds;
    bool listChanged = false;

    for (const auto& name : findUserPresetNames())
    {
        const auto known = findPreset(name);
        if (known.id != 0)
        {
            presentIds.add(known.id);
            listChanged = followCaseOnlyRename(known, name) || listChanged;
            continue;
        }

        const PresetInfo added{nextUserPresetId++, c_userCategory, true, false, name};
        PresetElementComparator comparator;
        userPresets.addSorted(comparator, added);
        presentIds.add(added.id);
        listChanged = true;
        log("Found new preset '" + presetPathFor(name) + "'");
    }

    for (int i = userPresets.size(); --i >= 0;)
    {
        if (presentIds.contains(userPresets.getReference(i).id))
            continue;

        log("Preset '" + userPresets.getReference(i).name + "' no longer exists");
        userPresets.remove(i);
        listChanged = true;
    }

    if (!listChanged)
        return;

    for (auto* listener : juce::Array<PresetChangeListener*>(listeners))
        if (listeners.contains(listener))
            listener->onPresetListChanged();
}

juce::StringArray PresetManager::findUserPresetNames() const
{
    juce::StringArray names;
    const auto folder = getPresetDirectory();
    if (!folder.isDirectory())
        return names;

    // The pattern matches ".xml" in any letter case, and a file name that is
    // not valid UTF-8 comes back as some other text: only a name that leads
    // back to a regular file through the same path that loading and deleting
    // take is a preset, so that every listed preset can be loaded or deleted.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*" + c_presetExtension))
    {
        const auto name = file.getFileName().dropLastCharacters(c_presetExtension.length());
        const auto givenBack = getPresetFile(name);
        if (givenBack != juce::File() && UserFileReader::isRegularFile(givenBack))
            names.add(name);
    }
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
    // Anything but a regular file within the cap reads as no favourites.
    juce::StringArray lines;
    const auto read = UserFileReader::read(getFavouritesFile());
    if (read.outcome == UserFileReader::Outcome::read && !read.data.isEmpty())
    {
        // The framework's reading recognises a byte-order mark, but given
        // nothing after one it looks at the byte past the end: a zero byte
        // put there, outside the size it is given, ends it.
        juce::MemoryBlock terminated(read.data);
        terminated.append("", 1);
        lines.addLines(
            juce::String::createStringFromData(terminated.getData(), static_cast<int>(read.data.getSize())));
    }

    const auto isListed = [&lines](const PresetInfo& preset)
    { return canBeFavourite(preset.name) && lines.contains(preset.name); };

    for (int i = 0; i < factoryPresets.size(); ++i)
        applyFavouriteFlag(factoryPresets.getReference(i), isListed(factoryPresets.getReference(i)));
    for (int i = 0; i < userPresets.size(); ++i)
        applyFavouriteFlag(userPresets.getReference(i), isListed(userPresets.getReference(i)));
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
    for (int i = 0; i < factoryPresets.size(); ++i)
        if (factoryPresets.getReference(i).id == id)
            anyChanged = applyFavouriteFlag(factoryPresets.getReference(i), isFavourite) || anyChanged;
    for (int i = 0; i < userPresets.size(); ++i)
        if (userPresets.getReference(i).id == id)
            anyChanged = applyFavouriteFlag(userPresets.getReference(i), isFavourite) || anyChanged;

    if (anyChanged)
        writeFavourites();
}

void PresetManager::writeFavourites()
{
    const auto folder = getPresetDirectory();
    if (!folder.exists())
    {
        const auto result = folder.createDirectory();
        if (result.failed())
            throw PresetException("Failed to create preset directory '" + folder.getFullPathName() +
                                  "' : " + result.getErrorMessage());
    }

    juce::MemoryOutputStream text;
    for (const auto* list : {&factoryPresets, &userPresets})
        for (const auto& preset : *list)
            if (preset.isFavourite && canBeFavourite(preset.name))
                text.writeText(preset.name + "\n", false, false, nullptr);

    // Written beside the file and moved over it only once complete, so that a
    // failed write (a full disk, say) leaves the favourites as they were.
    const auto file = getFavouritesFile();
    if (file.isDirectory()) // moving the new file into place would remove it
        throw PresetException("Failed to open favourites.txt file for writing");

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
    const auto root = XmlTreeReader::parse(readDocumentText(info));
    if (root == nullptr)
        throw info.isUserPreset
            ? notAPresetDocument("File '" + getPresetFile(info.name).getFullPathName() + "'")
            : notAPresetDocument("Factory preset '" + info.name + "'");

    readPreset(*root);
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

void PresetManager::readPreset(const juce::XmlElement& root)
{
    isLoading = true;

    // The root's tag plays no part: the tree keeps its own type, so that the
    // state the host saves next still opens in a fresh instance.
    juce::ValueTree newState(processor.parameterState->state.getType());
    newState.copyPropertiesAndChildrenFrom(juce::ValueTree::fromXml(root), nullptr);
    processor.replaceParameterState(newState);

    // Refreshed while the loading flag still keeps other threads from reading it.
    takeParameterSnapshot();
    isLoading = false;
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
