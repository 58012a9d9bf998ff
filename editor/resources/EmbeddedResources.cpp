/*
 * Holds the directory of compiled-in resources as three parallel tables: identifiers, original
 * file names and the generated byte blocks. A search walks the identifier table, and the position
 * where it matches picks the entry in the other two tables, so all three must list the entries in
 * the same order. Every search is a plain linear scan over a fixed table with no stored index, so
 * no setup call is needed before the first lookup.
 */
#include "EmbeddedResources.h"

#include <VorelBinaryData.h>

#include <cstring>

namespace vorel
{

// Searched by both lookup functions below; a match at position i returns entry i of the file-name
// table or of the byte table.
const char* const embeddedResourceIdentifiers[numEmbeddedResources] = {
    "vorel_btn_down_png",
    "vorel_btn_up_png",
    "vorel_slot_bot_png",
    "vorel_slot_mid_png",
    "vorel_slot_top_png",
    "metapro_bold_otf",
    "metapro_normal_otf",
    "tavil_knob_white_png",
    "vorel_knob_silver_png",
    "dornak_lamp_green_png",
    "dornak_lamp_red_png",
    "dornak_rocker_png",
    "dornak_screw_hex_png",
    "vorel_lamp_orange_png",
    "vorel_panel_bg_narrow_png",
    "vorel_panel_bg_narrow_reva_png",
    "vorel_panel_bg_narrow_revae_png",
    "vorel_panel_bg_narrow_revf_png",
    "vorel_panel_bg_narrow_revh_png",
    "vorel_panel_bg_wide_png",
    "vorel_panel_bg_wide_reva_png",
    "vorel_panel_bg_wide_revae_png",
    "vorel_panel_bg_wide_revf_png",
    "vorel_panel_bg_wide_revh_png",
    "vorel_vu_bezel_png",
    "vorel_vu_bezel_real_png",
    "vorel_vu_face_off_png",
    "vorel_vu_face_on_png",
    "vorel_vu_face_real_off_png",
    "vorel_vu_face_real_on_png",
};

// Entry i is the file name of identifier i; the image cache matches requested picture names
// against this text, so it must equal the name the editor asks for, character for character.
const char* const embeddedResourceFileNames[numEmbeddedResources] = {
    "vorel_btn_down.png",
    "vorel_btn_up.png",
    "vorel_slot_bot.png",
    "vorel_slot_mid.png",
    "vorel_slot_top.png",
    "metapro_bold.otf",
    "metapro_normal.otf",
    "tavil_knob_white.png",
    "vorel_knob_silver.png",
    "dornak_lamp_green.png",
    "dornak_lamp_red.png",
    "dornak_rocker.png",
    "dornak_screw_hex.png",
    "vorel_lamp_orange.png",
    "vorel_panel_bg_narrow.png",
    "vorel_panel_bg_narrow_reva.png",
    "vorel_panel_bg_narrow_revae.png",
    "vorel_panel_bg_narrow_revf.png",
    "vorel_panel_bg_narrow_revh.png",
    "vorel_panel_bg_wide.png",
    "vorel_panel_bg_wide_reva.png",
    "vorel_panel_bg_wide_revae.png",
    "vorel_panel_bg_wide_revf.png",
    "vorel_panel_bg_wide_revh.png",
    "vorel_vu_bezel.png",
    "vorel_vu_bezel_real.png",
    "vorel_vu_face_off.png",
    "vorel_vu_face_on.png",
    "vorel_vu_face_real_off.png",
    "vorel_vu_face_real_on.png",
};

namespace
{
// A pointer into the generated data and its length; the bytes stay where they were compiled in and
// are never copied or freed here.
struct Bytes
{
    const char* data;
    // Handed back unchanged through lookupEmbeddedResource's numBytes.
    int size;
};

// The bytes of each entry, in the directory's order.
#define VOREL_RESOURCE(name)                                                                                                     \
    Bytes                                                                                                                        \
    {                                                                                                                            \
        VorelBinaryData::name, VorelBinaryData::name##Size                                                                       \
    }
// Built with the macro, so each pointer and its size come from one generated name and cannot be
// paired wrongly.
const Bytes resourceBytes[numEmbeddedResources] = {
    VOREL_RESOURCE (vorel_btn_down_png),
    VOREL_RESOURCE (vorel_btn_up_png),
    VOREL_RESOURCE (vorel_slot_bot_png),
    VOREL_RESOURCE (vorel_slot_mid_png),
    VOREL_RESOURCE (vorel_slot_top_png),
    VOREL_RESOURCE (metapro_bold_otf),
    VOREL_RESOURCE (metapro_normal_otf),
    VOREL_RESOURCE (tavil_knob_white_png),
    VOREL_RESOURCE (vorel_knob_silver_png),
    VOREL_RESOURCE (dornak_lamp_green_png),
    VOREL_RESOURCE (dornak_lamp_red_png),
    VOREL_RESOURCE (dornak_rocker_png),
    VOREL_RESOURCE (dornak_screw_hex_png),
    VOREL_RESOURCE (vorel_lamp_orange_png),
    VOREL_RESOURCE (vorel_panel_bg_narrow_png),
    VOREL_RESOURCE (vorel_panel_bg_narrow_reva_png),
    VOREL_RESOURCE (vorel_panel_bg_narrow_revae_png),
    VOREL_RESOURCE (vorel_panel_bg_narrow_revf_png),
    VOREL_RESOURCE (vorel_panel_bg_narrow_revh_png),
    VOREL_RESOURCE (vorel_panel_bg_wide_png),
    VOREL_RESOURCE (vorel_panel_bg_wide_reva_png),
    VOREL_RESOURCE (vorel_panel_bg_wide_revae_png),
    VOREL_RESOURCE (vorel_panel_bg_wide_revf_png),
    VOREL_RESOURCE (vorel_panel_bg_wide_revh_png),
    VOREL_RESOURCE (vorel_vu_bezel_png),
    VOREL_RESOURCE (vorel_vu_bezel_real_png),
    VOREL_RESOURCE (vorel_vu_face_off_png),
    VOREL_RESOURCE (vorel_vu_face_on_png),
    VOREL_RESOURCE (vorel_vu_face_real_off_png),
    VOREL_RESOURCE (vorel_vu_face_real_on_png),
};
#undef VOREL_RESOURCE
} // namespace

// Example: "ab" gives 31 × 97 + 98 = 3105. A byte of 0x80 or above counts as negative through the
// signed char cast and then wraps on conversion to unsigned, so the result does not depend on
// whether plain char is signed. An empty text hashes to 0.
unsigned int embeddedResourceHash (const char* identifier) noexcept
{
    unsigned int hash = 0;

    for (auto* p = identifier; *p != 0; ++p)
        hash = 31u * hash + (unsigned int) (int) (signed char) *p;

    return hash;
}

const char* lookupEmbeddedResource (const char* identifier, int& numBytes) noexcept
{
    // Cleared first, so every failing return below leaves the caller a count of 0.
    numBytes = 0;

    if (identifier == nullptr || *identifier == 0)
        return nullptr;

    // Hashed once here; each entry's hash is recomputed on every call, because no hash is stored.
    const auto hash = embeddedResourceHash (identifier);

    for (int i = 0; i < numEmbeddedResources; ++i)
    {
        // A hash alone would hand another text with the same hash this entry's bytes.
        if (embeddedResourceHash (embeddedResourceIdentifiers[i]) == hash
            && std::strcmp (embeddedResourceIdentifiers[i], identifier) == 0)
        {
            // The first matching entry wins.
            numBytes = resourceBytes[i].size;
            return resourceBytes[i].data;
        }
    }

    return nullptr;
}

const char* embeddedResourceOriginalFileName (const char* identifier) noexcept
{
    // Unlike lookupEmbeddedResource, an empty text is not turned away early; it simply matches
    // nothing, because no identifier is empty.
    if (identifier == nullptr)
        return nullptr;

    // Compares the text directly, with no hash step.
    for (int i = 0; i < numEmbeddedResources; ++i)
        if (std::strcmp (embeddedResourceIdentifiers[i], identifier) == 0)
            return embeddedResourceFileNames[i];

    return nullptr;
}

} // namespace vorel
