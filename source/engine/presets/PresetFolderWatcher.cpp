#include "PresetFolderWatcher.h"

#include "LinkChain.h"

#include <cerrno>
#include <climits>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Entries coming, going or renamed, and the folder itself going; what an
// entry holds plays no part in whether it is a preset.
constexpr uint32_t c_folderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}
} // namespace

PresetFolderWatcher::PresetFolderWatcher(juce::File folderToWatch)
    : folder(std::move(folderToWatch)), folderPath(folder.getFullPathName().toStdString()),
      events(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

PresetFolderWatcher::~PresetFolderWatcher()
{
    if (events >= 0)
        ::close(events);
}

std::optional<PresetFolderWatcher::Identity> PresetFolderWatcher::identityOf(const juce::File& file)
{
    struct stat info;
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return Identity{static_cast<juce::uint64>(info.st_dev), static_cast<juce::uint64>(info.st_ino)};
}

PresetFolderWatcher::Changes PresetFolderWatcher::takeChanges()
{
    Changes changes;
    if (events >= 0)
    {
        // The path may lead to another folder now (the folder, or one above
        // it, was moved or replaced): the new one is watched and listed.
        const auto identity = identityOf(folder);
        if (firstLook || !(identity == watchedIdentity))
        {
            if (folderWatch >= 0)
                ::inotify_rm_watch(events, folderWatch);
            folderWatch = -1;
            watchedIdentity = identity;
            if (identity.has_value())
                watchFolder();
            changes.everything = true;
        }
        if (events >= 0)
            readEvents(changes);
    }

    if (events < 0)
    {
        // The folder's times change with each entry added, removed or
        // renamed; until they lie far enough in the past, a change made in the
        // same step of the clock would not show.
        const auto now = FileStamp::nowNanoseconds();
        const auto stamp = FileStamp::of(folder);
        if (firstLook || stamp != folderStamp || !folderStampSettled)
            changes.everything = true;
        folderStamp = stamp;
        folderStampSettled = stamp.isSettledAt(now);
    }
    firstLook = false;

    if (changes.everything)
    {
        // Every entry is looked at again, and each link followed anew.
        changes.entries.clear();
        forgetEveryLink();
        return changes;
    }

    lookAtStamps(changes);
    return changes;
}

void PresetFolderWatcher::watchFolder()
{
    folderWatch = ::inotify_add_watch(events, folderPath.c_str(), c_folderEvents);
    if (folderWatch >= 0)
        return;

    // Gone again since it was looked at: watched when it is back.
    if (errno == ENOENT || errno == ENOTDIR)
    {
        watchedIdentity.reset();
        return;
    }

    // Out of watches, or a file system without events: the stamps tell.
    ::close(events);
    events = -1;
    linkFolders.clear();
}

void PresetFolderWatcher::readEvents(Changes& changes)
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;)
    {
        const auto got = ::read(events, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;

        for (const char* p = buffer; p < buffer + got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();

            if ((event->mask & IN_Q_OVERFLOW) != 0)
            {
                changes.everything = true;
                continue;
            }

            const bool watchGone = (event->mask & IN_IGNORED) != 0;
            const bool folderGone = (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0 || watchGone;
            if (event->wd == folderWatch)
            {
                if (folderGone)
                {
                    // Looked at afresh at the next call, wherever the path leads then.
                    changes.everything = true;
                    if (watchGone)
                        folderWatch = -1;
                    watchedIdentity.reset();
                    continue;
                }
                changes.entries.push_back(name);
            }

            const auto linked = linkFolders.find(event->wd);
            if (linked == linkFolders.end())
                continue;
            if (folderGone)
            {
                // Every link through it is looked at again, and followed anew.
                for (const auto& [linkedName, links] : linked->second.linksByName)
                    changes.entries.insert(changes.entries.end(), links.begin(), links.end());
                if (watchGone)
                    linkFolders.erase(linked);
                continue;
            }
            reportLinksThrough(linked->second.linksByName, name, changes);
        }
    }
}

void PresetFolderWatcher::reportLinksThrough(const std::map<std::string, std::set<std::string>>& linksByName,
                                             const std::string& name, Changes& changes) const
{
    const auto links = linksByName.find(name);
    if (links != linksByName.end())
        changes.entries.insert(changes.entries.end(), links->second.begin(), links->second.end());
}

void PresetFolderWatcher::lookAtStamps(Changes& changes)
{
    // One look at each folder that links lead into and that gives no events,
    // however many links lead there.
    const auto now = FileStamp::nowNanoseconds();
    for (auto& [path, stamped] : stampedFolders)
    {
        const auto stamp = FileStamp::of(juce::File(juce::String::fromUTF8(path.c_str())));
        if (stamp != stamped.stamp || !stamped.settled)
            for (const auto& [name, links] : stamped.linksByName)
                changes.entries.insert(changes.entries.end(), links.begin(), links.end());
        stamped.stamp = stamp;
        stamped.settled = stamp.isSettledAt(now);
    }
}

void PresetFolderWatcher::followLink(const std::string& entry)
{
    forgetLink(entry);

    std::vector<Hop> hops;
    for (const auto& path : LinkChain::targetsFrom(folderPath + "/" + entry))
    {
        Hop hop{-1, folderOf(path), nameOf(path)};
        if (events >= 0)
            hop.watch = ::inotify_add_watch(events, hop.folder.c_str(), c_folderEvents);
        if (hop.watch >= 0)
        {
            linkFolders[hop.watch].linksByName[hop.name].insert(entry);
        }
        else
        {
            // A folder that is not there yet, or gives no events.
            const auto [stamped, isNew] = stampedFolders.try_emplace(hop.folder);
            if (isNew)
            {
                stamped->second.stamp = FileStamp::of(juce::File(juce::String::fromUTF8(hop.folder.c_str())));
                stamped->second.settled = stamped->second.stamp.isSettledAt(FileStamp::nowNanoseconds());
            }
            stamped->second.linksByName[hop.name].insert(entry);
        }
        hops.push_back(std::move(hop));
    }
    if (!hops.empty())
        hopsOfLink[entry] = std::move(hops);
}

void PresetFolderWatcher::forgetLink(const std::string& entry)
{
    const auto found = hopsOfLink.find(entry);
    if (found == hopsOfLink.end())
        return;

    const auto forgetIn =
        [&entry](std::map<std::string, std::set<std::string>>& linksByName, const std::string& name)
    {
        if (const auto links = linksByName.find(name); links != linksByName.end())
        {
            links->second.erase(entry);
            if (links->second.empty())
                linksByName.erase(links);
        }
    };

    for (const auto& hop : found->second)
    {
        if (hop.watch >= 0)
        {
            if (const auto linked = linkFolders.find(hop.watch); linked != linkFolders.end())
            {
                forgetIn(linked->second.linksByName, hop.name);
                if (linked->second.linksByName.empty())
                {
                    linkFolders.erase(linked);
                    dropWatchIfUnused(hop.watch);
                }
            }
        }
        else if (const auto stamped = stampedFolders.find(hop.folder); stamped != stampedFolders.end())
        {
            forgetIn(stamped->second.linksByName, hop.name);
            if (stamped->second.linksByName.empty())
                stampedFolders.erase(stamped);
        }
    }
    hopsOfLink.erase(found);
}

void PresetFolderWatcher::dropWatchIfUnused(int watch)
{
    // The preset folder's own watch stays; so does one the same folder
    // shares with it.
    if (events >= 0 && watch != folderWatch)
        ::inotify_rm_watch(events, watch);
}

void PresetFolderWatcher::forgetEveryLink()
{
    for (const auto& [watch, linked] : linkFolders)
        dropWatchIfUnused(watch);
    linkFolders.clear();
    stampedFolders.clear();
    hopsOfLink.clear();
}
