/*
 * A rotary slider bound to one ranged parameter, with a caption below that shows the name in upper
 * case or, while hovered, the value with its unit. Changes the user makes in valueChanged are
 * written to the parameter; changes from the parameter, on any thread, are stored and posted to
 * the follower, and showParameterValue sets the slider inside a guard so they are not written
 * back. Only left-button presses reach the slider, and a double-click resets only when both clicks
 * began on the knob.
 */
#include "Knob.h"

#include "LookAndFeel.h"
#include "support/ParameterWrite.h"

Knob::Knob()
{
    setSliderStyle(juce::Slider::Rotary);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The slider's value is the parameter's normalised value itself, with no step.
    setRange(0.0, 1.0, 0.0);

    label.setJustificationType(juce::Justification::centredTop);
    // Presses on the caption reach the slider.
    label.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(label);
}

Knob::~Knob()
{
    setParameter(nullptr);
}

void Knob::mouseEnter(const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter(e);
    setLabelIsShowingValue(true);
}

void Knob::mouseExit(const juce::MouseEvent& e)
{
    juce::Slider::mouseExit(e);
    setLabelIsShowingValue(false);
}

void Knob::mouseDown(const juce::MouseEvent& e)
{
    doubleClickOrigin.pressed(e);
    // Decided once per press: drag, release and double-click follow it, so other buttons never
    // start an edit.
    pressEdits = e.mods.isLeftButtonDown();
    if (!pressEdits)
        return;

    // Marks the press while the slider may jump its value to the click, for valueChanged to check.
    const juce::ScopedValueSetter<bool> pressing(handlingPress, true);
    juce::Slider::mouseDown(e);
}

void Knob::mouseDrag(const juce::MouseEvent& e)
{
    if (pressEdits)
        juce::Slider::mouseDrag(e);
}

void Knob::mouseUp(const juce::MouseEvent& e)
{
    if (pressEdits)
        juce::Slider::mouseUp(e);
}

void Knob::mouseDoubleClick(const juce::MouseEvent& e)
{
    // The first press may have closed a list or dialog that lay over the knob.
    if (pressEdits && doubleClickOrigin.beganHere(e))
        juce::Slider::mouseDoubleClick(e);
}

bool Knob::hitTest(int x, int y)
{
    // The square the look and feel draws the dial in; the arcs run arcOffset
    // pixels outside it.
    const auto dial = getLookAndFeel().getSliderLayout(*this).sliderBounds;
    // A dial 80 pixels wide reaches 40 + arcOffset + c_ringGrabMargin from its centre.
    const auto reach = static_cast<float>(dial.getWidth() / 2 + arcOffset + c_ringGrabMargin);
    // Measured from the pixel's centre.
    const auto offset = juce::Point<float>(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) -
                        dial.toFloat().getCentre();
    return offset.getDistanceSquaredFromOrigin() <= reach * reach;
}

void Knob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();

    if (auto* lnf = dynamic_cast<LookAndFeel*>(&getLookAndFeel()))
    {
        juce::Font font(lnf->boldTypeface);
        font.setHeight(12.0f);
        font.setExtraKerningFactor(0.2f);
        label.setFont(font);
    }
}

void Knob::resized()
{
    juce::Slider::resized();
    // The caption takes at most the bottom 31 pixels.
    const auto h = juce::jmin(getHeight(), 31);
    label.setBounds(0, getHeight() - h, getWidth(), h);
}

void Knob::colourChanged()
{
    juce::Slider::colourChanged();

    // The value's colour comes from thumbColourId, so only the name's colour is replaced.
    if (!labelIsShowingValue && isColourSpecified(juce::Label::textColourId))
        label.setColour(juce::Label::textColourId, findColour(juce::Label::textColourId));
}

void Knob::valueChanged()
{
    // JUCE calls this for every change of the slider, its own asynchronous
    // updates included: only a change the user made is written.
    if (parameter != nullptr && !programmaticChange.isActive())
    {
        const auto value = static_cast<float>(getValue());
        // A press on the value already shown writes nothing, so a click on the pointer does not
        // move the parameter.
        const auto pressOnThePointer =
            handlingPress && parameter->getText(value, 64) == parameter->getCurrentValueAsText();
        if (!pressOnThePointer && changesValue(*parameter, value))
            writeParameter(*parameter, value);
    }

    if (labelIsShowingValue)
        updateLabelTextFromParameterValue();
}

void Knob::setKnobPositionRadius(int x, int y, int radius)
{
    knobPosition = {x, y};
    knobRadius = radius;
    // Lets whatever depends on the position and radius follow them.
    resized();
    repaint();
}

void Knob::parameterValueChanged(int, float newValue)
{
    pendingValue.store(newValue);
    follower.post(newValue);
}

void Knob::parameterGestureChanged(int, bool) {}

void Knob::showParameterValue(float normalisedValue)
{
    if (parameter == nullptr)
        return;

    // Synchronous, so valueChanged runs inside the guard; an asynchronous update would arrive
    // after it ends and be written back.
    const ProgrammaticChangeGuard::Scope fromParameter(programmaticChange);
    setValue(normalisedValue, juce::sendNotificationSync);
}

void Knob::setParameter(juce::RangedAudioParameter* newParameter)
{
    if (parameter != nullptr)
    {
        // Waits for a notification in flight on another thread, so nothing
        // from the old parameter arrives after this.
        parameter->removeListener(this);
        // No double-click reset while unbound.
        setDoubleClickReturnValue(false, 0.5);
    }

    // Drops posts from the old parameter, and forgets a press that began before the rebinding.
    follower.cancel();
    doubleClickOrigin.reset();
    parameter = newParameter;

    if (parameter != nullptr)
    {
        parameter->addListener(this);
        // Shows the new parameter's value at once, without writing it.
        showParameterValue(parameter->getValue());
        // A double-click returns to the parameter's default.
        setDoubleClickReturnValue(true, parameter->getDefaultValue());
    }

    repaint();
}

void Knob::setLabelText(const juce::String& text)
{
    // The title keeps the name; the caption shows it again when the value is hidden.
    setTitle(text);
    if (!labelIsShowingValue)
        label.setText(text.toUpperCase(), juce::dontSendNotification);
}

void Knob::setLabelIsShowingValue(bool showValue)
{
    labelIsShowingValue = showValue;

    if (showValue)
    {
        // The value takes the thumb's colour, the name the label's.
        label.setColour(juce::Label::textColourId, findColour(juce::Slider::thumbColourId));
        updateLabelTextFromParameterValue();
    }
    else
    {
        label.setColour(juce::Label::textColourId, findColour(juce::Label::textColourId));
        label.setText(getTitle().toUpperCase(), juce::dontSendNotification);
    }
}

void Knob::updateLabelTextFromParameterValue()
{
    juce::String text;
    if (parameter != nullptr)
    {
        text = parameter->getCurrentValueAsText();
        // The unit follows after a space, as in "3.0 dB".
        if (parameter->getLabel().isNotEmpty())
            text << " " << parameter->getLabel();
    }
    else
    {
        // Unbound, the slider's own value shows with two decimals: 0.5 gives "0.50".
        text = juce::String::formatted("%.2f", getValue());
    }
    label.setText(text, juce::dontSendNotification);
}
