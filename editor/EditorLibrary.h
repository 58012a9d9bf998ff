#pragma once

namespace vorel
{

/** Connects the editor library to the engine: the image-cache hold and the editor factory.
    Called before any processor of the plug-in is created; calling it again changes nothing. */
void registerEditorLibrary() noexcept;

} // namespace vorel
