/*
 * Scaffolding for the preset tests: a uniquely named scratch folder under the temporary folder, a
 * logger that collects messages while it is installed, and helpers that read and set parameters in
 * plain units. It also builds the fixture, which makes a PresetManager over the processor's tree
 * and the scratch folder. The manager reports each name change into announcedNames. User preset
 * files live in a Presets folder below the scratch folder, which writeUserFile creates when
 * needed.
 */
#include "PresetTestSupport.h"

namespace vorel::test
{

// The name is a random 64-bit number in hex, and getNonexistentChildFile picks a name not yet
// taken.
ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile (
                      "vorel-preset-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false))
{
    // The test records a failure if the folder cannot be made, but construction goes on.
    EXPECT_TRUE (folder.createDirectory().wasOk());
}

ScratchFolder::~ScratchFolder()
{
    // Removes the folder together with everything written below it.
    folder.deleteRecursively();
}

//==============================================================================
LogCapture::LogCapture() : previous (juce::Logger::getCurrentLogger())
{
    // Installs itself as JUCE's logger; the destructor puts back whichever logger was there
    // before.
    juce::Logger::setCurrentLogger (this);
}

LogCapture::~LogCapture()
{
    juce::Logger::setCurrentLogger (previous);
}

juce::StringArray LogCapture::lines() const
{
    // lines, clear and logMessage share one lock, so a copy is never taken while a message is
    // being added.
    const juce::ScopedLock scoped (lock);
    return collected;
}

void LogCapture::clear()
{
    const juce::ScopedLock scoped (lock);
    collected.clear();
}

void LogCapture::logMessage (const juce::String& message)
{
    const juce::ScopedLock scoped (lock);
    collected.add (message);
}

//==============================================================================
std::map<juce::String, float> parameterValues (const juce::AudioProcessor& processor)
{
    std::map<juce::String, float> values;

    // The gain-reduction meter is output, not a setting: the audio thread moves it all the time.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != "compGrMeter")
                values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());

    return values;
}

void setPlainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    // ASSERT in a void helper records the failure and returns from this helper only, leaving the
    // test running.
    ASSERT_NE (parameter, nullptr) << id;
    // The plain value is converted to the normalized range before being set, and the host is
    // notified as for a user change.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float plainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    auto* parameter = tree.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    // After recording the failure, an unknown id reads as 0 so the calling test can go on.
    return parameter == nullptr ? 0.0f : parameter->convertFrom0to1 (parameter->getValue());
}

//==============================================================================
PresetFixture::PresetFixture()
{
    makeManager();
}

PresetManager& PresetFixture::makeManager()
{
    manager.reset();
    // The old manager is destroyed before the new one is built over the same tree and processor,
    // so two never exist at once.
    manager = std::make_unique<PresetManager> (tree, processor, scratch.folder);
    // Every name the manager announces is appended, in order, for the tests to compare.
    manager->onPresetNameChanged = [this] (const juce::String& name) { announcedNames.add (name); };
    return *manager;
}

juce::File PresetFixture::presetFolder() const
{
    return scratch.folder.getChildFile ("OLVAN Audio").getChildFile ("Vorel").getChildFile ("Presets");
}

juce::File PresetFixture::writeUserFile (const juce::String& fileName, const juce::String& text) const
{
    // The text goes in as its UTF-8 bytes, without a terminator.
    return writeUserFile (fileName, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

juce::File PresetFixture::writeUserFile (const juce::String& fileName, const juce::MemoryBlock& bytes) const
{
    EXPECT_TRUE (presetFolder().createDirectory().wasOk());
    const auto file = presetFolder().getChildFile (fileName);
    // replaceWithData deletes the file for no bytes; an empty preset file is a case of its own.
    EXPECT_TRUE (bytes.isEmpty() ? (file.deleteFile() && file.create().wasOk())
                                 : file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

int PresetFixture::indexOf (const juce::String& name) const
{
    // Linear search; the first entry with the name wins.
    for (size_t i = 0; i < manager->presets.size(); ++i)
        if (manager->presets[i].name == name)
            return (int) i;

    return -1;
}

juce::StringArray PresetFixture::filesBelowScratch() const
{
    juce::StringArray paths;

    // Searches recursively and lists files only, not folders, as paths relative to the scratch
    // folder.
    for (const auto& file : scratch.folder.findChildFiles (juce::File::findFiles, true, "*"))
        paths.add (file.getRelativePathFrom (scratch.folder));

    // Sorted case-sensitively so the comparison doesn't depend on the order in which files are
    // found.
    paths.sort (false);
    return paths;
}

} // namespace vorel::test
