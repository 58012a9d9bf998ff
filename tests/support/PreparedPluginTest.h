#pragma once

#include "support/HostedPlugin.h"

#include <gtest/gtest.h>

namespace vorel::test
{

/** A fixture holding the built bundle, loaded through the framework's VST3 hosting and prepared at
    48 kHz for blocks of `blockSize`, as a host has it before the first block; released and
    unloaded after each test. */
template <int blockSize>
class PreparedPluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadBuiltPlugin (48000.0, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, blockSize);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();

        plugin.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

} // namespace vorel::test
