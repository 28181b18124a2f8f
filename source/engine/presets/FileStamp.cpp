/*
 * Fills a stamp from stat, which follows links, and compares stamps field by field. Times are kept
 * as nanoseconds since the epoch, so file times and the wall clock compare directly.
 */
#include "FileStamp.h"

#include <sys/stat.h>
#include <time.h>

namespace
{
constexpr juce::int64 c_nanosecondsPerSecond = 1000000000;

// Far longer than the file system's time step.
constexpr juce::int64 c_settlingNanoseconds = 2 * c_nanosecondsPerSecond;

juce::int64 nanosecondsOf(const timespec& time)
{
    // For {tv_sec 3, tv_nsec 500} this gives 3000000500.
    return static_cast<juce::int64>(time.tv_sec) * c_nanosecondsPerSecond + time.tv_nsec;
}
} // namespace

FileStamp FileStamp::of(const juce::File& file)
{
    FileStamp stamp;
    struct stat info;
    // A path that cannot be stat'ed keeps every field zero; two such stamps compare equal.
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;

    stamp.exists = true;
    stamp.device = static_cast<juce::uint64>(info.st_dev);
    stamp.inode = static_cast<juce::uint64>(info.st_ino);
    stamp.size = static_cast<juce::int64>(info.st_size);
    stamp.modified = nanosecondsOf(info.st_mtim);
    stamp.changed = nanosecondsOf(info.st_ctim);
    stamp.mode = static_cast<unsigned int>(info.st_mode);
    return stamp;
}

bool FileStamp::operator==(const FileStamp& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified == other.modified && changed == other.changed && mode == other.mode;
}

bool FileStamp::isSettledAt(juce::int64 now) const
{
    // Modified at 10.0 s and looked at 11.5 s later, 1.5 s is not past the 2 s, so it is not
    // settled; a missing file always is.
    return !exists || (now - modified > c_settlingNanoseconds && now - changed > c_settlingNanoseconds);
}

juce::int64 FileStamp::nowNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanosecondsOf(now);
}
