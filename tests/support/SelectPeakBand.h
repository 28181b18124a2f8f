#pragma once

#include "BandTypes.h"
#include "EditorHarness.h"

// Makes an equaliser band a peak band and selects it as the curve editor
// does, so that all three value labels are bound to its parameters. Returns
// the band's parameters.
inline CurveEQProcessor::BandParameters& selectPeakBand(EditorHarness& harness, int bandIndex)
{
    auto& editor = harness.editor();
    auto& band = harness.processor().curveEQ.bandParameters[bandIndex];
    band.type->setValueNotifyingHost(band.type->convertTo0to1(static_cast<float>(band_types::peakNotch)));
    editor.curveEQEditor.selectedBand = bandIndex;
    editor.curveEQEditor.onSelectionChange();
    return band;
}
