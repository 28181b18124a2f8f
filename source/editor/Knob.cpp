#include "Knob.h"

#include "LookAndFeel.h"

Knob::Knob()
{
    setSliderStyle(juce::Slider::Rotary);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setRange(0.0, 1.0, 0.0);

    label.setJustificationType(juce::Justification::centredTop);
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
    const auto h = juce::jmin(getHeight(), 31);
    label.setBounds(0, getHeight() - h, getWidth(), h);
}

void Knob::colourChanged()
{
    juce::Slider::colourChanged();

    if (!labelIsShowingValue && isColourSpecified(juce::Label::textColourId))
        label.setColour(juce::Label::textColourId, findColour(juce::Label::textColourId));
}

void Knob::valueChanged() {}

void Knob::setKnobPositionRadius(int x, int y, int radius)
{
    knobPosition = {x, y};
    knobRadius = radius;
    resized();
    repaint();
}

void Knob::parameterValueChanged(int, float newValue)
{
    pendingValue.store(newValue);
}

void Knob::parameterGestureChanged(int, bool) {}

void Knob::setParameter(juce::RangedAudioParameter* newParameter)
{
    if (parameter != nullptr)
        parameter->removeListener(this);

    parameter = newParameter;

    if (parameter != nullptr)
    {
        parameter->addListener(this);
        setValue(parameter->getValue(), juce::dontSendNotification);
    }

    repaint();
}

void Knob::setLabelText(const juce::String& text)
{
    setTitle(text);
    if (!labelIsShowingValue)
        label.setText(text.toUpperCase(), juce::dontSendNotification);
}

void Knob::setLabelIsShowingValue(bool showValue)
{
    labelIsShowingValue = showValue;

    if (showValue)
    {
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
        if (parameter->getLabel().isNotEmpty())
            text << " " << parameter->getLabel();
    }
    else
    {
        text = juce::String::formatted("%.2f", getValue());
    }
    label.setText(text, juce::dontSendNotification);
}
