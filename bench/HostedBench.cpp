// The hosted mode of vorel_bench: what a host pays per block and per frame for the built
// Vorel.vst3, beside a trivial pass-through plug-in built the same way (the same framework
// library, the same patched client) and hosted the same way, so that the host's and the client's
// floor can be taken out. Vorel's processor called directly is timed as well: hosted minus direct
// is what lies between the host's call and our processBlock.
//
// Every instance runs with its main buses only (stereo in and out, the sidechain off, as a host
// has it while nothing is routed to it), or with every bus as loaded (--buses all: Vorel's
// sidechain on and silent). Only the host's processBlock call is timed, on this thread; the
// signal is copied in between runs, untimed.

#include "HostedBench.h"

#include "VorelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <iomanip>
#include <iostream>
#include <memory>

namespace vorel::bench
{
namespace
{
using Clock = std::chrono::steady_clock;

juce::File bundleOf (const char* binary)
{
    // The binary is Name.vst3/Contents/x86_64-linux/Name.so; the bundle is three folders up.
    return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        std::cerr << "no VST3 class in " << bundle.getFullPathName() << "\n";
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);

    if (instance == nullptr)
        std::cerr << "could not load " << bundle.getFullPathName() << ": " << error << "\n";

    return instance;
}

juce::MemoryBlock vorelStateAt (int osMode)
{
    VorelProcessor source;
    source.options.osMode.store (osMode);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

/** Seconds spent inside processBlock over the whole signal in blocks of blockSize. */
double timeProcessBlock (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& signal, int blockSize)
{
    processor.prepareToPlay (48000.0, blockSize);

    const auto channels = juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> work (channels, signal.getNumSamples());
    work.clear();
    work.copyFrom (0, 0, signal, 0, 0, signal.getNumSamples());
    work.copyFrom (1, 0, signal, 1, 0, signal.getNumSamples());
    juce::MidiBuffer midi;
    double seconds = 0.0;

    for (int start = 0; start < work.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, work.getNumSamples() - start);
        juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), channels, start, length);

        const auto t0 = Clock::now();
        processor.processBlock (view, midi);
        seconds += std::chrono::duration<double> (Clock::now() - t0).count();
    }

    processor.releaseResources();
    return seconds;
}

struct Subject
{
    juce::String name;
    juce::AudioProcessor* processor;
    bool skipped = false; // left out by --only: its figures read 0
    std::vector<double> nsPerFrame {};
    double fixedNs = 0, frameNs = 0;
};

/** Least squares of the cost per frame against the reciprocal of the frames per block: the slope
    is the fixed cost of a block, the intercept the cost of a frame. (Fitting the time per block
    instead would let the largest blocks' noise decide the fixed cost.) */
void fit (Subject& subject, const std::vector<double>& framesPerBlock)
{
    const auto n = (double) framesPerBlock.size();
    double sx = 0, sy = 0, sxx = 0, sxy = 0;

    for (size_t i = 0; i < framesPerBlock.size(); ++i)
    {
        const auto x = 1.0 / framesPerBlock[i], y = subject.nsPerFrame[i];
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }

    const auto denominator = n * sxx - sx * sx;
    subject.fixedNs = denominator != 0 ? (n * sxy - sx * sy) / denominator : 0.0;
    subject.frameNs = (sy - subject.fixedNs * sx) / n;
}
} // namespace

bool restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* slot = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (slot == nullptr)
        return false;

    slot->deleteAllChildElements();
    slot->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock restored;
    juce::AudioProcessor::copyXmlToBinary (*xml, restored);
    plugin.setStateInformation (restored.getData(), (int) restored.getSize());
    return true;
}

int runHostedBench (const juce::AudioBuffer<float>& signal, int repeats, const std::vector<int>& blockSizes,
                    const juce::String& only, bool mainBusesOnly, const ReferenceTimer& reference,
                    const juce::String& againstBundle)
{
    auto vorel1x = loadBundle (bundleOf (VOREL_VST3_BINARY));
    auto vorel2x = loadBundle (bundleOf (VOREL_VST3_BINARY));
    auto trivial = loadBundle (bundleOf (VOREL_TRIVIAL_VST3_BINARY));
    const auto against = againstBundle.isNotEmpty();
    auto against1x = against ? loadBundle (juce::File (againstBundle)) : nullptr;
    auto against2x = against ? loadBundle (juce::File (againstBundle)) : nullptr;

    if (vorel1x == nullptr || vorel2x == nullptr || trivial == nullptr
        || (against && (against1x == nullptr || against2x == nullptr)))
        return 1;

    if (! restoreComponentState (*vorel1x, vorelStateAt (0)) || ! restoreComponentState (*vorel2x, vorelStateAt (1))
        || (against
            && (! restoreComponentState (*against1x, vorelStateAt (0))
                || ! restoreComponentState (*against2x, vorelStateAt (1)))))
    {
        std::cerr << "a hosted Vorel took no state\n";
        return 1;
    }

    VorelProcessor direct1x, direct2x;
    direct1x.options.osMode.store (0);
    direct2x.options.osMode.store (1);

    std::vector<Subject> subjects { { "Vorel 1x", vorel1x.get() },
                                    { "Vorel 2x", vorel2x.get() },
                                    { "trivial", trivial.get() },
                                    { "Vorel 1x direct", &direct1x },
                                    { "Vorel 2x direct", &direct2x } };

    // Another build of the bundle beside this one (before and after a change, in one run).
    if (against)
    {
        subjects.push_back ({ "against 1x", against1x.get() });
        subjects.push_back ({ "against 2x", against2x.get() });
    }

    for (auto& subject : subjects)
    {
        if (mainBusesOnly)
            subject.processor->disableNonMainBuses();

        subject.skipped = only.isNotEmpty() && ! subject.name.contains (only);
    }

    const auto frames = (double) signal.getNumSamples();
    std::vector<double> framesPerBlock, referenceNs;

    std::cout << "Through the framework's VST3 host, "
              << (mainBusesOnly ? "main buses only" : "every bus as loaded (a silent sidechain)") << ", " << frames / 48000.0
              << " s of stereo music-like signal at 48 kHz, best of " << repeats << "; processBlock timed on one thread\n"
              << "(direct: VorelProcessor::processBlock called in this process, without host or client)\n\n"
              << "ns per frame (x reference loop at the same block size)\n  " << std::left << std::setw (7) << "block"
              << std::right << std::setw (10) << "reference";

    for (const auto& subject : subjects)
        std::cout << std::setw (22) << subject.name;

    std::cout << std::setw (16) << "1x - trivial" << std::setw (16) << "2x - trivial"
              << "\n";

    // The repeats go round every block size and subject in turn, each cell keeping its best: the
    // machine's speed drifts over a run, and timing all repeats of one block size together would
    // put that drift between the block sizes the figures below compare.
    for (const auto blockSize : blockSizes)
    {
        const auto blocks = std::ceil (frames / blockSize);
        framesPerBlock.push_back (frames / blocks);
    }

    for (auto& subject : subjects)
        subject.nsPerFrame.assign (blockSizes.size(), subject.skipped ? 0.0 : 1e30);

    for (int r = 0; r < repeats; ++r)
        for (size_t b = 0; b < blockSizes.size(); ++b)
            for (auto& subject : subjects)
                if (! subject.skipped)
                    subject.nsPerFrame[b] = juce::jmin (
                        subject.nsPerFrame[b], timeProcessBlock (*subject.processor, signal, blockSizes[b]) * 1e9 / frames);

    for (size_t b = 0; b < blockSizes.size(); ++b)
    {
        referenceNs.push_back (reference (blockSizes[b]) * 1e9 / frames);

        std::cout << "  " << std::left << std::setw (7) << blockSizes[b] << std::right << std::fixed << std::setprecision (2)
                  << std::setw (10) << referenceNs.back();

        for (auto& subject : subjects)
            std::cout << std::setw (12) << subject.nsPerFrame[b] << " (" << std::setw (6)
                      << subject.nsPerFrame[b] / referenceNs.back() << ")";

        std::cout << std::setw (16) << subjects[0].nsPerFrame[b] - subjects[2].nsPerFrame[b] << std::setw (16)
                  << subjects[1].nsPerFrame[b] - subjects[2].nsPerFrame[b] << "\n";
    }

    if (blockSizes.size() < 2)
        return 0;

    // The reference loop has next to no cost per block; its cost per frame at the largest block is
    // the unit of both columns below (a fixed cost is so given in reference frames).
    const auto unit = referenceNs.back();
    std::cout << "\nfitted over the block sizes: ns per frame = per-frame + fixed / frames per block (reference loop " << unit
              << " ns/frame)\n  " << std::left << std::setw (26) << "" << std::right << std::setw (12) << "fixed ns"
              << std::setw (14) << "x ref frame" << std::setw (14) << "ns/frame" << std::setw (14) << "x reference"
              << "\n";

    for (auto& subject : subjects)
        fit (subject, framesPerBlock);

    const auto printRow = [&] (const juce::String& name, double fixedNs, double frameNs)
    {
        std::cout << "  " << std::left << std::setw (26) << name << std::right << std::fixed << std::setprecision (1)
                  << std::setw (12) << fixedNs << std::setprecision (2) << std::setw (14) << fixedNs / unit << std::setw (14)
                  << frameNs << std::setw (14) << frameNs / unit << "\n";
    };

    for (const auto& subject : subjects)
        printRow (subject.name, subject.fixedNs, subject.frameNs);

    printRow ("Vorel 1x - trivial", subjects[0].fixedNs - subjects[2].fixedNs, subjects[0].frameNs - subjects[2].frameNs);
    printRow ("Vorel 2x - trivial", subjects[1].fixedNs - subjects[2].fixedNs, subjects[1].frameNs - subjects[2].frameNs);
    printRow ("Vorel 1x hosted - direct", subjects[0].fixedNs - subjects[3].fixedNs, subjects[0].frameNs - subjects[3].frameNs);
    printRow ("Vorel 2x hosted - direct", subjects[1].fixedNs - subjects[4].fixedNs, subjects[1].frameNs - subjects[4].frameNs);

    if (against)
    {
        printRow ("against 1x - trivial", subjects[5].fixedNs - subjects[2].fixedNs, subjects[5].frameNs - subjects[2].frameNs);
        printRow ("against 2x - trivial", subjects[6].fixedNs - subjects[2].fixedNs, subjects[6].frameNs - subjects[2].frameNs);
    }

    // The targets read per frame: block 32 against block 512, each less the trivial plug-in.
    const auto at = [&] (int blockSize)
    { return (int) (std::find (blockSizes.begin(), blockSizes.end(), blockSize) - blockSizes.begin()); };
    if (const auto i32 = at (32), i512 = at (512); i32 < (int) blockSizes.size() && i512 < (int) blockSizes.size())
    {
        std::cout << "\nown cost per frame, block 32 / block 512 (each less the trivial plug-in):";
        for (int s : against ? std::vector<int> { 0, 1, 5, 6 } : std::vector<int> { 0, 1 })
            std::cout << " " << subjects[(size_t) s].name << " "
                      << (subjects[(size_t) s].nsPerFrame[(size_t) i32] - subjects[2].nsPerFrame[(size_t) i32])
                             / (subjects[(size_t) s].nsPerFrame[(size_t) i512] - subjects[2].nsPerFrame[(size_t) i512]);
        std::cout << "\n";
    }

    return 0;
}

} // namespace vorel::bench
