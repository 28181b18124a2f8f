#include "CurveEQEditor.h"

CurveEQEditor::CurveEQEditor(CurveEQProcessor& curveEQToUse) : curveEQ(curveEQToUse)
{
    setWantsKeyboardFocus(true);

    for (auto* broadcaster : curveEQ.broadcasters)
        broadcaster->addChangeListener(this);
}

CurveEQEditor::~CurveEQEditor()
{
    for (auto* broadcaster : curveEQ.broadcasters)
        broadcaster->removeChangeListener(this);

    if (spectrogramData != nullptr)
        spectrogramData->removeChangeListener(this);
}

void CurveEQEditor::mouseMove(const juce::MouseEvent&) {}

void CurveEQEditor::mouseDown(const juce::MouseEvent&) {}

void CurveEQEditor::mouseDrag(const juce::MouseEvent&) {}

void CurveEQEditor::mouseDoubleClick(const juce::MouseEvent&) {}

void CurveEQEditor::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void CurveEQEditor::paint(juce::Graphics&) {}

bool CurveEQEditor::keyPressed(const juce::KeyPress&)
{
    return false;
}

void CurveEQEditor::resized() {}

void CurveEQEditor::changeListenerCallback(juce::ChangeBroadcaster*) {}

void CurveEQEditor::setSpectrogramData(SpectrogramData& newSpectrogramData)
{
    if (spectrogramData != nullptr)
        spectrogramData->removeChangeListener(this);

    spectrogramData = &newSpectrogramData;
    spectrogramData->addChangeListener(this);
}
