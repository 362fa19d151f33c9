/*
 * Sets up the image cache's state and gives locked access to its figures and to emptying it.
 */
#include "runtime/motion/session/MotionImageCaches.h"

#include <utility>

namespace Orvex::Native::Motion::Sources
{

MotionImageAssetCache::MotionImageAssetCache(MotionImageDecoder decoder)
    : state_(std::make_unique<State>()), decoder_(std::move(decoder))
{
}

MotionImageAssetCacheDiagnostics MotionImageAssetCache::DiagnosticsSnapshot() const
{
    // Held for the whole copy, so the figures belong to one moment and Bytes matches Entries.
    std::lock_guard lock(state_->Mutex);
    MotionImageAssetCacheDiagnostics figures;
    figures.Hits = state_->Hits;
    figures.Misses = state_->Misses;
    figures.Evictions = state_->Evictions;
    figures.Oversized = state_->Oversized;
    figures.Entries = state_->Entries.size();
    figures.Bytes = state_->Bytes;
    figures.PeakBytes = state_->PeakBytes;
    return figures;
}

void MotionImageAssetCache::Clear()
{
    std::lock_guard lock(state_->Mutex);
    // Frames already handed out stay alive through their callers' shared pointers.
    state_->Entries.clear();
    state_->Bytes = 0;
}

} // namespace Orvex::Native::Motion::Sources
