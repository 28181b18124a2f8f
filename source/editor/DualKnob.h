#pragma once

#include "Knob.h"

// A knob with a second parameter on a handle that orbits it (the decay knob
// carries the pre-delay time).
class DualKnob : public Knob
{
public:
    class SecondaryKnob : public Knob
    {
    public:
        explicit SecondaryKnob(DualKnob& owner);
        ~SecondaryKnob() override;

        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        bool hitTest(int x, int y) override;
        void paint(juce::Graphics& g) override;
        void resized() override;
        void valueChanged() override;

        void recalculateHandlePosition();

        DualKnob& owner;
        // Centre of the handle, in the DualKnob's (and this knob's) coordinates.
        juce::Point<float> handlePosition;

        // Distance from the handle's centre within which a press grabs it.
        static constexpr float c_grabRadius = 8.0f;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SecondaryKnob)
    };

    DualKnob();
    ~DualKnob() override;

    void lookAndFeelChanged() override;
    void resized() override;
    void setKnobPositionRadius(int x, int y, int radius) override;

    SecondaryKnob secondaryKnob;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DualKnob)
};
