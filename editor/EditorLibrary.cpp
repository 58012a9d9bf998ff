/*
 * Registers two callbacks with the engine: one hands out the shared filmstrip cache as an untyped
 * shared pointer, and the other prefetches a processor's pictures before building its editor.
 */
#include "EditorLibrary.h"

#include "EditorServices.h"
#include "VorelEditor.h"
#include "resources/FilmstripCache.h"

namespace vorel
{

void registerEditorLibrary() noexcept
{
    registerEditorServices ({ [] { return std::shared_ptr<void> (getSharedFilmstripCache()); },
                              [] (VorelProcessor& p) -> juce::AudioProcessorEditor*
                              {
                                  VorelEditor::prefetchPictures (p);
                                  return new VorelEditor (p);
                              } });
}

} // namespace vorel
