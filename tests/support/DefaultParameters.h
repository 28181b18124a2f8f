#pragma once

// What a fresh instance's parameters hold, for the tests of the processor and
// of the built bundle alike: the own parameters in host order, and the
// equaliser bands (band 00 a high pass at about 47.47 Hz, band 01 a low pass
// at about 17529 Hz, the others off).

namespace default_parameters
{
struct OwnParameter
{
    const char* id;
    const char* name;
    const char* label;
    float defaultValue;
    const char* defaultText; // null where the framework words it
};

inline constexpr OwnParameter c_ownParameters[] = {
    {"bypass", "Bypass", "", 0.0f, nullptr},
    {"dry", "Dry mix", "dB", 1.0f, "0.00"},
    {"wet", "Wet mix", "dB", 0.2004562020301819f, "-13.96"},
    {"roomSize", "Room size", "", 0.5f, "0.50"},
    {"preDelayTime", "Pre-delay time", "ms", 0.0f, "0.00"},
    {"decayTime", "Decay time", "", 1.49f, "1.49"},
    {"stereoSpread", "Stereo spread", "", 1.0f, "1.00"},
    {"damping", "Damping", "", 0.5f, "0.50"},
    {"diffusion", "Diffusion", "", 0.5f, "0.50"},
    {"density", "Density", "", 1.0f, "1.00"},
    {"compAttack", "Attack", "ms", 9.999994277954102f, "10.00"},
    {"compRelease", "Release", "ms", 52.56415176391602f, "52.56"},
    {"compThreshold", "Threshold", "dB", -23.48247528076172f, "-23.48"},
    {"compRatio", "Ratio", ": 1", 1.81696891784668f, "1.82"},
    {"eqMode", "EQ mode", "", 0.0f, "Wet Only"},
};
inline constexpr int c_numOwnParameters =
    static_cast<int>(sizeof(c_ownParameters) / sizeof(c_ownParameters[0]));

struct Band
{
    const char* type;
    const char* frequency;
    const char* gain;
    const char* q;
    float frequencyHz;
};

inline constexpr Band c_band00{"High Pass", "47", "-1.3", "5.0", 47.47092437744141f};
inline constexpr Band c_band01{"Low Pass", "17529", "-2.2", "1.0", 17529.337890625f};
inline constexpr Band c_bandOff{"Off", "1000", "0.0", "1.0", 1000.000549316406f};

inline const Band& band(int number)
{
    return number == 0 ? c_band00 : number == 1 ? c_band01 : c_bandOff;
}
} // namespace default_parameters
