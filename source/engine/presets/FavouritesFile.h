#pragma once

#include "UserFileReader.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

// The favourites file "favourites.txt" in the preset folder: one preset name a
// line. Every plug-in instance on the same home, in this process and in
// others, reads it and changes it; changes are made one at a time under a
// lock on the preset folder, each reading the file afresh and changing one
// name in it, so that no instance's star is lost to another's.
//
// Lines are taken as the bytes they hold: a line that is not valid UTF-8 is
// kept as it is, and matches no name, since every name is valid UTF-8.
class FavouritesFile
{
public:
    // What the file held when it was read: its lines, without their breaks.
    struct Contents
    {
        // The file was read whole within the cap, or there is none. Anything
        // else (a file that cannot be read, is too large, or is no regular
        // file) holds no lines, and must never be written over.
        bool readWhole = false;
        std::string text; // UTF-8 for a file in UTF-16; the file's own bytes otherwise

        // Visits every line that is not empty, in file order. Lines end at a
        // line feed, a carriage return or both.
        template <typename Visit> void forEachLine(Visit&& visit) const;
    };

    explicit FavouritesFile(juce::File presetFolder);

    juce::File getFile() const { return file; }

    Contents read() const;

    // Adds the name to the file or takes it out, keeping every other line
    // that may still name a favourite. The names of the listed presets, in
    // list order (factory presets first), give the order of the file: the
    // favourites among them first, then the file's other lines as they were.
    // Throws PresetException when the folder cannot be made, when the file
    // cannot be read whole, when the change would take it past the cap, or
    // when it cannot be written; the file is then as it was.
    void change(const juce::String& name, bool isFavourite,
                const std::vector<juce::String>& listedNames) const;

    // True when the line holds a byte that names a control character (a line
    // break, a tab, DEL, or a C1 control in UTF-8): no favourite's name does.
    static bool holdsControlCharacter(std::string_view line);

    // The longest file that is read; a change that would write a longer one is refused.
    static constexpr size_t c_maximumBytes = UserFileReader::c_maximumBytes;

    // How long a change waits for another instance's change to finish.
    static constexpr int c_lockWaitMilliseconds = 60000;

private:
    static Contents decode(const juce::MemoryBlock& data);
    static juce::File followLinks(const juce::File& start);
    static void writeWhole(const juce::File& target, const std::string& text);

    const juce::File folder, file;
};

template <typename Visit> void FavouritesFile::Contents::forEachLine(Visit&& visit) const
{
    const char* const end = text.data() + text.size();
    const char* start = text.data();
    for (const char* p = start; p <= end; ++p)
    {
        if (p != end && *p != '\n' && *p != '\r')
            continue;

        if (p != start)
            visit(std::string_view(start, static_cast<size_t>(p - start)));
        if (p != end && *p == '\r' && p + 1 != end && p[1] == '\n')
            ++p;
        start = p + 1;
    }
}
