#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The about overlay over the whole window: version, maker and link, closed by
// its close mark. While it shows, nothing beneath it receives the mouse.
class AboutScreen : public juce::Component
{
public:
    AboutScreen();
    ~AboutScreen() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutScreen)
};
