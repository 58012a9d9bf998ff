#pragma once

#include "PresetManager.h"
#include "VorelProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace vorel::test
{

/** A fresh folder under the system's temporary folder, removed with everything in it. */
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();

    juce::File folder;
};

/** Collects what is written to JUCE's logger while it lives. */
class LogCapture : public juce::Logger
{
public:
    LogCapture();
    ~LogCapture() override;

    juce::StringArray lines() const;
    void clear();

protected:
    void logMessage (const juce::String& message) override;

private:
    juce::Logger* previous = nullptr;
    juce::CriticalSection lock;
    juce::StringArray collected;
};

/** Plain values of every parameter of the processor (the 50 tree parameters and the meter). */
std::map<juce::String, float> parameterValues (const juce::AudioProcessor& processor);

void setPlainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);
float plainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

/** A processor, a scratch application-data folder, a log capture and a manager on them. */
class PresetFixture : public testing::Test
{
protected:
    PresetFixture();

    /** (Re)creates the manager, as opening the editor does. */
    PresetManager& makeManager();

    juce::File presetFolder() const;
    juce::File writeUserFile (const juce::String& fileName, const juce::String& text) const;
    juce::File writeUserFile (const juce::String& fileName, const juce::MemoryBlock& bytes) const;

    /** Index of the entry with that name, or -1. */
    int indexOf (const juce::String& name) const;

    /** Every file below the scratch folder, as paths relative to it. */
    juce::StringArray filesBelowScratch() const;

    ScratchFolder scratch;
    LogCapture log;
    VorelProcessor processor;
    juce::AudioProcessorValueTreeState& tree { processor.valueTreeState };
    std::unique_ptr<PresetManager> manager;
    juce::StringArray announcedNames; // what onPresetNameChanged reported
};

} // namespace vorel::test
