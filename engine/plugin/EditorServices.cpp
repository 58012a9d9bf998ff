/*
 * Keeps the editor library's two function pointers in process-wide atomics, so a registration made
 * on one thread is visible to later reads on another; both read as null until
 * registerEditorServices runs.
 */
#include "EditorServices.h"

#include <atomic>

namespace vorel
{

namespace
{
std::atomic<decltype (EditorServices::acquireImageCache)> acquireImageCacheHook { nullptr };
std::atomic<decltype (EditorServices::createEditor)> createEditorHook { nullptr };
} // namespace

void registerEditorServices (EditorServices services) noexcept
{
    acquireImageCacheHook.store (services.acquireImageCache);
    createEditorHook.store (services.createEditor);
}

EditorServices registeredEditorServices() noexcept
{
    return { acquireImageCacheHook.load(), createEditorHook.load() };
}

} // namespace vorel
