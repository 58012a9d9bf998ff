/*
 * Hands back the embedded label font's bytes, setting numBytes to their count.
 */
#include "LabelFont.h"

#include <VorelLabelFont.h>

namespace vorel
{

const void* labelFontData (std::size_t& numBytes) noexcept
{
    numBytes = (std::size_t) VorelLabelFont::LiberationSansBold_ttfSize;
    return VorelLabelFont::LiberationSansBold_ttf;
}

} // namespace vorel
