#pragma once

// The child processes of this process, as the system lists them, and a
// stand-in web browser for tests that open links through the framework's own
// browser command.

#include <juce_core/juce_core.h>

#include <map>

#include <unistd.h>

namespace child_processes
{
// Each child's process id and its state letter ('Z' for one that has ended
// and was not reaped).
inline std::map<int, char> ofThisProcess()
{
    std::map<int, char> children;
    const auto self = static_cast<int>(getpid());
    for (const auto& entry : juce::File("/proc").findChildFiles(juce::File::findDirectories, false))
    {
        const auto stat = entry.getChildFile("stat").loadFileAsString();
        const auto afterName = stat.fromLastOccurrenceOf(")", false, false).trim();
        const auto fields = juce::StringArray::fromTokens(afterName, " ", {});
        if (fields.size() >= 2 && fields[1].getIntValue() == self)
            children[entry.getFileName().getIntValue()] =
                fields[0][0] != 0 ? static_cast<char>(fields[0][0]) : '?';
    }
    return children;
}

// The children in `now` that were not in `before`.
inline std::map<int, char> newSince(const std::map<int, char>& before, const std::map<int, char>& now)
{
    std::map<int, char> added;
    for (const auto& [pid, state] : now)
        if (before.count(pid) == 0)
            added[pid] = state;
    return added;
}

// Puts a stand-in "xdg-open" first on the PATH while it lives: it writes the
// address it is given into `opened`, then either ends at once or, like a
// browser the user keeps open, runs until released (or for half a minute at
// most, so that a test that hangs on it does not hang for ever).
class StandInBrowser
{
public:
    enum class Lifetime
    {
        endsAtOnce,
        staysOpenUntilReleased
    };

    explicit StandInBrowser(Lifetime lifetime = Lifetime::endsAtOnce)
        : previousPath(juce::SystemStats::getEnvironmentVariable("PATH", {}))
    {
        folder.createDirectory();
        const auto script = folder.getChildFile("xdg-open");
        juce::String text = "#!/bin/sh\nprintf '%s' \"$1\" > " + quoted(opened) + ".part && /bin/mv " +
                            quoted(opened) + ".part " + quoted(opened) + "\n";
        if (lifetime == Lifetime::staysOpenUntilReleased)
            text << "n=0\nwhile [ ! -e " << quoted(released) << " ] && [ $n -lt 600 ]; do\n"
                 << "  sleep 0.05\n  n=$((n + 1))\ndone\n";
        text << ": > " << quoted(ended) << "\n";
        script.replaceWithText(text, false, false, "\n");
        script.setExecutePermission(true);
        setenv("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~StandInBrowser()
    {
        release();
        setenv("PATH", previousPath.toRawUTF8(), 1);
        // A browser still running writes into the folder until it sees the release.
        for (int wait = 0; wait < 200 && hasRun() && !hasEnded(); ++wait)
            juce::Thread::sleep(10);
        folder.deleteRecursively();
    }

    StandInBrowser(const StandInBrowser&) = delete;
    StandInBrowser& operator=(const StandInBrowser&) = delete;

    // The address opened, once the browser has started.
    juce::String openedAddress() const
    {
        return opened.existsAsFile() ? opened.loadFileAsString() : juce::String();
    }

    bool hasRun() const { return opened.existsAsFile(); }
    bool hasEnded() const { return ended.existsAsFile(); }
    bool isRunning() const { return hasRun() && !hasEnded(); }

    // Lets a browser that stays open end.
    void release() { released.create(); }

private:
    static juce::String quoted(const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("wendrosil-browser", {}, false);
    juce::File opened = folder.getChildFile("opened");
    juce::File released = folder.getChildFile("released");
    juce::File ended = folder.getChildFile("ended");
    juce::String previousPath;
};
} // namespace child_processes
