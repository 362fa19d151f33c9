/*
 * Keeps the latest caption of each stream under one mutex, with writers and readers passing ids
 * through the same normalization so that different spellings meet at one key.
 */
#include "runtime/media/providers/SourceProviderLiveCaptionStore.h"

#include "foundation/text/CodePointCase.h"

#include <utility>

namespace Orvex::Native::Runtime::Providers
{

std::wstring SourceProviderLiveCaptionStore::NormalizeStreamId(std::wstring id)
{
    std::wstring normalized = Core::Text::TrimLowerCodePoints(id);
    return normalized.empty() ? std::wstring(L"master") : normalized;
}

void SourceProviderLiveCaptionStore::Update(SourceProviderLiveCaptionSnapshot snapshot)
{
    snapshot.streamId = NormalizeStreamId(std::move(snapshot.streamId));
    std::lock_guard lock(mutex_);
    // Overwrites any number the caller set; numbering under the lock makes the sequence follow
    // storage order across all streams.
    snapshot.sequence = nextSequence_++;
    // Copied first, because the snapshot holding the id is moved from in the next statement.
    std::wstring key = snapshot.streamId;
    captions_.insert_or_assign(std::move(key), std::move(snapshot));
}

void SourceProviderLiveCaptionStore::Clear(const std::wstring& streamId)
{
    std::lock_guard lock(mutex_);
    // Leaves nextSequence_ alone, so a caption stored after a clear still gets a later number.
    captions_.erase(NormalizeStreamId(streamId));
}

bool SourceProviderLiveCaptionStore::TryGetLiveCaption(const std::wstring& streamId,
                                                       SourceProviderLiveCaptionSnapshot& out) const
{
    std::lock_guard lock(mutex_);
    const auto found = captions_.find(NormalizeStreamId(streamId));
    if (found == captions_.end())
    {
        return false;
    }
    out = found->second;
    return true;
}

} // namespace Orvex::Native::Runtime::Providers
