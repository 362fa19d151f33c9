// A scene's own transitions and settings page, the Auto Switcher editors and the
// transition sounds: record checks, conversion and one session operation per export.

#include "orvex/runtime/transitions.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/SavedTransitionMutation.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/ShowRecordEdits.h"
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/sound/SoundEffectsSession.h"

#include <cstring>
#include <optional>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

using CoreEdit::HasSize;
using CoreEdit::Run;
using CoreEdit::Text;

// Eleven bits, so a margin or padding unpacked from the scene settings flags lies between 0 and
// 2047.
constexpr std::uint32_t kSpacingMask = 0x7FFu;
// The three limits are inclusive and are compared with the length a text view states, before its
// characters are read.
constexpr std::uint64_t kLongestSoundScope = 512;
constexpr std::uint64_t kLongestSoundTarget = 512;
constexpr std::uint64_t kLongestSoundId = 160;

bool NonEmpty(const OrvexRuntimeChar16* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

// Refusing everything but 0 and 1 is what lets the settings export below compare with 1 instead of
// testing for nonzero.
bool IsFlag(std::uint32_t value) noexcept
{
    return value <= 1;
}

// Keeps "not given" apart from "given but empty": a null pointer yields no value, while a pointer
// to an empty string yields an optional that is set.
std::optional<std::wstring> OptionalText(const OrvexRuntimeChar16* text)
{
    return text == nullptr ? std::nullopt : std::optional<std::wstring>(Text(text));
}

std::optional<std::uint32_t> When(bool given, std::uint32_t value) noexcept
{
    return given ? std::optional<std::uint32_t>(value) : std::nullopt;
}

// The exports call this before they validate, so a refused or failed call leaves a zeroed string
// with a correct size. The old bytes are overwritten, not released, so the caller has to be done
// with any earlier string.
void ClearOwned(OrvexRuntimeOwnedString* text) noexcept
{
    if (text != nullptr)
    {
        std::memset(static_cast<void*>(text), 0, sizeof(*text));
        text->size = sizeof(*text);
    }
}

// ---- Auto Switchers ----------------------------------------------------------------

bool IsValidItem(const OrvexRuntimeCoreAutoSwitcherItemMutationArgs& item) noexcept
{
    const OrvexRuntimeCoreSavedSceneTransitionMutationArgs& transition = item.transition;
    // The item and the transition nested in it each state their own size, and both must match. The
    // nested record must also name a collection and have isActive at 0.
    return item.size == sizeof(item) && item.sceneId != nullptr && item.displayType >= 1 && item.displayType <= 4 &&
           transition.size == sizeof(transition) && transition.collectionId != nullptr && transition.isActive == 0 &&
           IsValidSavedTransitionSettings(transition) && item.reserved == 0;
}

// Create and update share this check. An update needs an id, which may be empty unless the edit is
// restricted; a create must have flags of 0, which also rules out the restricted form.
bool IsValidAutoSwitcherMutation(const OrvexRuntimeCoreAutoSwitcherMutationArgs* args, bool update) noexcept
{
    // HasSize stands first because everything after it reads through args.
    if (!HasSize(args) || (update && args->autoSwitcherId == nullptr) || args->collectionId == nullptr)
    {
        return false;
    }
    const bool restricted = (args->flags & ORVEX_RUNTIME_AUTO_SWITCHER_FLAG_ACTIVE_COLLECTION) != 0;
    // A name may be missing only in a restricted edit. Looping is accepted with the manual trigger
    // alone, and a nonzero item count needs an item array.
    if ((!restricted && args->name == nullptr) || args->runTrigger > ORVEX_RUNTIME_AUTO_SWITCHER_BEFORE_OUTPUT_END ||
        (args->loop != 0 && args->runTrigger != ORVEX_RUNTIME_AUTO_SWITCHER_MANUAL) ||
        (args->flags & ORVEX_RUNTIME_AUTO_SWITCHER_SCOPE_MASK) > 2 || args->flags >= 8 ||
        (!update && args->flags != 0) || (args->itemCount > 0 && args->items == nullptr))
    {
        return false;
    }
    // A restricted edit takes exactly one flag combination, the active collection bit with scope
    // 2. Both ids must then hold text, where other edits get by with a non-null pointer.
    if (restricted && (args->flags != (ORVEX_RUNTIME_AUTO_SWITCHER_FLAG_ACTIVE_COLLECTION | 2u) ||
                       !NonEmpty(args->autoSwitcherId) || !NonEmpty(args->collectionId)))
    {
        return false;
    }
    // With a count of 0 the loop does not run, so an empty list is valid even when the items
    // pointer is null.
    for (std::uint64_t index = 0; index < args->itemCount; ++index)
    {
        if (!IsValidItem(args->items[index]))
        {
            return false;
        }
    }
    return true;
}

// Expects a record that IsValidAutoSwitcherMutation has accepted, since it walks items up to
// itemCount without checking the pointer again.
Core::AutoSwitcherRecord ToCoreAutoSwitcher(const OrvexRuntimeCoreAutoSwitcherMutationArgs& args)
{
    Core::AutoSwitcherRecord record;
    record.id = Text(args.autoSwitcherId);
    record.collection_id = Text(args.collectionId);
    record.name = Text(args.name);
    record.run_trigger = static_cast<std::int32_t>(args.runTrigger);
    record.loop = args.loop != 0;
    record.start_from_selected = args.startFromSelected != 0;
    record.clear_overlay = args.clearOverlay != 0;
    record.clear_underlay = args.clearUnderlay != 0;
    record.items.reserve(static_cast<std::size_t>(args.itemCount));
    for (std::uint64_t index = 0; index < args.itemCount; ++index)
    {
        const OrvexRuntimeCoreAutoSwitcherItemMutationArgs& from = args.items[index];
        Core::AutoSwitcherItemRecord item;
        item.id = Text(from.itemId);
        item.scene_id = Text(from.sceneId);
        item.display_order = from.displayOrder;
        item.is_enabled = from.isEnabled != 0;
        item.starting_position_enabled = from.startingPositionEnabled != 0;
        // The ABI carries milliseconds unsigned and the core signed. Cutting at INT32_MAX first
        // keeps large values from turning negative in the cast: 3000000000 becomes 2147483647. The
        // two durations below follow the same rule.
        item.starting_position_ms =
            static_cast<std::int32_t>(std::min<std::uint32_t>(from.startingPositionMs, INT32_MAX));
        item.duration_ms = static_cast<std::int32_t>(std::min<std::uint32_t>(from.durationMs, INT32_MAX));
        item.transition_duration_ms =
            static_cast<std::int32_t>(std::min<std::uint32_t>(from.transitionDurationMs, INT32_MAX));
        // Display types count from 1 in the ABI and from 0 in the core, so 1 becomes 0 and 4
        // becomes 3. IsValidItem already refuses other values, which leaves the 0 as a fallback.
        item.display_type =
            from.displayType >= 1 && from.displayType <= 4 ? static_cast<std::int32_t>(from.displayType - 1) : 0;
        item.transition = Core::SceneOverrideFromSavedTransition(ToSavedTransitionRecord(from.transition));
        record.items.push_back(std::move(item));
    }
    return record;
}

// Bits 0 to 5 of settingsFlags say which fields the caller supplies: name, loop, start from
// selected, clear overlay, clear underlay and run trigger. The flag fields and the trigger must be
// in range even when their bit is clear.
bool IsValidSettingsEdit(const OrvexRuntimeCoreAutoSwitcherSettingsArgs* args,
                         const OrvexRuntimeOwnedString* created) noexcept
{
    // The limit of 64 shuts out bits beyond those six. Comparing the two booleans makes the name
    // and its bit agree: a name without bit 0 is refused, and so is bit 0 without a name.
    if (!HasSize(args) || !NonEmpty(args->collectionId) || args->settingsFlags >= 64 ||
        ((args->settingsFlags & 1u) != 0) != NonEmpty(args->name) || !IsFlag(args->loop) ||
        !IsFlag(args->startFromSelected) || !IsFlag(args->clearOverlay) || !IsFlag(args->clearUnderlay) ||
        args->runTrigger > ORVEX_RUNTIME_AUTO_SWITCHER_BEFORE_OUTPUT_END)
    {
        return false;
    }
    switch (args->operation)
    {
    case ORVEX_RUNTIME_AUTO_SWITCHER_CREATE:
        // A new switcher needs a name, must not bring an id, and needs somewhere to put the id it
        // is given.
        return (args->settingsFlags & 1u) != 0 && !NonEmpty(args->autoSwitcherId) && created != nullptr;
    case ORVEX_RUNTIME_AUTO_SWITCHER_UPDATE:
        // An empty mask would change nothing, so an update has to supply at least one field.
        return NonEmpty(args->autoSwitcherId) && args->settingsFlags != 0;
    case ORVEX_RUNTIME_AUTO_SWITCHER_DELETE:
        // A delete supplies no fields. Through the agreement rule above, a mask of 0 also means
        // that no name may be sent.
        return NonEmpty(args->autoSwitcherId) && args->settingsFlags == 0;
    default:
        return false;
    }
}

// Eight bits of itemFlags mark the supplied fields, in the order ToItemEdit reads them. The
// operation then decides which of the ids and bits must be there.
bool IsValidItemEdit(const OrvexRuntimeCoreAutoSwitcherItemEditArgs* args,
                     const OrvexRuntimeOwnedString* created) noexcept
{
    // The scene bit demands a non-empty id, but the transition bit demands just a non-null
    // pointer, so an empty transition id can be sent as a value. The display type is checked only
    // when bit 7 (128) supplies it, and a position is accepted for a move alone.
    if (!HasSize(args) || !NonEmpty(args->collectionId) || !NonEmpty(args->autoSwitcherId) || args->itemFlags > 255 ||
        ((args->itemFlags & 1u) != 0) != NonEmpty(args->sceneId) ||
        ((args->itemFlags & 2u) != 0) != (args->transitionId != nullptr) || !IsFlag(args->isEnabled) ||
        !IsFlag(args->startingPositionEnabled) ||
        ((args->itemFlags & 128u) != 0 && (args->displayType < 1 || args->displayType > 4)) ||
        (args->operation != ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_MOVE && args->position != 0))
    {
        return false;
    }
    switch (args->operation)
    {
    case ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_ADD:
        return (args->itemFlags & 1u) != 0 && !NonEmpty(args->itemId) && created != nullptr;
    case ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_UPDATE:
        return NonEmpty(args->itemId) && args->itemFlags != 0;
    case ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_REMOVE:
    case ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_MOVE:
        // Neither operation supplies item fields. A move says where to go through position, which
        // has no bit of its own.
        return NonEmpty(args->itemId) && args->itemFlags == 0;
    default:
        return false;
    }
}

// Copies just the supplied fields, so the session can tell an untouched field from one set to
// false, zero or empty. IsValidItemEdit must have accepted the record first.
Core::AutoSwitcherItemEdit ToItemEdit(const OrvexRuntimeCoreAutoSwitcherItemEditArgs& args)
{
    // Takes a bit number, while the validation above writes the same bits as masks: given(0) is
    // mask 1, given(1) is mask 2 and given(7) is mask 128.
    const auto given = [&](std::uint32_t bit) { return (args.itemFlags & (1u << bit)) != 0; };
    Core::AutoSwitcherItemEdit edit;
    edit.operation = args.operation;
    edit.collection_id = Text(args.collectionId);
    edit.auto_switcher_id = Text(args.autoSwitcherId);
    edit.item_id = Text(args.itemId);
    if (given(0))
    {
        edit.scene_id = Text(args.sceneId);
    }
    if (given(1))
    {
        edit.transition_id = Text(args.transitionId);
    }
    if (given(2))
    {
        edit.is_enabled = args.isEnabled != 0;
    }
    if (given(3))
    {
        edit.starting_position_enabled = args.startingPositionEnabled != 0;
    }
    // A supplied 0 differs from a missing value: with bit 4 set and 0 milliseconds the optional
    // holds 0, and with bit 4 clear it holds nothing, whatever the field says.
    edit.starting_position_ms = When(given(4), args.startingPositionMs);
    edit.duration_ms = When(given(5), args.durationMs);
    edit.transition_duration_ms = When(given(6), args.transitionDurationMs);
    if (given(7))
    {
        // With bit 7 set the validation has already limited the value to 1 through 4, so the
        // unsigned subtraction cannot wrap. The result runs from 0 to 3, as in ToCoreAutoSwitcher.
        edit.display_type = static_cast<std::int32_t>(args.displayType - 1);
    }
    edit.position = args.position;
    return edit;
}

// ---- Transition sounds -------------------------------------------------------------

bool IsView(const OrvexRuntimeTextView& view, std::uint64_t shortest, std::uint64_t longest) noexcept
{
    // An empty view may have a null data pointer, but a view with a length must point somewhere.
    // Passing 0 as the shortest length makes a text optional.
    return view.size == sizeof(OrvexRuntimeTextView) && view.length >= shortest && view.length <= longest &&
           (view.length == 0 || view.data != nullptr);
}

// Reads by the stated length and not up to a terminator. IsView has to run first, as it bounds
// that length and rules out null data for a non-empty view.
std::wstring ViewText(const OrvexRuntimeTextView& view)
{
    return view.length == 0 ? std::wstring{}
                            : Abi::FromAbiText(std::u16string_view(view.data, static_cast<std::size_t>(view.length)));
}

// The collection is required for each command, and so is the output string, even for an
// assignment. The command then decides whether a target and a sound may be named.
bool IsValidTransitionSound(OrvexRuntimeTransitionSoundFamily family, const OrvexRuntimeSoundEffectArgs* args,
                            const OrvexRuntimeOwnedString* text) noexcept
{
    if (text == nullptr || family > ORVEX_RUNTIME_TRANSITION_SOUND_REPLAY || !HasSize(args) ||
        !IsView(args->collectionId, 1, kLongestSoundScope) || !IsView(args->targetId, 0, kLongestSoundTarget) ||
        !IsView(args->soundId, 0, kLongestSoundId))
    {
        return false;
    }
    switch (args->command)
    {
    case ORVEX_RUNTIME_TRANSITION_SOUND_LIST:
        // A list covers the whole collection, so naming a target or a sound with it is refused.
        return args->targetId.length == 0 && args->soundId.length == 0;
    case ORVEX_RUNTIME_TRANSITION_SOUND_READ:
        return args->targetId.length > 0 && args->soundId.length == 0;
    case ORVEX_RUNTIME_TRANSITION_SOUND_ASSIGN:
        // The sound id is left unchecked here, so an assignment with an empty one is accepted and
        // reaches the session as an empty text.
        return args->targetId.length > 0;
    default:
        return false;
    }
}

} // namespace

OrvexRuntimeStatus
orvex_runtime_core_set_scene_transition_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeCoreSceneTransitionArgs* args)
{
    const bool valid = HasSize(args) && args->sceneId != nullptr && args->flags < 8;
    return Run(handle, valid, L"Scene transition could not be changed.",
               [&](ApplicationSession& session)
               {
                   const bool spotlightDuration =
                       (args->flags & ORVEX_RUNTIME_SCENE_TRANSITION_SPOTLIGHT_DURATION) != 0;
                   const bool contentDuration = (args->flags & ORVEX_RUNTIME_SCENE_TRANSITION_CONTENT_DURATION) != 0;
                   // A null id means that the scene's own transition is not mentioned; the test
                   // below can still replace that with an empty id.
                   std::optional<std::wstring> transition = OptionalText(args->transitionId);
                   // A record naming none of the three transitions and no spotlight or content
                   // duration takes the scene's own transition away.
                   if (args->transitionId == nullptr && args->contentTransitionId == nullptr &&
                       args->spotlightTransitionId == nullptr && !spotlightDuration && !contentDuration)
                   {
                       // The plain duration flag is not part of this test. A record with just a
                       // scene id and that flag therefore still passes an empty transition,
                       // together with the duration.
                       transition = std::wstring{};
                   }
                   return session.SetCoreSceneTransition(
                       Text(args->sceneId), transition,
                       When((args->flags & ORVEX_RUNTIME_SCENE_TRANSITION_DURATION) != 0, args->transitionDurationMs),
                       OptionalText(args->contentTransitionId), OptionalText(args->spotlightTransitionId),
                       When(spotlightDuration, args->spotlightDurationMs),
                       When(contentDuration, args->contentTransitionDurationMs));
               });
}

OrvexRuntimeStatus orvex_runtime_core_set_scene_settings_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeCoreSceneSettingsArgs* args)
{
    // An empty name passes this check, since it asks only for a pointer. The content duration
    // marker must be 0 or 1.
    const bool valid = HasSize(args) && args->sceneId != nullptr && args->name != nullptr && args->sceneType <= 3 &&
                       args->hasContentTransitionDuration < 2;
    return Run(handle, valid, L"Core scene settings arguments did not match the P0 ABI contract.",
               [&](ApplicationSession& session)
               {
                   const std::uint32_t flags = args->flags;
                   ApplicationSession::SceneSettingsChange change;
                   change.sceneId = Text(args->sceneId);
                   change.name = Text(args->name);
                   change.sceneType = args->sceneType;
                   change.transitionId = Text(args->transitionId);
                   change.allowCardPreview = args->allowCardPreview != 0;
                   change.allowHoverPreview = args->allowHoverPreview != 0;
                   change.allowSourceCardPreview = args->allowSourceCardPreview != 0;
                   change.allowSourceHoverPreview = args->allowSourceHoverPreview != 0;
                   change.sceneItemId = Text(args->sceneItemId);
                   change.excludeFromOverlays = (flags & ORVEX_RUNTIME_SCENE_SETTINGS_EXCLUDE_OVERLAYS) != 0;
                   change.excludeFromUnderlays = (flags & ORVEX_RUNTIME_SCENE_SETTINGS_EXCLUDE_UNDERLAYS) != 0;
                   change.flexy = (flags & ORVEX_RUNTIME_SCENE_SETTINGS_FLEXY) != 0;
                   change.centerAndFit = (flags & ORVEX_RUNTIME_SCENE_SETTINGS_CENTER_AND_FIT) != 0;
                   // The one inverted bit: the flag refuses drops, so a flags word of 0 accepts
                   // them, while the switches around it are then off.
                   change.acceptDrop = (flags & ORVEX_RUNTIME_SCENE_SETTINGS_REFUSE_DROPS) == 0;
                   change.transformSync = (flags & ORVEX_RUNTIME_SCENE_SETTINGS_TRANSFORM_SYNC) != 0;
                   // Two bits are kept, giving an arrangement from 0 to 3.
                   change.arrangement = (flags >> ORVEX_RUNTIME_SCENE_SETTINGS_ARRANGEMENT_SHIFT) & 3u;
                   // The shift brings the field down to bit 0 and the mask drops whatever lies
                   // above its eleven bits. Without the mask, a neighbouring field stored higher
                   // in the word would be added to the margin.
                   change.margin = (flags >> ORVEX_RUNTIME_SCENE_SETTINGS_MARGIN_SHIFT) & kSpacingMask;
                   change.padding = (flags >> ORVEX_RUNTIME_SCENE_SETTINGS_PADDING_SHIFT) & kSpacingMask;
                   change.durationMs =
                       When((flags & ORVEX_RUNTIME_SCENE_SETTINGS_DURATION) != 0, args->transitionDurationMs);
                   // The content and spotlight transitions keep null apart from empty, while the
                   // scene's own transition above is passed as a plain text.
                   change.contentTransitionId = OptionalText(args->contentTransitionId);
                   change.spotlightTransitionId = OptionalText(args->spotlightTransitionId);
                   change.spotlightDurationMs =
                       When((flags & ORVEX_RUNTIME_SCENE_SETTINGS_SPOTLIGHT_DURATION) != 0, args->spotlightDurationMs);
                   // This duration is announced by a field of its own instead of a bit in the
                   // flags word.
                   change.contentDurationMs =
                       When(args->hasContentTransitionDuration != 0, args->contentTransitionDurationMs);
                   return session.SetCoreSceneSettings(change);
               });
}

OrvexRuntimeStatus
orvex_runtime_core_create_auto_switcher_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeCoreAutoSwitcherMutationArgs* args)
{
    // This form builds the whole switcher with its items and hands no new id back. The settings
    // export below calls the same session operation with true and a place for the id.
    return Run(handle, IsValidAutoSwitcherMutation(args, false), L"Auto Switcher could not be created.",
               [&](ApplicationSession& session)
               { return session.CreateCoreAutoSwitcher(ToCoreAutoSwitcher(*args), false, nullptr); });
}

OrvexRuntimeStatus
orvex_runtime_core_update_auto_switcher_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeCoreAutoSwitcherMutationArgs* args)
{
    return Run(handle, IsValidAutoSwitcherMutation(args, true), L"Auto Switcher could not be updated.",
               [&](ApplicationSession& session)
               {
                   // The flags word is split in two: the scope bits go over as a number, and the
                   // active collection bit as the separate last argument. No settings patch is
                   // passed, so the values travel in the record.
                   return session.UpdateCoreAutoSwitcher(
                       Text(args->autoSwitcherId), ToCoreAutoSwitcher(*args),
                       args->flags & ORVEX_RUNTIME_AUTO_SWITCHER_SCOPE_MASK, nullptr,
                       (args->flags & ORVEX_RUNTIME_AUTO_SWITCHER_FLAG_ACTIVE_COLLECTION) != 0);
               });
}

OrvexRuntimeStatus orvex_runtime_core_delete_auto_switcher_implementation(OrvexRuntimeHandle handle,
                                                                          const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr && args->flags == 0;
    // The id is passed with an empty collection, as this record names none. The delete in the
    // settings export passes the collection its caller gave.
    return Run(handle, valid, L"Auto Switcher could not be deleted.",
               [&](ApplicationSession& session) { return session.DeleteCoreAutoSwitcher(Text(args->id), {}); });
}

OrvexRuntimeStatus orvex_runtime_core_edit_auto_switcher_settings_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreAutoSwitcherSettingsArgs* args, OrvexRuntimeOwnedString* created)
{
    // Runs ahead of the validation, so the caller finds an empty string after a refusal too. A
    // null pointer is tolerated here, and IsValidSettingsEdit refuses it for a create.
    ClearOwned(created);
    return Run(handle, IsValidSettingsEdit(args, created), L"Auto Switcher settings could not be saved.",
               [&](ApplicationSession& session)
               {
                   const auto given = [&](std::uint32_t bit) { return (args->settingsFlags & (1u << bit)) != 0; };
                   const std::wstring collection = Text(args->collectionId);
                   const std::wstring id = Text(args->autoSwitcherId);
                   Core::AutoSwitcherRecord record;
                   record.collection_id = collection;
                   if (given(0))
                   {
                       record.name = Text(args->name);
                   }
                   if (args->operation == ORVEX_RUNTIME_AUTO_SWITCHER_CREATE)
                   {
                       // A create has no earlier value to keep, so a setting without its bit
                       // becomes false even if its field holds 1, and the trigger becomes 0.
                       record.loop = given(1) && args->loop == 1;
                       record.start_from_selected = given(2) && args->startFromSelected == 1;
                       record.clear_overlay = given(3) && args->clearOverlay == 1;
                       record.clear_underlay = given(4) && args->clearUnderlay == 1;
                       record.run_trigger = given(5) ? static_cast<std::int32_t>(args->runTrigger) : 0;
                       std::wstring newId;
                       RuntimeResult result = session.CreateCoreAutoSwitcher(record, true, &newId);
                       // The id is handed out after a success alone, and a blank one is not.
                       // Otherwise created stays as ClearOwned left it.
                       if (result.Succeeded() && !newId.empty())
                       {
                           *created = MakeOwnedString(newId);
                       }
                       return result;
                   }
                   if (args->operation == ORVEX_RUNTIME_AUTO_SWITCHER_DELETE)
                   {
                       return session.DeleteCoreAutoSwitcher(id, collection);
                   }
                   // An update fills in just the supplied settings. With settingsFlags of 2 and
                   // loop of 0, patch.loop is set to false and the other fields are left unset.
                   Core::AutoSwitcherSettingsPatch patch;
                   if (given(0))
                   {
                       patch.name = record.name;
                   }
                   if (given(1))
                   {
                       patch.loop = args->loop == 1;
                   }
                   if (given(2))
                   {
                       patch.startFromSelected = args->startFromSelected == 1;
                   }
                   if (given(3))
                   {
                       patch.clearOverlay = args->clearOverlay == 1;
                   }
                   if (given(4))
                   {
                       patch.clearUnderlay = args->clearUnderlay == 1;
                   }
                   if (given(5))
                   {
                       patch.runTrigger = static_cast<std::int32_t>(args->runTrigger);
                   }
                   // The record supplies the collection and any new name, while the patch says
                   // which settings were really given. The record's other fields hold defaults, so
                   // dropping the patch would lose that difference.
                   return session.UpdateCoreAutoSwitcher(id, record, Core::kAutoSwitcherUpdateSettings, &patch, false);
               });
}

OrvexRuntimeStatus orvex_runtime_core_edit_auto_switcher_item_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreAutoSwitcherItemEditArgs* args, OrvexRuntimeOwnedString* created)
{
    ClearOwned(created);
    return Run(handle, IsValidItemEdit(args, created), L"The Auto Switcher item options are invalid.",
               [&](ApplicationSession& session)
               {
                   std::wstring itemId;
                   RuntimeResult result = session.EditCoreAutoSwitcherItem(ToItemEdit(*args), itemId);
                   // Checking for an add matters for more than the meaning of the id: the
                   // validation guarantees a non-null created for an add alone, and the other
                   // operations may come without one.
                   if (result.Succeeded() && args->operation == ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_ADD && !itemId.empty())
                   {
                       *created = MakeOwnedString(itemId);
                   }
                   return result;
               });
}

OrvexRuntimeStatus orvex_runtime_core_transition_sound_implementation(OrvexRuntimeHandle handle,
                                                                      OrvexRuntimeTransitionSoundFamily family,
                                                                      const OrvexRuntimeSoundEffectArgs* args,
                                                                      OrvexRuntimeOwnedString* text)
{
    ClearOwned(text);
    return Run(
        handle, IsValidTransitionSound(family, args, text),
        UiMessage(L"automation.transitionSound.unavailable.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation"),
        [&](ApplicationSession& session)
        {
            // The request gets its own wide copies of the three views, so the session does not
            // work on the caller's buffers.
            SoundEffects::SoundEffectsRequest request;
            request.command = args->command;
            request.collectionId = ViewText(args->collectionId);
            request.targetId = ViewText(args->targetId);
            request.soundId = ViewText(args->soundId);
            std::wstring result;
            RuntimeResult status = session.ExecuteScopedTransitionSound(family, request, result);
            // The validation has made sure that text is not null. A success without any result
            // text leaves it cleared, so the caller must read the status and not the string to
            // learn the outcome.
            if (status.Succeeded() && !result.empty())
            {
                *text = MakeOwnedString(result);
            }
            return status;
        });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Pastes _implementation onto the exported name, so each use needs a function of exactly that name
// in the Runtime namespace, which the using directive above makes visible. Record must be the type
// that function takes.
#define ORVEX_TRANSITION_CONFIGURATION_EXPORT(name, Record)                                                            \
    extern "C" ORVEX_EXPORT OrvexRuntimeStatus name(OrvexRuntimeHandle runtime, const Record* args)                    \
    {                                                                                                                  \
        return GuardStatusExport([&] { return name##_implementation(runtime, args); });                                \
    }

// These five take a handle and one record, which is all the macro can forward. The three exports
// after them have further parameters and are written out by hand.
ORVEX_TRANSITION_CONFIGURATION_EXPORT(orvex_runtime_core_set_scene_transition, OrvexRuntimeCoreSceneTransitionArgs)
ORVEX_TRANSITION_CONFIGURATION_EXPORT(orvex_runtime_core_set_scene_settings, OrvexRuntimeCoreSceneSettingsArgs)
ORVEX_TRANSITION_CONFIGURATION_EXPORT(orvex_runtime_core_create_auto_switcher, OrvexRuntimeCoreAutoSwitcherMutationArgs)
ORVEX_TRANSITION_CONFIGURATION_EXPORT(orvex_runtime_core_update_auto_switcher, OrvexRuntimeCoreAutoSwitcherMutationArgs)
ORVEX_TRANSITION_CONFIGURATION_EXPORT(orvex_runtime_core_delete_auto_switcher, OrvexRuntimeCoreEntityIdArgs)

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_edit_auto_switcher_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreAutoSwitcherSettingsArgs* args, OrvexRuntimeOwnedString* created)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_edit_auto_switcher_settings_implementation(runtime, args, created); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_edit_auto_switcher_item(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreAutoSwitcherItemEditArgs* args, OrvexRuntimeOwnedString* created)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_edit_auto_switcher_item_implementation(runtime, args, created); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_transition_sound(OrvexRuntimeHandle runtime,
                                                                               OrvexRuntimeTransitionSoundFamily family,
                                                                               const OrvexRuntimeSoundEffectArgs* args,
                                                                               OrvexRuntimeOwnedString* text)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_transition_sound_implementation(runtime, family, args, text); });
}
