/*
 * Refusals are checked and built at compile time and turned into text or a CoreResult only when an
 * edit is refused. Two enums index parallel string arrays, and a list of allowed pairs is searched
 * by the consteval constructor of NotOpenRefusal. Only position links an enum to its array, so
 * both must be edited together. A using file declares a constexpr refusal for a group of edits,
 * and Result() is called when the core turns out not to be open. The refusal's kind decides which
 * of its fields the two output methods read.
 */
#pragma once

// What a core session edit answers while the core is not open: code 3 and either a
// sentence "Core <subject> cannot <verb> before Core opens." built from the one table
// below, one of four fixed sentences, or a localization key. A subject and a verb
// that the table does not pair do not compile.

#include "foundation/core/CoreResult.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Orvex::Native::Core
{

// The value is the index into kVerbs, from 0 for BeChanged to 25 for Run. A new verb needs its
// text at the same position there; one inserted in the middle of just one list would shift every
// later sentence to a wrong verb without a compile error.
enum class EditVerb : std::uint8_t
{
    BeChanged,
    BeCopied,
    BePasted,
    BeDuplicatePasted,
    BeAdded,
    BeCreated,
    BeDeleted,
    BeCounted,
    BeGrouped,
    BeUngrouped,
    BeSynchronized,
    BeEnabled,
    BeDisabled,
    BeConfigured,
    BeExported,
    BeImported,
    // From here on the wording is active: the sentence reads "cannot begin" or "cannot commit",
    // where the verbs above read "cannot be copied".
    Begin,
    Update,
    Commit,
    Cancel,
    Change,
    Release,
    Start,
    Complete,
    Apply,
    Run,
};

// The value is the index into kSubjects, from 0 to 73. Its text cannot be derived from the
// enumerator's name: ScenePanelOrder reads "scene-panel order" and PreviewProgramScenes
// "preview/program scenes". A new subject therefore needs its own text at the same position, and
// at least one row in kFamilies before it can be used.
enum class EditSubject : std::uint8_t
{
    AutoSwitchers,
    StudioModeOptions,
    TransitionBoard,
    Triggers,
    DynamicSourceGroups,
    FilterNames,
    FilterNodeOrder,
    FilterNodes,
    FilterParameters,
    FilterPresets,
    LayoutPresetCatalog,
    Multiviews,
    OutputProfiles,
    OverlayChannelAssignment,
    OverlayChannelLayers,
    OverlayChannelTransition,
    OverlayChannels,
    OverlayExclusions,
    OverlayPanel,
    OverlayPanelSettings,
    PreviewScene,
    PreviewProgramScenes,
    ProgramScene,
    RenderProfiles,
    SavedSceneTransitions,
    SceneGroupExpansion,
    SceneGroups,
    SceneHiddenState,
    SceneItemBlendingMethod,
    SceneItemBlendingMode,
    SceneItemBounds,
    SceneItemCrop,
    SceneItemDeinterlacingFieldOrder,
    SceneItemDeinterlacingMode,
    SceneItemGroupExpansion,
    SceneItemListColor,
    SceneItemLock,
    SceneItemMixerVisibility,
    SceneItemOrder,
    SceneItemScaleFiltering,
    SceneItemTransformAndCrop,
    SceneItemTransform,
    SceneItemTransition,
    SceneItemVisibility,
    SceneItems,
    SceneNormalPanelVisibility,
    SceneOrder,
    SceneSettings,
    SceneTransitionOverride,
    ScenePanelOrder,
    Scenes,
    SourceDefinitions,
    SourceMixerVisibility,
    UnderlayChannelAssignment,
    UnderlayChannelLayers,
    UnderlayChannelTransition,
    UnderlayChannels,
    UnderlayExclusions,
    UnderlayPanel,
    UnderlayPanelSettings,
    // The subjects above are all paired with BeChanged in kFamilies; from here on none is, and
    // each is used with more specific verbs.
    FilterChains,
    SceneItemSource,
    OverlaySourceScene,
    Filters,
    SourceVisibility,
    StudioMode,
    StudioModeTransition,
    SceneItemMove,
    SceneItemTransformDrag,
    StudioModeTBar,
    SceneEditSelection,
    SceneItemTransformAction,
    MissingSourceFileDirectoryMatch,
    MissingSourceFileScan,
};

// The sentences that do not follow the family's form.
enum class NotOpenSentence : std::uint8_t
{
    // Also the starting value of every keyed refusal and the default of sentence_, where it is
    // never shown.
    CoreNotOpen,
    MultiviewSources,
    NotesChange,
    // Worded as "are unavailable" because it answers a read; NotesChange answers an edit of the
    // same notes.
    NotesRead,
};

namespace NotOpenTable
{

// Indexed by EditVerb.
inline constexpr std::array<std::wstring_view, 26> kVerbs{
    L"be changed",      L"be copied",   L"be pasted",   L"be duplicate-pasted", L"be added",     L"be created",
    L"be deleted",      L"be counted",  L"be grouped",  L"be ungrouped",        L"be synchronized",
    L"be enabled",      L"be disabled", L"be configured", L"be exported",       L"be imported",  L"begin",
    L"update",          L"commit",      L"cancel",      L"change",              L"release",      L"start",
    L"complete",        L"apply",       L"run",
};

// Indexed by EditSubject, written as the sentences show them.
inline constexpr std::array<std::wstring_view, 74> kSubjects{
    L"Auto Switchers",
    L"Studio Mode options",
    L"Transition Board",
    L"Triggers",
    L"dynamic source groups",
    L"filter names",
    L"filter node order",
    L"filter nodes",
    L"filter parameters",
    L"filter presets",
    L"layout preset catalog",
    L"multiviews",
    L"output profiles",
    L"overlay channel assignment",
    L"overlay channel layers",
    L"overlay channel transition",
    L"overlay channels",
    L"overlay exclusions",
    L"overlay panel",
    L"overlay panel settings",
    L"preview scene",
    L"preview/program scenes",
    L"program scene",
    L"render profiles",
    L"saved scene transitions",
    L"scene group expansion",
    L"scene groups",
    L"scene hidden state",
    L"scene item blending method",
    L"scene item blending mode",
    L"scene item bounds",
    L"scene item crop",
    L"scene item deinterlacing field order",
    L"scene item deinterlacing mode",
    L"scene item group expansion",
    L"scene item list color",
    L"scene item lock",
    L"scene item mixer visibility",
    L"scene item order",
    L"scene item scale filtering",
    L"scene item transform and crop",
    L"scene item transform",
    L"scene item transition",
    L"scene item visibility",
    L"scene items",
    L"scene normal panel visibility",
    L"scene order",
    L"scene settings",
    L"scene transition override",
    L"scene-panel order",
    L"scenes",
    L"source definitions",
    L"source mixer visibility",
    L"underlay channel assignment",
    L"underlay channel layers",
    L"underlay channel transition",
    L"underlay channels",
    L"underlay exclusions",
    L"underlay panel",
    L"underlay panel settings",
    L"filter chains",
    L"scene item source",
    L"overlay source scene",
    L"filters",
    L"source visibility",
    L"Studio Mode",
    L"Studio Mode transition",
    L"scene item move",
    L"scene item transform drag",
    L"Studio Mode T-bar",
    L"scene edit selection",
    L"scene item transform action",
    L"missing-source-file directory match",
    L"missing-source-file scan",
};

// Indexed by NotOpenSentence.
inline constexpr std::array<std::wstring_view, 4> kSentences{
    L"Core is not open.",
    L"Vizir Ivuv sources cannot be changed before Core opens.",
    L"Scene and source notes cannot be changed before Core opens.",
    L"Scene and source notes are unavailable before Core opens.",
};

// One allowed combination. The verb comes first here, while Pairs and the NotOpenRefusal
// constructor take the subject first; the distinct enum types make a mix-up a compile error.
struct Family
{
    EditVerb verb;
    EditSubject subject;
};

using S = EditSubject;
using V = EditVerb;

// Every pair of the family, grouped by verb.
inline constexpr Family kFamilies[] = {
    {V::BeChanged, S::AutoSwitchers},
    {V::BeChanged, S::StudioModeOptions},
    {V::BeChanged, S::TransitionBoard},
    {V::BeChanged, S::Triggers},
    {V::BeChanged, S::DynamicSourceGroups},
    {V::BeChanged, S::FilterNames},
    {V::BeChanged, S::FilterNodeOrder},
    {V::BeChanged, S::FilterNodes},
    {V::BeChanged, S::FilterParameters},
    {V::BeChanged, S::FilterPresets},
    {V::BeChanged, S::LayoutPresetCatalog},
    {V::BeChanged, S::Multiviews},
    {V::BeChanged, S::OutputProfiles},
    {V::BeChanged, S::OverlayChannelAssignment},
    {V::BeChanged, S::OverlayChannelLayers},
    {V::BeChanged, S::OverlayChannelTransition},
    {V::BeChanged, S::OverlayChannels},
    {V::BeChanged, S::OverlayExclusions},
    {V::BeChanged, S::OverlayPanel},
    {V::BeChanged, S::OverlayPanelSettings},
    {V::BeChanged, S::PreviewScene},
    {V::BeChanged, S::PreviewProgramScenes},
    {V::BeChanged, S::ProgramScene},
    {V::BeChanged, S::RenderProfiles},
    {V::BeChanged, S::SavedSceneTransitions},
    {V::BeChanged, S::SceneGroupExpansion},
    {V::BeChanged, S::SceneGroups},
    {V::BeChanged, S::SceneHiddenState},
    {V::BeChanged, S::SceneItemBlendingMethod},
    {V::BeChanged, S::SceneItemBlendingMode},
    {V::BeChanged, S::SceneItemBounds},
    {V::BeChanged, S::SceneItemCrop},
    {V::BeChanged, S::SceneItemDeinterlacingFieldOrder},
    {V::BeChanged, S::SceneItemDeinterlacingMode},
    {V::BeChanged, S::SceneItemGroupExpansion},
    {V::BeChanged, S::SceneItemListColor},
    {V::BeChanged, S::SceneItemLock},
    {V::BeChanged, S::SceneItemMixerVisibility},
    {V::BeChanged, S::SceneItemOrder},
    {V::BeChanged, S::SceneItemScaleFiltering},
    {V::BeChanged, S::SceneItemTransformAndCrop},
    {V::BeChanged, S::SceneItemTransform},
    {V::BeChanged, S::SceneItemTransition},
    {V::BeChanged, S::SceneItemVisibility},
    {V::BeChanged, S::SceneItems},
    {V::BeChanged, S::SceneNormalPanelVisibility},
    {V::BeChanged, S::SceneOrder},
    {V::BeChanged, S::SceneSettings},
    {V::BeChanged, S::SceneTransitionOverride},
    {V::BeChanged, S::ScenePanelOrder},
    {V::BeChanged, S::Scenes},
    {V::BeChanged, S::SourceDefinitions},
    {V::BeChanged, S::SourceMixerVisibility},
    {V::BeChanged, S::UnderlayChannelAssignment},
    {V::BeChanged, S::UnderlayChannelLayers},
    {V::BeChanged, S::UnderlayChannelTransition},
    {V::BeChanged, S::UnderlayChannels},
    {V::BeChanged, S::UnderlayExclusions},
    {V::BeChanged, S::UnderlayPanel},
    {V::BeChanged, S::UnderlayPanelSettings},
    {V::BeCopied, S::FilterChains},
    {V::BeCopied, S::SceneItemSource},
    {V::BeCopied, S::SceneItemTransform},
    {V::BePasted, S::FilterChains},
    {V::BePasted, S::SceneItemSource},
    {V::BePasted, S::SceneItemTransform},
    {V::BeDuplicatePasted, S::SceneItemSource},
    {V::BeAdded, S::FilterPresets},
    {V::BeCreated, S::OverlaySourceScene},
    {V::BeDeleted, S::SourceDefinitions},
    {V::BeCounted, S::SourceDefinitions},
    {V::BeGrouped, S::SceneItems},
    {V::BeGrouped, S::Scenes},
    {V::BeUngrouped, S::SceneItems},
    {V::BeSynchronized, S::Filters},
    {V::BeSynchronized, S::SourceVisibility},
    {V::BeEnabled, S::StudioMode},
    {V::BeDisabled, S::StudioMode},
    {V::BeConfigured, S::StudioModeTransition},
    {V::BeExported, S::TransitionBoard},
    {V::BeImported, S::TransitionBoard},
    {V::Begin, S::SceneItemMove},
    {V::Begin, S::SceneItemTransformDrag},
    {V::Update, S::SceneItemMove},
    {V::Update, S::SceneItemTransformDrag},
    {V::Commit, S::SceneItemMove},
    {V::Commit, S::SceneItemTransformDrag},
    {V::Cancel, S::SceneItemMove},
    {V::Cancel, S::SceneItemTransformDrag},
    {V::Cancel, S::StudioModeTBar},
    {V::Cancel, S::StudioModeTransition},
    {V::Change, S::StudioModeTBar},
    {V::Change, S::StudioModeTransition},
    {V::Change, S::SceneEditSelection},
    {V::Release, S::StudioModeTBar},
    {V::Start, S::StudioModeTransition},
    {V::Complete, S::StudioModeTransition},
    {V::Apply, S::SceneItemTransformAction},
    {V::Run, S::MissingSourceFileDirectoryMatch},
    {V::Run, S::MissingSourceFileScan},
};

// Subject and verb must match in the same row. Scenes is listed with BeChanged and
// SourceDefinitions with BeDeleted, yet Scenes with BeDeleted is false because no single row holds
// both. The linear search costs nothing at run time when it is called from the consteval
// constructor.
constexpr bool Pairs(EditSubject subject, EditVerb verb) noexcept
{
    for (const Family& family : kFamilies)
    {
        if (family.subject == subject && family.verb == verb)
        {
            return true;
        }
    }
    return false;
}

} // namespace NotOpenTable

// One edit method's refusal before the core opens.
class NotOpenRefusal
{
public:
    // "Core <subject> cannot <verb> before Core opens."; only pairs of the table.
    consteval NotOpenRefusal(EditSubject subject, EditVerb verb) : kind_(Kind::Family), subject_(subject), verb_(verb)
    {
        // A throw reached during constant evaluation is no constant expression, so the compiler
        // stops at the declaration and nothing is thrown at run time. StudioModeTBar with
        // BeChanged fails this way, although StudioModeTBar with Change is listed. To allow a new
        // combination, add its row to kFamilies.
        if (!NotOpenTable::Pairs(subject, verb))
        {
            throw "the subject and verb are not a pair of the refusal table";
        }
    }
    // Explicit, so a bare sentence value does not turn into a refusal unnoticed. No table check is
    // needed, since each enumerator has its entry in kSentences.
    consteval explicit NotOpenRefusal(NotOpenSentence sentence) : kind_(Kind::Sentence), sentence_(sentence) {}
    // Refused through the localization catalog with the key's English text.
    static consteval NotOpenRefusal Key(const wchar_t* key)
    {
        // There is no default constructor, so a sentence refusal is made first and then turned
        // into a keyed one. Its sentence_ keeps the starting value, which neither Text() nor
        // Result() reads for this kind.
        NotOpenRefusal refusal(NotOpenSentence::CoreNotOpen);
        refusal.kind_ = Kind::Key;
        // Only the pointer is kept. As the result of a consteval call it must point to static
        // storage, in practice a string literal, and it must not be null because Text() builds a
        // std::wstring from it.
        refusal.key_ = key;
        return refusal;
    }

    // The refusal's text (the key itself for a keyed refusal).
    std::wstring Text() const;
    // Code 3 with the text (CoreFailure) or the key (Localization::Failure).
    CoreResult Result() const;

private:
    // Tells which fields count: subject_ and verb_ for Family, sentence_ for Sentence, key_ for
    // Key. A new kind needs its own branch in Text(), or it would fall through to returning key_.
    enum class Kind : std::uint8_t
    {
        Family,
        Sentence,
        Key,
    };
    // Has no default, so every constructor must set it.
    Kind kind_;
    // The defaults here and below fill the fields that a kind does not use. They are needed
    // because a constexpr object may not hold an uninitialized member; they are no fallback text.
    EditSubject subject_ = EditSubject::Scenes;
    EditVerb verb_ = EditVerb::BeChanged;
    NotOpenSentence sentence_ = NotOpenSentence::CoreNotOpen;
    // Null unless the refusal was made by Key(), so it may be read only for that kind.
    const wchar_t* key_ = nullptr;
};

} // namespace Orvex::Native::Core
