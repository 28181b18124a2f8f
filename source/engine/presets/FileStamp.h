#pragma once

#include <juce_core/juce_core.h>

// What the file system says of a path, after links, without opening it: enough
// to tell that nothing has changed there since it was last looked at (its
// identity, size and the times of its last changes). A folder's stamp
// changes whenever an entry is added, removed or renamed in it.
class FileStamp
{
public:
    static FileStamp of(const juce::File& file);

    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }

    // True when the last change lies far enough in the past, at `now`, that
    // any later change gets a later time: the file system keeps its times in
    // coarse steps, so a change made just after a look can leave the time
    // the look saw.
    bool isSettledAt(juce::int64 nowNanoseconds) const;

    // The wall clock as the file system's times count it.
    static juce::int64 nowNanoseconds();

    bool exists = false;

private:
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = 0, modified = 0, changed = 0;
    unsigned int mode = 0;
};
