#include "DraggableLabel.h"

#include "support/ParameterWrite.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// Vertical drag: 400 pixels cover the whole range.
constexpr float c_pixelsForFullRange = 400.0f;

// A whole text that is one number, with optional surrounding spaces.
std::optional<double> parseNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod(utf8.c_str(), &end);
    if (end == utf8.c_str() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The number a parameter shows for a normalised value, as an ordered scale:
// "-∞" (a gain of zero) sorts below every number.
double shownNumber(const juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    const auto text = parameter.getText(normalisedValue, 64);
    if (const auto number = parseNumber(text))
        return *number;
    if (text.containsChar(juce::juce_wchar(0x221e)))
        return text.trimStart().startsWithChar('-') ? -std::numeric_limits<double>::infinity()
                                                    : std::numeric_limits<double>::infinity();
    return -std::numeric_limits<double>::infinity();
}

// The edge between the values that show less than the target and those that
// show it or more, for a scale that rises with the value and starts below the
// target: `below` shows less, `reaching` shows the target or more, and the two
// are as close as bisection gets them.
struct Edge
{
    float below, reaching;
};

template <typename Scale> Edge edgeOf(Scale&& scale, double target)
{
    Edge edge{0.0f, 1.0f};
    for (int i = 0; i < 32; ++i)
    {
        const auto middle = 0.5f * (edge.below + edge.reaching);
        (scale(middle) >= target ? edge.reaching : edge.below) = middle;
    }
    return edge;
}

// A number with an optional "k" after it for thousands ("2k", "1.5 k"), as
// the curve's axis writes frequencies.
std::optional<double> parseNumberWithPrefix(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.endsWithIgnoreCase("k"))
    {
        const auto number = parseNumber(trimmed.dropLastCharacters(1));
        return number ? std::optional<double>(*number * 1000.0) : std::nullopt;
    }
    return parseNumber(trimmed);
}
} // namespace

DraggableLabel::DraggableLabel()
{
    setText("-", juce::dontSendNotification);
}

DraggableLabel::~DraggableLabel()
{
    stopTimer();
    setParameter(nullptr);
}

void DraggableLabel::mouseDown(const juce::MouseEvent& e)
{
    doubleClickOrigin.pressed(e);
    stopTimer();

    if (!e.mods.isLeftButtonDown() || parameter == nullptr)
        return;

    if (e.mods.isAltDown())
    {
        dragStartValue = -1.0f;
        write(parameter->getDefaultValue());
        return;
    }

    e.source.enableUnboundedMouseMovement(true);
    dragStartValue = parameter->getValue();
}

void DraggableLabel::mouseDrag(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || parameter == nullptr || dragStartValue < 0.0f)
        return;

    const auto dy = static_cast<float>(juce::roundToInt(e.position.y - e.mouseDownPosition.y));
    const auto value = juce::jlimit(0.0f, 1.0f, dragStartValue + dy / -c_pixelsForFullRange);
    if (value != parameter->getValue())
        write(value);
}

void DraggableLabel::mouseUp(const juce::MouseEvent& e)
{
    juce::Label::mouseUp(e);

    // A plain click opens the text field once the time for a second click of
    // a double-click has passed, so a double-click still resets.
    if (parameter != nullptr && dragStartValue >= 0.0f && !e.mods.isAltDown() && !e.mods.isPopupMenu() &&
        e.getNumberOfClicks() == 1 && !e.mouseWasDraggedSinceMouseDown())
        startTimer(juce::MouseEvent::getDoubleClickTimeout() + 50);
}

void DraggableLabel::mouseDoubleClick(const juce::MouseEvent& e)
{
    stopTimer();

    // The first press may have closed a list or dialog that lay over the label.
    if (!e.mods.isLeftButtonDown() || parameter == nullptr || !doubleClickOrigin.beganHere(e))
        return;

    write(parameter->getDefaultValue());
}

void DraggableLabel::timerCallback()
{
    stopTimer();
    // Not when the mouse has gone on to something else meanwhile.
    if (parameter != nullptr && isShowing() && isMouseOver())
        showEditor();
}

void DraggableLabel::parameterValueChanged(int, float newValue)
{
    follower.post(newValue);
}

void DraggableLabel::parameterGestureChanged(int, bool) {}

void DraggableLabel::setParameter(juce::AudioProcessorParameter* newParameter)
{
    if (newParameter == parameter)
        return;

    stopTimer();
    hideEditor(true);

    if (parameter != nullptr)
    {
        // Waits for a notification in flight on another thread, so nothing
        // from the old parameter arrives after this.
        parameter->removeListener(this);
        setText("-", juce::dontSendNotification);
    }

    follower.cancel();
    doubleClickOrigin.reset();
    parameter = newParameter;

    if (parameter != nullptr)
    {
        parameter->addListener(this);
        parameterValueChanged(parameter->getParameterIndex(), -1.0f);
    }
}

void DraggableLabel::refreshText()
{
    if (parameter == nullptr)
        return;

    setText(parameter->getCurrentValueAsText() + parameter->getLabel(), juce::dontSendNotification);
}

void DraggableLabel::write(float normalisedValue)
{
    // A reset of a value already at its default, or a drag back to where it
    // began, is no edit for the host to record.
    writeIfChanged(*parameter, normalisedValue);
}

void DraggableLabel::textWasEdited()
{
    if (parameter == nullptr)
        return;

    if (const auto value = normalisedValueForText(*parameter, getText()))
        write(*value);

    // Shows the value the parameter took, or the old one again after text
    // that is not a number.
    refreshText();
}

juce::TextEditor* DraggableLabel::createEditorComponent()
{
    auto* field = juce::Label::createEditorComponent();
    const auto text = findColour(juce::Label::textColourId);
    field->setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
    field->setColour(juce::TextEditor::textColourId, text);
    field->setColour(juce::TextEditor::highlightColourId, text.withAlpha(0.2f));
    field->setColour(juce::TextEditor::highlightedTextColourId, text);
    field->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field->setColour(juce::TextEditor::focusedOutlineColourId, text.withAlpha(0.5f));
    field->setColour(juce::CaretComponent::caretColourId, text);
    field->setJustification(getJustificationType());
    field->setInputRestrictions(16);
    field->addKeyListener(&tabKeyEndsEdit);
    return field;
}

bool DraggableLabel::TabKeyEndsEdit::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    auto* field = label.getCurrentTextEditor();
    if (key.getKeyCode() != juce::KeyPress::tabKey || field == nullptr || origin != field)
        return false;

    label.textEditorReturnKeyPressed(*field);
    return true;
}

void DraggableLabel::editorShown(juce::TextEditor* field)
{
    juce::Label::editorShown(field);
    restingBounds = getBounds();
    fitFieldToText();
}

void DraggableLabel::editorAboutToBeHidden(juce::TextEditor* field)
{
    juce::Label::editorAboutToBeHidden(field);
    if (restingBounds)
    {
        const auto bounds = *restingBounds;
        restingBounds.reset();
        setBounds(bounds);
    }
}

void DraggableLabel::textEditorTextChanged(juce::TextEditor& field)
{
    juce::Label::textEditorTextChanged(field);
    if (getCurrentTextEditor() == &field)
        fitFieldToText();
}

void DraggableLabel::fitFieldToText()
{
    auto* field = getCurrentTextEditor();
    auto* parent = getParentComponent();
    if (field == nullptr || parent == nullptr || !restingBounds)
        return;

    // The field scrolls its text as soon as it is wider than the space inside
    // its border and indents; the change of text is reported after the
    // character is in, so there is room for one more ahead of it.
    const auto font = field->getFont();
    const auto textWidth = font.getStringWidthFloat(field->getText()) + font.getStringWidthFloat("W");
    const auto frame = field->getLeftIndent() * 2 + field->getBorder().getLeftAndRight() + 4;
    const auto width =
        juce::jlimit(restingBounds->getWidth(), std::max(restingBounds->getWidth(), parent->getWidth()),
                     static_cast<int>(std::ceil(textWidth)) + frame);
    const auto left =
        juce::jlimit(0, std::max(0, parent->getWidth() - width), restingBounds->getCentreX() - width / 2);
    setBounds(restingBounds->withX(left).withWidth(width));
}

std::optional<float> DraggableLabel::normalisedValueForText(const juce::AudioProcessorParameter& parameter,
                                                            const juce::String& text)
{
    auto number = text.trim();
    const auto unit = parameter.getLabel().trim();
    if (unit.isNotEmpty() && number.endsWithIgnoreCase(unit))
        number = number.dropLastCharacters(unit.length());

    const auto target = parseNumberWithPrefix(number);
    if (!target || !std::isfinite(*target))
        return std::nullopt;

    // The typed number is in the units the parameter shows (a gain in dB,
    // say, where the value is a linear factor), so look for it on the shown
    // scale rather than converting it: the step it falls in, or the nearer of
    // the two it falls between (the higher one when halfway), and the middle
    // of the values that show that step.
    const auto rising = shownNumber(parameter, 1.0f) >= shownNumber(parameter, 0.0f);
    const auto sign = rising ? 1.0 : -1.0;
    const auto scale = [&](float v) { return sign * shownNumber(parameter, v); };
    const auto wanted = sign * *target;

    if (wanted <= scale(0.0f))
        return 0.0f;
    if (wanted >= scale(1.0f))
        return 1.0f;

    const auto edge = edgeOf(scale, wanted);
    const auto stepAbove = scale(edge.reaching);
    const auto stepBelow = scale(edge.below);
    const auto step = wanted - stepBelow < stepAbove - wanted ? stepBelow : stepAbove;

    const auto first = edgeOf(scale, step).reaching;
    const auto past = edgeOf(scale, std::nextafter(step, HUGE_VAL)).reaching;
    const auto value = juce::jlimit(0.0f, 1.0f, 0.5f * (first + past));
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}
