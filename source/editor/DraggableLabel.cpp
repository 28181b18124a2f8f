#include "DraggableLabel.h"

DraggableLabel::DraggableLabel()
{
    setText("-", juce::dontSendNotification);
}

DraggableLabel::~DraggableLabel()
{
    setParameter(nullptr);
}

void DraggableLabel::mouseDown(const juce::MouseEvent&) {}

void DraggableLabel::mouseDrag(const juce::MouseEvent&) {}

void DraggableLabel::mouseDoubleClick(const juce::MouseEvent&) {}

void DraggableLabel::parameterValueChanged(int, float) {}

void DraggableLabel::parameterGestureChanged(int, bool) {}

void DraggableLabel::setParameter(juce::AudioProcessorParameter* newParameter)
{
    if (newParameter == parameter)
        return;

    if (parameter != nullptr)
    {
        parameter->removeListener(this);
        setText("-", juce::dontSendNotification);
    }

    parameter = newParameter;

    if (parameter != nullptr)
    {
        parameter->addListener(this);
        setText(parameter->getCurrentValueAsText(), juce::dontSendNotification);
    }
}
