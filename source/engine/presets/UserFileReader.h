#pragma once

#include "XmlTreeReader.h"

#include <juce_core/juce_core.h>

// Reads files from the user's preset folder, which may hold anything another
// program put there: named pipes, links to devices, links that loop, folders,
// files that cannot be read. Only a regular file, after links are followed, is
// ever opened, and it is opened so that the opening cannot block; reading stops
// at a cap counted by the bytes actually read, since the size a file reports
// says nothing for pipes and devices and may change while it is read.
class UserFileReader
{
public:
    enum class Outcome
    {
        read,       // data holds the whole file
        missing,    // nothing of that name
        notRegular, // a folder, pipe, device, socket or a link that leads nowhere
        unreadable, // exists, but the system refuses to open or read it
        tooLarge    // holds more than the cap
    };

    struct Result
    {
        Outcome outcome = Outcome::missing;
        juce::MemoryBlock data;
    };

    // A file larger than this is no preset document and no favourites list.
    static constexpr size_t c_maximumBytes = XmlTreeReader::c_maximumDocumentBytes;

    static Result read(const juce::File& file, size_t maximumBytes = c_maximumBytes);

    // True when the path leads, after links, to a regular file. Never blocks.
    static bool isRegularFile(const juce::File& file);
};
