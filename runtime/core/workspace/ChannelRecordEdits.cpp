/*
 * Creates, updates, deletes and moves overlay and underlay channels in the session's domain state.
 * The public methods pick the record vector and the text table of their kind and leave the common
 * work to templates that run on either record type. The two create methods hold the state lock and
 * mutation guard themselves, while the others pass a lambda to RunEdit. An edit checks its input,
 * changes the channel and any scene assignments of its letter, and ends in ValidateState. Creating
 * counts on display orders within a collection being 0, 1, 2, ..., so deletes renumber what is
 * left.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>

// The overlay and underlay channels of a collection: one design for both kinds, keyed
// by a one-character channel letter that the scene assignments name. Every channel owns
// one designer layer, which the layer upkeep makes and drops.
namespace Orvex::Native::Core
{
namespace
{

// The strings in which the two kinds differ. Both tables below fill it by position, so a new field
// needs its text at the same place in both; swapped entries would still compile, as the fields
// share one type.
struct ChannelKindTexts
{
    // Handed to NewDomainId when a channel of this kind is created.
    const wchar_t* prefix;
    // Names the field to RequireNonEmpty; unlike the entries below it is a label and not a whole
    // message.
    const wchar_t* nameLabel;
    const wchar_t* collectionMissing;
    const wchar_t* nameTaken;
    const wchar_t* letterTaken;
    const wchar_t* idFailed;
    const wchar_t* missingForUpdate;
    const wchar_t* missingForDelete;
    const wchar_t* missingForMove;
    // Used by RemoveChannel, which keeps at least one channel of each kind in a collection that
    // has any.
    const wchar_t* lastOne;
};

constexpr ChannelKindTexts kOverlayTexts{
    L"och",
    L"overlayChannel.name",
    L"Core overlay channel collection was not found for create.",
    L"Core overlay channel name is already used in this collection.",
    L"Core overlay channel id is already used in this collection.",
    L"Core domain could not generate an overlay channel id.",
    L"Core overlay channel was not found for update.",
    L"Core overlay channel was not found for delete.",
    L"Core overlay channel was not found for move.",
    L"Core cannot delete the last overlay channel in a collection.",
};

constexpr ChannelKindTexts kUnderlayTexts{
    L"uch",
    L"underlayChannel.name",
    L"Core underlay channel collection was not found for create.",
    L"Core underlay channel name is already used in this collection.",
    L"Core underlay channel id is already used in this collection.",
    L"Core domain could not generate an underlay channel id.",
    L"Core underlay channel was not found for update.",
    L"Core underlay channel was not found for delete.",
    L"Core underlay channel was not found for move.",
    L"Core cannot delete the last underlay channel in a collection.",
};

// The name trimmed; the fallback when nothing is left.
std::wstring NormalizeChannelDisplayName(std::wstring_view name, std::wstring_view fallback)
{
    // The trimmed view refers to the caller's text, so the result is copied into a string of its
    // own.
    const std::wstring_view trimmed = TrimWhitespaceView(name);
    return std::wstring(trimmed.empty() ? fallback : trimmed);
}

// Compares names without regard to case and only within one collection, so "Main" and "main" clash
// there but may stand in two different collections. Update passes the channel's own id as
// `excludedId`; otherwise saving a channel under its present name would be refused as a duplicate.
template <typename Channel>
bool ChannelNameExists(const std::vector<Channel>& channels, std::wstring_view collectionId, std::wstring_view name,
                       std::wstring_view excludedId)
{
    return std::any_of(channels.begin(), channels.end(),
                       [&](const Channel& channel)
                       {
                           return channel.collection_id == collectionId && channel.id != excludedId &&
                                  EqualIgnoreCase(channel.name, name);
                       });
}

bool UnderlayChannelNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name,
                               std::wstring_view excludedId)
{
    return ChannelNameExists(snapshot.underlay_channels, collectionId, name, excludedId);
}

bool OverlayChannelNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name,
                              std::wstring_view excludedId)
{
    return ChannelNameExists(snapshot.overlay_channels, collectionId, name, excludedId);
}

// Counts the collection's channels of one kind. With orders 0, 1, 2 the count 3 is the next free
// order, which holds only while the numbering has no gaps. RemoveChannel also uses it as a plain
// count.
template <typename Channel>
std::int64_t NextChannelOrder(const std::vector<Channel>& channels, std::wstring_view collectionId)
{
    return static_cast<std::int64_t>(std::count_if(channels.begin(), channels.end(), [&](const Channel& channel)
                                                   { return channel.collection_id == collectionId; }));
}

std::int64_t NextUnderlayChannelOrder(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    return NextChannelOrder(snapshot.underlay_channels, collectionId);
}

// Returns a pointer into the vector, or null when no record has the id. The pointer goes stale
// once the vector grows, and after an erase it may refer to another record, so callers copy what
// they need before such a step.
template <typename Channel> Channel* FindChannel(std::vector<Channel>& channels, std::wstring_view id)
{
    const auto found =
        std::find_if(channels.begin(), channels.end(), [&](const Channel& channel) { return channel.id == id; });
    return found == channels.end() ? nullptr : &*found;
}

// What both kinds check of a name and a letter: the trimmed name, the normalised letter,
// then (overlay only) the type; `out` takes the normalised values.
struct ChannelInput
{
    std::wstring name;
    std::wstring letter;
};

// Checks the name before the letter, so when both are bad the caller gets the failure for the
// name. Values already written to `out` mean nothing after a failure. Uniqueness is left to the
// callers, which know the collection and the channel to leave out.
CoreResult NormalizeChannelInput(const ChannelKindTexts& texts, std::wstring_view name, std::wstring_view letter,
                                 ChannelInput& out)
{
    // The name is trimmed before the check and stored in that form, so the later duplicate test
    // compares the same text that ends up in the record.
    out.name = NormalizeChannelDisplayName(name, L"");
    if (CoreResult result = WorkspaceSession::RequireNonEmpty(out.name, texts.nameLabel); result.Failed())
    {
        return result;
    }
    return NormalizeSceneChannelId(letter, out.letter);
}

// The collection's assignments of the old letter (ignoring case) name the new one.
void RepointAssignments(std::vector<SceneChannelAssignmentRecord>& assignments, std::wstring_view collectionId,
                        std::wstring_view oldLetter, const std::wstring& newLetter)
{
    // Assignments refer to a channel by collection and letter and not by its id, so a letter
    // change that skipped this loop would leave them pointing at a letter no channel has. The same
    // letter in another collection belongs to another channel and is left alone.
    for (SceneChannelAssignmentRecord& assignment : assignments)
    {
        if (assignment.collection_id == collectionId && EqualIgnoreCase(assignment.channel_id, oldLetter))
        {
            assignment.channel_id = newLetter;
        }
    }
}

// Matches as RepointAssignments does, by collection and by letter without regard to case, so an
// assignment that stores the letter in the other case goes too.
void RemoveAssignments(std::vector<SceneChannelAssignmentRecord>& assignments, std::wstring_view collectionId,
                       std::wstring_view letter)
{
    std::erase_if(assignments, [&](const SceneChannelAssignmentRecord& assignment)
                  { return assignment.collection_id == collectionId && EqualIgnoreCase(assignment.channel_id, letter); });
}

// Removes the channel of `id` with the collection's assignments of its letter, refusing
// the collection's last channel of the kind; `collectionId` names the channel's collection.
template <typename Channel>
CoreResult RemoveChannel(std::vector<Channel>& channels, std::vector<SceneChannelAssignmentRecord>& assignments,
                         const ChannelKindTexts& texts, std::wstring_view id, std::wstring& collectionId)
{
    const Channel* channel = FindChannel(channels, id);
    if (channel == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, texts.missingForDelete);
    }
    // Tested before anything is changed, so a refusal leaves both vectors as they were. The count
    // covers one kind only: a collection with one overlay and three underlay channels still
    // refuses to lose the overlay.
    if (NextChannelOrder(channels, channel->collection_id) <= 1)
    {
        return CoreFailure(CoreErrorCode::InvalidState, texts.lastOne);
    }
    // The collection id and the letter are copied out before the erase, because afterwards
    // `channel` refers to the record that moved into its place or to the end of the vector.
    collectionId = channel->collection_id;
    const std::wstring letter = channel->channel_id;
    // The pointer is turned back into an index for the erase: a channel two records after data()
    // gives begin() + 2.
    channels.erase(channels.begin() + (channel - channels.data()));
    RemoveAssignments(assignments, collectionId, letter);
    return CoreOk();
}

// Moves the channel within the collection's channels of its kind, which are already
// numbered 0, 1, 2, ..., and numbers them again.
template <typename Channel>
void MoveChannel(std::vector<Channel>& channels, const std::wstring& collectionId, std::wstring_view id,
                 DomainMoveKind move)
{
    // Sorting pointers leaves the records where they are in the vector; a move changes nothing but
    // display_order values.
    std::vector<Channel*> sequence;
    for (Channel& channel : channels)
    {
        if (channel.collection_id == collectionId)
        {
            sequence.push_back(&channel);
        }
    }
    // std::sort gives no fixed order to equal keys, so the callers renumber the collection first
    // to make the orders distinct.
    std::sort(sequence.begin(), sequence.end(),
              [](const Channel* left, const Channel* right) { return left->display_order < right->display_order; });
    // The id must belong to a channel of this collection, because `found` is dereferenced below
    // without a test. Both callers look the channel up first and pass its own collection id.
    const auto found =
        std::find_if(sequence.begin(), sequence.end(), [&](const Channel* channel) { return channel->id == id; });
    const auto position = static_cast<std::size_t>(found - sequence.begin());
    // `target` is an index into the finished sequence. Take A, B, C, D with B at position 1 and a
    // target of 2: erasing B gives A, C, D, and inserting at 2 gives A, C, B, D. The target must
    // therefore be at most size - 1.
    const std::size_t target = MovedPosition(position, sequence.size(), move);
    Channel* moved = *found;
    sequence.erase(found);
    sequence.insert(sequence.begin() + static_cast<std::ptrdiff_t>(target), moved);
    // Every channel of the sequence gets its index as its order, so the numbering stays without
    // gaps whichever way the channel went.
    for (std::size_t k = 0; k < sequence.size(); ++k)
    {
        sequence[k]->display_order = static_cast<std::int64_t>(k);
    }
}

} // namespace

// Checks the collection, name, letter, type and uniqueness in that order before it touches `out`
// or the channel vector. `out` is filled before the layer step and the validation, so a caller
// must go by the result and not by whether `out` holds an id.
CoreResult WorkspaceSession::CreateOverlayChannel(std::wstring_view collectionId, std::wstring_view name,
                                                  std::wstring_view channelId, std::int32_t overlayType,
                                                  OverlayChannelRecord& out)
{
    // The lock is declared before the guard, so the guard is destroyed first and finishes its work
    // while the state is still locked.
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    const ChannelKindTexts& texts = kOverlayTexts;
    if (!CollectionExists(state_, collectionId))
    {
        return CoreFailure(CoreErrorCode::NotFound, texts.collectionMissing);
    }
    ChannelInput input;
    if (CoreResult result = NormalizeChannelInput(texts, name, channelId, input); result.Failed())
    {
        return result;
    }
    // Runs after the normalisation because it is given the trimmed name along with the type.
    if (CoreResult result = ValidateOverlayChannelType(overlayType, input.name); result.Failed())
    {
        return result;
    }
    if (OverlayChannelNameExists(state_, collectionId, input.name, L""))
    {
        return CoreFailure(CoreErrorCode::InvalidState, texts.nameTaken);
    }
    // Compares the normalised letter, the form in which it will be stored, and not the text the
    // caller passed.
    if (OverlayChannelExists(state_, collectionId, input.letter, L""))
    {
        return CoreFailure(CoreErrorCode::InvalidState, texts.letterTaken);
    }
    // Reset first, so that nothing from an earlier use of the caller's record gets into the new
    // channel.
    out = OverlayChannelRecord{};
    out.id = NewDomainId(texts.prefix);
    if (out.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, texts.idFailed);
    }
    out.collection_id = std::wstring(collectionId);
    out.name = input.name;
    out.channel_id = input.letter;
    out.overlay_type = overlayType;
    // Must be read before the push_back: with two channels numbered 0 and 1 the new one gets 2,
    // whereas counting after the push would give 3 and leave a gap.
    out.display_order = NextChannelOrder(state_.overlay_channels, collectionId);
    state_.overlay_channels.push_back(out);
    // The new channel needs its designer layer, and making it before ValidateState lets the
    // validation see the finished edit. A failure here returns with the guard uncommitted.
    if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
    {
        return result;
    }
    CoreResult result = ValidateState();
    // The only path that commits; each earlier return and a failed validation leave the guard
    // uncommitted.
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

// Follows CreateOverlayChannel step by step on the underlay vector. An underlay channel carries
// the `willOwnOverlay` flag instead of a type, and the flag is stored as given, so there is no
// type check.
CoreResult WorkspaceSession::CreateUnderlayChannel(std::wstring_view collectionId, std::wstring_view name,
                                                   std::wstring_view channelId, bool willOwnOverlay,
                                                   UnderlayChannelRecord& out)
{
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    const ChannelKindTexts& texts = kUnderlayTexts;
    if (!CollectionExists(state_, collectionId))
    {
        return CoreFailure(CoreErrorCode::NotFound, texts.collectionMissing);
    }
    ChannelInput input;
    if (CoreResult result = NormalizeChannelInput(texts, name, channelId, input); result.Failed())
    {
        return result;
    }
    // Only underlay channels are searched, so an overlay channel of the same name in the
    // collection does not stand in the way.
    if (UnderlayChannelNameExists(state_, collectionId, input.name, L""))
    {
        return CoreFailure(CoreErrorCode::InvalidState, texts.nameTaken);
    }
    if (UnderlayChannelExists(state_, collectionId, input.letter, L""))
    {
        return CoreFailure(CoreErrorCode::InvalidState, texts.letterTaken);
    }
    out = UnderlayChannelRecord{};
    out.id = NewDomainId(texts.prefix);
    if (out.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, texts.idFailed);
    }
    out.collection_id = std::wstring(collectionId);
    out.name = input.name;
    out.channel_id = input.letter;
    out.will_own_overlay = willOwnOverlay;
    // Counted before the new record is pushed, so that the first channel of a collection gets
    // order 0.
    out.display_order = NextUnderlayChannelOrder(state_, collectionId);
    state_.underlay_channels.push_back(out);
    if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
    {
        return result;
    }
    CoreResult result = ValidateState();
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

// Changes the name, letter and type together and needs all three, even for an edit of just one.
// The channel stays in its collection and keeps its id and display order.
CoreResult WorkspaceSession::UpdateOverlayChannel(std::wstring_view id, std::wstring_view name,
                                                  std::wstring_view channelId, std::int32_t overlayType)
{
    return RunEdit(
        [&]
        {
            const ChannelKindTexts& texts = kOverlayTexts;
            OverlayChannelRecord* channel = FindChannel(state_.overlay_channels, id);
            if (channel == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, texts.missingForUpdate);
            }
            ChannelInput input;
            if (CoreResult result = NormalizeChannelInput(texts, name, channelId, input); result.Failed())
            {
                return result;
            }
            if (CoreResult result = ValidateOverlayChannelType(overlayType, input.name); result.Failed())
            {
                return result;
            }
            // The channel's own id is left out of both searches, so an update that keeps the name
            // or the letter does not collide with itself.
            if (OverlayChannelNameExists(state_, channel->collection_id, input.name, channel->id))
            {
                return CoreFailure(CoreErrorCode::InvalidState, texts.nameTaken);
            }
            if (OverlayChannelExists(state_, channel->collection_id, input.letter, channel->id))
            {
                return CoreFailure(CoreErrorCode::InvalidState, texts.letterTaken);
            }
            // Copied before the record is overwritten, since the assignments can be found only by
            // the letter they still hold.
            const std::wstring oldLetter = channel->channel_id;
            channel->name = input.name;
            channel->channel_id = input.letter;
            channel->overlay_type = overlayType;
            // A change of case alone needs no repointing, because assignments are matched without
            // regard to case. For a real change such as A to B the uniqueness check above has made
            // sure that no other overlay channel of the collection answers to B.
            if (!EqualIgnoreCase(oldLetter, input.letter))
            {
                RepointAssignments(state_.overlay_scene_channel_assignments, channel->collection_id, oldLetter,
                                   input.letter);
            }
            if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

// Works as the overlay update does, with the underlay assignments and the ownership flag in place
// of the type.
CoreResult WorkspaceSession::UpdateUnderlayChannel(std::wstring_view id, std::wstring_view name,
                                                   std::wstring_view channelId, bool willOwnOverlay)
{
    return RunEdit(
        [&]
        {
            const ChannelKindTexts& texts = kUnderlayTexts;
            UnderlayChannelRecord* channel = FindChannel(state_.underlay_channels, id);
            if (channel == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, texts.missingForUpdate);
            }
            ChannelInput input;
            if (CoreResult result = NormalizeChannelInput(texts, name, channelId, input); result.Failed())
            {
                return result;
            }
            if (UnderlayChannelNameExists(state_, channel->collection_id, input.name, channel->id))
            {
                return CoreFailure(CoreErrorCode::InvalidState, texts.nameTaken);
            }
            if (UnderlayChannelExists(state_, channel->collection_id, input.letter, channel->id))
            {
                return CoreFailure(CoreErrorCode::InvalidState, texts.letterTaken);
            }
            const std::wstring oldLetter = channel->channel_id;
            channel->name = input.name;
            channel->channel_id = input.letter;
            channel->will_own_overlay = willOwnOverlay;
            // Only the underlay assignments are touched; an overlay channel with the same letter
            // keeps its own assignments, which live in a separate vector.
            if (!EqualIgnoreCase(oldLetter, input.letter))
            {
                RepointAssignments(state_.underlay_scene_channel_assignments, channel->collection_id, oldLetter,
                                   input.letter);
            }
            if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

// Removes the channel and its assignments, closes the gap in the order, then lets the layer upkeep
// drop the layer that has lost its channel.
CoreResult WorkspaceSession::DeleteOverlayChannel(std::wstring_view id)
{
    return RunEdit(
        [&]
        {
            // Filled by RemoveChannel, because the record that names the collection is gone by the
            // time the order is renumbered.
            std::wstring collectionId;
            if (CoreResult result = RemoveChannel(state_.overlay_channels, state_.overlay_scene_channel_assignments,
                                                  kOverlayTexts, id, collectionId);
                result.Failed())
            {
                return result;
            }
            // Taking order 0 away from 0, 1, 2 leaves 1 and 2; without renumbering, the next
            // create would count two channels and hand out 2 a second time.
            NormalizeOverlayChannelOrder(collectionId);
            if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

// The underlay counterpart of DeleteOverlayChannel, with the same order of steps and the same
// refusal for the last channel.
CoreResult WorkspaceSession::DeleteUnderlayChannel(std::wstring_view id)
{
    return RunEdit(
        [&]
        {
            std::wstring collectionId;
            if (CoreResult result = RemoveChannel(state_.underlay_channels, state_.underlay_scene_channel_assignments,
                                                  kUnderlayTexts, id, collectionId);
                result.Failed())
            {
                return result;
            }
            NormalizeUnderlayChannelOrder(collectionId);
            if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

// Needs no layer upkeep, since a move neither adds nor removes a channel and changes no letter.
CoreResult WorkspaceSession::MoveOverlayChannel(std::wstring_view id, DomainMoveKind move)
{
    return RunEdit(
        [&]
        {
            const OverlayChannelRecord* channel = FindChannel(state_.overlay_channels, id);
            if (channel == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, kOverlayTexts.missingForMove);
            }
            // A copy, so the id does not depend on the record while the renumbering and the move
            // work on the vector.
            const std::wstring collectionId = channel->collection_id;
            // Gives MoveChannel the distinct orders its sort relies on, even if the stored ones
            // had gaps or repeats.
            NormalizeOverlayChannelOrder(collectionId);
            MoveChannel(state_.overlay_channels, collectionId, id, move);
            return ValidateState();
        });
}

// Does for the underlay vector what MoveOverlayChannel does for the overlay one; the two orders
// are independent of each other.
CoreResult WorkspaceSession::MoveUnderlayChannel(std::wstring_view id, DomainMoveKind move)
{
    return RunEdit(
        [&]
        {
            const UnderlayChannelRecord* channel = FindChannel(state_.underlay_channels, id);
            if (channel == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, kUnderlayTexts.missingForMove);
            }
            const std::wstring collectionId = channel->collection_id;
            NormalizeUnderlayChannelOrder(collectionId);
            MoveChannel(state_.underlay_channels, collectionId, id, move);
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
