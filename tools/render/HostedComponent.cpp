#include "HostedComponent.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

namespace vorel::tools
{

namespace
{
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
        }

        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

/** Releases a COM-style reference when it goes. */
template <typename Interface>
struct Held
{
    ~Held()
    {
        if (object != nullptr)
            object->release();
    }

    Interface* object = nullptr;
};

struct LatencyListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            heard = true;
    }

    bool heard = false; // the host delivers restarts on its message thread, which is ours
};
} // namespace

HostedComponent::HostedComponent (juce::AudioPluginInstance& p, const juce::File& bundle)
    : plugin (p),
      binary (bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so"))
{
}

std::optional<juce::StringArray> HostedComponent::readOnlyParameterIds (juce::String& failure) const
{
    auto* component = componentOf (plugin);
    Steinberg::TUID controllerClass {};

    if (component == nullptr || component->getControllerClassId (controllerClass) != Steinberg::kResultTrue)
    {
        failure = "the plug-in names no edit controller";
        return std::nullopt;
    }

    // The host has the module loaded already; this only takes a reference on it.
    auto* module = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);

    if (module == nullptr)
    {
        failure = "the module " + binary.getFullPathName() + " is not loaded";
        return std::nullopt;
    }

    std::optional<juce::StringArray> ids;

    {
        using GetFactory = Steinberg::IPluginFactory* (*) ();
        const auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
        Held<Steinberg::IPluginFactory> factory { getFactory != nullptr ? getFactory() : nullptr };
        Held<Steinberg::Vst::IEditController> controller;
        Held<Steinberg::Vst::IConnectionPoint> controllerPoint, componentPoint;

        if (factory.object != nullptr)
            factory.object->createInstance (controllerClass, Steinberg::Vst::IEditController::iid,
                                            reinterpret_cast<void**> (&controller.object));

        if (controller.object != nullptr && controller.object->initialize (nullptr) == Steinberg::kResultOk)
        {
            // A JUCE controller learns its parameters from the component it is connected to.
            controller.object->queryInterface (Steinberg::Vst::IConnectionPoint::iid,
                                               reinterpret_cast<void**> (&controllerPoint.object));
            component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint.object));

            if (controllerPoint.object != nullptr && componentPoint.object != nullptr
                && controllerPoint.object->connect (componentPoint.object) == Steinberg::kResultTrue)
            {
                ids.emplace();

                for (Steinberg::int32 i = 0; i < controller.object->getParameterCount(); ++i)
                {
                    Steinberg::Vst::ParameterInfo info {};

                    if (controller.object->getParameterInfo (i, info) == Steinberg::kResultOk
                        && (info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0)
                        ids->add (juce::String (info.id));
                }

                controllerPoint.object->disconnect (componentPoint.object);
            }

            controller.object->terminate();
        }

        if (! ids)
            failure = "no edit controller could be made from the bundle's factory";
    }

    dlclose (module);
    return ids;
}

std::optional<int> HostedComponent::reportedLatency() const
{
    auto* component = componentOf (plugin);
    Held<Steinberg::Vst::IAudioProcessor> processor;

    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor.object))
               != Steinberg::kResultOk
        || processor.object == nullptr)
        return std::nullopt;

    return (int) processor.object->getLatencySamples();
}

int HostedComponent::settledLatency()
{
    // The plug-in publishes a latency change from its own message thread and the host hears of
    // it through restartComponent, delivered on the host's message thread: wait for that report,
    // and read what the component says once host and component agree. When the settings leave
    // the latency where it was, no report comes, and the deadline ends the wait.
    LatencyListener listener;
    plugin.addListener (&listener);
    const auto deadline = juce::Time::getMillisecondCounter() + 300;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (listener.heard && reportedLatency() == plugin.getLatencySamples())
            break;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    plugin.removeListener (&listener);
    return reportedLatency().value_or (plugin.getLatencySamples());
}

} // namespace vorel::tools
