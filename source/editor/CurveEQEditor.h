#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "CurveEQProcessor.h"
#include "FilterCurve.h"
#include "SpectrogramData.h"
#include "support/DoubleClickOrigin.h"
#include "support/ViewVisibility.h"

#include <functional>
#include <optional>
#include <vector>

// The equaliser curve: a plot of frequency (20 Hz to 20 kHz, logarithmic)
// against gain (-18 to +18 dB) over the live spectrum of the signal entering
// the equaliser, with one handle per active band to select, drag, retype,
// reset and remove it. Every edit is a write to the band's parameters; the
// display follows the equaliser through its per-band change broadcasters.
class CurveEQEditor : public juce::Component, public juce::ChangeListener, public ViewVisibility::Listener
{
public:
    template <typename T> using FilterCurve = ::FilterCurve<T>;

    explicit CurveEQEditor(CurveEQProcessor& curveEQ);
    ~CurveEQEditor() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    // While nobody can see the window the spectrum is neither transformed nor
    // drawn; once it shows again the latest one is.
    void viewVisibilityChanged(bool canBeSeen) override;

    // Message thread; replaces the spectrum source and listens to it.
    void setSpectrogramData(SpectrogramData& newSpectrogramData);
    SpectrogramData* getSpectrogramData() const noexcept { return spectrogramData; }

    // What the band and total curves were last drawn from: the frequencies of
    // their points, in ascending order, and the magnitude of each curve there.
    const juce::Array<double>& getCurveFrequencies() const noexcept { return curveFrequencies; }
    const FilterCurve<double>& getBandCurve(int band) const { return bandCurves[band]; }
    const FilterCurve<double>& getTotalCurve() const noexcept { return totalCurve; }

    // Called on the message thread after selectedBand has changed.
    std::function<void()> onSelectionChange = [] {};
    // The selected band, -1 for none.
    int selectedBand = -1;

private:
    static constexpr int c_numBands = CurveEQProcessor::c_numBands;

    juce::Rectangle<int> getPlotArea() const noexcept;
    bool isBandActive(int band) const noexcept;
    int getTypeIndex(int band) const noexcept;
    // The hovered band while it is active: a band switched off under a still
    // pointer is no band to act on.
    int getActiveHoveredBand() const noexcept;
    // Where a band's handle is drawn for its current parameter values.
    juce::Point<float> getHandleCentre(int band) const noexcept;
    // The active band whose handle lies nearest to a point, within reach; -1 for none.
    int findBandAt(juce::Point<float> position) const noexcept;
    // Makes the band under a point the hovered one.
    void updateHover(juce::Point<float> position);
    // Normalised positions across and up the plot; not limited to 0..1.
    float getNormalisedX(const juce::MouseEvent& e) const noexcept;
    float getNormalisedY(const juce::MouseEvent& e) const noexcept;

    // What a double-click does, also reached by an alt-press.
    void resetOrAddBand(const juce::MouseEvent& e);
    void setSelectedBand(int band);

    void paintBackground(juce::Graphics& g, juce::Rectangle<int> plot);
    void paintPanelAndGrid(juce::Graphics& g, juce::Rectangle<int> plot) const;
    void paintSpectrum(juce::Graphics& g, juce::Rectangle<int> plot);
    void updateSpectrum(juce::Rectangle<int> plot);
    void paintBandCurves(juce::Graphics& g, juce::Rectangle<int> plot, const float* hues);
    void updateCurves(juce::Rectangle<int> plot);
    void takeBandDesign(int band);
    double findExtremeFrequency(int band) const;
    bool rebuildCurveFrequencies();
    // Fills `frequencies` for the plot's width, up to half the given rate.
    void buildFrequencyTable(double rate);
    // The curves and handles over the spectrum change far less often than
    // the spectrum does: they are drawn into an image at the screen's
    // resolution and blended from there until something they show changes.
    void paintCurvesAndHandles(juce::Graphics& g, juce::Rectangle<int> plot);
    void paintOverlay(juce::Graphics& g, juce::Rectangle<int> plot);
    // Whatever the curves and handles show: a change of any part draws them
    // anew.
    struct OverlayKey
    {
        int selected = -1, hovered = -1;
        juce::uint32 activeBands = 0;
        double sampleRate = 0.0;
        float scale = 0.0f;
        juce::Rectangle<int> pixels;
        bool operator==(const OverlayKey& other) const;
    };
    OverlayKey currentOverlayKey(float scale, juce::Rectangle<int> pixels) const;
    // Repaints the whole component, curves and handles included.
    void repaintCurves();
    // Where the curves and handles draw anything: the rest of the image is
    // transparent and is not blended.
    juce::Rectangle<float> overlayContentBounds() const;
    juce::Image overlayImage;
    juce::Rectangle<int> overlayBounds;
    OverlayKey overlayKey;
    bool overlayStale = true;

    void paintHandles(juce::Graphics& g, juce::Rectangle<int> plot, const float* hues);

    CurveEQProcessor& curveEQ;
    SpectrogramData* spectrogramData = nullptr;
    juce::NormalisableRange<float> spectrumRange;
    int hoveredBand = -1;
    // The pointer's place while it is over the component, as last reported.
    std::optional<juce::Point<float>> pointer;
    bool qDragActive = false;
    float qDragStartX = 0.0f;
    float qDragStartValue = 0.0f;
    float wheelAccumulator = 0.0f;
    // Where the pointer put the frequency and the gain at the last event of
    // the present press, limited to the plot.
    float dragFrequency = 0.0f, dragGain = 0.0f;
    int insetLeft = 36, insetTop = 24, insetBottom = 14, insetRight = 12;
    int frequencyStep = 4;
    juce::Array<double> frequencies;
    // The rate `frequencies` was built for.
    double frequencyTableRate = -1.0;
    juce::Array<float> binFrequencies;
    FilterCurve<double> bandCurves[c_numBands];
    // The band and total curves are drawn through the points of `frequencies`
    // and, between them, through the frequency where each active band departs
    // furthest from 0 dB, so that a narrow band is drawn up to its peak.
    juce::Array<double> curveFrequencies;
    // Per band, as last taken from the equaliser: the filter settings the
    // audio runs, whether it is active, its magnitudes at `frequencies` and
    // its furthest point (0 for none).
    StateVariableBand::Settings bandDesigns[c_numBands];
    double bandDesignRates[c_numBands] = {};
    bool bandDesignActive[c_numBands] = {};
    juce::Array<double> tableMagnitudes[c_numBands];
    double extremeFrequencies[c_numBands] = {};
    FilterCurve<double> totalCurve;
    FilterCurve<float> spectrumCurve;

    // The rate binFrequencies was built for; it is rebuilt when the
    // equaliser runs at another.
    double binFrequencyRate = -1.0;
    // Transforms the latest block at once and repaints only when the picture
    // changes: a silent spectrum lying flat at the bottom of the plot is not
    // drawn again.
    void takeSpectrumUpdate();
    bool isSpectrumFlat() const noexcept;
    bool viewSeen = true;

    // The latest spectrum, copied out of the feed; sized once.
    std::vector<float> spectrumScratch;
    // Panel, grid and labels as last drawn, at the resolution they were drawn for.
    juce::Image backgroundImage;
    // The opaque pixels under the plot, copied rather than blended.
    juce::Image plotBackgroundImage;
    juce::Rectangle<int> plotBackgroundPixels;
    float backgroundScale = 0.0f;
    DoubleClickOrigin doubleClickOrigin;
    // An alt-press acted as a double-click since the last single press, so the
    // double-click it begins has nothing more to do.
    bool altPressActed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveEQEditor)
};
