#include "WendrosilAudioProcessorEditor.h"

#include "WendrosilAudioProcessor.h"
#include "support/KeyboardFocus.h"
#include "support/ParameterWrite.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
const juce::Colour duckerColour(0xFFF9A601);
const juce::Colour reverbColour(0xFF8943F0);
const juce::Colour knobCaptionColour(0xFFADADAE);
const juce::Colour sideCaptionColour(0x99868686);
const juce::Colour eqCaptionColour(0x997A7A7A);
const juce::Colour valueColour(0xFF4F8BD7);
const juce::Colour meterTrackColour(0xFFDFE2EB);
// Where the editor paints the divider between the ducker and the reverb rows.
const juce::Rectangle<int> c_dividerArea(0, 343, WendrosilAudioProcessorEditor::c_width, 20);

juce::Image loadImage(const char* data, int size)
{
    juce::MemoryInputStream stream(data, static_cast<size_t>(size), false);
    return juce::ImageFileFormat::loadFrom(stream);
}

juce::Font makeFont(const juce::Typeface::Ptr& typeface, float height, float kerning)
{
    juce::Font font(typeface);
    font.setHeight(height);
    font.setExtraKerningFactor(kerning);
    return font;
}
} // namespace

//==============================================================================
// Fully transparent until hovered, yet it takes the mouse all the same.
WendrosilAudioProcessorEditor::LogoButton::LogoButton() : juce::Button("credits")
{
    logoImage = loadImage(BinaryData::logo_png, BinaryData::logo_pngSize);
    setAlpha(0.0f);
}

WendrosilAudioProcessorEditor::LogoButton::~LogoButton()
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
}

// Fades towards targetAlpha at one full fade per second, so a fade reversed
// halfway takes as long as it had run.
void WendrosilAudioProcessorEditor::LogoButton::fadeTo(float targetAlpha)
{
    const auto milliseconds = juce::roundToInt(std::abs(targetAlpha - getAlpha()) * 1000.0f);
    juce::Desktop::getInstance().getAnimator().animateComponent(this, getBounds(), targetAlpha, milliseconds,
                                                                false, 1.0, 1.0);
}

void WendrosilAudioProcessorEditor::LogoButton::mouseEnter(const juce::MouseEvent& e)
{
    juce::Button::mouseEnter(e);
    fadeTo(1.0f);
}

void WendrosilAudioProcessorEditor::LogoButton::mouseExit(const juce::MouseEvent& e)
{
    juce::Button::mouseExit(e);
    fadeTo(0.0f);
}

// The logo stretched to the button; hovering shows only through the fade.
void WendrosilAudioProcessorEditor::LogoButton::paintButton(juce::Graphics& g, bool, bool)
{
    if (logoImage.isNull())
        return;

    g.drawImageTransformed(
        logoImage, juce::AffineTransform::scale(static_cast<float>(getWidth()) / logoImage.getWidth(),
                                                static_cast<float>(getHeight()) / logoImage.getHeight()));
}

//==============================================================================
WendrosilAudioProcessorEditor::WendrosilAudioProcessorEditor(WendrosilAudioProcessor& processorToUse)
    : processor(processorToUse), waves(processorToUse), presetComponent(*processorToUse.presetManager),
      curveEQEditor(processorToUse.curveEQ)
{
    setLookAndFeel(&lookAndFeel);
    captionFont = makeFont(lookAndFeel.mediumTypeface, 12.0f, 0.2f);
    valueFont = makeFont(lookAndFeel.mediumTypeface, 24.0f, 0.04f);

    curveEQEditor.setSpectrogramData(processor.spectrogramData);
    curveEQEditor.setBounds(22, 492, 991, 277);
    curveEQEditor.onSelectionChange = [this] { onEQSelectedPointChanged(); };
    addAndMakeVisible(curveEQEditor);

    dividerImage = loadImage(BinaryData::divider_png, BinaryData::divider_pngSize);
    greyDividerImage = dividerImage.createCopy();
    GreyscaleFilter::makeGrey(greyDividerImage);

    waves.setBounds(0, 0, c_width, 241);
    addAndMakeVisible(waves);
    presetComponent.setBounds(704, 26, 307, 30);
    addAndMakeVisible(presetComponent);

    const auto centred = juce::Justification::centred;
    const auto centredLeft = juce::Justification::centredLeft;
    addCaption(duckerLabel, "DUCKER", {-16, 210, 138, 15}, duckerColour, centred, false);
    addCaption(reverbLabel, "REVERB", {-11, 368, 129, 15}, reverbColour, centred, false);
    addCaption(inputLabel, "IN", {32, 267, 227, 14}, sideCaptionColour, centredLeft, true);
    addCaption(outputLabel, "OUT", {776, 267, 227, 14}, sideCaptionColour, centredLeft, true);
    addCaption(freqLabel, "FREQ", {681, 795, 45, 14}, eqCaptionColour, centred, false);
    addCaption(gainLabel, "GAIN", {820, 795, 41, 14}, eqCaptionColour, centred, false);
    addCaption(qLabel, "Q", {940, 795, 20, 14}, eqCaptionColour, centred, false);

    addValueLabel(freqValueLabel, {728, 789, 71, 25});
    addValueLabel(gainValueLabel, {862, 789, 59, 25});
    addValueLabel(qValueLabel, {959, 789, 37, 25});

    addMeter(inputMeterLeft, {32, 284, 227, 7}, duckerColour);
    addMeter(inputMeterRight, {32, 295, 227, 7}, duckerColour);
    addMeter(outputMeterLeft, {776, 284, 227, 7}, reverbColour);
    addMeter(outputMeterRight, {776, 295, 227, 7}, reverbColour);

    addKnob(dryKnob, "Dry Mix", processor.dryParameter, 44, 363, 27, reverbColour);
    addKnob(wetKnob, "Wet Mix", processor.wetParameter, 163, 363, 27, reverbColour);
    addKnob(roomSizeKnob, "Room Size", processor.roomSizeParameter, 282, 363, 27, reverbColour);
    addKnob(decayKnob, "Decay", processor.decayTimeParameter, 401, 363, 27, reverbColour);
    addKnob(stereoSpreadKnob, "Stereo Spread", processor.stereoSpreadParameter, 520, 363, 27, reverbColour);
    addKnob(dampingKnob, "Damping", processor.dampingParameter, 639, 363, 27, reverbColour);
    addKnob(diffusionKnob, "Diffusion", processor.diffusionParameter, 758, 363, 27, reverbColour);
    addKnob(densityKnob, "Density", processor.densityParameter, 877, 363, 27, reverbColour);

    decayKnob.arcOffset = 12;
    decayKnob.secondaryKnob.arcOffset = 6;
    decayKnob.secondaryKnob.setColour(juce::Slider::thumbColourId, duckerColour);
    decayKnob.secondaryKnob.setParameter(processor.preDelayTimeParameter);
    decayKnob.secondaryKnob.setLabelText("Pre-Delay");

    addKnob(attackKnob, "Attack", processor.compAttackParameter, 282, 236, 22, duckerColour);
    addKnob(releaseKnob, "Release", processor.compReleaseParameter, 401, 236, 22, duckerColour);
    addKnob(thresholdKnob, "Threshold", processor.compThresholdParameter, 520, 236, 22, duckerColour);
    addKnob(ratioKnob, "Ratio", processor.compRatioParameter, 639, 236, 22, duckerColour);

    eqModeSwitch.setTexts("WET", "WET & DRY");
    eqModeSwitch.setFont(captionFont);
    eqModeSwitch.setBounds(19, 787, 200, 29);
    eqModeSwitch.setToggleState(processor.eqModeParameter->getIndex() != 0, juce::dontSendNotification);
    eqModeSwitch.onClick = [this]
    {
        // A click on the half already chosen changes nothing and tells the host nothing.
        const auto value = eqModeSwitch.getToggleState() ? 1.0f : 0.0f;
        if (changesValue(*processor.eqModeParameter, value))
            writeParameter(*processor.eqModeParameter, value);
    };
    addAndMakeVisible(eqModeSwitch);

    muteButton.setButtonText("MUTE");
    muteButton.setClickingTogglesState(true);
    muteButton.setBounds(232, 787, 100, 29);
    muteButton.setToggleState(isMuted(), juce::dontSendNotification);
    muteButton.onClick = [this]
    { writeParameter(*processor.bypassParameter, muteButton.getToggleState() ? 1.0f : 0.0f); };
    addAndMakeVisible(muteButton);

    addFilterTypeButtons();

    logoButton.setBounds(21, 22, 251, 39);
    logoButton.onClick = [this] { aboutScreen.setVisible(true); };
    addAndMakeVisible(logoButton);

    aboutScreen.setBounds(0, 0, c_width, c_height);
    aboutScreen.onVisibilityChange = [this] { coverWithAboutScreen(aboutScreen.isVisible()); };
    addChildComponent(aboutScreen);

    setSize(c_width, c_height);

    // Only the text fields (the preset search, a value being typed) and the
    // curve, which switches its selected band off with Delete, take keys. The
    // preset bar takes the focus on a click too: the framework closes an open
    // pop-up list at once when nothing in the plug-in has the focus. It uses
    // no key itself, so keys typed there still go on to the host.
    leaveKeysToTextFields(*this, {&curveEQEditor, &presetComponent});
    presetComponent.setWantsKeyboardFocus(true);
    addMouseListener(this, true);

    processor.eqModeParameter->addListener(this);
    processor.bypassParameter->addListener(this);
    for (auto* broadcaster : processor.curveEQ.broadcasters)
        broadcaster->addChangeListener(this);

    visibility.addListener(this);
    visibility.addListener(&waves);
    visibility.addListener(&curveEQEditor);

    showBypass();
    lastBlockCount = processor.processedBlocks.load();
    lastMeterTickMs = lastBlockSeenMs = juce::Time::getMillisecondCounterHiRes();
    startTimer(33);
}

WendrosilAudioProcessorEditor::~WendrosilAudioProcessorEditor()
{
    isClosing = true;
    visibility.removeListener(this);
    visibility.removeListener(&waves);
    visibility.removeListener(&curveEQEditor);
    processor.eqModeParameter->removeListener(this);
    processor.bypassParameter->removeListener(this);
    for (auto* broadcaster : processor.curveEQ.broadcasters)
        broadcaster->removeChangeListener(this);

    // Nothing posted before the listeners went may arrive now.
    eqModeFollower.cancel();
    bypassFollower.cancel();

    setLookAndFeel(nullptr);
}

void WendrosilAudioProcessorEditor::addCaption(juce::Label& label, const juce::String& text,
                                               juce::Rectangle<int> bounds, juce::Colour colour,
                                               juce::Justification justification, bool withoutBorder)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(captionFont);
    label.setColour(juce::Label::textColourId, colour);
    label.setJustificationType(justification);
    if (withoutBorder)
        label.setBorderSize(juce::BorderSize<int>(0));
    label.setBounds(bounds);
    addAndMakeVisible(label);
}

void WendrosilAudioProcessorEditor::addValueLabel(DraggableLabel& label, juce::Rectangle<int> bounds)
{
    label.setFont(valueFont);
    label.setColour(juce::Label::textColourId, valueColour);
    label.setJustificationType(juce::Justification::centred);
    label.setBorderSize(juce::BorderSize<int>(0));
    label.setBounds(bounds);
    addAndMakeVisible(label);
}

void WendrosilAudioProcessorEditor::addMeter(LevelMeter& meter, juce::Rectangle<int> bounds, juce::Colour bar)
{
    meter.backgroundColour = meterTrackColour;
    meter.barColour = bar;
    meter.setBounds(bounds);
    addAndMakeVisible(meter);
}

void WendrosilAudioProcessorEditor::addKnob(Knob& knob, const juce::String& caption,
                                            juce::RangedAudioParameter* parameter, int x, int y, int radius,
                                            juce::Colour accent)
{
    knob.setLabelText(caption);
    knob.setColour(juce::Slider::thumbColourId, accent);
    knob.setColour(juce::Label::textColourId, knobCaptionColour);
    knob.setParameter(parameter);
    addAndMakeVisible(knob);
    // Adding a child does not tell it about its parent's look and feel, and
    // the knob takes its caption font from there.
    knob.lookAndFeelChanged();
    knob.setBounds(x, y, 114, 130);
    knob.setKnobPositionRadius(57, 60, radius);
}

void WendrosilAudioProcessorEditor::addFilterTypeButtons()
{
    static const char* const texts[] = {"", "HP", "HS", "PK", "LS", "LP"};

    filterTypeButtons.add(nullptr);
    for (int type = 1; type <= 5; ++type)
    {
        auto* button = filterTypeButtons.add(new FilterTypeButton());
        button->setBounds(395 + 55 * (type - 1), 787, 29, 29);
        button->setButtonText(texts[type]);
        button->icon = FilterTypeButton::iconForType(type);
        button->setClickingTogglesState(true);
        button->onClick = [this, type]
        {
            const auto band = curveEQEditor.selectedBand;
            if (band < 0 || band >= CurveEQProcessor::c_numBands)
                return;

            // A click on the type already chosen changes nothing and tells the
            // host nothing; its button, which the click toggled off, stays on.
            auto& typeParameter = *processor.curveEQ.bandParameters[band].type;
            writeIfChanged(typeParameter, typeParameter.convertTo0to1(static_cast<float>(type)));
            showSelectedType(juce::roundToInt(typeParameter.getIndex()));
        };
        addChildComponent(button);
    }
}

void WendrosilAudioProcessorEditor::paint(juce::Graphics& g)
{
    // Every paint of the window comes through here: the first one after the
    // window shows again brings the animated parts back.
    visibility.windowPainted();

    // The overlay's opaque picture covers all of it.
    if (aboutScreen.isVisible() && aboutScreen.isOpaque())
        return;

    g.fillAll(juce::Colours::white);

    const auto& divider = showsMuted ? greyDividerImage : dividerImage;
    if (divider.isValid())
        g.drawImage(divider, c_dividerArea.toFloat());

    g.setColour(juce::Colour(0x1A000000));
    g.fillRect(811, 777, 1, 44);
    g.fillRect(935, 777, 1, 44);
}

void WendrosilAudioProcessorEditor::resized() {}

void WendrosilAudioProcessorEditor::timerCallback()
{
    // Asking the window system costs a round trip: a few times a second
    // finds a hidden window soon enough.
    constexpr double visibilityCheckIntervalMs = 100.0;
    visibility.check(visibilityCheckIntervalMs);
    if (!visibility.canBeSeen())
        return;

    // Hidden beneath the overlay, a meter's repaint would only re-render the
    // overlay (whole, while it is greyed); the meters catch up once it closes.
    if (aboutScreen.isVisible())
        return;

    updateMeters();
}

void WendrosilAudioProcessorEditor::updateMeters()
{
    // The levels fall inside processBlock. When the host stops calling it (a
    // deactivated, stopped or suspended track) they fall here at the same
    // rate, once no block has come for longer than a host's largest block
    // lasts, so that slow block rates do not make them fall twice.
    constexpr double stallMs = 200.0;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto elapsedMs = juce::jlimit(0.0, 1000.0, now - lastMeterTickMs);
    lastMeterTickMs = now;

    const auto blocks = processor.processedBlocks.load();
    if (blocks != lastBlockCount)
    {
        lastBlockCount = blocks;
        lastBlockSeenMs = now;
    }
    const auto stalled = now - lastBlockSeenMs > stallMs;
    const auto fall = static_cast<float>(
        std::exp(elapsedMs / 1000.0 * std::log(0.5) / WendrosilAudioProcessor::c_meterHalfLifeSeconds));

    LevelMeter* meters[] = {&inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight};
    for (int i = 0; i < 4; ++i)
    {
        auto seen = processor.meterLevels[i].load();
        auto level = std::isfinite(seen) ? seen : 0.0f;

        if (stalled)
        {
            // Written back only if the audio thread has not written since, so
            // that the levels go on from here when blocks come again.
            level *= fall;
            processor.meterLevels[i].compare_exchange_strong(seen, level);
        }

        meters[i]->showLevel(level);
    }
}

void WendrosilAudioProcessorEditor::viewVisibilityChanged(bool canBeSeen)
{
    if (!canBeSeen)
    {
        stopTimer();
        return;
    }

    startTimer(33);
    if (!aboutScreen.isVisible())
        updateMeters();
}

void WendrosilAudioProcessorEditor::parameterValueChanged(int parameterIndex, float newValue)
{
    // Any thread: the followers run the update at once on the message thread
    // and hand it over from any other.
    if (parameterIndex == processor.eqModeParameter->getParameterIndex())
        eqModeFollower.post(newValue);
    else if (parameterIndex == processor.bypassParameter->getParameterIndex())
        bypassFollower.post(newValue);
}

void WendrosilAudioProcessorEditor::parameterGestureChanged(int, bool) {}

void WendrosilAudioProcessorEditor::changeListenerCallback(juce::ChangeBroadcaster*)
{
    onEQSelectedPointChanged();
}

bool WendrosilAudioProcessorEditor::isMuted() const
{
    const auto& bypass = static_cast<const juce::AudioProcessorParameter&>(*processor.bypassParameter);
    return bypass.getValue() >= 0.5f;
}

void WendrosilAudioProcessorEditor::showEqMode()
{
    eqModeSwitch.setToggleState(processor.eqModeParameter->getIndex() != 0, juce::dontSendNotification);
}

void WendrosilAudioProcessorEditor::showBypass()
{
    const auto muted = isMuted();
    muteButton.setToggleState(muted, juce::dontSendNotification);
    greyChildren(muted);

    if (muted != showsMuted)
    {
        showsMuted = muted;
        repaint(c_dividerArea);
    }
}

void WendrosilAudioProcessorEditor::greyChildren(bool muted)
{
    auto* greying = muted ? static_cast<juce::ImageEffectFilter*>(&greyscaleFilter) : nullptr;
    for (auto* child : getChildren())
        if (child->getComponentEffect() != greying)
            child->setComponentEffect(greying);
}

void WendrosilAudioProcessorEditor::childrenChanged()
{
    // The mute button shows the state the window is in, even while a change
    // from the audio thread is still on its way.
    if (!isClosing)
        greyChildren(muteButton.getToggleState());
}

void WendrosilAudioProcessorEditor::coverWithAboutScreen(bool covered)
{
    // The header's animation rests while it is hidden.
    waves.setAnimating(!covered);

    if (covered)
    {
        for (auto* child : getChildren())
            if (child != &aboutScreen && child->isVisible())
                coveredChildren.emplace_back(child);

        // Hidden, they neither repaint under the overlay nor keep the keyboard
        // focus (a text field or the curve beneath would take keys).
        for (auto& child : coveredChildren)
            child->setVisible(false);
        return;
    }

    for (auto& child : coveredChildren)
        if (child != nullptr)
            child->setVisible(true);
    coveredChildren.clear();

    // The band selected now decides whether the type buttons show.
    onEQSelectedPointChanged();
}

void WendrosilAudioProcessorEditor::onEQSelectedPointChanged()
{
    const auto band = curveEQEditor.selectedBand;

    if (band < 0 || band >= CurveEQProcessor::c_numBands)
    {
        freqValueLabel.setParameter(nullptr);
        gainValueLabel.setParameter(nullptr);
        qValueLabel.setParameter(nullptr);
        for (auto* button : filterTypeButtons)
            if (button != nullptr)
                button->setVisible(false);
        return;
    }

    const auto& parameters = processor.curveEQ.bandParameters[band];
    const auto type = juce::roundToInt(parameters.type->getIndex());
    const auto usesQ = type == 2 || type == 3 || type == 4;

    freqValueLabel.setParameter(parameters.freq);
    gainValueLabel.setParameter(parameters.gain);
    qValueLabel.setParameter(usesQ ? parameters.q : nullptr);

    for (int k = 1; k < filterTypeButtons.size(); ++k)
        filterTypeButtons[k]->setVisible(!aboutScreen.isVisible());
    showSelectedType(type);
}

void WendrosilAudioProcessorEditor::showSelectedType(int type)
{
    for (int k = 1; k < filterTypeButtons.size(); ++k)
        filterTypeButtons[k]->setToggleState(k == type, juce::dontSendNotification);
}

void WendrosilAudioProcessorEditor::mouseDown(const juce::MouseEvent& e)
{
    // The curve keeps the keys once clicked (Delete switches its selected band
    // off), and the other controls take no focus of their own: a press on any
    // of them moves the keys away from the curve, so a Delete typed after
    // turning a knob does not remove the band.
    auto* pressed = e.eventComponent;
    if (pressed != &curveEQEditor && !curveEQEditor.isParentOf(pressed) &&
        curveEQEditor.hasKeyboardFocus(true))
        curveEQEditor.giveAwayKeyboardFocus();
}
