// Every way a parameter change reaches the processor, for every parameter that changes the sound:
// the processor must play what the signal path plays when its settings are read afresh every
// block, sample for sample, and the change must be heard. The processor converts its parameters
// only when one moved, so a route whose change it missed would go on playing the old value.

#include "presets/PresetTestSupport.h"
#include "support/ParameterRoutes.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorel
{
namespace
{
using test::RouteCase;

enum class Route
{
    audioThread, // a host's automation, applied by the client on the thread that processes
    hostThread,  // a host's own edit or undo, from a thread of the host
    editor,      // a knob's attachment, on the message thread
    state,       // a host restoring a session or an undo history's state
    tree,        // the parameter tree's value property written, as an undo manager of it would
    preset       // a user preset loaded from the menu
};

const char* routeName (Route route)
{
    switch (route)
    {
        case Route::audioThread: return "audio thread";
        case Route::hostThread: return "host thread";
        case Route::editor: return "editor";
        case Route::state: return "state";
        case Route::tree: return "tree";
        case Route::preset: return "preset";
    }

    return "?";
}

void setPlain (VorelProcessor& processor, const std::string& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** One case through one route, on a fresh processor with a stereo sidechain bus. */
juce::AudioBuffer<float> renderThroughProcessor (const RouteCase& c, Route route, const juce::File& scratch)
{
    auto processor = std::make_unique<VorelProcessor>();
    auto layout = processor->getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (processor->setBusesLayout (layout));

    for (const auto& [id, value] : c.context)
        setPlain (*processor, id, value);

    setPlain (*processor, c.id, c.base);
    auto* parameter = processor->valueTreeState.getParameter (c.id);
    const auto changedNormalised = parameter->convertTo0to1 (c.changed);

    // What the routes that replace everything bring: the same settings with the one change.
    juce::MemoryBlock changedState;
    {
        VorelProcessor donor;

        for (const auto& [id, value] : c.context)
            setPlain (donor, id, value);

        setPlain (donor, c.id, c.changed);
        donor.getStateInformation (changedState);
    }

    std::unique_ptr<PresetManager> presets;
    int presetIndex = -1;

    if (route == Route::preset)
    {
        presets = std::make_unique<PresetManager> (processor->valueTreeState, *processor, scratch);
        setPlain (*processor, c.id, c.changed);
        EXPECT_EQ (presets->savePreset ("Route", true), PresetFileResult::done);
        setPlain (*processor, c.id, c.base);
        presets->refreshPresetList();

        for (size_t i = 0; i < presets->presets.size(); ++i)
            if (presets->presets[i].name == "Route")
                presetIndex = (int) i;

        EXPECT_GE (presetIndex, 0);
    }

    juce::ParameterAttachment attachment (*parameter, [] (float) {});

    const auto change = [&]
    {
        switch (route)
        {
            case Route::audioThread: parameter->setValueNotifyingHost (changedNormalised); break;

            case Route::hostThread:
            {
                std::thread host ([&] { parameter->setValueNotifyingHost (changedNormalised); });
                host.join();
                break;
            }

            case Route::editor: attachment.setValueAsCompleteGesture (c.changed); break;

            case Route::state: processor->setStateInformation (changedState.getData(), (int) changedState.getSize()); break;

            case Route::tree:
                processor->valueTreeState.state.getChildWithProperty ("id", juce::String (c.id))
                    .setProperty ("value", c.changed, nullptr);
                break;

            case Route::preset: presets->loadPreset (presetIndex); break;
        }
    };

    processor->setRateAndBufferSizeDetails (test::routeSampleRate, test::routeBlockSize);
    processor->prepareToPlay (test::routeSampleRate, test::routeBlockSize);
    juce::MidiBuffer midi;

    return test::renderRouteBlocks (
        test::routeSignal(),
        [&] (int block)
        {
            if (block == test::routeChangeBlock)
                change();
        },
        [&] (juce::AudioBuffer<float>& buffer) { processor->processBlock (buffer, midi); });
}

// "Concurrent": the host-thread route edits from a thread of its own, so ThreadSanitizer runs these.
class ParameterRouteConcurrent : public testing::TestWithParam<Route>
{
};

TEST_P (ParameterRouteConcurrent, EveryChangeIsPlayedFromTheNextBlock)
{
    const auto route = GetParam();
    test::ScratchFolder scratch;

    for (const auto& c : test::routeCases())
    {
        if (route == Route::preset && c.globalOfPresets)
            continue;

        SCOPED_TRACE (c.name() + " through " + routeName (route));
        const auto unchanged = test::renderRouteReference (c, false);
        const auto expected = test::renderRouteReference (c, true);
        const auto played = renderThroughProcessor (c, route, scratch.folder);

        // The change is heard: at least 0.1 % of the level moves after it ...
        EXPECT_GT (test::changeLevelDb (expected, unchanged), -60.0);
        // ... and the processor plays exactly that, from the block it landed before.
        EXPECT_EQ (test::differingSamples (played, expected), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Routes, ParameterRouteConcurrent,
                          testing::Values (Route::audioThread, Route::hostThread, Route::editor, Route::state, Route::tree,
                                           Route::preset),
                          [] (const testing::TestParamInfo<Route>& info)
                          {
                              auto name = juce::String (routeName (info.param)).replaceCharacter (' ', '_');
                              return name.toStdString();
                          });

} // namespace
} // namespace vorel
