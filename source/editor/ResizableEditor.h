#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The window the host shows: a thin shell that keeps the interface's aspect
// ratio and scales the fixed-size interface uniformly to fill the window.
class ResizableEditor : public juce::AudioProcessorEditor
{
public:
    // Takes ownership of content, whose bounds give the unscaled size.
    ResizableEditor(juce::AudioProcessor& processor, juce::Component* content);
    ~ResizableEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Component* getContent() const noexcept { return content.get(); }
    // The scale last applied to the content.
    float getScale() const noexcept { return scale; }

    // The side of the resizable corner, in window pixels, where the
    // interface leaves it room.
    static constexpr int c_cornerSize = 18;

    juce::ResizableCornerComponent& getCorner() noexcept { return corner; }

private:
    static int freeCornerOf(const juce::Component& content);

    std::unique_ptr<juce::Component> content;
    juce::Rectangle<int> contentBounds;
    juce::ComponentBoundsConstrainer constrainer;
    float scale = 1.0f;
    // The framework's corner, sized here: at small scales its usual size
    // would cover controls at the interface's bottom right.
    juce::ResizableCornerComponent corner{this, &constrainer};
    // The side of the square at the interface's bottom right that no control
    // lies in, in the interface's own pixels.
    int freeCorner = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ResizableEditor)
};
