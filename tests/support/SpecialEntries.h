#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Entries in a user's folder that are not regular files a program can read:
// what another program, a mistake or a hostile hand can leave where the
// plug-in expects its preset files and its favourites list.
namespace special_entries
{
enum class Kind
{
    namedPipe,      // opening it for reading waits for a writer
    linkToEndless,  // a link to /dev/zero: reading never ends
    folder,         // a folder under a file's name
    linkLoop,       // a link that leads to itself
    unreadableFile, // a regular file without read permission
    linkToFile,     // a link to a readable regular file elsewhere: as good as the file
};

struct Entry
{
    Kind kind;
    const char* name;
};

inline const std::vector<Entry>& all()
{
    static const std::vector<Entry> entries{{Kind::namedPipe, "named pipe"},
                                            {Kind::linkToEndless, "link to /dev/zero"},
                                            {Kind::folder, "folder"},
                                            {Kind::linkLoop, "link loop"},
                                            {Kind::unreadableFile, "unreadable file"},
                                            {Kind::linkToFile, "link to a regular file"}};
    return entries;
}

// Root reads any file whatever its permissions.
inline bool permissionsBind()
{
    return geteuid() != 0;
}

// Makes the entry at the path, which must not exist yet; an unreadable file,
// or the file a link to one leads to (beside the path's folder), holds the
// given bytes. True on success.
inline bool make(Kind kind, const juce::File& at, const std::string& bytesOfFile = "text")
{
    const auto path = at.getFullPathName().toStdString();
    switch (kind)
    {
    case Kind::namedPipe:
        return mkfifo(path.c_str(), 0600) == 0;
    case Kind::linkToEndless:
        return symlink("/dev/zero", path.c_str()) == 0;
    case Kind::folder:
        return mkdir(path.c_str(), 0700) == 0;
    case Kind::linkLoop:
        return symlink(path.c_str(), path.c_str()) == 0;
    case Kind::unreadableFile:
    {
        juce::FileOutputStream stream(at);
        if (stream.failedToOpen())
            return false;
        stream.write(bytesOfFile.data(), bytesOfFile.size());
        stream.flush();
        return chmod(path.c_str(), 0) == 0;
    }
    case Kind::linkToFile:
    {
        const auto target = at.getParentDirectory().getSiblingFile(at.getFileName() + " linked from " +
                                                                   at.getParentDirectory().getFileName());
        return target.replaceWithData(bytesOfFile.data(), bytesOfFile.size()) &&
               symlink(target.getFullPathName().toRawUTF8(), path.c_str()) == 0;
    }
    }
    return false;
}

// Caps the process's address space at its present size plus a margin for its
// life, so that code reading without end fails its allocation instead of
// taking the machine's memory. AddressSanitizer reserves far more address
// space than it uses: there the ceiling does nothing.
class MemoryCeiling
{
public:
    explicit MemoryCeiling(rlim_t marginBytes = rlim_t{1} << 30)
    {
#if defined(__SANITIZE_ADDRESS__)
        active = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        active = false;
#endif
#endif
        const auto present = virtualBytes();
        if (!active || present == 0 || getrlimit(RLIMIT_AS, &previous) != 0)
        {
            active = false;
            return;
        }
        auto ceiling = previous;
        ceiling.rlim_cur = present + marginBytes;
        if (previous.rlim_cur != RLIM_INFINITY && previous.rlim_cur < ceiling.rlim_cur)
            ceiling.rlim_cur = previous.rlim_cur;
        active = setrlimit(RLIMIT_AS, &ceiling) == 0;
    }

    ~MemoryCeiling()
    {
        if (active)
            setrlimit(RLIMIT_AS, &previous);
    }

    MemoryCeiling(const MemoryCeiling&) = delete;
    MemoryCeiling& operator=(const MemoryCeiling&) = delete;

private:
    // The address space in use, from /proc/self/statm; 0 where it cannot be read.
    static rlim_t virtualBytes()
    {
        long pages = 0;
        if (FILE* file = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(file, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(file);
        }
        return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    }

    rlimit previous{};
    bool active = true;
};
} // namespace special_entries
