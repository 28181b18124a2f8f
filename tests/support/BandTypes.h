#pragma once

// The equaliser's band types, as the values of a band's type parameter.
namespace band_types
{
enum Type
{
    off = 0,
    highPass = 1,
    highShelf = 2,
    peakNotch = 3,
    lowShelf = 4,
    lowPass = 5
};
} // namespace band_types
