#pragma once

// What the operation families of MutateReplayCatalog share. Each operation works on
// the catalog in place (a private copy) and reports a failure through the result.

#include "runtime/replay/ReplayCatalogMutation.h"

#include <string>
#include <string_view>

namespace Orvex::Native::Replay::Detail
{

// The outcome of one operation: success with the changed entity's id, or a failure.
struct OperationOutcome
{
    ReplayResult result;
    std::wstring entity_id;
};

inline OperationOutcome Changed(std::wstring entity_id)
{
    return OperationOutcome{OkReplayResult(), std::move(entity_id)};
}

inline OperationOutcome Refused(ReplayErrorCode code, std::wstring_view key)
{
    return OperationOutcome{MakeLocalizedReplayResult(code, key), {}};
}

std::wstring NormalizeMetadataText(std::wstring_view text);
std::wstring NormalizeNamedEntity(std::wstring_view text, std::wstring_view prefix, std::uint32_t number);
std::wstring NormalizeTabName(std::wstring_view text, std::wstring_view prefix, std::uint32_t number);

struct FoundClip
{
    ReplayEventSnapshot* event = nullptr;
    ReplayClipSnapshot* clip = nullptr;
};
FoundClip FindClip(ReplayCatalogSnapshot& catalog, std::wstring_view clip_id);

ReplayEventSnapshot* FindEvent(ReplayCatalogSnapshot& catalog, std::wstring_view event_id);
ReplayPlaylistSnapshot* FindPlaylist(ReplayCatalogSnapshot& catalog, std::wstring_view playlist_id);

void NormalizePlaylistItemOrders(ReplayPlaylistSnapshot& playlist);

// Adds the names the vocabulary of `scope` lacks; false when an id could not be made.
bool EnsureTagsExist(ReplayCatalogSnapshot& catalog, const std::vector<std::wstring>& names, ReplayTagScope scope);

OperationOutcome ApplyTagOperation(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request);
OperationOutcome ApplyEventOperation(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request);
OperationOutcome ApplyPlaylistOperation(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request);

} // namespace Orvex::Native::Replay::Detail
