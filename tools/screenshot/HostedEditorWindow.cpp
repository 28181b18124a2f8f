#include "HostedEditorWindow.h"

#include "ScreenCapture.h"

HostedEditorWindow::HostedEditorWindow(juce::AudioPluginInstance& plugin)
    : editor(plugin.createEditorIfNeeded())
{
    if (editor == nullptr)
        return;

    screen_capture::parkPointer();
    editor->setTopLeftPosition(0, 0);
    editor->addToDesktop(0);
    // Making it visible attaches the plug-in's view to the window.
    editor->setVisible(true);
    pump(c_settleMilliseconds);
}

HostedEditorWindow::~HostedEditorWindow()
{
    if (editor == nullptr)
        return;

    // The window takes itself off the desktop after its embedding has let go
    // of the plug-in's view; taking it off first would destroy the X windows
    // the embedding still uses.
    editor.reset();
    pump(20);
}

void HostedEditorWindow::resize(int width, int height)
{
    editor->setSize(width, height);
    pump(c_settleMilliseconds);
}

juce::Image HostedEditorWindow::capture()
{
    return screen_capture::grabWindowArea(*editor, editor->getLocalBounds(),
                                          [] { pump(c_settleMilliseconds); });
}

void HostedEditorWindow::pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
