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
    // The ratio is the only constraint: the window has no size limit of its
    // own, so a host (and its checkSizeConstraint) may make it as small or as
    // large as it likes.
    constrainer.setFixedAspectRatio(ratio);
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

    // A window with no width or no height shows nothing: the interface keeps
    // its last scale rather than a singular transform.
    if (!std::isfinite(s) || s <= 0.0f)
        return;

    scale = s;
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
