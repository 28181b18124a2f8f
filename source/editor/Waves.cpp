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
    if (shouldAnimate == isTimerRunning())
        return;

    if (!shouldAnimate)
    {
        stopTimer();
        return;
    }

    // The first tick after the pause moves nothing, as after construction.
    lastTime = -1.0;
    startTimer(c_tickIntervalMs);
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

    repaint();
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

        // Bottom-left to top-right; the last two rows are left to the waves.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF543AB7), 0.0f, height,
                                               juce::Colour(0xFF00ACC1), width, 0.0f, false));
        g.fillRect(0, 0, getWidth(), std::max(0, getHeight() - 2));

        for (int i = 0; i < front; ++i)
            fillWave(g, layers.getReference(i), width, height);
    }

    for (int i = std::max(0, front); i < layers.size(); ++i)
        fillWave(g, layers.getReference(i), width, height);

    drawMascot(g, width, height);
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

    const auto angle = -tiltAngle * amplitude * std::cos(c_twoPi * bobPhase);
    const auto transform =
        juce::AffineTransform::translation(-static_cast<float>(duckImage.getWidth()) / 2.0f,
                                           -static_cast<float>(duckImage.getHeight()) / 2.0f)
            .scaled(0.5f)
            .rotated(angle)
            .translated(duckCentre);

    // Drawn with the current colour's opacity: the last layer's opaque white.
    g.drawImageTransformed(duckImage, transform);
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
