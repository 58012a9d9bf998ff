#pragma once

#include <cstddef>

namespace vorel
{

/** The bytes of the bold sans the power-rail labels are set in (a TrueType face kept apart from
    the resource directory, so the editor's own font scan never sees it). */
const void* labelFontData (std::size_t& numBytes) noexcept;

} // namespace vorel
