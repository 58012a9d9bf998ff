// vorel_generate_resources: draws every picture the editor embeds, deterministically, at the pixel
// sizes, frame counts and transparency the editor's code relies on.
//
//   vorel_generate_resources FONT_FOLDER OUTPUT_FOLDER [CONTACT_SHEET.png]
//
// FONT_FOLDER holds metapro_normal.otf and metapro_bold.otf (the texts printed on the pictures
// are set in the product's own faces). The pictures are committed in resources/; see
// docs/resources.md for when and how to run this again.

#include "FramedPngWriter.h"
#include "Painters.h"

#include <iostream>

namespace
{
using namespace vorel::art;

juce::Typeface::Ptr loadFace (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// Film strips are written so that the editor can decode one frame without the others; the other
// pictures, decoded whole when first drawn, with the row filters that decode fastest.
bool writePng (const juce::Image& image, const juce::File& file, int stripFrames = 0)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    const auto written =
        out.openedOk()
        && (stripFrames > 0 ? writeFramedPng (image, stripFrames, out)
                            : writeFramedPng (image, 1, out, true) || juce::PNGImageFormat().writeImageToStream (image, out));
    out.flush();
    return written && out.getStatus().wasOk();
}

int stripFramesOf (const juce::String& name)
{
    if (name.contains ("_knob_"))
        return knobFrames;

    return name.contains ("_lamp_") ? lampFrames : 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: vorel_generate_resources FONT_FOLDER OUTPUT_FOLDER [CONTACT_SHEET.png]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File fonts (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const Faces faces { loadFace (fonts.getChildFile ("metapro_normal.otf")),
                        loadFace (fonts.getChildFile ("metapro_bold.otf")) };

    if (faces.regular == nullptr || faces.bold == nullptr || ! output.createDirectory())
    {
        std::cerr << "cannot read the fonts in " << fonts.getFullPathName() << " or create " << output.getFullPathName() << "\n";
        return 1;
    }

    const char* panelSuffix[] = { "_reva", "_revae", "", "_revf", "_revh" };
    std::vector<std::pair<juce::String, std::function<juce::Image()>>> jobs {
        { "vorel_btn_down.png", [] { return paintBankButton (true); } },
        { "vorel_btn_up.png", [] { return paintBankButton (false); } },
        { "vorel_slot_bot.png", [] { return paintSlotSlice (SlotSlice::bottom); } },
        { "vorel_slot_mid.png", [] { return paintSlotSlice (SlotSlice::middle); } },
        { "vorel_slot_top.png", [] { return paintSlotSlice (SlotSlice::top); } },
        { "tavil_knob_white.png", paintWhiteKnobStrip },
        { "vorel_knob_silver.png", paintSilverKnobStrip },
        { "dornak_lamp_green.png", [] { return paintLampStrip (LampKind::railGreen); } },
        { "dornak_lamp_red.png", [] { return paintLampStrip (LampKind::railRed); } },
        { "dornak_rocker.png", [&] { return paintRocker (faces); } },
        { "dornak_screw_hex.png", paintScrewHead },
        { "vorel_lamp_orange.png", [] { return paintLampStrip (LampKind::limitOrange); } },
    };

    for (auto wide : { false, true })
        for (int revision : { 2, 0, 1, 3, 4 })
            jobs.push_back ({ juce::String ("vorel_panel_bg_") + (wide ? "wide" : "narrow") + panelSuffix[revision] + ".png",
                              [&, revision, wide] { return paintPanel (revision, wide, faces); } });

    jobs.push_back ({ "vorel_vu_bezel.png", [] { return paintVuBezel (550); } });
    jobs.push_back ({ "vorel_vu_bezel_real.png", [] { return paintVuBezel (800); } });
    jobs.push_back ({ "vorel_vu_face_off.png", [&] { return paintVuFace (470, 300, false, faces); } });
    jobs.push_back ({ "vorel_vu_face_on.png", [&] { return paintVuFace (470, 300, true, faces); } });
    jobs.push_back ({ "vorel_vu_face_real_off.png", [&] { return paintVuFace (675, 431, false, faces); } });
    jobs.push_back ({ "vorel_vu_face_real_on.png", [&] { return paintVuFace (675, 431, true, faces); } });

    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (auto& [name, paint] : jobs)
    {
        const auto began = juce::Time::getMillisecondCounterHiRes();
        const auto file = output.getChildFile (name);

        if (! writePng (paint(), file, stripFramesOf (name)))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << name << ": " << file.getSize() << " bytes, "
                  << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - began) << " ms\n";
    }

    std::cout << "all pictures: " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - start) << " ms\n";

    if (argc > 3)
    {
        // The sheet, and each revision's strip at the largest window scale (2.5 pixels a unit).
        const auto sheet = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        if (! writePng (paintContactSheet (output, faces), sheet))
            return 1;

        for (int revision = 0; revision < 5; ++revision)
            if (! writePng (
                    paintPreviewAtScale (output, revision, 2.5f, faces),
                    sheet.getSiblingFile (sheet.getFileNameWithoutExtension() + "-rev" + juce::String (revision) + ".png")))
                return 1;
    }

    return 0;
}
