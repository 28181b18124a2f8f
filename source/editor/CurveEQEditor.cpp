#include "CurveEQEditor.h"

#include "RangeMapping.h"
#include "support/ParameterWrite.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
enum BandType
{
    off = 0,
    peakNotch = 3
};

constexpr int c_numTypes = 5; // the types a band cycles through: 1 to 5
constexpr float c_hoverRadius = 11.0f;
constexpr float c_handleDiameter = 11.0f;
constexpr float c_handleOutlineWidth = 2.0f;
// How far from its centre a handle is drawn, outline included.
constexpr float c_handleReach = 0.5f * (c_handleDiameter + c_handleOutlineWidth);
constexpr float c_selectionRingDiameter = 22.0f;
constexpr float c_spectrumHalfLifeSeconds = 0.1f;

const juce::Colour c_panelLeftColour(0xFF5149B8);
const juce::Colour c_panelRightColour(0xFF239DC0);
const juce::Colour c_gridColour(0x24FFFFFF);
const juce::Colour c_labelColour(0xFFF6F6F6);
const juce::Colour c_spectrumColour(0x5CFFFFFF);
const juce::Colour c_totalFillColour(0x4CFFFFFF);
const juce::Colour c_selectedFillColour(0x4C90EE90);
const juce::Colour c_hoveredFillColour(0x4CADD8E6);
const juce::uint8 c_bandFillAlpha = 0x4C;

const float c_gridFrequencies[] = {20,  30,  40,   50,   60,   80,   100,  200,  300,  400,   500,
                                   600, 800, 1000, 2000, 3000, 4000, 5000, 6000, 8000, 10000, 20000};
const float c_gridGains[] = {-18, -12, -6, 0, 6, 12, 18};

juce::PathStrokeType strokeOf(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

float limit01(float value)
{
    return juce::jlimit(0.0f, 1.0f, value);
}

juce::String frequencyLabel(float frequency)
{
    return frequency < 1000.0f ? juce::String::formatted("%.0f", static_cast<double>(frequency))
                               : juce::String::formatted("%.0fk", static_cast<double>(frequency / 1000.0f));
}

juce::String gainLabel(float decibels)
{
    return (decibels > 0.0f ? "+" : "") + juce::String::formatted("%.0f", static_cast<double>(decibels));
}

// Golden-section steps that find a band's furthest point between two table
// points: 40 narrow the interval to a few billionths of its width.
constexpr int c_extremeSearchSteps = 40;

double departureFromUnity(double magnitude)
{
    return std::abs(std::log(std::max(magnitude, 1.0e-12)));
}
} // namespace

CurveEQEditor::CurveEQEditor(CurveEQProcessor& curveEQToUse)
    : curveEQ(curveEQToUse),
      spectrumRange(0.0f, std::pow(10.0f, 0.0f / 20.0f), mapFrom01ToDecibelGain, mapFromDecibelGainTo01)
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

void CurveEQEditor::setSpectrogramData(SpectrogramData& newSpectrogramData)
{
    if (spectrogramData != nullptr)
        spectrogramData->removeChangeListener(this);

    spectrogramData = &newSpectrogramData;
    spectrogramData->addChangeListener(this);
    binFrequencies.clearQuick();
}

//==============================================================================
juce::Rectangle<int> CurveEQEditor::getPlotArea() const noexcept
{
    const auto width = std::max(0, std::max(0, getWidth() - insetLeft) - insetRight);
    const auto height = std::max(0, std::max(0, getHeight() - insetTop) - insetBottom);
    return {insetLeft, insetTop, width, height};
}

bool CurveEQEditor::isBandActive(int band) const noexcept
{
    return static_cast<bool>(curveEQ.bandEnabled[band]);
}

int CurveEQEditor::getTypeIndex(int band) const noexcept
{
    return juce::roundToInt(curveEQ.bandParameters[band].type->getIndex());
}

int CurveEQEditor::getActiveHoveredBand() const noexcept
{
    return hoveredBand >= 0 && isBandActive(hoveredBand) ? hoveredBand : -1;
}

float CurveEQEditor::getNormalisedX(const juce::MouseEvent& e) const noexcept
{
    const auto plot = getPlotArea();
    return static_cast<float>(e.x - plot.getX()) / static_cast<float>(plot.getWidth());
}

float CurveEQEditor::getNormalisedY(const juce::MouseEvent& e) const noexcept
{
    const auto plot = getPlotArea();
    return 1.0f - static_cast<float>(e.y - plot.getY()) / static_cast<float>(plot.getHeight());
}

void CurveEQEditor::setSelectedBand(int band)
{
    selectedBand = band;
    if (onSelectionChange)
        onSelectionChange();
    repaintCurves();
}

//==============================================================================
juce::Point<float> CurveEQEditor::getHandleCentre(int band) const noexcept
{
    const auto plot = getPlotArea().toFloat();
    const auto& parameters = curveEQ.bandParameters[band];
    // Drawn where the band sounds: the equaliser holds a band below the
    // Nyquist frequency, which at rates under about 41 kHz lies inside the plot.
    const auto heard = std::min(parameters.freq->get(), static_cast<float>(curveEQ.sampleRate) *
                                                            CurveEQProcessor::c_highestFrequencyRatio);
    const auto tx = limit01(curveEQ.frequencyRange.convertTo0to1(heard));
    const auto ty = limit01(curveEQ.gainRange.convertTo0to1(parameters.gain->get()));
    return {plot.getX() + tx * plot.getWidth(), plot.getY() + (1.0f - ty) * plot.getHeight()};
}

int CurveEQEditor::findBandAt(juce::Point<float> position) const noexcept
{
    auto found = -1;
    auto bestDistance = 10000.0f;

    // The handles are drawn in band order, each over the ones before it. A
    // pointer on a drawn handle takes the topmost one there; elsewhere the
    // nearest handle within reach, and of equally near ones again the topmost.
    for (int band = c_numBands; --band >= 0;)
    {
        if (!isBandActive(band))
            continue;

        const auto distance = position.getDistanceFrom(getHandleCentre(band));
        if (distance <= c_handleReach)
            return band;
        if (distance < bestDistance && distance < c_hoverRadius)
        {
            found = band;
            bestDistance = distance;
        }
    }
    return found;
}

void CurveEQEditor::updateHover(juce::Point<float> position)
{
    pointer = position;
    const auto previous = hoveredBand;
    hoveredBand = findBandAt(position);

    if (hoveredBand != previous)
    {
        wheelAccumulator = 0.0f;
        repaintCurves();
    }
}

void CurveEQEditor::mouseMove(const juce::MouseEvent& e)
{
    updateHover(e.position);
}

void CurveEQEditor::mouseExit(const juce::MouseEvent&)
{
    // The hover stays as it was until the pointer comes back.
    pointer.reset();
}

void CurveEQEditor::mouseDown(const juce::MouseEvent& e)
{
    doubleClickOrigin.pressed(e);

    if (!e.mods.isLeftButtonDown())
        return;

    // The handles may have moved under a still pointer (automation, a reset,
    // a new band): the press acts on what lies under it now.
    updateHover(e.position);
    dragFrequency = limit01(getNormalisedX(e));
    dragGain = limit01(getNormalisedY(e));

    const auto isSinglePress = e.getNumberOfClicks() < 2;

    // An alt-press does what a double-click does. The second press of a
    // double-click adds nothing: the double-click itself, or the alt-press
    // that began it, does the work once.
    if (e.mods.isAltDown())
    {
        if (isSinglePress)
        {
            altPressActed = true;
            resetOrAddBand(e);
        }
        return;
    }

    if (isSinglePress)
        altPressActed = false;

    qDragActive = false;

    // The further presses of a multi-click keep the selection: the double-click
    // may have reset the band's gain, moving its handle away from the pointer,
    // and a third press there is no press away from it.
    const auto band = getActiveHoveredBand();
    if (isSinglePress && band != selectedBand)
        setSelectedBand(band);
}

void CurveEQEditor::mouseDrag(const juce::MouseEvent& e)
{
    pointer = e.position; // the hover itself stays with the pressed band
    if (!e.mods.isLeftButtonDown() || e.mods.isAltDown())
        return;

    const auto band = getActiveHoveredBand();
    const auto plot = getPlotArea();
    if (band < 0 || plot.isEmpty())
        return; // no band, or no plot to place it on

    auto& parameters = curveEQ.bandParameters[band];
    const auto x = getNormalisedX(e);

    // Each value is written only when the pointer has moved it since the
    // last event: a vertical drag leaves the frequency alone, a horizontal one
    // the gain, and a drag held past the plot's edge repeats nothing.
    if (!e.mods.isShiftDown())
    {
        qDragActive = false;
        const auto frequency = limit01(x);
        if (std::exchange(dragFrequency, frequency) != frequency)
            writeIfChanged(*parameters.freq, frequency);
    }
    else if (!qDragActive)
    {
        // The first shifted event only sets the reference for the Q sweep.
        qDragStartX = x;
        qDragStartValue = parameters.q->convertTo0to1(parameters.q->get());
        qDragActive = true;
    }
    else
    {
        // A quarter of the plot's width sweeps the whole range; right raises Q.
        writeIfChanged(*parameters.q, limit01(qDragStartValue + 4.0f * (x - qDragStartX)));
    }

    const auto gain = limit01(getNormalisedY(e));
    if (std::exchange(dragGain, gain) != gain)
        writeIfChanged(*parameters.gain, gain);
}

void CurveEQEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    // Only a double-click whose first press came here too: one that began on a
    // list or dialog closing above this component is not the user's. The
    // further presses of a triple or quadruple click add nothing more.
    if (!e.mods.isLeftButtonDown() || e.getNumberOfClicks() != 2 || !doubleClickOrigin.beganHere(e) ||
        altPressActed)
        return;

    resetOrAddBand(e);
}

void CurveEQEditor::resetOrAddBand(const juce::MouseEvent& e)
{
    if (const auto band = getActiveHoveredBand(); band >= 0)
    {
        auto& gain = *curveEQ.bandParameters[band].gain;
        writeIfChanged(gain, gain.convertTo0to1(1.0f));
        return;
    }

    if (getPlotArea().isEmpty())
        return;

    for (int band = 0; band < c_numBands; ++band)
    {
        if (getTypeIndex(band) != off)
            continue;

        auto& parameters = curveEQ.bandParameters[band];
        writeIfChanged(*parameters.freq, limit01(getNormalisedX(e)));
        writeIfChanged(*parameters.gain, limit01(getNormalisedY(e)));
        writeIfChanged(*parameters.q,
                       static_cast<juce::AudioProcessorParameter&>(*parameters.q).getDefaultValue());
        writeParameter(*parameters.type, parameters.type->convertTo0to1(static_cast<float>(peakNotch)));
        setSelectedBand(band);
        return;
    }
}

void CurveEQEditor::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    updateHover(e.position);
    const auto band = getActiveHoveredBand();
    if (band < 0 || wheel.isInertial)
        return;

    const auto delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    int steps = 0;

    if (wheel.isSmooth)
    {
        // A trackpad sends many small movements: they add up to steps.
        wheelAccumulator += delta * 0.1f;
        steps = juce::roundToInt(wheelAccumulator * 256.0f);
    }
    else if (delta != 0.0f)
    {
        // One notch is one step, whatever size the system gives a notch.
        steps = delta > 0.0f ? 1 : -1;
    }

    if (steps == 0)
        return;

    const auto position = ((getTypeIndex(band) - 1 + steps) % c_numTypes + c_numTypes) % c_numTypes;
    auto& type = *curveEQ.bandParameters[band].type;
    // Five steps at once come round to the same type.
    writeIfChanged(type, type.convertTo0to1(static_cast<float>(position + 1)));
    wheelAccumulator = 0.0f;
}

bool CurveEQEditor::keyPressed(const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if ((code != juce::KeyPress::deleteKey && code != juce::KeyPress::backspaceKey) || selectedBand < 0)
        return false;

    // The selection clears when the band's change message arrives.
    auto& type = *curveEQ.bandParameters[selectedBand].type;
    writeParameter(type, type.convertTo0to1(static_cast<float>(off)));
    return true;
}

void CurveEQEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == spectrogramData)
    {
        if (viewSeen)
            takeSpectrumUpdate();
        else
            spectrumCurve.dirty = true;
        return;
    }

    if (auto* broadcaster = dynamic_cast<CurveEQProcessor::FilterChangeBroadcaster*>(source))
    {
        if (broadcaster->processor == &curveEQ &&
            juce::isPositiveAndBelow(broadcaster->bandIndex, c_numBands))
        {
            bandCurves[broadcaster->bandIndex].dirty = true;
            totalCurve.dirty = true;

            // A handle may have moved to or from a still pointer. While a
            // button is down the press keeps the band it took.
            if (pointer.has_value() && !isMouseButtonDown())
                updateHover(*pointer);
        }
    }

    if (selectedBand >= 0 && getTypeIndex(selectedBand) == off)
    {
        selectedBand = -1;
        if (onSelectionChange)
            onSelectionChange();
    }

    repaintCurves();
}

void CurveEQEditor::takeSpectrumUpdate()
{
    const auto wasFlat = isSpectrumFlat();
    const auto before = spectrumCurve.fillPath.getBounds();
    if (spectrogramData != nullptr)
        updateSpectrum(getPlotArea());
    if (wasFlat && isSpectrumFlat())
        return;

    // The fill reaches from the spectrum down to the plot's bottom edge: only
    // what lies under the higher of the old and new spectrum changes.
    const auto after = spectrumCurve.fillPath.getBounds();
    const auto top = std::min(before.isEmpty() ? after.getY() : before.getY(), after.getY());
    const auto plot = getPlotArea();
    repaint(plot.withTop(std::max(plot.getY(), static_cast<int>(std::floor(top)) - 2)));
}

// Every bin at or below the plot's floor: the fill is an empty line along
// the bottom edge.
bool CurveEQEditor::isSpectrumFlat() const noexcept
{
    for (const auto magnitude : spectrumCurve.magnitudes)
        if (spectrumRange.convertTo0to1(std::min(magnitude, spectrumRange.end)) > 0.0f)
            return false;
    return true;
}

void CurveEQEditor::viewVisibilityChanged(bool canBeSeen)
{
    viewSeen = canBeSeen;
    if (canBeSeen && spectrumCurve.dirty)
        repaint(getPlotArea());
}

//==============================================================================
void CurveEQEditor::resized()
{
    buildFrequencyTable(curveEQ.sampleRate);

    for (auto& curve : bandCurves)
        curve.dirty = true;
    totalCurve.dirty = true;
    repaintCurves();
}

void CurveEQEditor::buildFrequencyTable(double rate)
{
    const auto plot = getPlotArea();
    const auto points = plot.getWidth() / frequencyStep;

    // Above half the rate there is no sound to draw: a digital filter's
    // response there only mirrors the one below. At rates under 40 kHz the
    // curves end at half the rate.
    const auto nyquist = 0.5 * rate;

    frequencies.clearQuick();
    frequencies.ensureStorageAllocated(points + 2);
    for (int i = 0; i <= points; ++i)
    {
        // A plot narrower than one step has the single point at 20 Hz.
        const auto t = points > 0 ? limit01(static_cast<float>(i) / static_cast<float>(points)) : 0.0f;
        const auto frequency = static_cast<double>(curveEQ.frequencyRange.convertFrom0to1(t));
        if (frequency >= nyquist && !frequencies.isEmpty())
        {
            frequencies.add(nyquist);
            break;
        }
        frequencies.add(frequency);
    }
    frequencyTableRate = rate;
}

void CurveEQEditor::paint(juce::Graphics& g)
{
    const auto plot = getPlotArea();

    paintBackground(g, plot);
    paintSpectrum(g, plot);
    paintOverlay(g, plot);
}

void CurveEQEditor::paintCurvesAndHandles(juce::Graphics& g, juce::Rectangle<int> plot)
{
    // The active bands share the hue circle evenly in band order.
    float hues[c_numBands] = {};
    int activeBands = 0;
    for (int band = 0; band < c_numBands; ++band)
        if (isBandActive(band))
            hues[band] = static_cast<float>(activeBands++);
    for (auto& hue : hues)
        hue = activeBands > 0 ? hue / static_cast<float>(activeBands) : 0.0f;

    paintBandCurves(g, plot, hues);
    paintHandles(g, plot, hues);
}

void CurveEQEditor::paintOverlay(juce::Graphics& g, juce::Rectangle<int> plot)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixels = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
    if (pixels.isEmpty() || !(scale > 0.0f && scale <= 8.0f))
    {
        paintCurvesAndHandles(g, plot);
        return;
    }

    auto anyCurveDirty = totalCurve.dirty;
    for (const auto& curve : bandCurves)
        anyCurveDirty = anyCurveDirty || curve.dirty;

    const auto key = currentOverlayKey(scale, pixels);
    if (overlayStale || anyCurveDirty || !(key == overlayKey))
    {
        if (overlayImage.getBounds() != pixels.withZeroOrigin())
            overlayImage = juce::Image(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
        else
            overlayImage.clear(overlayImage.getBounds());

        juce::Graphics imageGraphics(overlayImage);
        imageGraphics.addTransform(juce::AffineTransform::scale(scale));
        paintCurvesAndHandles(imageGraphics, plot);
        overlayKey = key;
        overlayStale = false;
        overlayBounds = overlayContentBounds().getSmallestIntegerContainer();
    }

    // Images are drawn with the current colour's opacity: the spectrum's.
    juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(1.0f);
    g.reduceClipRegion(overlayBounds);
    g.drawImageTransformed(overlayImage, juce::AffineTransform::scale(1.0f / scale));
}

juce::Rectangle<float> CurveEQEditor::overlayContentBounds() const
{
    // Beyond every path: the widest stroke and a pixel of anti-aliasing.
    constexpr float margin = 4.0f;

    // A flat curve has bounds of no height, which a plain union would drop.
    std::optional<juce::Rectangle<float>> bounds;
    const auto include = [&bounds](juce::Rectangle<float> area)
    {
        bounds = !bounds.has_value()
                     ? area
                     : juce::Rectangle<float>::leftTopRightBottom(
                           std::min(bounds->getX(), area.getX()), std::min(bounds->getY(), area.getY()),
                           std::max(bounds->getRight(), area.getRight()),
                           std::max(bounds->getBottom(), area.getBottom()));
    };
    const auto includeCurve = [&include](const FilterCurve<double>& curve)
    {
        for (const auto* path : {&curve.fillPath, &curve.strokePath})
            if (!path->isEmpty())
                include(path->getBounds());
    };

    includeCurve(totalCurve);
    for (int band = 0; band < c_numBands; ++band)
    {
        if (!isBandActive(band))
            continue;
        includeCurve(bandCurves[band]);
        const auto ring = std::max(c_handleDiameter, c_selectionRingDiameter);
        include(juce::Rectangle<float>(ring, ring).withCentre(getHandleCentre(band)));
    }
    return bounds.has_value() ? bounds->expanded(margin) : juce::Rectangle<float>();
}

bool CurveEQEditor::OverlayKey::operator==(const OverlayKey& other) const
{
    return selected == other.selected && hovered == other.hovered && activeBands == other.activeBands &&
           sampleRate == other.sampleRate && scale == other.scale && pixels == other.pixels;
}

CurveEQEditor::OverlayKey CurveEQEditor::currentOverlayKey(float scale, juce::Rectangle<int> pixels) const
{
    OverlayKey key;
    key.selected = selectedBand;
    key.hovered = getActiveHoveredBand();
    for (int band = 0; band < c_numBands; ++band)
        if (isBandActive(band))
            key.activeBands |= 1u << band;
    key.sampleRate = curveEQ.sampleRate;
    key.scale = scale;
    key.pixels = pixels;
    return key;
}

void CurveEQEditor::repaintCurves()
{
    overlayStale = true;
    repaint();
}

void CurveEQEditor::paintBackground(juce::Graphics& g, juce::Rectangle<int> plot)
{
    // The panel, grid and labels change only with the size and the scale: they
    // are drawn once into an image at the screen's resolution and copied from
    // there pixel for pixel, which costs a fraction of filling the gradient.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixels = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
    if (pixels.isEmpty() || !(scale > 0.0f && scale <= 8.0f))
    {
        paintPanelAndGrid(g, plot);
        return;
    }

    if (backgroundScale != scale || backgroundImage.getBounds() != pixels.withZeroOrigin())
    {
        backgroundImage = juce::Image(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
        juce::Graphics imageGraphics(backgroundImage);
        imageGraphics.addTransform(juce::AffineTransform::scale(scale));
        paintPanelAndGrid(imageGraphics, plot);
        backgroundScale = scale;

        // The panel is opaque well beyond the plot's edges.
        plotBackgroundPixels = (plot.toFloat() * scale)
                                   .getSmallestIntegerContainer()
                                   .getIntersection(backgroundImage.getBounds());
        plotBackgroundImage =
            backgroundImage.getClippedImage(plotBackgroundPixels).convertedToFormat(juce::Image::RGB);
    }

    {
        juce::Graphics::ScopedSaveState state(g);
        g.excludeClipRegion(plot);
        g.drawImageTransformed(backgroundImage, juce::AffineTransform::scale(1.0f / scale));
    }

    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(plot);
    g.drawImageTransformed(plotBackgroundImage,
                           juce::AffineTransform::translation(static_cast<float>(plotBackgroundPixels.getX()),
                                                              static_cast<float>(plotBackgroundPixels.getY()))
                               .scaled(1.0f / scale));
}

void CurveEQEditor::paintPanelAndGrid(juce::Graphics& g, juce::Rectangle<int> plot) const
{
    g.setGradientFill(juce::ColourGradient(c_panelLeftColour, 0.0f, 0.0f, c_panelRightColour,
                                           static_cast<float>(getWidth()), 0.0f, false));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 16.0f);

    g.setFont(8.0f);
    const auto left = static_cast<float>(plot.getX());
    const auto top = static_cast<float>(plot.getY());
    const auto width = static_cast<float>(plot.getWidth());
    const auto height = static_cast<float>(plot.getHeight());

    for (const auto frequency : c_gridFrequencies)
    {
        const auto x = left + limit01(curveEQ.frequencyRange.convertTo0to1(frequency)) * width;
        g.setColour(c_gridColour);
        g.drawLine(x, top, x, top + height);
        g.setColour(c_labelColour);
        g.drawText(frequencyLabel(frequency), static_cast<int>(x - 100.0f), 0, 200, plot.getY(),
                   juce::Justification::centred, true);
    }

    for (const auto decibels : c_gridGains)
    {
        const auto gain = decibels > -100.0f ? std::pow(10.0f, 0.05f * decibels) : 0.0f;
        const auto y = top + (1.0f - limit01(curveEQ.gainRange.convertTo0to1(gain))) * height;
        g.setColour(c_gridColour);
        g.drawLine(left, y, left + width, y);
        g.setColour(c_labelColour);
        g.drawText(gainLabel(decibels), 0, static_cast<int>(y - 100.0f), plot.getX(), 200,
                   juce::Justification::centred, true);
    }
}

void CurveEQEditor::paintSpectrum(juce::Graphics& g, juce::Rectangle<int> plot)
{
    if (spectrumCurve.dirty && spectrogramData != nullptr)
        updateSpectrum(plot);

    g.setColour(c_spectrumColour);
    g.fillPath(spectrumCurve.fillPath);
}

void CurveEQEditor::updateSpectrum(juce::Rectangle<int> plot)
{
    auto& feed = *spectrogramData;
    const auto size = SpectrogramData::fftSize;
    const auto count = size / 2 + 1;
    spectrumScratch.resize(static_cast<size_t>(count));

    {
        // The reader transforms each completed block once, under the lock the
        // audio thread fills it under.
        const juce::ScopedLock lock(feed.lock);
        auto* block = feed.readyBuffer;
        if (!feed.consumed)
        {
            juce::FloatVectorOperations::clear(block + size, size);
            feed.fft.performFrequencyOnlyForwardTransform(block, true);
            juce::FloatVectorOperations::multiply(block, 1.0f / static_cast<float>(size), count);
            feed.consumed = true;
        }
        std::copy(block, block + count, spectrumScratch.begin());
    }

    // Levels rise at once and fall with a half-life of a tenth of a second.
    const auto sampleRate = curveEQ.getSampleRate();
    const auto fall =
        sampleRate > 0.0
            ? static_cast<float>(std::exp(static_cast<double>(size) * static_cast<double>(-std::log(2.0f)) /
                                          (static_cast<double>(c_spectrumHalfLifeSeconds) * sampleRate)))
            : 0.0f;

    auto& held = spectrumCurve.magnitudes;
    if (held.size() == count)
    {
        auto* heldValues = held.getRawDataPointer();
        for (int i = 0; i < count; ++i)
        {
            const auto latest = spectrumScratch[static_cast<size_t>(i)];
            if (latest < heldValues[i])
                heldValues[i] = latest + (heldValues[i] - latest) * fall;
            else
                heldValues[i] = latest;
        }
    }
    else
    {
        held.clearQuick();
        held.addArray(spectrumScratch.data(), count);
    }

    // The bins sit where the equaliser's present rate puts them: a table from
    // before the first preparation (rate 0) or from another rate would misplace
    // the whole spectrum.
    if (binFrequencies.size() != count || binFrequencyRate != sampleRate)
    {
        binFrequencies.clearQuick();
        binFrequencies.ensureStorageAllocated(count);
        const auto binWidth = 0.5 * sampleRate / static_cast<double>(count);
        for (int i = 0; i < count; ++i)
            binFrequencies.add(static_cast<float>(i * binWidth));
        binFrequencyRate = sampleRate;
    }

    spectrumCurve.constructPaths(curveEQ.frequencyRange, spectrumRange, plot, binFrequencies, 0.0f);
    spectrumCurve.dirty = false;
}

void CurveEQEditor::takeBandDesign(int band)
{
    // The whole set is copied under the band's lock, so a recalculation on
    // another thread is never seen half-written.
    const juce::SpinLock::ScopedLockType lock(curveEQ.coefficientLocks[band]);
    bandDesigns[band] = curveEQ.bandSettings[band];
    bandDesignActive[band] = isBandActive(band);
    bandDesignRates[band] = curveEQ.sampleRate;
}

double CurveEQEditor::findExtremeFrequency(int band) const
{
    const auto& magnitudes = tableMagnitudes[band];
    const auto last = frequencies.size() - 1;
    if (last < 2)
        return 0.0; // no point lies between two others
    auto furthest = 0;
    for (int i = 1; i <= last; ++i)
        if (departureFromUnity(magnitudes.getUnchecked(i)) >
            departureFromUnity(magnitudes.getUnchecked(furthest)))
            furthest = i;

    // At either end of the table the end point itself is drawn.
    if (furthest == 0 || furthest == last)
        return 0.0;

    const auto departureAt = [this, band](double logFrequency)
    {
        return departureFromUnity(
            StateVariableBand::magnitudeAt(bandDesigns[band], std::exp(logFrequency), bandDesignRates[band]));
    };

    // Between the neighbours of the furthest table point the departure has one
    // maximum: narrow it down by golden sections.
    const auto ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    auto low = std::log(frequencies.getUnchecked(furthest - 1));
    auto high = std::log(frequencies.getUnchecked(furthest + 1));
    auto a = high - ratio * (high - low), b = low + ratio * (high - low);
    auto departureA = departureAt(a), departureB = departureAt(b);
    for (int step = 0; step < c_extremeSearchSteps; ++step)
    {
        if (departureA > departureB)
        {
            high = b;
            b = a;
            departureB = departureA;
            a = high - ratio * (high - low);
            departureA = departureAt(a);
        }
        else
        {
            low = a;
            a = b;
            departureA = departureB;
            b = low + ratio * (high - low);
            departureB = departureAt(b);
        }
    }
    return std::exp(0.5 * (low + high));
}

bool CurveEQEditor::rebuildCurveFrequencies()
{
    double extremes[c_numBands];
    int numExtremes = 0;
    for (int band = 0; band < c_numBands; ++band)
        if (bandDesignActive[band] && extremeFrequencies[band] > 0.0)
            extremes[numExtremes++] = extremeFrequencies[band];
    std::sort(extremes, extremes + numExtremes);

    juce::Array<double> merged;
    merged.ensureStorageAllocated(frequencies.size() + numExtremes);
    int next = 0;
    for (const auto frequency : frequencies)
    {
        for (; next < numExtremes && extremes[next] <= frequency; ++next)
            if (extremes[next] < frequency && (merged.isEmpty() || extremes[next] > merged.getLast()))
                merged.add(extremes[next]);
        merged.add(frequency);
    }

    if (merged == curveFrequencies)
        return false;
    curveFrequencies.swapWith(merged);
    return true;
}

void CurveEQEditor::updateCurves(juce::Rectangle<int> plot)
{
    // The equaliser was prepared at another rate: every band is drawn anew
    // over a table that ends at the new half rate.
    const auto tableChanged = curveEQ.sampleRate != frequencyTableRate;
    if (tableChanged)
        buildFrequencyTable(curveEQ.sampleRate);

    bool changed[c_numBands] = {};
    for (int band = 0; band < c_numBands; ++band)
    {
        if (!bandCurves[band].dirty && !tableChanged)
            continue;
        changed[band] = true;
        takeBandDesign(band);

        auto& magnitudes = tableMagnitudes[band];
        magnitudes.resize(frequencies.size());
        for (int i = 0; i < frequencies.size(); ++i)
            magnitudes.setUnchecked(i, bandDesignActive[band]
                                           ? StateVariableBand::magnitudeAt(bandDesigns[band],
                                                                            frequencies.getUnchecked(i),
                                                                            bandDesignRates[band])
                                           : 1.0);
        extremeFrequencies[band] = bandDesignActive[band] ? findExtremeFrequency(band) : 0.0;
    }

    // A new point changes every curve's points; otherwise only the bands that
    // changed are drawn anew.
    const auto pointsChanged = rebuildCurveFrequencies();
    const auto& frequencyRange = curveEQ.frequencyRange;
    const auto& gainRange = curveEQ.gainRange;

    for (int band = 0; band < c_numBands; ++band)
    {
        auto& curve = bandCurves[band];
        if (!changed[band] && !pointsChanged)
            continue;

        curve.magnitudes.resize(curveFrequencies.size());
        const auto& table = tableMagnitudes[band];
        for (int i = 0, t = 0; i < curveFrequencies.size(); ++i)
        {
            const auto frequency = curveFrequencies.getUnchecked(i);
            if (t < frequencies.size() && frequencies.getUnchecked(t) == frequency)
                curve.magnitudes.setUnchecked(i, table.getUnchecked(t++));
            else
                curve.magnitudes.setUnchecked(
                    i, bandDesignActive[band] ? StateVariableBand::magnitudeAt(bandDesigns[band], frequency,
                                                                               bandDesignRates[band])
                                              : 1.0);
        }
        curve.constructPaths(frequencyRange, gainRange, plot, curveFrequencies, 1.0f);
        curve.dirty = false;
    }

    auto& total = totalCurve.magnitudes;
    total.resize(curveFrequencies.size());
    auto* values = total.getRawDataPointer();
    std::fill(values, values + total.size(), 1.0);
    for (int band = 0; band < c_numBands; ++band)
        if (bandDesignActive[band])
            juce::FloatVectorOperations::multiply(values, bandCurves[band].magnitudes.getRawDataPointer(),
                                                  total.size());
    totalCurve.constructPaths(frequencyRange, gainRange, plot, curveFrequencies, 1.0f);
    totalCurve.dirty = false;
}

void CurveEQEditor::paintBandCurves(juce::Graphics& g, juce::Rectangle<int> plot, const float* hues)
{
    if (totalCurve.dirty)
        updateCurves(plot);

    for (int band = 0; band < c_numBands; ++band)
    {
        if (!isBandActive(band))
            continue;

        const auto& curve = bandCurves[band];
        g.setColour(juce::Colour(hues[band], 1.0f, 1.0f, c_bandFillAlpha));
        g.fillPath(curve.fillPath);
        g.setColour(juce::Colours::white);
        g.strokePath(curve.strokePath, strokeOf(0.5f));
    }

    g.setColour(c_totalFillColour);
    g.fillPath(totalCurve.fillPath);
    g.setColour(juce::Colours::white);
    g.strokePath(totalCurve.strokePath, strokeOf(2.5f));

    const auto highlight = [&](int band, juce::Colour fill)
    {
        if (band < 0 || !isBandActive(band))
            return;
        g.setColour(fill);
        g.fillPath(bandCurves[band].fillPath);
        g.setColour(juce::Colours::white);
        g.strokePath(bandCurves[band].strokePath, strokeOf(1.0f));
    };
    highlight(selectedBand, c_selectedFillColour);
    highlight(hoveredBand, c_hoveredFillColour);
}

void CurveEQEditor::paintHandles(juce::Graphics& g, juce::Rectangle<int>, const float* hues)
{
    for (int band = 0; band < c_numBands; ++band)
    {
        if (!isBandActive(band))
            continue;

        const auto centre = getHandleCentre(band);
        const auto handle = juce::Rectangle<float>(c_handleDiameter, c_handleDiameter).withCentre(centre);
        g.setColour(juce::Colour(hues[band], 0.9f, 0.7f, 1.0f));
        g.fillEllipse(handle);
        g.setColour(juce::Colours::white);
        g.drawEllipse(handle, c_handleOutlineWidth);

        if (band == selectedBand)
            g.drawEllipse(
                juce::Rectangle<float>(c_selectionRingDiameter, c_selectionRingDiameter).withCentre(centre),
                2.0f);
    }
}
