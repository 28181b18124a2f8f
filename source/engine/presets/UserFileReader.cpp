#include "UserFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t c_chunkBytes = 64 * 1024;

// Closes the descriptor when the read ends, however it ends.
class Descriptor
{
public:
    explicit Descriptor(int descriptorToOwn) : descriptor(descriptorToOwn) {}
    ~Descriptor()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    const int descriptor;
};

UserFileReader::Outcome outcomeOfFailedOpen(int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return UserFileReader::Outcome::missing;
    case ELOOP:
    case EISDIR:
    case ENXIO: // a socket, or a device with nothing behind it
        return UserFileReader::Outcome::notRegular;
    default:
        return UserFileReader::Outcome::unreadable;
    }
}

bool isRegular(const struct stat& info)
{
    return S_ISREG(info.st_mode);
}
} // namespace

bool UserFileReader::isRegularFile(const juce::File& file)
{
    struct stat info;
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && isRegular(info);
}

UserFileReader::Result UserFileReader::read(const juce::File& file, size_t maximumBytes)
{
    Result result;
    const auto path = file.getFullPathName().toRawUTF8();

    // Looked at before it is opened: opening some devices does something.
    struct stat info;
    if (::stat(path, &info) != 0)
    {
        result.outcome = outcomeOfFailedOpen(errno);
        return result;
    }
    if (!isRegular(info))
    {
        result.outcome = Outcome::notRegular;
        return result;
    }

    // Without O_NONBLOCK, opening a pipe put in the file's place since waits
    // for a writer; checked again on what was actually opened.
    const Descriptor opened(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.descriptor < 0)
    {
        result.outcome = outcomeOfFailedOpen(errno);
        return result;
    }
    if (::fstat(opened.descriptor, &info) != 0 || !isRegular(info))
    {
        result.outcome = Outcome::notRegular;
        return result;
    }

    // One byte past the cap tells a file of exactly the cap from a larger one.
    const auto limit = maximumBytes + 1;
    const auto expected = info.st_size > 0 ? static_cast<size_t>(info.st_size) : size_t{0};
    result.data.ensureSize(juce::jmin(limit, expected + 1));

    size_t total = 0;
    while (total < limit)
    {
        const auto wanted = juce::jmin(c_chunkBytes, limit - total);
        if (result.data.getSize() < total + wanted)
            result.data.ensureSize(juce::jmin(limit, juce::jmax(total + wanted, result.data.getSize() * 2)));

        const auto got = ::read(opened.descriptor, static_cast<char*>(result.data.getData()) + total, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            result.data.reset();
            result.outcome = Outcome::unreadable;
            return result;
        }
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }

    if (total > maximumBytes)
    {
        result.data.reset();
        result.outcome = Outcome::tooLarge;
        return result;
    }

    result.data.setSize(total);
    result.outcome = Outcome::read;
    return result;
}
