#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

// Points HOME, and with it the user application-data folder that holds the
// preset folder, at a fresh temporary folder for the fuzzing process, so that
// the fuzzer never touches the real one. Called before the framework starts.
inline juce::File useTemporaryHome()
{
    char pattern[] = "/tmp/wendrosil-fuzz-home-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr)
        std::abort();
    setenv("HOME", folder, 1);
    return juce::File(folder);
}
