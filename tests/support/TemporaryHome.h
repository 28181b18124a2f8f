#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

namespace test_home
{
// Points HOME, and with it the user application-data folder, at a fresh
// temporary folder for the object's life, so that no test touches the real one.
class TemporaryHome
{
public:
    TemporaryHome()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile(
                         "wendrosil-home-" + juce::String(getpid()) + "-" +
                             juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()),
                         "", false))
    {
        folder.createDirectory();
        if (const char* home = std::getenv("HOME"))
            previousHome = home;
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previousHome.isNotEmpty())
            setenv("HOME", previousHome.toRawUTF8(), 1);
        else
            unsetenv("HOME");
        folder.deleteRecursively();
    }

    // Where the platform keeps per-user application data, under this home.
    juce::File presetFolder() const
    {
#if JUCE_MAC
        return folder.getChildFile("Library/Wendrosil/Presets");
#else
        return folder.getChildFile(".config/Wendrosil/Presets");
#endif
    }

    const juce::File folder;

private:
    juce::String previousHome;
};
} // namespace test_home
