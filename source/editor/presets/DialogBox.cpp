#include "DialogBox.h"

#include "DialogStyle.h"

namespace
{
constexpr int c_boxWidth = 443;
constexpr int c_boxHeight = 244;
constexpr int c_inset = 30;
constexpr int c_titleHeight = 24;
constexpr int c_buttonHeight = 30;
constexpr int c_buttonGap = 12;
constexpr int c_minimumButtonWidth = 146;
// The message's height in a box of the usual size.
constexpr int c_messageHeight = c_boxHeight - 4 * c_inset - c_titleHeight - c_buttonHeight;

const juce::Colour c_titleColour(0xFF53229A);

juce::Font fontAt(const juce::Typeface::Ptr& typeface, float pointHeight)
{
    return juce::Font(typeface).withPointHeight(pointHeight);
}
} // namespace

void DialogBox::showModal(juce::Component& parent, const juce::String& title, const juce::String& message,
                          const juce::StringArray& buttonTexts, Callback callback, ShownBy shownBy)
{
    // The layout divides by the count, and the keys act on the first and last.
    if (buttonTexts.isEmpty())
        return;

    auto* box = new DialogBox(parent, title, message, buttonTexts, std::move(callback), shownBy);
    box->setVisible(true);
    box->enterModalState(true, nullptr, false);
}

DialogBox::DialogBox(juce::Component& parentToUse, const juce::String& title, const juce::String& message,
                     const juce::StringArray& buttonTexts, Callback callback, ShownBy shownBy)
    : parent(parentToUse), focusBefore(focusToRestoreAfterwards()),
      shownAt(juce::Time::getMillisecondCounter()), keyReleasedSinceShown(shownBy == ShownBy::mouse)
{
    setOpaque(false);
    setLookAndFeel(&lookAndFeel);
    // Keys stay with the box, so that Return and Escape always pass its checks.
    setWantsKeyboardFocus(true);

    titleLabel.setJustificationType(juce::Justification::centredTop);
    titleLabel.setText(title, juce::dontSendNotification);
    titleLabel.setColour(juce::Label::textColourId, c_titleColour);
    titleLabel.setFont(fontAt(lookAndFeel.boldTypeface, 20.0f));
    addAndMakeVisible(titleLabel);

    messageLabel.setJustificationType(juce::Justification::centred);
    messageLabel.setText(message, juce::dontSendNotification);
    messageLabel.setColour(juce::Label::textColourId, juce::Colours::black);
    messageLabel.setFont(fontAt(lookAndFeel.regularTypeface, 15.0f));
    messageLabel.setMinimumHorizontalScale(1.0f);
    addAndMakeVisible(messageLabel);

    for (int i = 0; i < buttonTexts.size(); ++i)
    {
        auto* button = buttons.add(new juce::TextButton());
        DialogStyle::colourButton(*button, i == 0);
        button->setButtonText(buttonTexts[i]);
        // A focused button would take Return itself, past the box's check.
        button->setWantsKeyboardFocus(false);
        button->onClick = [this, i, callback] { clickButton(i, callback); };
        button->addMouseListener(this, false);
        addAndMakeVisible(button);
    }

    // A message longer than the usual lines makes the box taller, up to the
    // parent's height, so that all of it shows.
    const auto extra = juce::jmax(0, messageLabel.heightFor(c_boxWidth - 2 * c_inset) - c_messageHeight);
    const auto height = juce::jmin(c_boxHeight + extra, juce::jmax(c_boxHeight, parent.getHeight()));
    setBounds(parent.getWidth() / 2 - c_boxWidth / 2, parent.getHeight() / 2 - height / 2, c_boxWidth,
              height);
    parent.addAndMakeVisible(this);
    parent.addComponentListener(this);
}

DialogBox::~DialogBox()
{
    parent.removeComponentListener(this);
    for (auto* button : buttons)
        button->removeMouseListener(this);
    setLookAndFeel(nullptr);
    for (int i = buttons.size(); --i >= 0;)
        buttons.remove(i);
}

void DialogBox::clickButton(int index, const Callback& callback)
{
    if (pressIgnored)
        return;

    const SafePointer<DialogBox> self(this);
    const auto focusToRestore = focusBefore;
    if (callback)
        callback(index);

    // The callback may have closed the window, and the box with it.
    if (auto* box = self.getComponent())
        delete box;

    // The keys go back where they went before the box took them, unless the
    // callback closed that too, or showed another box, which keeps them.
    if (auto* focus = focusToRestore.getComponent(); focus != nullptr && focus->isShowing())
    {
        if (!focus->isCurrentlyBlockedByAnotherModalComponent())
            focus->grabKeyboardFocus();
        else if (auto* box = dynamic_cast<DialogBox*>(juce::Component::getCurrentlyModalComponent()))
            box->grabKeyboardFocus();
    }
}

juce::Component* DialogBox::focusToRestoreAfterwards()
{
    // A box shown from another box's callback hands the keys back to where
    // they were before the first box, which is about to go.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (auto* box = dynamic_cast<DialogBox*>(focused))
        return box->focusBefore.getComponent();
    return focused;
}

bool DialogBox::isTooEarly(const juce::MouseEvent& e) const
{
    const auto sinceShown = juce::Time::getMillisecondCounter() - shownAt;
    return sinceShown < static_cast<juce::uint32>(juce::MouseEvent::getDoubleClickTimeout()) ||
           e.getNumberOfClicks() > 1;
}

void DialogBox::mouseDown(const juce::MouseEvent& e)
{
    // Also reached for presses on the buttons, after the button saw them and
    // before it acts on their release.
    pressIgnored = isTooEarly(e);
}

void DialogBox::mouseUp(const juce::MouseEvent&)
{
    // After the button acted (or declined to) on this release.
    pressIgnored = false;
}

bool DialogBox::keyStateChanged(bool isKeyDown)
{
    if (!isKeyDown)
        keyReleasedSinceShown = true;
    return false;
}

bool DialogBox::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // A Return held since it showed the box arrives here as repeats.
        if (keyReleasedSinceShown)
            buttons.getFirst()->triggerClick();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        buttons.getLast()->triggerClick();
        return true;
    }

    return false;
}

void DialogBox::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int innerWidth = juce::jmax(0, w - 2 * c_inset);
    const int innerHeight = juce::jmax(0, h - 2 * c_inset);

    const int titleHeight = juce::jmin(innerHeight, c_titleHeight);
    titleLabel.setBounds(c_inset, c_inset, innerWidth, titleHeight);
    const int rest = innerHeight - titleHeight;

    const int rowHeight = juce::jmin(rest, c_buttonHeight);
    const int rowY = c_inset + innerHeight - rowHeight;
    const int middle = rest - rowHeight;

    const int n = buttons.size();
    if (n > 0)
    {
        const int buttonWidth =
            juce::jmax(c_minimumButtonWidth, (innerWidth - c_buttonGap * n + c_buttonGap) / n);
        const int total = (buttonWidth + c_buttonGap) * n - c_buttonGap;
        int x = (innerWidth - total) / 2 + c_inset;
        int free = total;
        for (auto* button : buttons)
        {
            const int width = juce::jmin(buttonWidth, free);
            button->setBounds(x, rowY, width, rowHeight);
            free -= width;
            const int gap = juce::jmin(free, c_buttonGap);
            free -= gap;
            x += width + gap;
        }
    }

    messageLabel.setBounds(c_inset, c_inset + titleHeight + c_inset, innerWidth,
                           juce::jmax(0, middle - 2 * c_inset));
}

void DialogBox::paint(juce::Graphics& g)
{
    DialogStyle::paintPanel(g, getLocalBounds().toFloat());
}

juce::GlyphArrangement DialogBox::MessageLabel::layOut(int width) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(getFont(), getText(), 0.0f, 0.0f, static_cast<float>(width),
                            juce::Justification::horizontallyCentred);
    return glyphs;
}

int DialogBox::MessageLabel::heightFor(int width) const
{
    // The lines' whole height: the first line's baseline lies at the top of
    // the layout, so its glyphs reach above it.
    return static_cast<int>(std::ceil(layOut(width).getBoundingBox(0, -1, true).getHeight()));
}

void DialogBox::MessageLabel::paint(juce::Graphics& g)
{
    auto glyphs = layOut(getWidth());
    const auto bounds = glyphs.getBoundingBox(0, -1, true);
    glyphs.moveRangeOfGlyphs(0, -1, 0.0f,
                             (static_cast<float>(getHeight()) - bounds.getHeight()) * 0.5f - bounds.getY());
    g.setColour(findColour(juce::Label::textColourId));
    glyphs.draw(g);
}

void DialogBox::componentBeingDeleted(juce::Component& component)
{
    if (&component != &parent)
        return;

    // The window is closing with the box open: go with it, leaving the
    // callback uncalled. Hidden first, so that leaving the half-destroyed
    // parent sends it no focus or mouse events.
    setVisible(false);
    delete this;
}
