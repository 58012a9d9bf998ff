#include "EditorLibrary.h"
#include "VorelProcessor.h"

// The format clients create every instance through this function.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    vorel::registerEditorLibrary();
    return new vorel::VorelProcessor();
}
