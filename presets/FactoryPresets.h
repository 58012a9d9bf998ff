#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

namespace vorel
{

/** One row of the factory table. Channel values go to set A and set B alike. */
struct FactoryPresetRow
{
    const char* name;
    const char* category;
    int revision; // index into the revision choices
    float input, output, attack, release;
    int ratio; // index into the ratio choices
    float mix, scHpf, saturation;
    std::array<float, 4> scEqGain; // sidechain equaliser bands 1 to 4, dB
};

/** A factory preset as the preset manager lists and applies it. */
struct FactoryPreset
{
    using ParameterValue = std::pair<juce::String, float>; // ID, value in the parameter's own units

    juce::String displayName;
    juce::String category;
    std::vector<ParameterValue> parameterValues; // applied in this order
};

inline constexpr int numFactoryPresets = 31;

/** The labels a display name carries, by revision index. The third differs from the revision
    choice text ("LN") on purpose: the name reads "Rev LN". */
inline constexpr std::array<const char*, 5> presetRevisionLabels { "Rev A", "Rev AE", "Rev LN", "Rev F", "Rev H" };

/** The factory table in list order. */
const std::array<FactoryPresetRow, numFactoryPresets>& factoryPresetRows() noexcept;

/** A fresh list of the 31 factory presets in table order; nothing is cached. */
std::vector<FactoryPreset> buildFactoryPresets();

FactoryPreset makeFactoryPreset (const FactoryPresetRow& row);

/** Appends (id, value) and then (id + "B", value), so both channel sets get the value. */
void addLinkedPair (std::vector<FactoryPreset::ParameterValue>& pairs, const juce::String& id, float value);

} // namespace vorel
