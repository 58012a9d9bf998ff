#pragma once

namespace vorel
{

/** The directory of everything compiled into the plug-in: 28 PNG pictures and 2 OpenType faces,
    in a fixed order that every search walks from first to last. An identifier is the file name
    with its dot written as an underscore ("vorel_knob_silver.png" -> "vorel_knob_silver_png"). */
constexpr int numEmbeddedResources = 30;

extern const char* const embeddedResourceIdentifiers[numEmbeddedResources];
extern const char* const embeddedResourceFileNames[numEmbeddedResources];

/** The bytes of the resource with this identifier and their count; null and 0 for a null or
    empty identifier or one that names no entry. Found by hash, and the identifier text is then
    compared too, so another text with the same hash finds nothing. */
const char* lookupEmbeddedResource (const char* identifier, int& numBytes) noexcept;

/** The file name that an identifier stands for, or null when no identifier equals the text. */
const char* embeddedResourceOriginalFileName (const char* identifier) noexcept;

/** The hash the directory files its identifiers under: h = 31 h + b over the bytes, each read as
    a signed 8-bit value, in 32-bit arithmetic with wrap-around. */
unsigned int embeddedResourceHash (const char* identifier) noexcept;

} // namespace vorel
