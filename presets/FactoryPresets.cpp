/*
 * Holds the factory table and turns each row into a FactoryPreset with three parts: a display name
 * that carries the revision label, a category, and an ordered list of (parameter ID, value) pairs.
 * makeFactoryPreset writes most channel values twice through addLinkedPair, once under the plain
 * ID and once under the set-B ID, while saturation and revision go in once. buildFactoryPresets
 * rebuilds the whole list on each call in table order, so position i in its result always matches
 * row i of factoryPresetRows.
 */
#include "FactoryPresets.h"

#include "Parameters.h"

#include <cmath>

namespace vorel
{

// A function-local static constexpr table is built at compile time, and the returned reference
// stays valid for the whole run. The revision and ratio columns hold choice indices, not values:
// revision runs 0 to 4, one per entry of presetRevisionLabels. Rows are taken in this order for
// the menu, so moving a row changes every later preset's factory index.
const std::array<FactoryPresetRow, numFactoryPresets>& factoryPresetRows() noexcept
{
    // clang-format off
    static constexpr std::array<FactoryPresetRow, numFactoryPresets> rows { {
        //  name                  category     rev  in     out    atk    rel   ratio mix     hpf     sat    eq gains 1..4
        { "Vocal Level",        "Vocal",     2,  6.0f, -3.0f, 0.55f, 0.45f, 0, 100.0f,  80.0f, 0.15f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Vocal Smooth",       "Vocal",     4,  5.0f, -2.0f, 0.35f, 0.35f, 0, 100.0f,  80.0f, 0.1f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Vocal Aggressive",   "Vocal",     0, 10.0f, -6.0f, 0.75f, 0.55f, 1, 100.0f, 100.0f, 0.3f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Vocal Warm Drive",   "Vocal",     1,  8.0f, -4.0f, 0.45f, 0.4f,  0, 100.0f,  80.0f, 0.45f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Modern Vocal",       "Vocal",     3,  5.0f, -2.0f, 0.5f,  0.4f,  0, 100.0f,  90.0f, 0.06f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Backing Glue",       "Vocal",     2,  4.0f, -2.0f, 0.3f,  0.3f,  0, 100.0f,  90.0f, 0.1f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Snare Crack",        "Drums",     0,  8.0f, -4.0f, 0.8f,  0.55f, 1, 100.0f,  20.0f, 0.3f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Snare Fat",          "Drums",     1,  7.0f, -3.0f, 0.25f, 0.45f, 0, 100.0f,  20.0f, 0.25f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Kick Punch",         "Drums",     2,  6.0f, -3.0f, 0.35f, 0.5f,  0, 100.0f,  60.0f, 0.2f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Room Smash",         "Drums",     0, 12.0f, -8.0f, 0.9f,  0.7f,  3, 100.0f,  20.0f, 0.45f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Overhead Glue",      "Drums",     3,  4.0f, -2.0f, 0.3f,  0.35f, 0, 100.0f, 120.0f, 0.08f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Parallel Punch",     "Drums",     0, 14.0f, -6.0f, 0.9f,  0.65f, 3,  40.0f,  20.0f, 0.35f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Bass Level",         "Bass",      4,  6.0f, -3.0f, 0.4f,  0.4f,  0, 100.0f,  60.0f, 0.1f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Bass Sustain",       "Bass",      2,  9.0f, -5.0f, 0.2f,  0.6f,  1, 100.0f,  50.0f, 0.3f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Bass Grit",          "Bass",      0,  7.0f, -3.0f, 0.7f,  0.45f, 0, 100.0f,  80.0f, 0.28f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Fat Bass",           "Bass",      1,  8.0f, -4.0f, 0.3f,  0.5f,  0, 100.0f,  50.0f, 0.4f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Rhythm Guitar",      "Guitar",    2,  5.0f, -2.0f, 0.45f, 0.45f, 0, 100.0f,  60.0f, 0.15f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Guitar Sustain",     "Guitar",    1,  9.0f, -4.0f, 0.25f, 0.65f, 1, 100.0f,  60.0f, 0.3f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Acoustic Clean",     "Guitar",    4,  4.0f, -2.0f, 0.4f,  0.4f,  0, 100.0f,  80.0f, 0.05f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Bus Glue",           "Bus",       3,  3.0f, -1.0f, 0.3f,  0.3f,  0, 100.0f,  20.0f, 0.08f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Drum Bus",           "Bus",       1,  6.0f, -3.0f, 0.55f, 0.45f, 0, 100.0f,  40.0f, 0.25f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Mix Glue 2-Bus",     "Bus",       4,  3.0f, -1.0f, 0.25f, 0.3f,  0, 100.0f,  40.0f, 0.06f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Master Gentle",      "Master",    4,  2.0f, -1.0f, 0.25f, 0.3f,  0, 100.0f,  30.0f, 0.05f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Master Transparent", "Master",    3,  2.0f, -1.0f, 0.3f,  0.35f, 0, 100.0f,  30.0f, 0.03f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "All Buttons Slam",   "FX",        0, 12.0f, -8.0f, 0.95f, 0.9f,  4, 100.0f,  20.0f, 0.6f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Pump",               "FX",        0, 12.0f, -6.0f, 0.85f, 0.2f,  1, 100.0f,  20.0f, 0.35f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Lo-Fi Crush",        "FX",        1, 14.0f, -6.0f, 0.9f,  0.7f,  2, 100.0f,  20.0f, 0.9f,  { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Explode Parallel",   "FX",        1, 16.0f, -6.0f, 0.95f, 0.75f, 4,  50.0f,  20.0f, 0.55f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "SC De-Ess",          "Sidechain", 4,  8.0f, -4.0f, 0.75f, 0.5f,  1, 100.0f,  20.0f, 0.15f, { 0.0f, 0.0f, 0.0f, 9.0f } },
        { "SC Kick Focus",      "Sidechain", 2,  7.0f, -3.0f, 0.4f,  0.5f,  0, 100.0f,  20.0f, 0.15f, { -8.0f, 0.0f, 0.0f, 0.0f } },
        { "SC Presence",        "Sidechain", 2,  6.0f, -3.0f, 0.5f,  0.45f, 0, 100.0f,  20.0f, 0.15f, { 0.0f, 0.0f, 6.0f, 0.0f } },
    } };
    // clang-format on

    return rows;
}

void addLinkedPair (std::vector<FactoryPreset::ParameterValue>& pairs, const juce::String& id, float value)
{
    // The plain ID always goes first and the set-B twin second, because parameterValues are
    // applied in list order.
    pairs.emplace_back (id, value);
    // For "input" with 6.0f this appends ("input", 6.0f) and then ("input" + setBSuffix, 6.0f).
    pairs.emplace_back (id + setBSuffix, value);
}

FactoryPreset makeFactoryPreset (const FactoryPresetRow& row)
{
    FactoryPreset preset;
    // Every addLinkedPair and emplace_back below appends to the preset's own list, which starts
    // empty.
    auto& pairs = preset.parameterValues;

    // Each value is in the parameter's own units and is converted to the 0 to 1 range only when
    // applied.
    addLinkedPair (pairs, "input", row.input);
    addLinkedPair (pairs, "output", row.output);
    addLinkedPair (pairs, "attack", row.attack);
    addLinkedPair (pairs, "release", row.release);
    // The ratio index goes in as a float, so row "Room Smash" stores 3.0f, which the ratio
    // parameter's conversion maps to its fourth choice.
    addLinkedPair (pairs, "ratio", (float) row.ratio);
    addLinkedPair (pairs, "mix", row.mix);
    addLinkedPair (pairs, "scHpf", row.scHpf);
    // Saturation and revision get no set-B entry here, so each appears once in the list.
    pairs.emplace_back ("saturation", row.saturation);
    pairs.emplace_back ("revision", (float) row.revision);

    // Bands left flat add nothing: the reset before every factory load already set them to 0 dB.
    for (int band = 0; band < (int) row.scEqGain.size(); ++band)
        if (std::abs (row.scEqGain[(size_t) band]) > 0.001f)
            addLinkedPair (pairs, "scEqGain" + juce::String (band + 1), row.scEqGain[(size_t) band]);

    // Clamping keeps an out-of-range revision on the nearest label instead of reading past the
    // array. Row "Vocal Level" has revision 2, which picks label index 2, "Rev LN".
    const auto label = presetRevisionLabels[(size_t) juce::jlimit (0, (int) presetRevisionLabels.size() - 1, row.revision)];
    // Continuing that example, the display name becomes "Vocal Level (Rev LN)". The preset manager
    // matches presets by this name, so it must stay unique.
    preset.displayName = juce::String (row.name) + " (" + label + ")";
    preset.category = row.category;
    return preset;
}

// Nothing is cached, so each caller gets a fresh list. Callers that hold a factory index rely on
// the order of this list matching the order of the table rows.
std::vector<FactoryPreset> buildFactoryPresets()
{
    std::vector<FactoryPreset> presets;
    // There is exactly one preset per row, so reserving numFactoryPresets avoids any reallocation.
    presets.reserve ((size_t) numFactoryPresets);

    for (const auto& row : factoryPresetRows())
        presets.push_back (makeFactoryPreset (row));

    return presets;
}

} // namespace vorel
