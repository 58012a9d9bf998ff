#pragma once

#include "VorelEditor.h"
#include "editor/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorel::test
{

/** A processor with its parameters and an editor opened over it, on the test's message thread.
    The channel count and parameters are set before the editor opens by calling open() later. */
struct EditorFixture : public ::testing::Test
{
    ProcessorParameters parameters;
    std::unique_ptr<VorelEditor> editor;

    VorelProcessor& processor() { return parameters.processor; }

    VorelEditor& open (int mainChannels = 2)
    {
        processor().meters.numMainChannels.store (mainChannels);
        editor = std::make_unique<VorelEditor> (processor());
        return *editor;
    }

    /** One tick of the editor's timer, as the message loop would run it. */
    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    void TearDown() override { editor.reset(); }
};

} // namespace vorel::test
