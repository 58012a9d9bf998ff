// vorel_screenshots OUTPUT_FOLDER: paints the editor in each of its states into PNG files,
// without a display (for reviews, the README and checking a change by eye).

#include "EditorLibrary.h"
#include "VorelProcessor.h"

#include <iostream>

namespace
{
// One screenshot to take: its file name, the main channel count the meters report, the UI scale in
// percent, the bypass value and the revision index (the first four states use 4, the rest cover 0
// to 3).
struct EditorState
{
    const char* name;
    int mainChannels;
    int uiScale;
    float bypass;
    int revision;
};

const EditorState states[] = {
    { "two-strips", 2, 100, 0.0f, 4 }, { "two-strips-200", 2, 200, 0.0f, 4 }, { "one-strip", 1, 100, 0.0f, 4 },
    { "bypassed", 2, 100, 1.0f, 4 },   { "rev-a", 2, 100, 0.0f, 0 },          { "rev-ae", 2, 100, 0.0f, 1 },
    { "ln", 2, 100, 0.0f, 2 },         { "rev-f", 2, 100, 0.0f, 3 },
};

// Skips the call silently when no parameter has this id; the plain value is mapped into the
// parameter's own 0..1 range before the host is notified.
void setParameter (vorel::VorelProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.valueTreeState.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 is kept for a usage error, 1 for every failure later on.
    if (argc < 2)
    {
        std::cerr << "usage: vorel_screenshots OUTPUT_FOLDER\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    vorel::registerEditorLibrary();
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
        return 1;

    for (const auto& state : states)
    {
        // A fresh processor per state keeps one state's settings out of the next, and every value
        // is set before the editor is created.
        vorel::VorelProcessor processor;
        processor.meters.numMainChannels.store (state.mainChannels);
        processor.options.uiScale.store (state.uiScale);
        setParameter (processor, "bypass", state.bypass);
        setParameter (processor, "revision", (float) state.revision);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        if (editor == nullptr)
            return 1;

        // Let the editor's timers and asynchronous updates settle before painting.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile (juce::String (state.name) + ".png");
        // The old file is deleted first because a FileOutputStream on an existing file appends to
        // it.
        file.deleteFile();
        juce::FileOutputStream out (file);

        // Short-circuits, so nothing is written when the stream failed to open.
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << "\n";
    }

    return 0;
}
