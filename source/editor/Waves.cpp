#include "Waves.h"

#include "WendrosilAudioProcessor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
constexpr float c_twoPi = juce::MathConstants<float>::twoPi;

// Reads a parameter's normalised position. The value is an atomic inside the
// parameter, so this is safe while the audio thread automates it.
float positionOf(const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

juce::Colour whiteWithOpacity(float opacity)
{
    const auto alpha = opacity <= 0.0f ? 0 : opacity >= 1.0f ? 255 : juce::roundToInt(opacity * 255.0f);
    return juce::Colours::white.withAlpha(static_cast<juce::uint8>(alpha));
}
} // namespace

Waves::Waves(WendrosilAudioProcessor& processorToUse) : processor(processorToUse)
{
    juce::MemoryInputStream stream(BinaryData::duck_png, static_cast<size_t>(BinaryData::duck_pngSize),
                                   false);
    duckImage = juce::ImageFileFormat::loadFrom(stream);

    juce::Random random;
    layers.add({random.nextFloat(), 1.0f / 7.0f, 0.0f, 0.7f});
    layers.add({random.nextFloat(), 0.1f, 3.0f, 0.5f});
    layers.add({random.nextFloat(), 1.0f / 13.0f, 5.0f, 0.3f});
    layers.add({random.nextFloat(), 0.05f, 7.0f, 1.0f});

    startTimer(c_tickIntervalMs);
}

Waves::~Waves() = default;

void Waves::setAnimating(bool shouldAnimate)
{
    if (shouldAnimate == wantsAnimation)
        return;

    wantsAnimation = shouldAnimate;
    // The first tick after the pause moves nothing, as after construction.
    if (shouldAnimate)
        lastTime = -1.0;
    updateTimer();
}

void Waves::viewVisibilityChanged(bool canBeSeen)
{
    if (canBeSeen == viewSeen)
        return;

    viewSeen = canBeSeen;
    updateTimer();
    // The first tick after showing again advances by the whole time hidden.
    if (isTimerRunning())
        timerCallback();
}

void Waves::updateTimer()
{
    const auto shouldRun = wantsAnimation && viewSeen;
    if (shouldRun == isTimerRunning())
        return;

    if (shouldRun)
        startTimer(c_tickIntervalMs);
    else
        stopTimer();
}

void Waves::readDuckerParameters()
{
    speedFactor = 4.0f - 3.5f * positionOf(processor.compAttackParameter);
    taper = 1.0f - positionOf(processor.compReleaseParameter);
    amplitude = 2.0f - 2.0f * positionOf(processor.compThresholdParameter);
    cycles = 1.0f + 7.0f * positionOf(processor.compRatioParameter);
}

void Waves::timerCallback()
{
    readDuckerParameters();

    const auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    const auto dt = lastTime > 0.0 ? static_cast<float>(now - lastTime) : 0.0f;
    lastTime = now;

    for (auto& layer : layers)
        layer.phase = std::fmod(layer.phase + layer.speed * dt * speedFactor, 1.0f);

    bobPhase = std::fmod(bobPhase + dt * bobSpeed * speedFactor, 1.0f);

    repaintAnimatedArea();
}

void Waves::repaintAnimatedArea()
{
    const auto rows = waveRows();
    const auto box = mascotBox();
    repaint(lastWaveRows.has_value() ? rows.getUnion(*lastWaveRows) : getLocalBounds());
    repaint(lastMascotBox.has_value() ? box.getUnion(*lastMascotBox) : getLocalBounds());
    lastWaveRows = rows;
    lastMascotBox = box;
}

// Anti-aliased edges, and at fractional scales partly covered pixels, reach
// a little beyond the exact geometry.
constexpr float c_edgeMargin = 2.0f;

// Above the waves' highest point only the gradient shows, and below the front
// wave's lowest point only its opaque white.
juce::Rectangle<int> Waves::waveRows() const
{
    const auto height = static_cast<float>(getHeight());
    const auto swing = 20.0f * std::abs(amplitude) * std::max(1.0f, std::abs(taper));

    auto top = height, bottom = 0.0f;
    for (const auto& layer : layers)
    {
        top = std::min(top, height / 2.0f + layer.yOffset - swing);
        bottom = layer.opacity >= 1.0f ? height / 2.0f + layer.yOffset + swing : height;
    }

    return juce::Rectangle<float>(0.0f, top - c_edgeMargin, static_cast<float>(getWidth()),
                                  bottom - top + 2.0f * c_edgeMargin)
        .getSmallestIntegerContainer()
        .getIntersection(getLocalBounds());
}

juce::Rectangle<int> Waves::mascotBox() const
{
    if (!duckImage.isValid())
        return {};

    const auto transform = mascotTransform(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    return duckImage.getBounds()
        .toFloat()
        .transformedBy(transform)
        .expanded(c_edgeMargin)
        .getSmallestIntegerContainer()
        .getIntersection(getLocalBounds());
}

juce::AffineTransform Waves::mascotTransform(float width, float height) const
{
    const juce::Point<float> centre(width / 2.0f,
                                    height / 2.0f + bobAmplitude * amplitude * std::sin(c_twoPi * bobPhase));
    const auto angle = -tiltAngle * amplitude * std::cos(c_twoPi * bobPhase);
    return juce::AffineTransform::translation(-static_cast<float>(duckImage.getWidth()) / 2.0f,
                                              -static_cast<float>(duckImage.getHeight()) / 2.0f)
        .scaled(0.5f)
        .rotated(angle)
        .translated(centre);
}

void Waves::paint(juce::Graphics& g)
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());

    // The opaque front wave hides everything below its lowest point, so what
    // lies behind it is not drawn there: the same picture for much less
    // filling. A pixel's margin stays drawn on every side, where the front
    // wave's anti-aliased edges (and at fractional scales partly covered
    // pixels) may let it show through.
    int front = layers.size() - 1;
    while (front >= 0 && layers.getReference(front).opacity < 1.0f)
        --front;
    {
        juce::Graphics::ScopedSaveState behindFrontWave(g);
        if (front >= 0)
        {
            const auto lowest =
                height / 2.0f + layers.getReference(front).yOffset + 20.0f * std::abs(amplitude);
            const auto hiddenFrom = static_cast<int>(std::ceil(lowest)) + 1;
            const juce::Rectangle<int> hidden(0, hiddenFrom, getWidth() - 2, getHeight() - 3 - hiddenFrom);
            if (!hidden.isEmpty())
                g.excludeClipRegion(hidden);
        }

        paintGradient(g);

        for (int i = 0; i < front; ++i)
            fillWave(g, layers.getReference(i), width, height);
    }

    for (int i = std::max(0, front); i < layers.size(); ++i)
        fillWave(g, layers.getReference(i), width, height);

    drawMascot(g, width, height);
}

// Bottom-left to top-right; the last two rows are left to the waves. The
// gradient changes only with the size and the scale: it is drawn once into an
// image at the screen's resolution and copied from there pixel for pixel.
void Waves::paintGradient(juce::Graphics& g)
{
    const auto area = juce::Rectangle<int>(0, 0, getWidth(), std::max(0, getHeight() - 2));
    const auto fill = [this, area](juce::Graphics& target)
    {
        target.setGradientFill(juce::ColourGradient(juce::Colour(0xFF543AB7), 0.0f,
                                                    static_cast<float>(getHeight()), juce::Colour(0xFF00ACC1),
                                                    static_cast<float>(getWidth()), 0.0f, false));
        target.fillRect(area);
    };

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixels = (area.toFloat() * scale).getSmallestIntegerContainer();
    if (pixels.isEmpty() || !(scale > 0.0f && scale <= 8.0f))
    {
        fill(g);
        return;
    }

    if (gradientScale != scale || gradientImage.getBounds() != pixels.withZeroOrigin())
    {
        gradientImage = juce::Image(juce::Image::RGB, pixels.getWidth(), pixels.getHeight(), false);
        juce::Graphics imageGraphics(gradientImage);
        imageGraphics.addTransform(juce::AffineTransform::scale(scale));
        fill(imageGraphics);
        gradientScale = scale;
    }

    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(area);
    g.drawImageTransformed(gradientImage, juce::AffineTransform::scale(1.0f / scale));
}

// The wave is filled down to the bottom edge; its swing is 20 * amplitude
// pixels at the left edge and taper times that at the right edge.
void Waves::fillWave(juce::Graphics& g, const Layer& layer, float width, float height) const
{
    g.setColour(whiteWithOpacity(layer.opacity));

    juce::Path wave;
    wave.startNewSubPath(0.0f, height);

    const auto centreLine = height / 2.0f + layer.yOffset;
    const auto swing = 20.0f * amplitude;
    for (int x = 0;; x += 4)
    {
        const auto fx = static_cast<float>(x);
        const auto envelope = (taper - 1.0f) * fx / width + 1.0f;
        wave.lineTo(fx, centreLine + swing * std::sin(c_twoPi * cycles / width * fx - c_twoPi * layer.phase) *
                                         envelope);
        if (fx >= width)
            break;
    }

    wave.lineTo(width, height);
    wave.closeSubPath();
    g.fillPath(wave);
}

void Waves::drawMascot(juce::Graphics& g, float width, float height)
{
    duckCentre = {width / 2.0f, height / 2.0f + bobAmplitude * amplitude * std::sin(c_twoPi * bobPhase)};

    if (!duckImage.isValid())
        return;

    // Drawn with the current colour's opacity: the last layer's opaque white.
    g.drawImageTransformed(duckImage, mascotTransform(width, height));
}

void Waves::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;

    const auto radius = 0.25f * static_cast<float>(duckImage.isValid() ? duckImage.getWidth() : 0);
    if (e.position.getDistanceSquaredFrom(duckCentre) < radius * radius)
        processor.startClickSound();
}

void Waves::resized() {}
