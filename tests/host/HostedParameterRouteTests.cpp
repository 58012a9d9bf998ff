// A host's automation through the built bundle: every parameter that changes the sound, changed in
// the middle of a signal through the host's parameter queue, must be played by the hosted plug-in
// from the block it arrived with, sample for sample as the signal path plays it.

#include "support/HostedPlugin.h"
#include "support/HostedVst3.h"
#include "support/ParameterRoutes.h"

#include "VorelProcessor.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{

TEST (HostedParameterRoute, EveryAutomatedChangeIsPlayedFromItsBlock)
{
    const auto& table = parameterTable();

    for (const auto& c : test::routeCases())
    {
        SCOPED_TRACE (c.name() + " through the host's queue");
        const auto row = std::find_if (table.begin(), table.end(), [&] (const auto& r) { return r.id == juce::String (c.id); });
        ASSERT_NE (row, table.end());
        const auto index = (int) std::distance (table.begin(), row);

        // The context and base arrive as a session's state before preparation, as a project opens.
        VorelProcessor source;
        const auto setPlain = [&] (const std::string& id, float value)
        {
            auto* parameter = source.valueTreeState.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        };

        for (const auto& [id, value] : c.context)
            setPlain (id, value);

        setPlain (c.id, c.base);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        const auto changedNormalised = source.valueTreeState.getParameter (c.id)->convertTo0to1 (c.changed);

        auto plugin = test::loadBuiltPlugin (test::routeSampleRate, test::routeBlockSize);
        ASSERT_NE (plugin, nullptr);
        test::restoreComponentState (*plugin, state);
        plugin->enableAllBuses(); // the sidechain too: the external-sidechain case listens to it
        plugin->prepareToPlay (test::routeSampleRate, test::routeBlockSize);
        ASSERT_EQ (plugin->getTotalNumInputChannels(), 4);

        auto* hosted = plugin->getParameters()[index];
        juce::MidiBuffer midi;
        const auto played = test::renderRouteBlocks (
            test::routeSignal(),
            [&] (int block)
            {
                if (block == test::routeChangeBlock)
                    hosted->setValue (changedNormalised);
            },
            [&] (juce::AudioBuffer<float>& buffer) { plugin->processBlock (buffer, midi); });
        plugin->releaseResources();

        const auto expected = test::renderRouteReference (c, true);
        EXPECT_GT (test::changeLevelDb (expected, test::renderRouteReference (c, false)), -60.0);
        EXPECT_EQ (test::differingSamples (played, expected), 0);
    }
}

} // namespace
} // namespace vorel
