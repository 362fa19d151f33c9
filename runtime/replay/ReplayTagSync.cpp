/*
 * Works out the differences between a tag text and the tags of one scope, then applies them as
 * mutations to a copy of the catalog. Names are matched by their lowered form, while the exact
 * spelling decides whether a match still needs a rename. With the tags goal and Foul and the text
 * "Goal, Save", Foul is deleted, goal is renamed and Save is created, in that order. The copy
 * replaces the caller's catalog only after the last change has succeeded.
 */
#include "runtime/replay/ReplayTagSync.h"

#include "foundation/text/CodePointCase.h"
#include "runtime/replay/ReplayCatalogMutation.h"
#include "runtime/replay/ReplayTagFiles.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

// Owns its strings; tagId stays empty for a create and name for a delete.
struct TagChange
{
    ReplayCatalogMutationOperation operation;
    std::wstring tagId;
    std::wstring name;
};

} // namespace

ReplayResult SyncReplayCatalogTags(ReplayCatalogSnapshot& catalog, ReplayTagScope scope, std::wstring_view text)
{
    std::vector<std::wstring> desired;
    std::set<std::wstring> desiredLowered;
    AddTagsFromText(desired, desiredLowered, text);

    // These pointers go into catalog.tags, which is not modified before the final assignment.
    std::vector<const ReplayTagSnapshot*> existing;
    for (const ReplayTagSnapshot& tag : catalog.tags)
    {
        if (tag.scope == scope)
        {
            existing.push_back(&tag);
        }
    }

    // Decided on the catalog as it came in, applied afterwards.
    std::vector<TagChange> changes;
    for (const ReplayTagSnapshot* tag : existing)
    {
        // A text without tags names nothing, so each tag of the scope is deleted.
        if (!desiredLowered.contains(Core::Text::LowerCodePoints(tag->name)))
        {
            changes.push_back({ReplayCatalogMutationOperation::DeleteTag, tag->tag_id, {}});
        }
    }
    for (const std::wstring& name : desired)
    {
        const std::wstring lowered = Core::Text::LowerCodePoints(name);
        const ReplayTagSnapshot* match = nullptr;
        for (const ReplayTagSnapshot* tag : existing)
        {
            if (Core::Text::LowerCodePoints(tag->name) == lowered)
            {
                match = tag;
                break;
            }
        }
        if (match == nullptr)
        {
            changes.push_back({ReplayCatalogMutationOperation::CreateTag, {}, name});
        }
        else if (match->name != name)
        {
            changes.push_back({ReplayCatalogMutationOperation::UpdateTag, match->tag_id, name});
        }
    }

    ReplayCatalogSnapshot working = catalog;
    for (TagChange& change : changes)
    {
        ReplayCatalogMutationRequest request;
        request.session_directory = working.session_directory;
        request.operation = change.operation;
        request.scope = scope;
        request.tag_id = std::move(change.tagId);
        request.name = std::move(change.name);
        // Each request builds on the catalog the one before returned, so `working` is refilled
        // below before the next round.
        ReplayCatalogMutationResult mutated = MutateReplayCatalog(std::move(working), std::move(request));
        if (mutated.result.Failed())
        {
            return mutated.result;
        }
        working = std::move(mutated.catalog);
    }
    catalog = std::move(working);
    return OkReplayResult();
}

} // namespace Orvex::Native::Replay
