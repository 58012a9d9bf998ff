#include "InputFile.h"

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vorel::tools
{

std::optional<juce::String> readInputFile (const juce::File& file, InputAudio& result)
{
    const auto path = file.getFullPathName();

    if (file.isDirectory())
        return path + " is a folder, not an audio file";

    if (! file.existsAsFile())
        return path + " does not exist";

    // The readers take ownership of the stream they are given and do not check it for null.
    std::unique_ptr<juce::InputStream> stream = file.createInputStream();

    if (stream == nullptr)
        return "cannot open " + path + " for reading (permission denied?)";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        return path + " is not a WAV, AIFF, FLAC or Ogg Vorbis file";

    if (reader->numChannels < 1 || reader->lengthInSamples <= 0)
        return path + " holds no audio";

    // An uncompressed file cannot hold more frames than its bytes carry; a header that says so
    // would have the tool allocate, and render, audio that is not there.
    const auto isUncompressed = reader->getFormatName() == juce::WavAudioFormat().getFormatName()
                                || reader->getFormatName() == juce::AiffAudioFormat().getFormatName();
    const auto claimedBytes = (double) reader->lengthInSamples * reader->numChannels * (reader->bitsPerSample / 8.0);

    if (isUncompressed && claimedBytes > (double) file.getSize())
        return path + " claims " + juce::String (reader->lengthInSamples) + " frames but holds only "
               + juce::String (file.getSize()) + " bytes (a damaged or unfinished file)";

    if (reader->lengthInSamples > RenderOptions::maximumFrames)
        return path + " is longer than this tool holds (" + juce::String (RenderOptions::maximumFrames) + " frames)";

    if (! (reader->sampleRate >= RenderOptions::minimumRate && reader->sampleRate <= RenderOptions::maximumRate))
        return path + " is at " + juce::String (reader->sampleRate) + " Hz; the plug-in runs at "
               + juce::String (RenderOptions::minimumRate) + " to " + juce::String (RenderOptions::maximumRate) + " Hz";

    result.audio.setSize (2, (int) reader->lengthInSamples);
    result.audio.clear();

    if (! reader->read (&result.audio, 0, result.audio.getNumSamples(), 0, true, true))
        return "cannot read the audio of " + path;

    if (reader->numChannels == 1)
        result.audio.copyFrom (1, 0, result.audio, 0, 0, result.audio.getNumSamples());

    result.sampleRate = reader->sampleRate;
    return std::nullopt;
}

} // namespace vorel::tools
