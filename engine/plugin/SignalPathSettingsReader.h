#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "ChannelSettingsReader.h"
#include "SignalPathSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vorel
{

/** The look-ahead and look-behind of `lookMode`, in samples at the prepared rate. */
struct LookTimes
{
    int aheadSamples = 0, behindSamples = 0;
};

LookTimes readLookTimes (const ChannelSettingsSource& parameters) noexcept;

/** One block's settings from the parameters, and the two options that are no parameters: the
    oversampling index in force and whether the detector runs oversampled. Listening and capture
    are the caller's. Neither allocates nor locks: the audio thread calls it every block. */
SignalPathSettings readSignalPathSettings (const ChannelSettingsSource& parameters, int oversamplingIndex,
                                           bool detectorOversampled) noexcept;

/** Counts the edits that land in the parameter tree. The tree calls it after it stores a new raw
    value, whichever route the value took (host, editor, state, preset, undo), so a count that
    stands still means no raw value moved. Registered on every tree parameter by the processor.
    A value stored straight into a raw atomic, around the parameter, is not counted: the audio
    path would not hear it, so every write goes through the parameter. */
class ParameterEditCounter final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void parameterChanged (const juce::String&, float) override { edits.fetch_add (1, std::memory_order_release); }

    /** Any thread. Loads with acquire: a reader that sees a count sees the values stored before it. */
    unsigned count() const noexcept { return edits.load (std::memory_order_acquire); }

private:
    std::atomic<unsigned> edits { 0 };
};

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
    unsigned reading = 0;  // numbers each conversion, never 0 once one was made
    SignalPathSettings settings;
};

/** Raw parameter values without a processor: every parameter at its default until set, for
    whatever drives the signal path directly (the benchmark, the golden renders). */
class ParameterValues final : public ChannelSettingsSource
{
public:
    explicit ParameterValues (double preparedSampleRate);

    /** Sets a parameter by ID to a real value, snapped to its range as the parameter would store
        it. Returns false for an unknown ID. */
    bool set (const juce::String& id, float value);

    float getRawParameter (int tableIndex) const noexcept override;
    double getPreparedSampleRate() const noexcept override { return sampleRate; }

private:
    std::array<float, numTreeParameters> values {};
    double sampleRate;
};

} // namespace vorel
