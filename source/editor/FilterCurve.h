#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One cached curve of the equaliser display: a linear magnitude per point and
// the two paths drawn from them. Its owner marks it dirty when what it shows
// has changed and rebuilds it just before drawing it again.
template <typename T> class FilterCurve
{
public:
    // Rebuilds both paths from magnitudes, one point per entry of xValues:
    // strokePath is the open curve, fillPath the same curve closed along the
    // line of baseValue. x and magnitude are placed in area through xRange and
    // yRange; values outside a range are drawn on its edge, and a missing
    // magnitude counts as 0.
    void constructPaths(const juce::NormalisableRange<float>& xRange,
                        const juce::NormalisableRange<float>& yRange, juce::Rectangle<int> area,
                        const juce::Array<T>& xValues, float baseValue);

    bool dirty = true;
    juce::Array<T> magnitudes;
    juce::Path fillPath;
    juce::Path strokePath;
};

extern template class FilterCurve<float>;
extern template class FilterCurve<double>;
