#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A plug-in's editor opened by a host in a real window on the display: the
// window the host's VST3 hosting makes for the plug-in's view, on the desktop,
// resized the way a host resizes it, and read back from the screen.
class HostedEditorWindow
{
public:
    // Opens the plug-in's editor at the screen's top left corner; isOpen()
    // tells whether the plug-in gave one.
    explicit HostedEditorWindow(juce::AudioPluginInstance& plugin);
    // Closes the view as a host does when the user closes the window.
    ~HostedEditorWindow();

    HostedEditorWindow(const HostedEditorWindow&) = delete;
    HostedEditorWindow& operator=(const HostedEditorWindow&) = delete;

    bool isOpen() const { return editor != nullptr; }
    juce::AudioProcessorEditor& window() { return *editor; }
    juce::Rectangle<int> getBounds() const { return editor->getBounds(); }

    // Asks for a new window size as a host does (the plug-in's view may
    // adjust it to its constraints), then lets it repaint.
    void resize(int width, int height);

    // The window as the screen shows it, at window coordinates.
    juce::Image capture();

    // Runs the host's message loop, which also runs the plug-in's.
    static void pump(int milliseconds);

    // How long the window is given to repaint after a change.
    static constexpr int c_settleMilliseconds = 150;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
