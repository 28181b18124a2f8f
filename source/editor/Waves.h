#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/ViewVisibility.h"

#include <optional>

class WendrosilAudioProcessor;

// The animated header: a diagonal gradient with four translucent white sine
// waves that visualise the ducker (attack sets their speed, release their
// taper, threshold their height, ratio their number of periods) and the mascot
// bobbing and tilting in the middle. A left click on the mascot plays the
// click sound.
class Waves : public juce::Component, public juce::Timer, public ViewVisibility::Listener
{
public:
    // One wave layer.
    struct Layer
    {
        float phase;   // cycles, 0 to 1
        float speed;   // cycles per second at speed factor 1
        float yOffset; // pixels below the middle of the header
        float opacity; // alpha of the white fill
    };

    static constexpr int c_tickIntervalMs = 33;

    explicit Waves(WendrosilAudioProcessor& processor);
    ~Waves() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Stops the animation while the about overlay hides the header and
    // resumes it from where it stood.
    void setAnimating(bool shouldAnimate);

    // Stops the animation while nobody can see the window; once it shows
    // again the picture is at once where the animation would stand had it
    // run all along.
    void viewVisibilityChanged(bool canBeSeen) override;

    float speedFactor = 1.0f;
    float taper = 1.0f;
    float amplitude = 1.0f;
    float cycles = 1.0f;

    WendrosilAudioProcessor& processor;
    juce::Image duckImage;
    juce::Point<float> duckCentre;
    juce::Array<Layer> layers;

    float bobPhase = 0.25f;
    float bobSpeed = 0.125f;
    float bobAmplitude = 15.0f;
    float tiltAngle = 0.17453293f; // 10 degrees
    double lastTime = -1.0;

private:
    void updateTimer();
    void readDuckerParameters();
    // Repaints what this frame or the one before covered: the rows the waves
    // swing through and the mascot's box. The gradient above the waves, the
    // white below the front wave and the preset bar and logo over the header
    // stay as they are.
    void repaintAnimatedArea();
    juce::Rectangle<int> waveRows() const;
    juce::Rectangle<int> mascotBox() const;
    juce::AffineTransform mascotTransform(float width, float height) const;
    void paintGradient(juce::Graphics& g);
    void fillWave(juce::Graphics& g, const Layer& layer, float width, float height) const;
    void drawMascot(juce::Graphics& g, float width, float height);

    bool wantsAnimation = true, viewSeen = true;
    // What the last frame covered; the whole header until it is known.
    std::optional<juce::Rectangle<int>> lastWaveRows, lastMascotBox;
    // The gradient at the screen's resolution, copied pixel for pixel.
    juce::Image gradientImage;
    float gradientScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Waves)
};
