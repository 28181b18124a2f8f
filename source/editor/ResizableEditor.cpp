#include "ResizableEditor.h"

#include <cmath>

ResizableEditor::ResizableEditor(juce::AudioProcessor& processorToUse, juce::Component* contentToOwn)
    : juce::AudioProcessorEditor(processorToUse), content(contentToOwn)
{
    addAndMakeVisible(*content);
    contentBounds = {0, 0, content->getWidth(), content->getHeight()};

    const auto ratio =
        static_cast<double>(contentBounds.getWidth()) / static_cast<double>(contentBounds.getHeight());
    constrainer.setFixedAspectRatio(ratio);

    // Without a minimum a window can be dragged (or restored by a host) to
    // w x 0: the scale becomes 0, the interface vanishes and the corner can no
    // longer be grabbed. A quarter of the interface's size keeps the ratio.
    const auto minimumWidth = juce::roundToInt(static_cast<float>(contentBounds.getWidth()) * c_minimumScale);
    constrainer.setMinimumSize(minimumWidth, juce::roundToInt(static_cast<double>(minimumWidth) / ratio));

    setConstrainer(&constrainer);
    // The resizable corner, bound to the constrainer above.
    setResizable(true, true);

    // A click on the shell or its corner leaves the keyboard focus alone (the
    // interface keeps keys for its text fields).
    setMouseClickGrabsKeyboardFocus(false);
    if (resizableCorner != nullptr)
    {
        resizableCorner->setWantsKeyboardFocus(false);
        resizableCorner->setMouseClickGrabsKeyboardFocus(false);
    }

    setSize(contentBounds.getWidth(), contentBounds.getHeight());
}

ResizableEditor::~ResizableEditor()
{
    // The interface removes its listeners before the base goes.
    content.reset();
}

void ResizableEditor::paint(juce::Graphics&) {}

void ResizableEditor::resized()
{
    if (content == nullptr || contentBounds.isEmpty())
        return;

    const auto s =
        juce::jmin(static_cast<float>(getWidth()) / static_cast<float>(contentBounds.getWidth()),
                   static_cast<float>(getHeight()) / static_cast<float>(contentBounds.getHeight()));

    // A window below the minimum (set by a host or a caller that skips the
    // constrainer) still shows the interface at the smallest scale; a scale of
    // 0 would make the transform singular.
    if (!std::isfinite(s))
        return;

    scale = juce::jmax(s, c_minimumScale);
    content->setTransform(juce::AffineTransform::scale(scale));
}
