#include "FilterCurve.h"

#include <algorithm>

namespace
{
// A position within a range, 0..1; the value is first held inside the range so
// the mapping functions never see a value they cannot take (a zero frequency).
float proportionIn(const juce::NormalisableRange<float>& range, float value)
{
    const auto limited = juce::jlimit(range.start, std::max(range.start, range.end), value);
    return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(limited));
}
} // namespace

template <typename T>
void FilterCurve<T>::constructPaths(const juce::NormalisableRange<float>& xRange,
                                    const juce::NormalisableRange<float>& yRange, juce::Rectangle<int> area,
                                    const juce::Array<T>& xValues, float baseValue)
{
    const auto left = static_cast<float>(area.getX());
    const auto top = static_cast<float>(area.getY());
    const auto width = static_cast<float>(area.getWidth());
    const auto height = static_cast<float>(area.getHeight());

    // Both paths are built in one pass; clearing keeps their storage, so a
    // rebuild of the same size allocates nothing.
    strokePath.clear();
    fillPath.clear();

    for (int i = 0; i < xValues.size(); ++i)
    {
        const auto tx = proportionIn(xRange, static_cast<float>(xValues.getUnchecked(i)));
        const auto magnitude = i < magnitudes.size() ? static_cast<float>(magnitudes.getUnchecked(i)) : 0.0f;
        const auto ty = proportionIn(yRange, magnitude);
        const juce::Point<float> point(left + tx * width, top + (1.0f - ty) * height);

        if (i == 0)
        {
            strokePath.startNewSubPath(point);
            fillPath.startNewSubPath(point);
        }
        else
        {
            strokePath.lineTo(point);
            fillPath.lineTo(point);
        }
    }

    if (xValues.isEmpty())
        return;

    // Closed below the curve's own ends: a curve that stops short of the
    // plot's right edge (at half a low rate) fills nothing beyond its end.
    const auto baseY = top + (1.0f - juce::jlimit(0.0f, 1.0f, yRange.convertTo0to1(baseValue))) * height;
    const auto xAt = [&](int i)
    { return left + proportionIn(xRange, static_cast<float>(xValues.getUnchecked(i))) * width; };
    fillPath.lineTo(xAt(xValues.size() - 1), baseY);
    fillPath.lineTo(xAt(0), baseY);
    fillPath.closeSubPath();
}

template class FilterCurve<float>;
template class FilterCurve<double>;
