/*
 * Validates and canonicalises single records of the workspace, such as colours, geometry, dynamic
 * content, notes, settings and scene references, and collects the sources a collection depends on.
 * The functions keep no state and only read the snapshot; results go out through return values and
 * reference parameters. The validators stop at the first broken rule and return its error, so the
 * order of their checks decides which message the caller sees. Rules about one record stay apart
 * from rules about links: a scene reference is checked for its direct target by one function,
 * while chains of scenes are followed by another, which the caller has to run itself.
 */
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "runtime/core/workspace/DynamicContentSettings.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/CollectionPackageSources.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kSceneSourceType = static_cast<std::uint32_t>(SourceType::Scene);

// Trims, drops one leading "#" and upper-cases six or eight hexadecimal digits into
// "#AARRGGBB"; false when the digits do not fit.
bool TryNormalizeArgb(std::wstring_view value, std::wstring& out)
{
    // Nothing is written to out until the digits have passed, so a refused value leaves it
    // untouched.
    std::wstring_view digits = TrimWhitespaceView(value);
    if (!digits.empty() && digits.front() == L'#')
    {
        digits.remove_prefix(1);
    }
    if ((digits.size() != 6 && digits.size() != 8) ||
        !std::all_of(digits.begin(), digits.end(), Text::IsAsciiHexDigit<wchar_t>))
    {
        return false;
    }
    // Six digits get an opaque alpha pair in front: "#1a2b3c" becomes "#FF1A2B3C". Eight digits
    // already start with their alpha pair and keep it.
    out.assign(digits.size() == 6 ? L"#FF" : L"#");
    for (const wchar_t c : digits)
    {
        out.push_back(Text::AsciiUpper(c));
    }
    return true;
}

bool IsFiniteNonNegative(double value) noexcept
{
    // The isfinite test is what keeps positive infinity out; NaN would fail the comparison anyway.
    return std::isfinite(value) && value >= 0.0;
}

bool IsValidScale(double scale) noexcept
{
    // The sign is ignored, so a mirroring scale such as -1 passes while 0 does not. NaN fails
    // because both comparisons are false for it.
    const double magnitude = std::fabs(scale);
    return magnitude >= 0.0001 && magnitude <= 1000000.0;
}

} // namespace

void AddIdIfPresent(std::vector<std::wstring>& ids, const std::wstring& id)
{
    // The linear search keeps the list in first-seen order without duplicates, at a cost that
    // grows with its length.
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
    {
        ids.push_back(id);
    }
}

bool ValidCollectionAssetsDirectory(std::wstring_view text)
{
    // The explicit length 3 makes the NUL part of the forbidden set; without it the literal would
    // end at the NUL and only the two line-break characters would be refused.
    if (text.size() > 4096 || text.find_first_of(std::wstring_view(L"\n\r\0", 3)) != std::wstring_view::npos)
    {
        return false;
    }
    // An empty text means no directory is set and is valid; it has to be accepted before the root
    // check, which it would fail.
    if (text.empty())
    {
        return true;
    }
    return Paths::FromWideText(text).has_root_directory();
}

std::wstring NormalizeBrandColor(std::wstring_view value, std::wstring_view fallback)
{
    std::wstring normalized;
    // The fallback is returned exactly as given when the value does not parse, so a caller that
    // needs the "#AARRGGBB" form must pass it in that form.
    if (TryNormalizeArgb(value, normalized))
    {
        return normalized;
    }
    // Without a fallback the collection's primary brand colour stands in, as stored
    // ("#RRGGBB", no alpha pair).
    return fallback.empty() ? std::wstring(kDefaultCollectionBrandPrimaryColor) : std::wstring(fallback);
}

std::wstring NormalizeCollectionBrandColor(std::wstring_view value, std::wstring_view fallback)
{
    std::wstring normalized = NormalizeBrandColor(value, fallback);
    // Only the nine-character "#AARRGGBB" form has an alpha pair to drop: "#FF1A2B3C" becomes
    // "#1A2B3C". A seven-character fallback is left as it is.
    if (normalized.size() == 9 && normalized.front() == L'#')
    {
        normalized.erase(1, 2);
    }
    return normalized;
}

bool NormalizeOptionalArgbColor(std::wstring_view input, std::wstring& out)
{
    // Blank input is a valid way to say "no colour" and clears out; a malformed colour returns
    // false and leaves out with its former value.
    if (IsBlank(input))
    {
        out.clear();
        return true;
    }
    std::wstring normalized;
    if (!TryNormalizeArgb(input, normalized))
    {
        return false;
    }
    out = std::move(normalized);
    return true;
}

CoreResult NormalizeSceneChannelId(std::wstring_view input, std::wstring& out)
{
    // The trimmed text is written before the checks, so after a failure out does not hold a usable
    // id.
    out = TrimWhitespace(input);
    if (out.size() != 1)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core scene channel id must be exactly one character.",
                           std::wstring(input));
    }
    // Raising the letter first lets lower-case input pass the check below: " b " is stored as "B".
    const wchar_t upper = Text::AsciiUpper(out.front());
    if (!(Text::IsAsciiUpper(upper) || Text::IsAsciiDigit(upper)))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core scene channel id allows only A-Z or 0-9.",
                           std::wstring(input));
    }
    out.assign(1, upper);
    return CoreOk();
}

CoreResult ValidateOverlayChannelType(std::int32_t type, const std::wstring& detail)
{
    if (type == 1 || type == 2)
    {
        return CoreOk();
    }
    return CoreFailure(CoreErrorCode::InvalidState, L"Core overlay channel type is not supported.", detail);
}

bool IsManagedReplaySceneName(std::wstring_view name) noexcept
{
    return EqualIgnoreCase(name, kReplaySuiteChannelASceneName) || EqualIgnoreCase(name, kReplaySuiteChannelBSceneName);
}

bool IsKnownChannelLayerEffect(std::wstring_view text) noexcept
{
    static constexpr std::wstring_view kEffects[] = {L"Cut",  L"Fade",    L"Swipe",          L"Slide",
                                                     L"Move", L"Stinger", L"Fade to Colour", L"Luma Wipe"};
    // The match is exact, so "fade" is not known although "Fade" is.
    return std::find(std::begin(kEffects), std::end(kEffects), text) != std::end(kEffects);
}

bool IsKnownChannelLayerStingerInput(std::wstring_view text) noexcept
{
    return text == L"None";
}

bool IsValidTransform(const DomainTransform& transform) noexcept
{
    // Position and rotation may be any finite number, negative ones included; the scales must also
    // lie within the magnitudes that IsValidScale allows.
    return std::isfinite(transform.x) && std::isfinite(transform.y) && std::isfinite(transform.scale_x) &&
           std::isfinite(transform.scale_y) && std::isfinite(transform.rotation_degrees) &&
           IsValidScale(transform.scale_x) && IsValidScale(transform.scale_y);
}

bool IsValidCrop(const DomainCrop& crop) noexcept
{
    return IsFiniteNonNegative(crop.left) && IsFiniteNonNegative(crop.top) && IsFiniteNonNegative(crop.right) &&
           IsFiniteNonNegative(crop.bottom);
}

bool IsValidBounds(const DomainBounds& bounds) noexcept
{
    // The last test refuses 3, 7 and 11, where both low bits are set. Together with the range this
    // leaves 0 to 2, 4 to 6 and 8 to 10.
    if (bounds.type < 0 || bounds.type > 7 || bounds.alignment < 0 || bounds.alignment > 11 ||
        (bounds.alignment & 3) == 3)
    {
        return false;
    }
    if (!IsFiniteNonNegative(bounds.width) || !IsFiniteNonNegative(bounds.height) || bounds.width > 1000000.0 ||
        bounds.height > 1000000.0)
    {
        return false;
    }
    // Type 0 may carry a zero size; the other types need both sides to be at least 0.0001.
    return bounds.type == 0 || (bounds.width >= 0.0001 && bounds.height >= 0.0001);
}

CoreResult ValidateDynamicContentSource(const DomainSnapshot& snapshot, std::wstring_view sourceId,
                                        std::int32_t contentKind)
{
    // An empty id, a missing source and a source of the wrong type give three different error
    // codes, so the lookup and the type test must stay in this order; the type can only be read
    // once the source is found.
    if (sourceId.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.e34e0162a251d9c4");
    }
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, sourceId);
    if (source == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.25a985a627da260e");
    }
    if (!DynamicSourceAcceptsContent(source->source_type_value, contentKind))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.c90a4a75bcd34946");
    }
    return CoreOk();
}

CoreResult ValidateDynamicContentItem(const DomainSnapshot& snapshot, const DynamicContentItemRecord& item)
{
    // An item must name a concrete kind. The combined kind is refused here, before the source
    // check, which takes any kind it is given.
    if (item.content_kind == kDynamicContentImageOrVideo)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"dynamic.media.validation.concreteItemKind");
    }
    CoreResult source = ValidateDynamicContentSource(snapshot, item.source_id, item.content_kind);
    if (source.Failed())
    {
        return source;
    }
    const std::int64_t in = item.video_in_point_nanoseconds;
    const std::int64_t out = item.video_out_point_nanoseconds;
    if (item.content_kind == kDynamicContentVideo)
    {
        // Two zeros mean that no range is set; otherwise the in point must lie before the out
        // point. So (0, 0) and (0, 5) pass, while (5, 0) and (5, 5) fail.
        if (in < 0 || out < 0 || !((in == 0 && out == 0) || in < out))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.64c81514c2fef1c6", item.id);
        }
    }
    else if (in != 0 || out != 0)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.b2aee284a2b4138d", item.id);
    }
    return CoreOk();
}

CoreResult ValidateSceneSourceNote(const SceneSourceNoteRecord& note)
{
    // The size limits come first, which also bounds the work of the word count below.
    if (note.plain_text.size() > 262144 || note.rich_text_rtf_base64.size() > 4194304)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.4b4b797b87a54a73");
    }
    std::size_t words = 0;
    bool inWord = false;
    for (const wchar_t c : note.plain_text)
    {
        const bool space = Text::IsWideSpace(c);
        // A word is counted where it starts, at a non-space that follows a space or the beginning.
        // Runs of spaces therefore add nothing: "a  b" counts as 2.
        if (!space && !inWord)
        {
            ++words;
        }
        inWord = !space;
    }
    if (words > 2000)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.d6355ad55fb5e050");
    }
    // The cursor may equal the text length, which places it behind the last character. The
    // negative test has to precede the cast, which would turn -1 into a huge number.
    if (note.cursor_position < 0 || static_cast<std::uint64_t>(note.cursor_position) > note.plain_text.size())
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.daa8784968b4a5db");
    }
    if (!IsFiniteNonNegative(note.vertical_scroll_offset))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.94df4206a97b1394");
    }
    return CoreOk();
}

CoreResult ValidateDynamicMediaTemplateFieldValue(const DynamicMediaTemplateFieldValueRecord& value)
{
    if (IsBlank(value.content_item_id) || IsBlank(value.template_instance_id))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.75e2413579f13591");
    }
    // The key must already be in normalized form; it is refused rather than repaired, because this
    // function cannot change the record.
    if (!IsNonEmptyNormalized(value.field_key) || value.field_key.size() > 256)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.dbb982046dde2e1d");
    }
    // Only the length of the value is limited, so an empty value is allowed.
    if (value.field_value.size() > 4194304)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.eb2382b85e6f5884");
    }
    return CoreOk();
}

CoreResult ValidateSourceSetting(const SourceSettingRecord& setting)
{
    if (IsBlank(setting.key))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core source setting key cannot be empty.");
    }
    // The kind is checked as a number, because an enum read from stored data can hold a value that
    // none of its names cover.
    const auto kind = static_cast<std::uint32_t>(setting.value.kind);
    if (kind < 1 || kind > 5)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core source setting value kind is not supported.",
                           setting.key);
    }
    // These keys are on/off switches, so another kind is refused even if its value could be read
    // as true or false. Keys not named here or below may use any of the supported kinds.
    if ((setting.key == L"behavior.flexy" || setting.key == L"behavior.gerro" || setting.key == L"behavior.spotlight" ||
         setting.key == L"filters.visual.sync") &&
        setting.value.kind != SettingValueKind::Boolean)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Source behavior must be a checkbox value.", setting.key);
    }
    // The kind is tested before the text is compared, and the two words must match exactly, letter
    // case included.
    if (setting.key == L"filters.visual.edgeReference" &&
        (setting.value.kind != SettingValueKind::Text ||
         (setting.value.textValue != L"current" && setting.value.textValue != L"original")))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"The selected filter option is invalid.", setting.key);
    }
    return CoreOk();
}

CoreResult ValidateSceneReferenceSourceDefinition(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source)
{
    // Other source types reference no scene through this rule and pass unchecked, so callers can
    // run it on any source.
    if (source.source_type_value != kSceneSourceType)
    {
        return CoreOk();
    }
    const std::wstring_view sceneId = SourceSettingText(source, L"sceneId");
    if (IsBlank(sceneId))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core scene reference source has no referenced scene id.",
                           source.id);
    }
    // The scene must exist before its collection and visibility can be judged, hence the null test
    // ahead of both.
    const SceneRecord* scene = FindSceneById(snapshot, sceneId);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene reference source references a missing scene.",
                           std::wstring(sceneId));
    }
    // A scene from another collection is refused even though it exists in the snapshot, which
    // keeps references inside one collection.
    if (scene->collection_id != source.collection_id)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"This scene is not available in this collection.");
    }
    // Hidden scenes and managed channel scenes cannot be chosen as the target of a reference.
    if (scene->is_hidden || scene->scene_type == kSceneTypeManagedChannel)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.c35d18073b37b08b", source.id);
    }
    return CoreOk();
}

bool TryFindSceneReferencePath(const DomainSnapshot& snapshot, const std::wstring& from, std::wstring_view target,
                               std::vector<std::wstring>& path)
{
    // Searches depth first for a chain of scene sources from one scene to the target. The path
    // doubles as the list of visited scenes, which ends the walk when references form a loop. A
    // caller should start with an empty path, since scenes already in it are not entered.
    if (from.empty() || target.empty() || std::find(path.begin(), path.end(), from) != path.end())
    {
        return false;
    }
    // The scene is not removed again after a dead end. If A shows B and C, and only C shows the
    // target, the path ends as A, B, C; the target itself is not added.
    path.push_back(from);
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (item.scene_id != from)
        {
            continue;
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item.source_id);
        if (source == nullptr || source->source_type_value != kSceneSourceType)
        {
            continue;
        }
        const std::wstring next(SourceSettingText(*source, L"sceneId"));
        // The target is compared before the next scene is entered, so from and target may be the
        // same: the result is then true only if the scene leads back to itself. An empty next id
        // matches nothing, because target is not empty, and the recursive call returns false for
        // it.
        if (next == target || TryFindSceneReferencePath(snapshot, next, target, path))
        {
            return true;
        }
    }
    return false;
}

} // namespace Orvex::Native::Core

namespace Orvex::Native::Core
{

bool HasCollectionTransition(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                             std::wstring_view transitionId)
{
    // An empty id stands for no chosen transition, so it needs no saved record and counts as
    // present.
    if (transitionId.empty())
    {
        return true;
    }
    return std::any_of(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                       [&](const SavedSceneTransitionRecord& transition) {
                           // An inactive transition is treated as absent, as is one that belongs
                           // to another collection.
                           return transition.is_active && transition.collection_id == collectionId &&
                                  transition.id == transitionId;
                       });
}

bool HasSceneTransition(const DomainSnapshot& snapshot, const SceneRecord& scene, std::wstring_view transitionId)
{
    return HasCollectionTransition(snapshot, scene.collection_id, transitionId);
}

std::vector<std::wstring> ReferencedSourceIdsForCollection(const DomainSnapshot& snapshot,
                                                           std::wstring_view collectionId)
{
    constexpr std::int32_t kInputAssignment = 3;
    constexpr std::int32_t kSourceFeed = 4;
    std::vector<std::wstring> ids;
    // Each id once, in the order first named; the ids named are fields of the snapshot,
    // so their views stay valid while the list grows.
    std::unordered_set<std::wstring_view> named;
    const auto addId = [&](const std::wstring& id)
    {
        // The insert succeeds only for an id not seen before, so one hash lookup replaces a search
        // through the list.
        if (!id.empty() && named.insert(id).second)
        {
            ids.push_back(id);
        }
    };
    // The collection's own sources come first, so they lead the result; the loops after this one
    // may add sources owned by other collections or by none.
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.collection_id == collectionId)
        {
            addId(source.id);
        }
    }
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id == collectionId)
        {
            addId(scene.fixed_source);
        }
    }
    // The ids of the collection's scenes, judged by the first scene of each id as
    // SceneBelongsToCollection does, so that the items are checked in one pass.
    std::unordered_map<std::wstring_view, bool> sceneInCollection;
    sceneInCollection.reserve(snapshot.scenes.size());
    for (const SceneRecord& scene : snapshot.scenes)
    {
        // With duplicate scene ids, emplace keeps the first entry and ignores later ones. Plain
        // assignment would let the last one decide.
        sceneInCollection.emplace(scene.id, scene.collection_id == collectionId);
    }
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        const auto scene = sceneInCollection.find(item.scene_id);
        // An item whose scene is not in the snapshot is skipped instead of being counted for the
        // collection.
        if (scene != sceneInCollection.end() && scene->second)
        {
            addId(item.source_id);
        }
    }
    for (const OutputProfileRecord& profile : snapshot.output_profiles)
    {
        if (profile.collection_id != collectionId)
        {
            continue;
        }
        for (const AudioTrackRouteRecord& track : profile.audio_tracks)
        {
            // The assignment id is taken as a source id only for this kind, so ids of other
            // assignments do not end up in the list.
            if (track.assignment_kind == kInputAssignment)
            {
                addId(track.assignment_id);
            }
        }
        // The feed target is likewise read as a source only when the profile is fed by one.
        if (profile.feed_kind == kSourceFeed)
        {
            addId(profile.feed_target_id);
        }
    }
    for (const TriggerRecord& trigger : snapshot.triggers)
    {
        if (trigger.collection_id != collectionId)
        {
            continue;
        }
        // The scope and the action targets may be empty; addId drops those, so no test is needed
        // here.
        addId(trigger.scope_source_definition_id);
        for (const TriggerActionRecord& action : trigger.actions)
        {
            addId(action.target_source_definition_id);
        }
    }
    for (const MultiviewRecord& multiview : snapshot.multiviews)
    {
        if (multiview.collection_id != collectionId)
        {
            continue;
        }
        for (const MultiviewSourceRecord& source : multiview.sources)
        {
            addId(source.source_id);
        }
    }
    // The sources that the filters of those sources, scenes and items name, in turn.
    std::vector<std::wstring> scenes;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id == collectionId)
        {
            scenes.push_back(scene.id);
        }
    }
    // This has to run last, because the ids gathered so far are the starting point for following
    // filters.
    AppendFilterSourceDependencies(snapshot, scenes, ids);
    return ids;
}

} // namespace Orvex::Native::Core

namespace Orvex::Native::Core
{

bool HasFullLayoutDrawGeometry(const SceneItemLayoutStateRecord& state, const LayoutRecord& layout) noexcept
{
    // A layout side of 0 is treated as 1, so the expected scale is never zero.
    const double width = layout.width == 0 ? 1.0 : static_cast<double>(layout.width);
    const double height = layout.height == 0 ? 1.0 : static_cast<double>(layout.height);
    // The scale is compared with the layout size itself: a 1920 by 1080 layout needs scale_x 1920
    // and scale_y 1080 at the origin. The comparisons are exact, so the smallest offset, crop or
    // rotation gives false. The alignment inside the bounds is not compared.
    return state.alignment == 5 && state.x == 0.0 && state.y == 0.0 && state.scale_x == width &&
           state.scale_y == height && state.rotation_degrees == 0.0 && state.crop == DomainCrop{} &&
           state.bounds.type == 0 && state.bounds.width == 0.0 && state.bounds.height == 0.0;
}

} // namespace Orvex::Native::Core
