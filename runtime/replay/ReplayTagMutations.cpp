/*
 * Carries out the tag changes of a catalog mutation: creating, renaming and deleting tags, and
 * setting the tags of a clip or a playlist item. ApplyTagOperation picks the handler, which edits
 * the passed catalog in place and answers with Changed and an id, or with Refused and an error
 * code. Events, clips and playlist items hold tags by name and not by id, so a rename or delete
 * also has to walk those lists through ForEachTagList, and setting names has to ensure that
 * matching tags exist. A name has to be unique only within its scope.
 */
#include "runtime/replay/ReplayCatalogMutationDetail.h"
#include "runtime/replay/ReplayCatalogText.h"

#include <algorithm>

namespace Orvex::Native::Replay::Detail
{
namespace
{

using Operation = ReplayCatalogMutationOperation;

// A rename passes the tag's own id as `except_id`, so that a new spelling of its present name does
// not collide with itself. With an empty `except_id`, no tag that has an id is left out.
bool NameTakenInScope(const ReplayCatalogSnapshot& catalog, std::wstring_view name, ReplayTagScope scope,
                      std::wstring_view except_id)
{
    return std::any_of(catalog.tags.begin(), catalog.tags.end(),
                       [&](const ReplayTagSnapshot& tag)
                       { return tag.scope == scope && tag.tag_id != except_id && ReplayNamesEqual(tag.name, name); });
}

// Every tag list that holds names of `scope`: events and their clips, or playlist items.
template <typename Visit> void ForEachTagList(ReplayCatalogSnapshot& catalog, ReplayTagScope scope, Visit visit)
{
    if (scope == ReplayTagScope::Event)
    {
        for (ReplayEventSnapshot& event : catalog.events)
        {
            visit(event.tags);
            for (ReplayClipSnapshot& clip : event.clips)
            {
                visit(clip.tags);
            }
        }
        return;
    }
    for (ReplayPlaylistSnapshot& playlist : catalog.playlists)
    {
        for (ReplayPlaylistItemSnapshot& item : playlist.items)
        {
            visit(item.tags);
        }
    }
}

// The pointer goes into catalog.tags and is good only until a tag is added or removed; nullptr
// means that no tag has the id.
ReplayTagSnapshot* FindTag(ReplayCatalogSnapshot& catalog, std::wstring_view tag_id)
{
    const auto found = std::find_if(catalog.tags.begin(), catalog.tags.end(),
                                    [&](const ReplayTagSnapshot& tag) { return tag.tag_id == tag_id; });
    return found == catalog.tags.end() ? nullptr : &*found;
}

OperationOutcome CreateTag(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.name.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.1c8565e70969f8bb");
    }
    if (NameTakenInScope(catalog, request.name, request.scope, {}))
    {
        return Refused(ReplayErrorCode::AlreadyExists, L"native.5c768aae1e25443f");
    }
    std::wstring id = GenerateReplayId(L"replay-tag");
    if (id.empty())
    {
        return Refused(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.8a0c86a307bc");
    }
    // The tag gets a copy of the id because the outcome returns it too.
    catalog.tags.push_back(ReplayTagSnapshot{id, request.name, request.scope});
    return Changed(std::move(id));
}

OperationOutcome UpdateTag(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.tag_id.empty() || request.name.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.058b1611b22e1efd");
    }
    ReplayTagSnapshot* tag = FindTag(catalog, request.tag_id);
    if (tag == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.d5346ad1c4523a09");
    }
    // A rename cannot move a tag to another scope: the lists that use its name belong to the
    // present one.
    if (tag->scope != request.scope)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.938b95924780f9f7");
    }
    if (NameTakenInScope(catalog, request.name, tag->scope, tag->tag_id))
    {
        return Refused(ReplayErrorCode::AlreadyExists, L"native.ReplayCatalog.74b47a6e42e8");
    }
    // A copy, since the next line overwrites the name that the lists below are still searched for.
    const std::wstring oldName = tag->name;
    tag->name = request.name;
    ForEachTagList(catalog, tag->scope,
                   [&](std::vector<std::wstring>& tags)
                   {
                       for (std::wstring& entry : tags)
                       {
                           if (ReplayNamesEqual(entry, oldName))
                           {
                               entry = request.name;
                           }
                       }
                       // The list goes through NormalizeTagNames again because its entries may
                       // have changed, and the new name may already have stood in it.
                       tags = NormalizeTagNames(tags);
                   });
    return Changed(request.tag_id);
}

OperationOutcome DeleteTag(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.tag_id.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.544a4dc6fc5a01ac");
    }
    ReplayTagSnapshot* tag = FindTag(catalog, request.tag_id);
    if (tag == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.ReplayCatalog.78359ce81e41");
    }
    // Copied because the erase below moves or destroys the element `tag` points to, while the id,
    // scope and name are needed during and after it.
    const ReplayTagSnapshot removed = *tag;
    std::erase_if(catalog.tags, [&](const ReplayTagSnapshot& entry) { return entry.tag_id == removed.tag_id; });
    ForEachTagList(
        catalog, removed.scope,
        [&](std::vector<std::wstring>& tags)
        { std::erase_if(tags, [&](const std::wstring& entry) { return ReplayNamesEqual(entry, removed.name); }); });
    return Changed(request.tag_id);
}

OperationOutcome SetClipTags(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    const FoundClip found = FindClip(catalog, request.clip_id);
    if (found.clip == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.1a02d2655b903e4f");
    }
    // The names are stored as the request gives them, and before the tags are ensured, so a
    // refusal further down leaves the new list in the passed catalog.
    found.clip->tags = request.tag_names;
    // Clip tags belong to the event scope, whatever request.scope says.
    if (!EnsureTagsExist(catalog, request.tag_names, ReplayTagScope::Event))
    {
        return Refused(ReplayErrorCode::OperationFailed, L"native.e297ede825c0b910");
    }
    return Changed(request.clip_id);
}

OperationOutcome SetPlaylistItemTags(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    ReplayPlaylistSnapshot* playlist = FindPlaylist(catalog, request.playlist_id);
    if (playlist == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.fb534b23ec2369fc");
    }
    // The item is looked up inside the named playlist only, so both ids have to fit together.
    const auto item =
        std::find_if(playlist->items.begin(), playlist->items.end(),
                     [&](const ReplayPlaylistItemSnapshot& entry) { return entry.item_id == request.item_id; });
    if (item == playlist->items.end())
    {
        return Refused(ReplayErrorCode::NotFound, L"native.53f742aba2b5902c");
    }
    item->tags = request.tag_names;
    if (!EnsureTagsExist(catalog, request.tag_names, ReplayTagScope::Playlist))
    {
        return Refused(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.ba70fc94d221");
    }
    return Changed(request.item_id);
}

} // namespace

OperationOutcome ApplyTagOperation(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    switch (request.operation)
    {
    case Operation::CreateTag:
        return CreateTag(catalog, request);
    case Operation::UpdateTag:
        return UpdateTag(catalog, request);
    case Operation::DeleteTag:
        return DeleteTag(catalog, request);
    case Operation::SetClipTags:
        return SetClipTags(catalog, request);
    // Takes every remaining operation, so only tag operations may be routed here.
    default:
        return SetPlaylistItemTags(catalog, request);
    }
}

} // namespace Orvex::Native::Replay::Detail
