/*
 * Rewrites references inside freshly copied records so that they point at the copies instead of
 * the originals. Callers first fill the id maps while creating the new rows, then pass the copied
 * sources, scenes and triggers through these functions, which change them in place. What happens
 * to an id without a mapping differs by target: it is kept, emptied, replaced by a fallback or
 * reported as a failure, so the functions are not interchangeable. The trigger rewrites share one
 * walker over text parameters and differ in the keys they accept.
 */
#include "runtime/core/workspace/rules/DuplicatedIds.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/sound/TransitionSoundTargets.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace Orvex::Native::Core
{
namespace
{

// Built-in zoom transitions of layered sources, which no collection owns.
constexpr std::array<std::wstring_view, 2> kBuiltInZoomTransitions = {L"trn_shader_zoom_in", L"trn_shader_zoom_out"};

constexpr wchar_t kSceneReferencesNotCopied[] = L"Scene reference values could not be copied.";

bool IsStinger(const SavedSceneTransitionRecord& transition) noexcept
{
    return transition.transition_kind == TransitionKindValue(SceneTransitionKind::Stinger);
}

// The transition a copied content setting falls back to when its own was not copied.
std::wstring FallbackContentTransition(const std::vector<SavedSceneTransitionRecord>& transitions)
{
    // Two passes, so that an active default wins even when another active transition is stored
    // before it. For an active plain one followed by an active default one, the second is
    // returned.
    for (const SavedSceneTransitionRecord& transition : transitions)
    {
        if (transition.is_active && transition.is_default && !IsStinger(transition))
        {
            return transition.id;
        }
    }
    for (const SavedSceneTransitionRecord& transition : transitions)
    {
        if (transition.is_active && !IsStinger(transition))
        {
            return transition.id;
        }
    }
    return {};
}

bool IsTextParameter(const TriggerCommandParameterRecord& parameter) noexcept
{
    return static_cast<std::uint32_t>(parameter.value.kind) == kTriggerParameterText;
}

// Calls `rewrite(parameter)` for every text parameter of every action, in storage order,
// of the actions `actionFilter` accepts.
template <typename ActionFilter, typename Rewrite>
void ForEachTextParameter(std::vector<TriggerRecord>& triggers, ActionFilter actionFilter, Rewrite rewrite)
{
    for (TriggerRecord& trigger : triggers)
    {
        for (TriggerActionRecord& action : trigger.actions)
        {
            if (!actionFilter(action))
            {
                continue;
            }
            for (TriggerCommandParameterRecord& parameter : action.command_parameters)
            {
                if (IsTextParameter(parameter))
                {
                    rewrite(parameter);
                }
            }
        }
    }
}

} // namespace

void RemapSourceContentTransition(SourceDefinitionRecord& source, const DuplicatedIdMap& transitionMap,
                                  const std::vector<SavedSceneTransitionRecord>& copiedTransitions)
{
    // Layered sources are handled first and return, so their zoom settings never receive the
    // fallback transition used further down.
    if (VirtualSets::IsLayeredSource(source))
    {
        for (const wchar_t* key : {VirtualSets::kContentZoomInTransition, VirtualSets::kContentZoomOutTransition})
        {
            const std::wstring value = SourceSettingText(source.settings, key);
            // Built-in ids have no entry in the map; without this test they would be mapped to an
            // empty text and the zoom setting would be lost.
            if (value.empty() ||
                std::find(kBuiltInZoomTransitions.begin(), kBuiltInZoomTransitions.end(), value) !=
                    kBuiltInZoomTransitions.end())
            {
                continue;
            }
            // A missing mapping gives an empty text, which is written on purpose so that the copy
            // does not keep the id of the original's transition.
            SetSourceSettingText(source.settings, key, MapDuplicatedId(transitionMap, value));
        }
        return;
    }
    const wchar_t* key = nullptr;
    if (source.source_type_value == SourceTypeValue(SourceType::ImageSlideShow))
    {
        key = L"transition";
    }
    else if (source.source_type_value == SourceTypeValue(SourceType::DynamicMedia))
    {
        key = L"contentTransition";
    }
    else
    {
        return;
    }
    // An empty setting also maps to empty, so a copied source that named no transition takes the
    // fallback as well.
    std::wstring mapped = MapDuplicatedId(transitionMap, SourceSettingText(source.settings, key));
    if (mapped.empty())
    {
        mapped = FallbackContentTransition(copiedTransitions);
    }
    if (!mapped.empty())
    {
        SetSourceSettingText(source.settings, key, std::move(mapped));
    }
}

CoreResult RemapSceneTransitions(SceneRecord& scene, const DuplicatedIdMap& transitionMap, CoreErrorCode code,
                                 const wchar_t* message)
{
    // Pointers to the fields let one loop replace them in place. With only a mapped to x and the
    // fields a, b, c, the first becomes x, b fails, and c is not looked at.
    for (std::wstring* id : {&scene.transition_id, &scene.content_transition, &scene.spotlight_transition})
    {
        if (id->empty())
        {
            continue;
        }
        std::wstring mapped = MapDuplicatedId(transitionMap, *id);
        if (mapped.empty())
        {
            // The field still holds its old id here, so the failure detail names the transition
            // that could not be mapped.
            return CoreFailure(code, message, *id);
        }
        *id = std::move(mapped);
    }
    return CoreOk();
}

CoreResult RemapSingleSourceSceneReference(SceneRecord& scene, const DuplicatedIdMap& sceneMap,
                                           const DuplicatedIdMap& itemMap, CoreErrorCode code)
{
    const bool hasScene = !scene.source_reference_scene_id.empty();
    const bool hasItem = !scene.source_reference_scene_item_id.empty();
    if (!hasScene && !hasItem)
    {
        return CoreOk();
    }
    // Exactly one of the two is set. The pair only makes sense as a whole, so this fails before
    // any lookup.
    if (hasScene != hasItem)
    {
        return CoreFailure(code, L"Core single-source scene reference is incomplete.", scene.id);
    }
    // Both lookups finish before either field is written, which is what keeps the scene unchanged
    // on failure.
    std::wstring sceneId = MapDuplicatedId(sceneMap, scene.source_reference_scene_id);
    std::wstring itemId = MapDuplicatedId(itemMap, scene.source_reference_scene_item_id);
    if (sceneId.empty() || itemId.empty())
    {
        return CoreFailure(code, L"Core single-source scene reference mapping was incomplete.", scene.id);
    }
    scene.source_reference_scene_id = std::move(sceneId);
    scene.source_reference_scene_item_id = std::move(itemId);
    return CoreOk();
}

void RemapReferencedSceneIds(TriggerCommandParameterRecord& parameter, const DuplicatedIdMap& sceneMap)
{
    const std::vector<std::wstring> ids = ReadReferencedSceneIds(parameter);
    Security::JsonValue::Array mapped;
    mapped.reserve(ids.size());
    for (const std::wstring& id : ids)
    {
        const std::wstring newId = MapDuplicatedId(sceneMap, id);
        std::string utf8;
        // One bad id discards the whole list, not just its own entry: for ids a, b with only a
        // mapped, the result is "[]" and not a list with the new a alone.
        if (newId.empty() || !Text::TryWideToUtf8(newId, utf8))
        {
            parameter.value.textValue = L"[]";
            return;
        }
        // The JSON values hold UTF-8 while ids are wide, hence the conversion of each id here and
        // of the finished text back again below.
        mapped.emplace_back(std::move(utf8));
    }
    std::string json;
    std::wstring text;
    // Each id has been converted by now, so a failure here concerns the list as a whole and is
    // thrown, unlike the unmapped id above. The parameter still has its old text at that point.
    if (!Security::TrySerializeJsonStringArray(mapped, json) || !Text::TryUtf8ToWide(json, text))
    {
        throw std::invalid_argument("Scene reference values could not be copied.");
    }
    parameter.value.textValue = std::move(text);
}

void RemapTriggerTabTargets(std::vector<TriggerRecord>& triggers, const DuplicatedIdTree& tabMap)
{
    ForEachTextParameter(
        triggers, [](const TriggerActionRecord&) { return true; },
        [&](TriggerCommandParameterRecord& parameter)
        {
            if (parameter.parameter_key != L"tabId" && parameter.parameter_key != L"targetTabId")
            {
                return;
            }
            // Matches the complete text against the old ids. Each value is looked up once, so a
            // new id that is also an old id in the map is not mapped a second time.
            if (const auto found = tabMap.find(parameter.value.textValue); found != tabMap.end())
            {
                parameter.value.textValue = found->second;
            }
        });
}

void RemapTriggerDrawToolPresetTargets(std::vector<TriggerRecord>& triggers, const DuplicatedIdTree& presetMap)
{
    ForEachTextParameter(
        triggers, [](const TriggerActionRecord&) { return true; },
        [&](TriggerCommandParameterRecord& parameter)
        {
            if (parameter.parameter_key != L"drawToolPresetId")
            {
                return;
            }
            const auto found = presetMap.find(parameter.value.textValue);
            // Unlike tabs, an unknown preset is cleared, so the copied action does not go on
            // naming a preset outside the map.
            parameter.value.textValue = found != presetMap.end() ? found->second : std::wstring{};
        });
}

void RemapTriggerSoundTargets(std::vector<TriggerRecord>& triggers, const DuplicatedIdTree& idMap)
{
    ForEachTextParameter(
        triggers,
        [](const TriggerActionRecord& action) { return SoundEffects::IsTransitionSoundCommand(action.command_id); },
        [&](TriggerCommandParameterRecord& parameter)
        {
            if (parameter.parameter_key == L"targetId")
            {
                // The value goes through the sound module instead of a direct map lookup, because
                // that module owns the form of a sound target.
                parameter.value.textValue = SoundEffects::RemapTransitionSoundTarget(parameter.value.textValue, idMap);
            }
        });
}

// Searches a small fixed table by exact, case-sensitive key. The keys are narrow strings, unlike
// the wide parameter keys of the trigger rewrites above, so a wide key must be converted before
// the call. A new kind of preset reference needs its own row here, or its key yields no kind.
std::optional<LayoutPresetOptionKind> LayoutPresetReferenceKind(std::string_view parameterKey) noexcept
{
    struct Reference
    {
        std::string_view key;
        LayoutPresetOptionKind kind;
    };
    static constexpr std::array<Reference, 5> kReferences = {{
        {"videoPresetId", LayoutPresetOptionKind::VideoPreset},
        {"audioPresetId", LayoutPresetOptionKind::AudioPreset},
        {"codecProfileId", LayoutPresetOptionKind::CodecProfile},
        {"videoColorProfileId", LayoutPresetOptionKind::VideoColorProfile},
        {"resizePolicyId", LayoutPresetOptionKind::ResizePolicy},
    }};
    for (const Reference& reference : kReferences)
    {
        if (reference.key == parameterKey)
        {
            return reference.kind;
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core
