#include "VorelProcessor.h"

#include "EditorServices.h"
#include "StateFormat.h"

namespace vorel
{

VorelProcessor::BusesProperties VorelProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

VorelProcessor::VorelProcessor()
    : juce::AudioProcessor (makeBusesProperties()), valueTreeState (*this, nullptr, "PARAMETERS", createParameterLayout()),
      hostGainReduction (std::make_shared<std::atomic<float>> (0.0f))
{
    if (auto acquire = registeredEditorServices().acquireImageCache)
        imageCache = acquire();

    // Resolve every raw-value pointer once: the audio path must not build strings or search the
    // tree per block. The audio path reads each parameter's own held value, which every route that
    // sets the parameter moves (a bare setValue too, which the tree's copy would not hear of).
    const auto& table = parameterTable();

    for (size_t i = 0; i < table.size(); ++i)
    {
        auto* held = dynamic_cast<HeldParameter*> (valueTreeState.getParameter (table[i].id));
        jassert (held != nullptr);
        rawValues[i] = held->heldValue();
        defaultValues[i] = table[i].defaultValue;
        held->setEditCounter (&parameterEdits);
    }

    // The VST3 client asks for it on every block; a lookup by name there cost more than reading
    // every parameter.
    bypassParameter = valueTreeState.getParameter ("bypass");
    jassert (bypassParameter != nullptr);

    auto meter = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "compGrMeter", 1 }, "Comp GR", juce::NormalisableRange<float> { 0.0f, 40.0f, 0.01f, 1.0f }, 0.0f,
        juce::AudioParameterFloatAttributes {}
            .withLabel ("dB")
            .withCategory (juce::AudioProcessorParameter::compressorLimiterGainReductionMeter)
            .withAutomatable (false));
    compGrMeter = meter.get();
    addParameter (meter.release());
    meterPublisher = std::make_unique<MeterPublisher> (meters, hostGainReduction, *compGrMeter);

    extensions = std::make_unique<VorelVST3Extensions> (hostGainReduction);
    heldValueReporter = std::make_unique<HeldValueReporter> (*this);

    // Started once everything it reads exists.
    hostLatency.start();
}

VorelProcessor::~VorelProcessor()
{
    for (const auto& row : parameterTable())
        if (auto* held = dynamic_cast<HeldParameter*> (valueTreeState.getParameter (row.id)))
            held->setEditCounter (nullptr);

    heldValueReporter.reset();
    // No tick may run into members that are going away.
    hostLatency.stop();

    // The extension goes first: anything it handed to the host keeps its own share of the value.
    extensions.reset();
    hostGainReduction.reset();
    imageCache.reset();
}

//==============================================================================
juce::String VorelProcessor::getPageFileName() const
{
    return "VorelPages.xml";
}

juce::int32 VorelProcessor::getPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                         const juce::AudioChannelSet& mainOutputLayout,
                                                         bool idForAudioSuite) const
{
    return getAAXPluginIDForMainBusConfig (mainInputLayout, mainOutputLayout, idForAudioSuite);
}

const juce::String VorelProcessor::getName() const
{
    return "Vorel";
}

void VorelProcessor::releaseResources() {}

double VorelProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool VorelProcessor::acceptsMidi() const
{
    return false;
}
bool VorelProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorParameter* VorelProcessor::getBypassParameter() const
{
    return bypassParameter;
}

juce::AudioProcessorEditor* VorelProcessor::createEditor()
{
    if (auto create = registeredEditorServices().createEditor)
        return create (*this);

    // Only an engine-only build (tests, tools) gets here.
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VorelProcessor::hasEditor() const
{
    return true;
}

int VorelProcessor::getNumPrograms()
{
    return 1;
}
int VorelProcessor::getCurrentProgram()
{
    return 0;
}
void VorelProcessor::setCurrentProgram (int) {}
const juce::String VorelProcessor::getProgramName (int)
{
    // The one program is whatever preset is loaded, so a host's program list shows its name.
    juce::String name;

    {
        const juce::ScopedLock lock (stateLock);
        name = valueTreeState.state.getProperty (presetNameProperty).toString();
    }

    return name.isNotEmpty() ? name : juce::String ("Init");
}
void VorelProcessor::changeProgramName (int, const juce::String&) {}

void VorelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copy;

    {
        // Our lock keeps the preset manager's name write out; the tree's own lock, taken inside
        // copyState, keeps the framework's flush of parameter values out.
        const juce::ScopedLock lock (stateLock);
        copy = valueTreeState.copyState();
    }

    // The values the parameters hold, which the audio plays: one set without the framework's
    // notification never reached the tree's copy. Written as the tree's own flush writes them, so a
    // value the tree has already is left as it stands.
    for (const auto& row : parameterTable())
    {
        auto* parameter = valueTreeState.getParameter (row.id);
        auto child = copy.getChildWithProperty ("id", row.id);
        const auto held = parameter->convertFrom0to1 (parameter->getValue());

        if (child.isValid() && (float) child.getProperty ("value") != held)
            child.setProperty ("value", held, nullptr);
    }

    // An option the root already carries keeps its place, so a re-save is byte-identical.
    for (const auto& option : processorOptionRows())
        copy.setProperty (option.id, (options.*option.member).load(), nullptr);

    if (auto xml = copy.createXml())
        writeStateBlock (*xml, destData);
}

void VorelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Everything that can refuse the block runs before anything changes.
    auto restored = readStateBlock (data, sizeInBytes);

    if (! restored.isValid())
        return;

    // Read the options before the tree goes live, where other threads may write its root.
    std::array<int, 4> optionValues {};

    for (size_t i = 0; i < optionValues.size(); ++i)
    {
        const auto& option = processorOptionRows()[i];
        optionValues[i] =
            juce::jlimit (option.minimum, option.maximum, readIntProperty (restored, option.id, option.defaultValue));
    }

    {
        const juce::ScopedLock lock (stateLock);
        valueTreeState.replaceState (restored);
    }

    for (size_t i = 0; i < optionValues.size(); ++i)
    {
        const auto& option = processorOptionRows()[i];
        (options.*option.member).exchange (optionValues[i]);
    }

    // The restored Look and oversampling give the latency the host reads as soon as this returns.
    // Before the first preparation there is no rate to measure the look-ahead at: preparing sets it.
    if (prepared.load (std::memory_order_acquire))
        refreshLookTimes();

    reportLatencyNow();
}

bool VorelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    if (mainIn != layouts.getMainOutputChannelSet() || ! isMonoOrStereo (mainIn))
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);

        if (sidechain.size() > 0 && ! isMonoOrStereo (sidechain))
            return false;
    }

    return true;
}

//==============================================================================
juce::int32 VorelProcessor::queryIEditController (const Steinberg::TUID iid, void** obj)
{
    return extensions->queryIEditController (iid, obj);
}

juce::int32 VorelProcessor::queryIAudioProcessor (const Steinberg::TUID iid, void** obj)
{
    return extensions->queryIAudioProcessor (iid, obj);
}

void VorelProcessor::setIComponentHandler (Steinberg::FUnknown* handler)
{
    extensions->setIComponentHandler (handler);
}

void VorelProcessor::setIHostApplication (Steinberg::FUnknown* host)
{
    extensions->setIHostApplication (host);
}

bool VorelProcessor::getPluginHasMainInput() const
{
    return extensions->getPluginHasMainInput();
}

//==============================================================================
StereoMode VorelProcessor::getStereoMode() const noexcept
{
    return stereoModeOf (getRawParameter (globalIndex::stereoMode));
}

bool VorelProcessor::usesSecondChannelSet() const noexcept
{
    return usesBothSets (getStereoMode());
}

float VorelProcessor::getChannelParameter (juce::StringRef stem, juce::StringRef suffix) const noexcept
{
    const auto stemIndex = channelStemIndex (stem);
    const auto set = suffix.isEmpty() ? 0 : (suffix == juce::StringRef (setBSuffix) ? 1 : -1);

    if (stemIndex < 0 || set < 0)
    {
        jassertfalse; // only the per-channel stems of the two sets exist
        return 0.0f;
    }

    return getRawParameter (set * numChannelParameters + stemIndex);
}

juce::RangedAudioParameter* VorelProcessor::findParameter (const juce::String& parameterId) const
{
    return valueTreeState.getParameter (parameterId);
}

float VorelProcessor::getRawParameter (int tableIndex) const noexcept
{
    const auto i = (size_t) tableIndex;
    return finiteOr (rawValues[i]->load (std::memory_order_relaxed), defaultValues[i]);
}

} // namespace vorel
