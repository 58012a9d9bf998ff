#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "ParameterTable.h"
#include "SignalPathSettings.h"

#include <array>
#include <atomic>

namespace vorel
{

/** The audio thread's reader of one block's settings: converts the raw values (gains from
    decibels, choices, filter corners) only when the tree's edit count or the prepared rate moved
    since the last block, which most blocks of a session find unchanged. Until then the raw values
    are not even loaded (fifty pointers a block); the record is the very one a fresh read gives.

    One thread at a time: the one processing audio. */
class ChangedSettingsReader
{
public:
    using RawValues = std::array<std::atomic<float>*, numTreeParameters>;
    using Defaults = std::array<float, numTreeParameters>;

    /** This block's settings from the parameters (options and listening at their defaults for the
        caller to fill in, which it may do in place: every field it writes it writes each block). */
    SignalPathSettings& read (const RawValues& raw, const Defaults& defaults, double preparedSampleRate,
                              unsigned editCount) noexcept;

private:
    unsigned lastEditCount = 0;
    double lastRate = 0.0; // no block read yet
    bool converted = false;
    SignalPathSettings settings;
};

} // namespace vorel
