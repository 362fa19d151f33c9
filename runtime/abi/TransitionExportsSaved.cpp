// Saved scene transitions and the transition board: record checks, the conversion of
// the mutation record, and one session operation per export.

#include "orvex/runtime/transitions.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/SavedTransitionMutation.h"
#include "runtime/abi/views/InterfaceArgumentConversion.h"
#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

using CoreEdit::HasSize;
using CoreEdit::Run;
using CoreEdit::Text;

// The limit is inclusive: 10000 ids pass and 10001 do not. The archive read tests it before
// walking the id list.
constexpr std::uint64_t kMostArchiveRuleIds = 10000;
// Counts UTF-16 code units, not bytes, because it is compared with the length of a char16_t view.
// Text of exactly this length is accepted and occupies 4194304 bytes.
constexpr std::uint64_t kLongestArchiveText = 2097152;

// Create and update share this check. The one difference is that an update must name its
// transition, while a create may leave transitionId null. Flags below 4 means that no bit above
// the lowest two may be set. The settings are checked through a reference to *args, so HasSize
// must stay at the front of the chain.
bool IsValidMutation(const OrvexRuntimeCoreSavedSceneTransitionMutationArgs* args, bool update) noexcept
{
    return HasSize(args) && (!update || args->transitionId != nullptr) && args->collectionId != nullptr &&
           args->name != nullptr && IsValidSavedTransitionSettings(*args) && args->flags < 4;
}

// Reads one bit of flags. The flags are not part of the converted record, so create and update
// pass this result to the session as a separate argument.
bool Restricted(const OrvexRuntimeCoreSavedSceneTransitionMutationArgs& args) noexcept
{
    return (args.flags & ORVEX_RUNTIME_SAVED_TRANSITION_FLAG_ACTIVE_COLLECTION) != 0;
}

// Checks the pointers so that Ids can convert the list without testing them again. The strings
// themselves are not looked at, so empty or duplicate ids pass.
bool ValidIdList(const OrvexRuntimeChar16* const* ids, std::uint64_t count) noexcept
{
    // An empty list is valid whatever the pointer is, so this test has to precede the null test:
    // count 0 with a null pointer passes, count 1 with a null pointer fails.
    if (count == 0)
    {
        return true;
    }
    if (ids == nullptr)
    {
        return false;
    }
    // Stops at the first missing entry: for three ids with a null in the middle it returns false
    // at index 1 and does not look at index 2.
    for (std::uint64_t index = 0; index < count; ++index)
    {
        if (ids[index] == nullptr)
        {
            return false;
        }
    }
    return true;
}

// Expects a list that ValidIdList has accepted, since the entries go to Text unchecked. Order and
// duplicates are kept, and a count of 0 gives an empty vector without touching the pointer.
std::vector<std::wstring> Ids(const OrvexRuntimeChar16* const* ids, std::uint64_t count)
{
    std::vector<std::wstring> list;
    list.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t index = 0; index < count; ++index)
    {
        list.push_back(Text(ids[index]));
    }
    return list;
}

// Export and import both go through this helper, so a given file name becomes a path in the same
// way in either direction.
std::filesystem::path PathOf(const OrvexRuntimeChar16* text)
{
    return Core::Paths::FromWideText(Text(text));
}

// The null test guards the read of the first character. Only that character matters, so text made
// of spaces counts as not empty.
bool NonEmpty(const OrvexRuntimeChar16* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

} // namespace

// Checks the settings alone; ids, name and flags are left to IsValidMutation. Durations are not
// tested, because ToSavedTransitionRecord clamps them. It takes a reference, so the caller must
// already have established that the record exists and has the right size.
bool IsValidSavedTransitionSettings(const OrvexRuntimeCoreSavedSceneTransitionMutationArgs& args) noexcept
{
    // Both ends are included, so within(10, 1, 10) is true and within(0, 1, 10) is false.
    const auto within = [](std::uint32_t value, std::uint32_t low, std::uint32_t high)
    { return value >= low && value <= high; };
    // The isfinite tests turn away NaN and the infinities. The matte layout has a gap: 0, 1, 2 and
    // 4 pass, 3 and anything above 4 do not. The shader, browser and move parts are judged by
    // their own validators.
    return within(args.transitionKind, 1, 10) && within(args.easing, 1, 4) && within(args.direction, 1, 4) &&
           std::isfinite(args.switchPoint) && std::isfinite(args.lumaSoftness) &&
           within(args.stingerPointType, 1, 2) && args.stingerMatteLayout <= 4 && args.stingerMatteLayout != 3 &&
           args.stingerAudioMonitoring <= 2 && IsValidRuntimeShaderTransitionSettings(args.shader) &&
           IsValidRuntimeBrowserTransitionSettings(args.browser) && IsValidRuntimeMoveTransitionSettings(args.move);
}

namespace
{

// Returns the value if it is in the list and the fallback otherwise, so the fallback itself need
// not be listed. With the list 1, 2, 4 and fallback 0, a value of 2 stays 2, while 3 becomes 0.
std::int32_t Kept(std::uint32_t value, std::initializer_list<std::uint32_t> kept, std::int32_t otherwise) noexcept
{
    for (const std::uint32_t candidate : kept)
    {
        if (value == candidate)
        {
            return static_cast<std::int32_t>(value);
        }
    }
    return otherwise;
}

} // namespace

// Converts field by field and has no way to report an error: a value it cannot keep is replaced by
// a fallback or clamped. Refusing bad input is therefore the job of
// IsValidSavedTransitionSettings, which has to run first where a refusal is wanted.
Core::SavedSceneTransitionRecord ToSavedTransitionRecord(const OrvexRuntimeCoreSavedSceneTransitionMutationArgs& args)
{
    Core::SavedSceneTransitionRecord record;
    record.id = Text(args.transitionId);
    record.collection_id = Text(args.collectionId);
    record.name = Text(args.name);
    // Uses the same 1 to 10 range as the validator, so a checked record keeps its kind. The Fade
    // fallback takes effect just for a record converted without that check, for example one with
    // kind 11.
    record.transition_kind = args.transitionKind >= 1 && args.transitionKind <= 10
                                 ? static_cast<std::int32_t>(args.transitionKind)
                                 : Core::TransitionKindValue(Core::SceneTransitionKind::Fade);
    // The clamp comes before the cast because the source is unsigned: 4000000000 becomes
    // 2147483647 instead of wrapping to a negative duration. The stinger times and frame below are
    // treated the same way.
    record.duration_ms = static_cast<std::int32_t>(std::min<std::uint32_t>(args.durationMs, INT32_MAX));
    // Cast without a fallback, unlike direction on the next line, so the range 1 to 4 holds here
    // only if the validator has run.
    record.easing = static_cast<std::int32_t>(args.easing);
    // Direction 1 is not in the list because it is the fallback: 1 stays 1, and 0 or 9 would also
    // become 1.
    record.direction = Kept(args.direction, {2, 3, 4}, 1);
    record.swipe_in = args.swipeIn != 0;
    record.color = Text(args.color);
    record.switch_point = args.switchPoint;
    record.luma_wipe_name = Text(args.lumaWipeName);
    record.luma_custom_image_path = Text(args.lumaCustomImagePath);
    record.luma_invert = args.lumaInvert != 0;
    record.luma_softness = args.lumaSoftness;
    // The nested settings have their own converters. The transition preview uses the same ones, so
    // saved and previewed settings are read alike.
    record.shader = ToCoreShaderTransitionSettings(args.shader);
    record.browser = ToCoreBrowserTransitionSettings(args.browser);
    record.stinger_path = Text(args.stingerPath);
    record.stinger_detected_duration_ms =
        static_cast<std::int32_t>(std::min<std::uint32_t>(args.stingerDetectedDurationMs, INT32_MAX));
    // Two point types exist at this boundary: 2 is kept and everything else becomes 1.
    record.stinger_point_type = Kept(args.stingerPointType, {2}, 1);
    record.stinger_point_ms = static_cast<std::int32_t>(std::min<std::uint32_t>(args.stingerPointMs, INT32_MAX));
    record.stinger_point_frame = static_cast<std::int32_t>(std::min<std::uint32_t>(args.stingerPointFrame, INT32_MAX));
    record.stinger_track_matte_enabled = args.stingerTrackMatteEnabled != 0;
    // Mirrors the gap in the validator: 1, 2 and 4 are kept, and 0, 3 or a larger number ends as
    // 0.
    record.stinger_matte_layout = Kept(args.stingerMatteLayout, {1, 2, 4}, 0);
    record.stinger_invert_matte_colors = args.stingerInvertMatteColors != 0;
    record.stinger_audio_monitoring = Kept(args.stingerAudioMonitoring, {1, 2}, 0);
    record.stinger_fade_audio = args.stingerFadeAudio != 0;
    record.move = ToCoreMoveTransitionSettings(args.move);
    record.is_active = args.isActive != 0;
    return record;
}

// Both the conversion and the flag test dereference args, so they sit inside the lambda, after
// IsValidMutation has been evaluated.
OrvexRuntimeStatus orvex_runtime_core_create_saved_scene_transition_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSavedSceneTransitionMutationArgs* args)
{
    return Run(handle, IsValidMutation(args, false), L"Saved transition could not be created.",
               [&](ApplicationSession& session)
               { return session.CreateCoreSavedSceneTransition(ToSavedTransitionRecord(*args), Restricted(*args)); });
}

// The converted record holds a value for each setting and has no mark for "unchanged", so a caller
// should send the complete transition and not just the edited fields.
OrvexRuntimeStatus orvex_runtime_core_update_saved_scene_transition_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSavedSceneTransitionMutationArgs* args)
{
    return Run(handle, IsValidMutation(args, true), L"Saved transition could not be updated.",
               [&](ApplicationSession& session)
               {
                   // Converted once and kept, so that the id naming the transition to update and
                   // the id inside the record come from the same text and cannot differ.
                   const Core::SavedSceneTransitionRecord record = ToSavedTransitionRecord(*args);
                   return session.UpdateCoreSavedSceneTransition(record.id, record, Restricted(*args));
               });
}

// Takes a transition id alone and hands the session an empty collection. The control export below
// reaches the same session method with a collection named by the caller. Flags must be zero here,
// unlike in the mutation record.
OrvexRuntimeStatus
orvex_runtime_core_set_saved_scene_transition_default_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr && args->flags == 0;
    return Run(handle, valid, L"Default transition could not be changed.",
               [&](ApplicationSession& session)
               { return session.SetCoreSavedSceneTransitionDefault(Text(args->id), {}); });
}

// Any non-zero quickEnabled switches the setting on here, whereas the control export accepts just
// 0 and 1. The duration is passed on as sent, without the clamp used for saved records.
OrvexRuntimeStatus orvex_runtime_core_set_saved_scene_transition_quick_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSavedSceneTransitionQuickArgs* args)
{
    const bool valid = HasSize(args) && args->transitionId != nullptr && args->reserved == 0;
    return Run(handle, valid, L"Quick transition setting could not be changed.",
               [&](ApplicationSession& session)
               {
                   return session.SetCoreSavedSceneTransitionQuick(Text(args->transitionId), args->quickEnabled != 0,
                                                                   args->quickDurationMs, {});
               });
}

// Shares the id record and its checks with the default export, and likewise leaves the collection
// empty.
OrvexRuntimeStatus
orvex_runtime_core_delete_saved_scene_transition_implementation(OrvexRuntimeHandle handle,
                                                                const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr && args->flags == 0;
    return Run(handle, valid, L"Saved transition could not be deleted.",
               [&](ApplicationSession& session) { return session.DeleteCoreSavedSceneTransition(Text(args->id), {}); });
}

// Serves three operations through one record. The first switch decides whether the fields fit the
// operation, the second carries it out. Unlike the separate exports above, it requires a
// collection, and neither id may be empty text.
OrvexRuntimeStatus orvex_runtime_core_control_saved_scene_transition_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSavedSceneTransitionControlArgs* args)
{
    bool valid = HasSize(args) && NonEmpty(args->transitionId) && NonEmpty(args->collectionId);
    if (valid)
    {
        // Reached just when the size and ids have passed, because reading operation from a
        // rejected record would not be valid.
        switch (args->operation)
        {
        case ORVEX_RUNTIME_SAVED_TRANSITION_SET_DEFAULT:
        case ORVEX_RUNTIME_SAVED_TRANSITION_DELETE:
            // These operations do not use the quick fields, so both must be zero: a delete sent
            // with a quick duration of 300 is refused instead of having the value ignored.
            valid = args->quickEnabled == 0 && args->quickDurationMs == 0;
            break;
        case ORVEX_RUNTIME_SAVED_TRANSITION_SET_QUICK:
            // Strict 0 or 1, so a 2 is refused here and not read as true.
            valid = args->quickEnabled <= 1;
            break;
        default:
            // Refusing unknown operations here is what lets the second switch use its default
            // branch for the quick setting.
            valid = false;
            break;
        }
    }
    return Run(handle, valid,
               UiMessage(L"automation.workspace.job.invalid.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation"),
               [&](ApplicationSession& session)
               {
                   const std::wstring id = Text(args->transitionId);
                   const std::wstring collection = Text(args->collectionId);
                   switch (args->operation)
                   {
                   case ORVEX_RUNTIME_SAVED_TRANSITION_SET_DEFAULT:
                       return session.SetCoreSavedSceneTransitionDefault(id, collection);
                   case ORVEX_RUNTIME_SAVED_TRANSITION_DELETE:
                       return session.DeleteCoreSavedSceneTransition(id, collection);
                   // Stands for SET_QUICK, the one operation left after validation. A new
                   // operation must be added to both switches: if it were accepted above and not
                   // handled here, it would run as a quick-setting change.
                   default:
                       return session.SetCoreSavedSceneTransitionQuick(id, args->quickEnabled != 0,
                                                                       args->quickDurationMs, collection);
                   }
               });
}

// The trailing false is a fixed argument, not taken from the record; the rule, export and import
// calls below also end with it.
OrvexRuntimeStatus
orvex_runtime_core_set_transition_board_enabled_implementation(OrvexRuntimeHandle handle,
                                                               const OrvexRuntimeCoreTransitionBoardEnabledArgs* args)
{
    const bool valid = HasSize(args) && args->collectionId != nullptr && args->reserved == 0;
    return Run(handle, valid, L"Transition Board setting could not be changed.",
               [&](ApplicationSession& session)
               { return session.SetCoreTransitionBoardEnabled(Text(args->collectionId), args->enabled != 0, false); });
}

OrvexRuntimeStatus orvex_runtime_core_upsert_transition_board_rule_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreTransitionBoardRuleMutationArgs* args)
{
    // The collection and the transition must be present. The rule id and the two scene ids are not
    // part of this check.
    const bool valid =
        HasSize(args) && args->collectionId != nullptr && args->transitionId != nullptr && args->reserved == 0;
    return Run(handle, valid, L"Transition Board rule could not be saved.",
               [&](ApplicationSession& session)
               {
                   Core::TransitionBoardRuleRecord rule;
                   rule.id = Text(args->ruleId);
                   rule.collection_id = Text(args->collectionId);
                   rule.from_scene_id = Text(args->fromSceneId);
                   rule.to_scene_id = Text(args->toSceneId);
                   rule.transition_id = Text(args->transitionId);
                   // The same clamp as for saved transitions: 2147483648 becomes 2147483647
                   // instead of turning negative.
                   rule.duration_ms = static_cast<std::int32_t>(std::min<std::uint32_t>(args->durationMs, INT32_MAX));
                   return session.UpsertCoreTransitionBoardRule(rule, nullptr, false);
               });
}

OrvexRuntimeStatus
orvex_runtime_core_delete_transition_board_rules_implementation(OrvexRuntimeHandle handle,
                                                                const OrvexRuntimeCoreTransitionBoardRuleListArgs* args)
{
    // The lower bound of 1 is needed because ValidIdList accepts an empty list. A delete that
    // names no rules is refused, while export and archive read let an empty list through.
    const bool valid = HasSize(args) && args->collectionId != nullptr && args->reserved == 0 &&
                       args->ruleIdCount >= 1 && ValidIdList(args->ruleIds, args->ruleIdCount);
    return Run(handle, valid, UiMessage(L"native.4e66bceb1b369913"),
               [&](ApplicationSession& session)
               {
                   return session.DeleteCoreTransitionBoardRules(Text(args->collectionId),
                                                                 Ids(args->ruleIds, args->ruleIdCount), false);
               });
}

OrvexRuntimeStatus
orvex_runtime_core_export_transition_board_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeCoreTransitionBoardExportArgs* args)
{
    // An empty rule list is allowed and reaches the session as an empty vector. The file path must
    // not be null, but its text is not examined.
    const bool valid = HasSize(args) && args->collectionId != nullptr && args->filePath != nullptr &&
                       args->reserved == 0 && ValidIdList(args->ruleIds, args->ruleIdCount);
    return Run(handle, valid, UiMessage(L"native.7262773e22200b4d"),
               [&](ApplicationSession& session)
               {
                   return session.ExportCoreTransitionBoard(
                       Text(args->collectionId), Ids(args->ruleIds, args->ruleIdCount), PathOf(args->filePath), false);
               });
}

// Takes no rule ids, so the caller names just the collection and the file, and cannot choose among
// the rules from here.
OrvexRuntimeStatus
orvex_runtime_core_import_transition_board_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeCoreTransitionBoardImportArgs* args)
{
    const bool valid =
        HasSize(args) && args->collectionId != nullptr && args->filePath != nullptr && args->reserved == 0;
    return Run(handle, valid, L"Transition Board could not be imported.",
               [&](ApplicationSession& session)
               { return session.ImportCoreTransitionBoard(Text(args->collectionId), PathOf(args->filePath), false); });
}

// Returns text as well as a status, so it resolves the handle itself instead of using Run. The
// session produces UTF-8, which is widened and then handed over as an owned string.
OrvexRuntimeStatus
orvex_runtime_core_read_transition_board_archive_implementation(OrvexRuntimeHandle handle,
                                                                const OrvexRuntimeCoreTransitionBoardRuleListArgs* args,
                                                                OrvexRuntimeOwnedString* archive)
{
    // The output is reset before anything is checked, so that after a failure the caller finds an
    // empty string with a correct size field, not leftover data. Whatever was there is overwritten
    // without being released, so the caller must not pass a string it still owns.
    if (archive != nullptr)
    {
        std::memset(static_cast<void*>(archive), 0, sizeof(*archive));
        archive->size = sizeof(*archive);
    }
    // The count limit stands before ValidIdList, so an oversized count is refused without walking
    // the list.
    const bool valid = archive != nullptr && HasSize(args) && args->collectionId != nullptr && args->reserved == 0 &&
                       args->ruleIdCount <= kMostArchiveRuleIds && ValidIdList(args->ruleIds, args->ruleIdCount);
    if (!valid)
    {
        return CoreEdit::ContractFailure(
            UiMessage(L"automation.transitionBoard.invalid.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation"));
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   std::string utf8;
                                   const RuntimeResult read = session->ReadCoreTransitionBoardArchive(
                                       Text(args->collectionId), Ids(args->ruleIds, args->ruleIdCount), utf8);
                                   // Returning here leaves the output in its reset state, with the
                                   // session's own failure as the status.
                                   if (read.Failed())
                                   {
                                       return ToStatus(read);
                                   }
                                   std::wstring text;
                                   // Text that cannot be converted is reported as a failure and
                                   // not delivered in part, because the output is assigned after
                                   // this test.
                                   if (!Core::Text::TryUtf8ToWide(utf8, text))
                                   {
                                       return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED,
                                                         UiMessage(L"automation.transitionBoard.unavailable.RuntimeAbi."
                                                                   L"ExecuteSceneChannelPanelSettingsOperation"));
                                   }
                                   *archive = MakeOwnedString(text);
                                   return OkStatus();
                               });
}

OrvexRuntimeStatus
orvex_runtime_core_apply_transition_board_archive_implementation(OrvexRuntimeHandle handle,
                                                                 const OrvexRuntimeCoreTransitionBoardArchiveArgs* args)
{
    // The JSON arrives as a view with its own size field, which must match exactly. Its length is
    // explicit, so no terminator is required. Lengths from 1 to the limit pass, and a length of 0
    // is refused.
    const bool valid = HasSize(args) && args->collectionId != nullptr &&
                       args->archiveJson.size == sizeof(OrvexRuntimeTextView) && args->archiveJson.data != nullptr &&
                       args->archiveJson.length >= 1 && args->archiveJson.length <= kLongestArchiveText;
    if (!valid)
    {
        return CoreEdit::ContractFailure(
            UiMessage(L"automation.transitionBoard.invalid.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation2"));
    }
    // A lone surrogate cannot become UTF-8: nothing is applied.
    const std::u16string_view utf16(args->archiveJson.data, static_cast<std::size_t>(args->archiveJson.length));
    std::wstring wide;
    std::string utf8;
    // The || runs the second conversion only after the first has succeeded, so it does not work on
    // a half-filled string. Both run before the handle is resolved, so a bad text is reported
    // without involving a session.
    if (!Core::Text::TryUtf16ToWide(utf16, wide) || !Core::Text::TryWideToUtf8(wide, utf8))
    {
        return CoreEdit::ContractFailure(
            UiMessage(L"automation.transitionBoard.invalid.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation3"));
    }
    return WithResolvedRuntime(
        handle, [&](const std::shared_ptr<ApplicationSession>& session)
        { return ToStatus(session->ApplyCoreTransitionBoardArchive(Text(args->collectionId), utf8)); });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Pastes _implementation onto the export name, so both functions must keep matching names:
// orvex_runtime_core_import_transition_board calls
// orvex_runtime_core_import_transition_board_implementation. The using directive above makes those
// functions visible from global scope.
#define ORVEX_TRANSITION_EXPORT(name, Record)                                                                          \
    extern "C" ORVEX_EXPORT OrvexRuntimeStatus name(OrvexRuntimeHandle runtime, const Record* args)                    \
    {                                                                                                                  \
        return GuardStatusExport([&] { return name##_implementation(runtime, args); });                                \
    }

// An entry here needs an implementation taking the handle and a const pointer to the same record
// type. The archive read has a third parameter and is therefore written out by hand below.
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_create_saved_scene_transition,
                        OrvexRuntimeCoreSavedSceneTransitionMutationArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_update_saved_scene_transition,
                        OrvexRuntimeCoreSavedSceneTransitionMutationArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_set_saved_scene_transition_default, OrvexRuntimeCoreEntityIdArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_set_saved_scene_transition_quick,
                        OrvexRuntimeCoreSavedSceneTransitionQuickArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_delete_saved_scene_transition, OrvexRuntimeCoreEntityIdArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_control_saved_scene_transition,
                        OrvexRuntimeCoreSavedSceneTransitionControlArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_set_transition_board_enabled, OrvexRuntimeCoreTransitionBoardEnabledArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_upsert_transition_board_rule,
                        OrvexRuntimeCoreTransitionBoardRuleMutationArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_delete_transition_board_rules, OrvexRuntimeCoreTransitionBoardRuleListArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_export_transition_board, OrvexRuntimeCoreTransitionBoardExportArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_import_transition_board, OrvexRuntimeCoreTransitionBoardImportArgs)
ORVEX_TRANSITION_EXPORT(orvex_runtime_core_apply_transition_board_archive, OrvexRuntimeCoreTransitionBoardArchiveArgs)

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_read_transition_board_archive(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTransitionBoardRuleListArgs* args,
    OrvexRuntimeOwnedString* archive)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_read_transition_board_archive_implementation(runtime, args, archive); });
}
