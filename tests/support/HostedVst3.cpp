/*
 * Reaches through a JUCE-hosted VST3 instance to its SDK interfaces: the component state inside
 * JUCE's host state blob, the IComponent and IAudioProcessor, and a second edit controller made
 * from the module's factory. HostedEditController builds and connects that controller in its
 * constructor and undoes this in release(). The destructor calls release() before dropping its
 * extra reference on the module. Failures are recorded as test failures, and the functions return
 * empty, null or -1.
 */
#include "HostedVst3.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace vorel::test
{

// The name of the XML child whose text holds the component state in base64.
static const char* componentSlot = "IComponent";

juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);

    juce::MemoryBlock state;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
    {
        if (auto* slot = xml->getChildByName (componentSlot))
        {
            EXPECT_TRUE (state.fromBase64Encoding (slot->getAllSubText()));
        }
    }

    // A missing slot or bad base64 leaves state empty, which this check reports.
    EXPECT_GT (state.getSize(), 0u) << "the host state holds no component state";
    return state;
}

void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    juce::MemoryBlock hostState;
    // The current host state is read first so that everything except the component slot goes back
    // unchanged.
    plugin.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (xml, nullptr);

    auto* slot = xml->getChildByName (componentSlot);
    ASSERT_NE (slot, nullptr);
    // The old text is removed first; otherwise the slot's text would be the old and new base64 run
    // together.
    slot->deleteAllChildElements();
    slot->addTextElement (state.toBase64Encoding());

    juce::MemoryBlock restored;
    juce::AudioProcessor::copyXmlToBinary (*xml, restored);
    plugin.setStateInformation (restored.getData(), (int) restored.getSize());
}

//==============================================================================
Steinberg::Vst::IComponent* hostedComponent (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        // Only called for VST3 instances, so other formats leave component null.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

Steinberg::Vst::IAudioProcessor* hostedAudioProcessor (juce::AudioPluginInstance& plugin)
{
    auto* component = hostedComponent (plugin);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    // queryInterface adds a reference, so the caller must release the result, as
    // latencyTheHostReads does.
    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor))
               != Steinberg::kResultOk
        || processor == nullptr)
    {
        ADD_FAILURE() << "the hosted plug-in has no IAudioProcessor";
        return nullptr;
    }

    return processor;
}

int latencyTheHostReads (juce::AudioPluginInstance& plugin)
{
    auto* processor = hostedAudioProcessor (plugin);

    if (processor == nullptr)
        return -1;

    const auto latency = (int) processor->getLatencySamples();
    processor->release();
    return latency;
}

HostedEditController::HostedEditController (juce::AudioPluginInstance& plugin)
{
    auto* component = hostedComponent (plugin);

    if (component == nullptr)
    {
        ADD_FAILURE() << "the hosted plug-in has no VST3 component";
        return;
    }

    Steinberg::TUID controllerClass {};
    EXPECT_EQ (component->getControllerClassId (controllerClass), Steinberg::kResultTrue);

    // The host has the module loaded; this takes one more reference on it.
    moduleHandle = dlopen (VOREL_VST3_BINARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);

    // RTLD_NOLOAD makes dlopen succeed only for a module already in memory. The extra reference
    // keeps it loaded until the destructor's dlclose.
    if (moduleHandle == nullptr)
    {
        ADD_FAILURE() << "the module is not loaded: " << dlerror();
        return;
    }

    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (moduleHandle, "GetPluginFactory"));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;

    if (factory == nullptr)
    {
        ADD_FAILURE() << "the module has no factory";
        return;
    }

    void* created = nullptr;
    EXPECT_EQ (factory->createInstance (controllerClass, Steinberg::Vst::IEditController::iid, &created), Steinberg::kResultOk);
    // Only the created controller is kept; the factory reference is dropped here.
    factory->release();
    controller = static_cast<Steinberg::Vst::IEditController*> (created);

    if (controller == nullptr)
    {
        ADD_FAILURE() << "the factory made no edit controller";
        return;
    }

    EXPECT_EQ (controller->initialize (nullptr), Steinberg::kResultTrue);

    // Both queries add a reference, which release() later drops.
    controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerConnection));
    component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentConnection));

    if (controllerConnection == nullptr || componentConnection == nullptr)
    {
        ADD_FAILURE() << "no connection points";
        return;
    }

    EXPECT_EQ (controllerConnection->connect (componentConnection), Steinberg::kResultTrue);
}

void HostedEditController::release()
{
    // Disconnect and terminate come before the releases, while both interfaces are still held.
    if (controllerConnection != nullptr && componentConnection != nullptr)
        controllerConnection->disconnect (componentConnection);

    if (controller != nullptr)
        controller->terminate();

    for (auto** object : { reinterpret_cast<Steinberg::FUnknown**> (&controllerConnection),
                           reinterpret_cast<Steinberg::FUnknown**> (&componentConnection),
                           reinterpret_cast<Steinberg::FUnknown**> (&controller) })
    {
        // Each pointer is set to null, so a second call does nothing, such as the destructor's
        // call after an explicit release().
        if (*object != nullptr)
            (*object)->release();

        *object = nullptr;
    }
}

HostedEditController::~HostedEditController()
{
    // The objects are released before dlclose, since their code lives in that module.
    release();

    if (moduleHandle != nullptr)
        dlclose (moduleHandle);
}

} // namespace vorel::test
