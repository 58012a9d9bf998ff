#pragma once

// A header of the stored state: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP)
#error "engine layers include only downwards: no DSP source may include the stored state"
#endif

#include "EqBands.h"
#include "StereoMode.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

namespace vorel
{

//==============================================================================
// The six choice lists. Built once when the library loads; every choice parameter keeps its own
// copy, and the editor's look menu lists lookModeChoices itself.
extern const juce::StringArray ratioChoices;
extern const juce::StringArray stereoModeChoices;
extern const juce::StringArray revisionChoices;
extern const juce::StringArray scSourceChoices;
extern const juce::StringArray displayModeChoices;
extern const juce::StringArray lookModeChoices;

//==============================================================================
// The one table of parameters. Layout building, the processor's readers, presets and tests all
// walk it instead of repeating IDs and ranges.
enum class ParameterKind
{
    floating,
    choice,
    toggle
};

using ValueToText = juce::String (*) (float value, int maximumLength);

struct ParameterRow
{
    juce::String id;   // full ID, suffix included
    juce::String name; // full name, suffix included
    ParameterKind kind;
    float minimum = 0.0f, maximum = 1.0f, interval = 0.0f, skew = 1.0f;
    float defaultValue = 0.0f;
    const juce::StringArray* choices = nullptr;
    ValueToText valueToText = nullptr; // nullptr: the framework's text for the kind
    bool automatable = true;
};

inline constexpr int numChannelParameters = 20;
inline constexpr int numGlobalParameters = 10;
inline constexpr int numTreeParameters = 2 * numChannelParameters + numGlobalParameters;

inline constexpr const char* setBSuffix = "B";

// The eight stems whose set-A value is mirrored to set B while the channels are linked.
inline constexpr std::array<const char*, 8> linkedParameterStems { "input", "output", "attack", "release",
                                                                   "ratio", "mix",    "scHpf",  "grLimit" };

/** Positions of the globals in the parameter table (after the two channel sets). */
namespace globalIndex
{
inline constexpr int inputTrim = 2 * numChannelParameters;
inline constexpr int outputTrim = inputTrim + 1;
inline constexpr int saturation = inputTrim + 2;
inline constexpr int stereoMode = inputTrim + 3;
inline constexpr int revision = inputTrim + 4;
inline constexpr int scSource = inputTrim + 5;
inline constexpr int dispMode = inputTrim + 6;
inline constexpr int lookMode = inputTrim + 7;
inline constexpr int bypass = inputTrim + 8;
inline constexpr int sumSc = inputTrim + 9;
} // namespace globalIndex

/** Positions of the per-channel stems within one channel set (band 0..3 for the equaliser). */
namespace channelIndex
{
inline constexpr int input = 0;
inline constexpr int output = 1;
inline constexpr int attack = 2;
inline constexpr int release = 3;
inline constexpr int ratio = 4;
inline constexpr int mix = 5;
inline constexpr int scHpf = 6;
inline constexpr int grLimit = 7;
inline constexpr int eqFrequency (int band) noexcept
{
    return 8 + 3 * band;
}
inline constexpr int eqGain (int band) noexcept
{
    return 9 + 3 * band;
}
inline constexpr int eqQ (int band) noexcept
{
    return 10 + 3 * band;
}
} // namespace channelIndex

/** The 20 stems of one channel set, in host order. */
const std::array<juce::String, numChannelParameters>& channelParameterStems();

/** Rows of one channel set: stems with the suffix appended to ID and name. */
std::vector<ParameterRow> channelParameterRows (const juce::String& suffix);

/** Rows of the globals, in host order. */
std::vector<ParameterRow> globalParameterRows();

/** All 50 rows in host order: set A, set B, then the globals. */
const std::vector<ParameterRow>& parameterTable();

/** Position of a stem within one channel set, or -1. Allocation-free, for the audio thread. */
int channelStemIndex (juce::StringRef stem) noexcept;

juce::String grLimitToText (float value, int maximumLength);
juce::String formatOneDecimal (float value, int maximumLength);

//==============================================================================
// Reading rules shared by the audio path and the editor. A value that is not finite (a damaged
// state or preset can carry "nan") reads as the parameter's default, so nothing downstream sees
// NaN and no float-to-int conversion is undefined.
// Inline: the audio path reads every parameter through them once a block.
inline float finiteOr (float raw, float fallback) noexcept
{
    return std::isfinite (raw) ? raw : fallback;
}

inline int choiceIndex (float raw, int numChoices, int fallback) noexcept
{
    if (! std::isfinite (raw))
        return fallback;

    // Clamp before converting: a huge finite value must not overflow the int conversion.
    const auto index = std::trunc (juce::jlimit (-1.0f, (float) numChoices, raw + 0.5f));
    return juce::jlimit (0, numChoices - 1, (int) index);
}

inline bool switchIsOn (float raw) noexcept
{
    return raw > 0.5f; // NaN compares false: off, the switches' default
}

/** The one reading of `stereoMode`'s raw value, for the audio path and the editor alike. */
inline StereoMode stereoModeOf (float raw) noexcept
{
    return static_cast<StereoMode> (choiceIndex (raw, stereoModeChoices.size(), 0));
}

} // namespace vorel
