#include "ResizableEditor.h"

#include <algorithm>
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
    // Resizable by the host; the corner is placed by resized() below.
    setResizable(true, false);
    freeCorner = freeCornerOf(*content);
    corner.setAlwaysOnTop(true);
    addAndMakeVisible(corner);

    // A click on the shell or its corner leaves the keyboard focus alone (the
    // interface keeps keys for its text fields).
    setMouseClickGrabsKeyboardFocus(false);
    corner.setWantsKeyboardFocus(false);
    corner.setMouseClickGrabsKeyboardFocus(false);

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

    // Smaller than usual where the interface is shown small, so that it
    // never covers a control.
    const auto size = juce::jmin(c_cornerSize, static_cast<int>(static_cast<float>(freeCorner) * scale));
    corner.setBounds(getWidth() - size, getHeight() - size, size, size);
}

int ResizableEditor::freeCornerOf(const juce::Component& content)
{
    // A square of side c at the bottom right misses a child exactly when the
    // child ends at least c short of the right edge or of the bottom edge.
    // A child over the whole interface (the about overlay) is no control.
    auto free = std::min(content.getWidth(), content.getHeight());
    for (const auto* child : content.getChildren())
        if (child->getBounds() != content.getLocalBounds())
            free = std::min(free, std::max(content.getWidth() - child->getRight(),
                                           content.getHeight() - child->getBottom()));
    return std::max(0, free);
}
