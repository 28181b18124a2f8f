#include "FavouritesFile.h"

#include "LinkChain.h"
#include "PresetException.h"

#include <cerrno>
#include <climits>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const c_fileName = "favourites.txt";
const char* const c_cannotWrite = "Failed to open favourites.txt file for writing";
constexpr int c_bufferSize = 16384;

// Holds an advisory lock on the preset folder for the object's life, so that
// instances (in this process or in others) change the favourites file one at
// a time. Waits for another holder as long as a change of a file within the
// cap may take on a loaded machine: a holder that keeps it longer than that
// is stuck, and the change is refused rather than freezing the window.
class FolderLock
{
public:
    explicit FolderLock(const juce::File& folder)
        : descriptor(::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        const auto deadline =
            juce::Time::getMillisecondCounterHiRes() + FavouritesFile::c_lockWaitMilliseconds;
        for (int pause = 1; descriptor >= 0;)
        {
            if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            {
                locked = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return;
            juce::Thread::sleep(pause);
            pause = juce::jmin(pause * 2, 16);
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

std::string stdStringOf(const juce::String& name)
{
    return name.toStdString();
}
} // namespace

FavouritesFile::FavouritesFile(juce::File presetFolder)
    : folder(std::move(presetFolder)), file(folder.getChildFile(c_fileName))
{
}

FavouritesFile::Contents FavouritesFile::read() const
{
    const auto read = UserFileReader::read(file);
    if (read.outcome == UserFileReader::Outcome::missing)
        return {true, {}};
    if (read.outcome != UserFileReader::Outcome::read)
        return {};
    return decode(read.data);
}

FavouritesFile::Contents FavouritesFile::decode(const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*>(data.getData());
    auto size = data.getSize();

    // A file in UTF-16 starts with its byte-order mark; the framework decodes it.
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(bytes) ||
                      juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(bytes)))
    {
        // Given nothing after the mark the framework looks at the byte past
        // the end: a zero byte put there, outside the size it is given, ends it.
        juce::MemoryBlock terminated(data);
        terminated.append("", 1);
        return {
            true,
            juce::String::createStringFromData(terminated.getData(), static_cast<int>(size)).toStdString()};
    }

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(bytes))
    {
        bytes += 3;
        size -= 3;
    }
    return {true, std::string(bytes, size)};
}

bool FavouritesFile::holdsControlCharacter(std::string_view line)
{
    for (size_t i = 0; i < line.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F.
        if (byte == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(line[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

juce::File FavouritesFile::followLinks(const juce::File& start)
{
    // A link is written through: the file it leads to is replaced, and the
    // link stays. One that leads nowhere yet gets its file made.
    const auto targets = LinkChain::targetsFrom(start.getFullPathName().toStdString());
    if (targets.empty())
        return start;
    const auto& end = targets.back();
    return juce::File(juce::String::fromUTF8(end.data(), static_cast<int>(end.size())));
}

void FavouritesFile::change(const juce::String& name, bool isFavourite,
                            const std::vector<juce::String>& listedNames) const
{
    if (!folder.exists())
    {
        const auto result = folder.createDirectory();
        if (result.failed())
            throw PresetException("Failed to create preset directory '" + folder.getFullPathName() +
                                  "' : " + result.getErrorMessage());
    }

    const auto target = followLinks(file);
    if (target.isDirectory()) // moving the new file into place would remove it
        throw PresetException(c_cannotWrite);

    // Read afresh under the lock, and written only when read whole: another
    // instance's stars, made since this one last read the file, stay, and a
    // file that could not be read is never replaced by what little this
    // instance knows.
    const FolderLock lock(folder);
    if (!lock.isLocked())
        throw PresetException(c_cannotWrite);

    const auto contents = read();
    if (!contents.readWhole)
        throw PresetException(c_cannotWrite);

    std::vector<std::string_view> lines;
    std::unordered_set<std::string_view> favourites;
    contents.forEachLine(
        [&](std::string_view line)
        {
            if (favourites.insert(line).second)
                lines.push_back(line);
        });

    const auto changed = stdStringOf(name);
    if (isFavourite)
        favourites.insert(changed);
    else
        favourites.erase(changed);

    // Listed favourites first, in list order; then the lines this instance
    // does not list (presets it has not found yet, lines that are not UTF-8)
    // as they stand. A line holding a control character names no preset that
    // can be a favourite, and is left out.
    std::string written;
    std::unordered_set<std::string> writtenNames;
    const auto add = [&](std::string_view line)
    {
        if (favourites.count(line) == 0 || holdsControlCharacter(line) || !writtenNames.emplace(line).second)
            return;
        written.append(line);
        written.push_back('\n');
    };
    for (const auto& listed : listedNames)
        add(stdStringOf(listed));
    for (const auto line : lines)
        add(line);
    add(changed); // a name the caller does not list goes last

    if (written.size() > c_maximumBytes)
        throw PresetException(c_cannotWrite);
    if (written == contents.text && target.existsAsFile())
        return; // nothing to change: the folder is left alone

    writeWhole(target, written);
}

void FavouritesFile::writeWhole(const juce::File& target, const std::string& text)
{
    // Written beside the file and moved over it only once complete, so that a
    // failed write (a full disk, say) leaves the favourites as they were, and
    // a reader never sees half a file. The new file keeps the old one's
    // permissions.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream(temporary.getFile(), c_bufferSize);
        if (stream.failedToOpen())
            throw PresetException(c_cannotWrite);

        stream.write(text.data(), text.size());
        stream.flush();

        // The stream reports a short write only through the file's size.
        if (stream.getStatus().failed() ||
            temporary.getFile().getSize() != static_cast<juce::int64>(text.size()))
            throw PresetException("Failed to write favourites.txt file");
    }

    struct stat info;
    if (::stat(target.getFullPathName().toRawUTF8(), &info) == 0)
        ::chmod(temporary.getFile().getFullPathName().toRawUTF8(), info.st_mode & 07777);

    // Fails where the file cannot be replaced, as where it cannot be opened.
    if (!temporary.overwriteTargetFileWithTemporary())
        throw PresetException(c_cannotWrite);
}
