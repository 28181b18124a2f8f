#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Points HOME, and with it the user application-data folder that holds the
// preset folder, at a fresh temporary folder for the fuzzing process, so that
// the fuzzer never touches the real one. Called before the framework starts.
// The folder lies in memory where it can: the preset model syncs every file it
// writes to disk, which would otherwise set the pace of the fuzzing.
inline juce::File useTemporaryHome()
{
    char inMemory[] = "/dev/shm/wendrosil-fuzz-home-XXXXXX";
    char onDisk[] = "/tmp/wendrosil-fuzz-home-XXXXXX";
    const char* folder = mkdtemp(inMemory);
    if (folder == nullptr)
        folder = mkdtemp(onDisk);
    if (folder == nullptr)
        std::abort();
    setenv("HOME", folder, 1);

    // Removed when the fuzzer finishes its run; a crash leaves it for a look.
    static std::string created;
    created = folder;
    std::atexit([] { std::filesystem::remove_all(created); });
    return juce::File(folder);
}
