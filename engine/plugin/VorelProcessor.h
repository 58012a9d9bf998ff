#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "AaxClientExtensions.h"
#include "ChangedSettingsReader.h"
#include "ChannelSettingsReader.h"
#include "EditorSources.h"
#include "EngineShared.h"
#include "HostLatency.h"
#include "HostParameters.h"
#include "LatencyPad.h"
#include "MeterPublisher.h"
#include "Parameters.h"
#include "SignalPath.h"
#include "SignalPathSettingsReader.h"
#include "VorelVST3Extensions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>

namespace vorel
{

/** The plug-in's audio processor: one per instance, created by the format client.

    JUCE 7.0.5's VST3 client finds its client extensions by casting the processor, so the
    processor is also a VST3ClientExtensions and forwards every question to the extension object
    it owns. The AAX client questions go through AaxClientExtensions. */
class VorelProcessor : public juce::AudioProcessor,
                       public juce::VST3ClientExtensions,
                       public AaxClientExtensions,
                       public ChannelSettingsSource,
                       public DisplaySource,
                       private HostLatency::Source
{
public:
    VorelProcessor();
    ~VorelProcessor() override;

    //==============================================================================
    juce::String getPageFileName() const override;
    juce::int32 getPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                             const juce::AudioChannelSet& mainOutputLayout, bool idForAudioSuite) const override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // VST3 client extensions, forwarded to the owned extension object.
    juce::VST3ClientExtensions* getVST3ClientExtensions() noexcept { return extensions.get(); }

    juce::int32 queryIEditController (const Steinberg::TUID iid, void** obj) override;
    juce::int32 queryIAudioProcessor (const Steinberg::TUID iid, void** obj) override;
    void setIComponentHandler (Steinberg::FUnknown* handler) override;
    void setIHostApplication (Steinberg::FUnknown* host) override;
    bool getPluginHasMainInput() const override;

    //==============================================================================
    // Parameter readers. They read the tree's atomic raw values through pointers resolved once at
    // construction, so they neither allocate nor lock.
    StereoMode getStereoMode() const noexcept override;
    bool usesSecondChannelSet() const noexcept override;
    float getChannelParameter (juce::StringRef stem, juce::StringRef suffix) const noexcept;

    /** The same by position: stem index within a set (see channelIndex), set 0 (A) or 1 (B). The
        audio path reads this way, with no string comparison per block. */
    float getChannelParameter (int stemIndex, int set) const noexcept
    {
        return getRawParameter (set * numChannelParameters + stemIndex);
    }

    /** Raw value of any tree parameter by its position in the parameter table, the default when
        the stored value is not finite. */
    float getRawParameter (int tableIndex) const noexcept override;

    //==============================================================================
    juce::AudioProcessorValueTreeState valueTreeState;

    MeterBlock meters;
    DetectorCaptureRing captureRing;
    std::atomic<bool> sidechainListen { false };
    SharedGainReduction hostGainReduction;
    ProcessorOptions options;

    juce::AudioParameterFloat* getCompGrMeter() const noexcept { return compGrMeter; }

    // What the meters and the display see of the processor.
    const MeterBlock& getMeterBlock() const noexcept override { return meters; }
    juce::RangedAudioParameter* findParameter (const juce::String& parameterId) const override;
    DetectorCaptureRing& getCaptureRing() noexcept override { return captureRing; }
    std::atomic<bool>& getSidechainListen() noexcept override { return sidechainListen; }
    double getCurrentSampleRate() const noexcept override { return getSampleRate(); }

    /** Guards whole-tree reads and writes from host and message threads (state save and restore,
        preset loads, the stored preset name). Never taken on the audio thread. */
    juce::CriticalSection& getStateLock() const noexcept { return stateLock; }

    /** Recomputes the latency from the current settings. Any thread but the audio thread may call
        it: on the message thread a change reaches the host at once, elsewhere at the next tick on
        the message thread. */
    void updateLatency() { hostLatency.update(); }

    /** Recomputes the latency and reports it to the host before returning, on whatever thread
        calls: for preparation and state restore, after which hosts read the figure at once. Not
        for the audio thread. */
    void reportLatencyNow() { hostLatency.reportNow(); }

    /** Reads `lookMode` and sets the look-ahead and look-behind delays; a changed look-ahead
        recomputes the latency (published as updateLatency does). Not for the audio thread, whose
        blocks do the same without asking which thread they are on. */
    void updateLookTimes();

    /** The latency the current settings give, stored by whichever thread computed it last; the
        host hears of it from the message thread. */
    int getWantedLatency() const noexcept { return hostLatency.wanted(); }

    /** The oversampling index in force: `osOffline` while the host renders offline and it is not
        "Same as Realtime", else `osMode`; 0..3. */
    int activeOversamplingIndex() const noexcept;

    /** The oversamplers' delay the output is brought to whichever of the realtime and the offline
        factor runs: the longer of the two (see LatencyPad). */
    int alignedOversamplerDelay() const noexcept;

    /** The samples the last block was padded by to reach the aligned delay. */
    int getLatencyPad() const noexcept { return latencyPad.getPad(); }

    /** This block's settings from the parameters and options, as the signal path takes them. */
    SignalPathSettings readSignalPathSettings() noexcept;

    // Read-only views of the signal path, for tests and the editor.
    const SignalPath& getSignalPath() const noexcept { return signalPath; }
    const LookDelayLines& getLookDelayLines() const noexcept { return signalPath.getLookDelayLines(); }
    const OversamplingSwitch& getOversamplingSwitch() const noexcept { return signalPath.getOversamplingSwitch(); }
    const BypassDelayBuffers& getBypassDelayBuffers() const noexcept { return signalPath.getBypassDelayBuffers(); }
    const ChannelModel& getChannelModel (int index) const noexcept { return signalPath.getChannelModel (index); }
    float getMainOversamplerLatency (int index) const noexcept { return signalPath.getMainOversamplerLatency (index); }

    /** The largest announced maximum block the processor keeps (hosts announce up to INT_MAX);
        the signal path's buffers hold a slice of at most SignalPath::defaultSliceLength anyway. */
    static constexpr int maximumPreparedBlock = 1 << 16;

    bool isPrepared() const noexcept { return prepared.load(); }
    double getPreparedSampleRate() const noexcept override { return preparedSampleRate.load(); }
    int getPreparedBlockSize() const noexcept { return maximumBlockSize.load(); }

private:
    static BusesProperties makeBusesProperties();

    std::shared_ptr<void> imageCache;
    mutable juce::CriticalSection stateLock;

    std::array<std::atomic<float>*, numTreeParameters> rawValues {};
    std::array<float, numTreeParameters> defaultValues {};

    void readOptions (SignalPathSettings&) noexcept;
    bool refreshLookTimes() noexcept;
    int computeLatency() noexcept override;
    int oversamplerDelay (int oversamplingIndex) const noexcept;

    // Sized by prepareToPlay for a slice of at most SignalPath::defaultSliceLength samples,
    // whatever the host announces; processBlock allocates nothing and the path runs longer
    // blocks in slices.
    SignalPath signalPath;
    LatencyPad latencyPad;
    ChangedSettingsReader blockSettings; // the audio thread's
    // Moved by every value a tree parameter accepts, after it stored it, whichever route set it.
    std::atomic<unsigned> parameterEdits { 0 };
    std::atomic<double> preparedSampleRate { 48000.0 };
    std::atomic<int> maximumBlockSize { 512 };
    std::atomic<bool> prepared { false };

    juce::AudioParameterFloat* compGrMeter = nullptr;
    juce::RangedAudioParameter* bypassParameter = nullptr;
    std::unique_ptr<HeldValueReporter> heldValueReporter;
    std::unique_ptr<MeterPublisher> meterPublisher; // the audio thread's
    int lastActiveIndex = -1;                       // the audio thread's: the factor in force last block
    std::unique_ptr<VorelVST3Extensions> extensions;

    // Last, so it is built after everything its tick reads; stopped first thing in the destructor.
    HostLatency hostLatency { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorelProcessor)
};

} // namespace vorel
