#pragma once

#include "FileStamp.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Tells which entries of the preset folder changed since it was last asked,
// so that a change costs in proportion to what changed. The system's file
// events (inotify) name the entries; where they cannot be had (a file system
// or a system without them, or their limits reached), the folder's stamp is
// looked at instead, and any change to it means the whole folder.
//
// An entry that is a link can change what it leads to while the folder stays
// as it was: the folders its link leads through are followed too, and a
// change of the name it leads to there reports the entry.
class PresetFolderWatcher
{
public:
    explicit PresetFolderWatcher(juce::File folderToWatch);
    ~PresetFolderWatcher();

    struct Changes
    {
        // List the whole folder again: it appeared, went or was replaced,
        // events were lost, or only its stamp can tell.
        bool everything = false;
        // Entries of the folder (names as the system gives them) to look at
        // again; empty when everything is to be looked at.
        std::vector<std::string> entries;
    };

    // What changed since the last call. While nothing changes this costs one
    // look at the folder's path and one read of the pending events (or, where
    // there are none, one look at the folder and at each folder links lead to).
    Changes takeChanges();

    // Follows where this entry of the folder, a link, leads, until it is
    // forgotten or the whole folder changes.
    void followLink(const std::string& entry);
    void forgetLink(const std::string& entry);

    bool hasEvents() const { return events >= 0; }

private:
    struct Identity
    {
        juce::uint64 device = 0, inode = 0;
        bool operator==(const Identity& other) const
        {
            return device == other.device && inode == other.inode;
        }
    };

    // A folder a link leads through, with the links that lead to each of its names.
    struct LinkFolder
    {
        std::map<std::string, std::set<std::string>> linksByName;
    };

    // Such a folder where events cannot be had: its stamp is looked at each tick.
    struct StampedFolder
    {
        FileStamp stamp;
        bool settled = false;
        std::map<std::string, std::set<std::string>> linksByName;
    };

    // One step of a link: the folder it leads into, and the name there.
    struct Hop
    {
        int watch = -1; // the event watch on the folder, or -1 where it is stamped
        std::string folder, name;
    };

    static std::optional<Identity> identityOf(const juce::File& file);
    void watchFolder();
    void readEvents(Changes& changes);
    void reportLinksThrough(const std::map<std::string, std::set<std::string>>& linksByName,
                            const std::string& name, Changes& changes) const;
    void lookAtStamps(Changes& changes);
    void forgetEveryLink();
    void dropWatchIfUnused(int watch);

    const juce::File folder;
    const std::string folderPath;
    int events = -1, folderWatch = -1;
    std::optional<Identity> watchedIdentity;
    bool firstLook = true;

    // Without events: the folder's own stamp.
    FileStamp folderStamp;
    bool folderStampSettled = false;

    std::unordered_map<int, LinkFolder> linkFolders;
    std::map<std::string, StampedFolder> stampedFolders;
    std::unordered_map<std::string, std::vector<Hop>> hopsOfLink;
};
