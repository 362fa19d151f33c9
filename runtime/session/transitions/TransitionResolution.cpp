/*
 * Fills a transition command from a request, from a saved record or from the choice made for a
 * pair of scenes, and names the two scenes a studio transition runs between. Resolving by id
 * checks the request against the saved record and then leaves the copying to
 * ApplyTransitionRecord, which the scene pair path uses as well, so both give the same fields.
 * ApplyTargetSceneTransition compares the request already in the command with the collection's
 * choice before it overwrites it, so the command must hold its kind, id and duration by then. No
 * state is kept between calls, and the records found are read in place, so the snapshot must
 * outlive each call.
 */
#include "runtime/session/transitions/TransitionResolution.h"

#include "foundation/text/ArgbColor.h"
#include "runtime/core/scenes/TransitionResolution.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateLumaWipes.h"
#include "runtime/session/UiLocalization.h"

#include <optional>
#include <string_view>

namespace Orvex::Native::Runtime
{
namespace
{

// A cut has no length, so each place below that settles a duration compares with this kind and
// writes 0 for it.
constexpr std::int32_t kCut = Core::TransitionKindValue(Core::SceneTransitionKind::Cut);

RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

using Core::FindActiveCollection;

const Core::SceneRecord* FindSceneOf(const Core::DomainSnapshot& snapshot, std::wstring_view sceneId,
                                     std::wstring_view collectionId)
{
    for (const Core::SceneRecord& scene : snapshot.scenes)
    {
        if (scene.id == sceneId)
        {
            // The first scene with the id decides. If it belongs to another collection the answer
            // is null at once, so a scene of a foreign collection counts as missing.
            return scene.collection_id == collectionId ? &scene : nullptr;
        }
    }
    return nullptr;
}

// Gives a command that is used again the shader settings of a new one, so that a fade or wipe does
// not carry the values of an earlier shader. A shader field added to the command needs a line here
// as well as in ApplyShaderFields.
void ResetShaderFields(ResolvedTransitionCommand& command)
{
    const ResolvedTransitionCommand fresh;
    command.shaderPreset = fresh.shaderPreset;
    command.shaderSwapReflection = fresh.shaderSwapReflection;
    command.shaderSwapPerspective = fresh.shaderSwapPerspective;
    command.shaderSwapDepth = fresh.shaderSwapDepth;
    command.shaderDiffuseSamples = fresh.shaderDiffuseSamples;
    command.shaderSwapBackgroundArgb = fresh.shaderSwapBackgroundArgb;
    command.shaderPageArgb = fresh.shaderPageArgb;
    command.shaderPageTransparency = fresh.shaderPageTransparency;
    command.shaderPixelPower = fresh.shaderPixelPower;
    command.shaderPixelCenterX = fresh.shaderPixelCenterX;
    command.shaderPixelCenterY = fresh.shaderPixelCenterY;
    command.shaderZoomStrength = fresh.shaderZoomStrength;
}

// Both colours are parsed before the first field is written, so a refused record leaves the
// defaults that ResetShaderFields has just set.
RuntimeResult ApplyShaderFields(const Core::SavedSceneTransitionRecord& record, ResolvedTransitionCommand& command)
{
    const Core::ShaderTransitionSettingsRecord& shader = record.shader;
    const std::optional<std::uint32_t> background = Core::Text::ParseArgbColor(shader.shader_swap_background_color);
    const std::optional<std::uint32_t> page = Core::Text::ParseArgbColor(shader.shader_page_color);
    if (!background || !page)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.0a3b2188882393fe");
    }
    command.shaderPreset = shader.shader_preset;
    command.shaderSwapReflection = shader.shader_swap_reflection;
    command.shaderSwapPerspective = shader.shader_swap_perspective;
    command.shaderSwapDepth = shader.shader_swap_depth;
    command.shaderDiffuseSamples = shader.shader_diffuse_samples;
    command.shaderSwapBackgroundArgb = *background;
    command.shaderPageArgb = *page;
    command.shaderPageTransparency = shader.shader_page_transparency;
    command.shaderPixelPower = shader.shader_pixel_power;
    command.shaderPixelCenterX = shader.shader_pixel_center_x;
    command.shaderPixelCenterY = shader.shader_pixel_center_y;
    command.shaderZoomStrength = shader.shader_zoom_strength;
    return RuntimeOk();
}

// The values are copied as stored, negative points and layouts included; MakeStingerClipRequest
// raises those to 0 when it builds the clip request.
void ApplyStingerFields(const Core::SavedSceneTransitionRecord& record, ResolvedTransitionCommand& command)
{
    command.stingerPath = record.stinger_path;
    command.stingerPointType = record.stinger_point_type;
    command.stingerPointMilliseconds = record.stinger_point_ms;
    command.stingerPointFrame = record.stinger_point_frame;
    command.stingerTrackMatteEnabled = record.stinger_track_matte_enabled;
    command.stingerMatteLayout = record.stinger_matte_layout;
    command.stingerInvertMatteColors = record.stinger_invert_matte_colors;
    command.stingerAudioMonitoring = record.stinger_audio_monitoring;
    command.stingerFadeAudio = record.stinger_fade_audio;
}

} // namespace

// The duration is settled in two stages. With 500 requested, 700 saved and an override of 900 a
// fade lasts 900; without the override it lasts 700 when an id names the saved transition, and 500
// when no id is given.
RuntimeResult ResolveTransitionCommand(const Core::DomainSnapshot& snapshot, std::int32_t kind,
                                       std::uint32_t durationMilliseconds, const wchar_t* transitionId,
                                       ResolvedTransitionCommand& command,
                                       std::optional<std::uint32_t> durationOverride)
{
    command.kind = kind;
    command.durationMilliseconds = kind == kCut ? 0 : durationOverride.value_or(durationMilliseconds);
    const std::wstring_view id = transitionId == nullptr ? std::wstring_view{} : std::wstring_view(transitionId);
    // Without an id only the kind and the duration have been written, and for a wipe the pattern;
    // the other fields keep what the caller's command held.
    if (id.empty())
    {
        if (kind != Core::TransitionKindValue(Core::SceneTransitionKind::LumaWipe))
        {
            return RuntimeOk();
        }
        // A wipe without a saved transition plays the default pattern.
        return ResolveLumaWipePattern(Core::SavedSceneTransitionRecord{}, command.lumaPattern, command.lumaImagePath);
    }
    const Core::SavedSceneTransitionRecord* found = nullptr;
    for (const Core::SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        // An inactive transition is passed over even when its id matches, so an id that has only
        // inactive records ends as not found.
        if (transition.is_active && transition.id == id)
        {
            found = &transition;
            break;
        }
    }
    if (found == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.f9a085cb94c05f82");
    }
    // Only the stored kind is normalised here; the caller's number is compared as it is and so
    // must already be a normalised one. A mismatch is refused, because otherwise the saved
    // transition would play as something the caller did not ask for.
    if (NormalizeTransitionKind(found->transition_kind) != kind)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.31d9077049384b81");
    }
    RuntimeResult applied = ApplyTransitionRecord(*found, command);
    // ApplyTransitionRecord has replaced the duration by the record's own, so the override must be
    // written a second time.
    if (applied.Succeeded() && durationOverride)
    {
        command.durationMilliseconds = command.kind == kCut ? 0 : *durationOverride;
    }
    return applied;
}

// Copies the fields shared by all kinds first, then checks the colour, then adds what the kind
// itself needs. The scope is left alone, and a caller that wants another duration must set it
// after this call.
RuntimeResult ApplyTransitionRecord(const Core::SavedSceneTransitionRecord& record, ResolvedTransitionCommand& command)
{
    command.kind = NormalizeTransitionKind(record.transition_kind);
    command.transitionId = record.id;
    command.transitionName = record.name;
    // A negative stored duration becomes 0 before the conversion; -1 converted directly would last
    // 4294967295 ms.
    command.durationMilliseconds =
        command.kind == kCut ? 0 : static_cast<std::uint32_t>(record.duration_ms < 0 ? 0 : record.duration_ms);
    command.direction = record.direction;
    command.swipeIn = record.swipe_in;
    command.switchPoint = record.switch_point;
    command.lumaInvert = record.luma_invert;
    command.lumaSoftness = record.luma_softness;
    // The image path is resolved only for a wipe, so without this a path from an earlier use would
    // stay in a command of another kind.
    command.lumaImagePath.clear();
    command.move = record.move;
    command.browser = record.browser;
    // This must come before the switch, where ApplyShaderFields writes the record's values over
    // the defaults.
    ResetShaderFields(command);

    // Every kind carries a colour, so a broken one fails whatever plays.
    const std::optional<std::uint32_t> color = Core::Text::ParseArgbColor(record.color);
    if (!color)
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Native transition has an invalid Fade to Colour ARGB value.");
    }
    command.colorArgb = *color;

    switch (static_cast<Core::SceneTransitionKind>(command.kind))
    {
    case Core::SceneTransitionKind::Stinger:
        // A stinger is nothing without its media file, so an empty path is refused here, before
        // any stinger field is written.
        if (record.stinger_path.empty())
        {
            return Refuse(RuntimeCode::InvalidArgument, L"native.732053bfb1e5ccf2");
        }
        ApplyStingerFields(record, command);
        return RuntimeOk();
    case Core::SceneTransitionKind::Shader:
        return ApplyShaderFields(record, command);
    case Core::SceneTransitionKind::LumaWipe:
        return ResolveLumaWipePattern(record, command.lumaPattern, command.lumaImagePath);
    default:
        return RuntimeOk();
    }
}

RuntimeResult ApplyTargetSceneTransition(const Core::DomainSnapshot& snapshot, ResolvedTransitionCommand& command)
{
    const Core::CollectionRecord* collection = FindActiveCollection(snapshot);
    // With no active collection or no preview scene there is nothing to decide, so the request
    // succeeds and stays exactly as it came.
    if (collection == nullptr || collection->preview_scene_id.empty())
    {
        return RuntimeOk();
    }
    if (FindSceneOf(snapshot, collection->preview_scene_id, collection->id) == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.dbd78eb414cba1c2");
    }
    Core::ResolvedTransition resolved;
    const Core::CoreResult pair = Core::ResolveScenePairTransition(
        snapshot, collection->id, collection->program_scene_id, collection->preview_scene_id, resolved);
    if (!pair.Succeeded())
    {
        return CoreResultToRuntimeStatus(pair);
    }
    // The lookup can succeed and still name no transition; that counts as not found, and the
    // command is still unchanged at this point.
    if (resolved.transition == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.ApplicationSession.acbee4f87829");
    }
    const Core::SavedSceneTransitionRecord& transition = *resolved.transition;

    // Only a request for the collection default itself keeps the duration it asked for.
    const bool matchesDefault = resolved.origin == Core::TransitionResolutionOrigin::WorkspaceDefault &&
                                NormalizeTransitionKind(transition.transition_kind) == command.kind &&
                                (command.transitionId.empty() || command.transitionId == transition.id);
    // This has to be worked out before ApplyTransitionRecord overwrites the kind, id and duration
    // it compares. A request for the default at 800 ms keeps its 800 even if the saved default
    // says 300; when another origin decides, the resolved duration is used.
    const std::uint32_t duration = matchesDefault ? command.durationMilliseconds : resolved.durationMilliseconds;

    // The scope is held here until the record has been applied. A failure in between returns
    // without putting it back, which fits the rule that a failed command is dropped.
    std::wstring scope = std::move(command.scope);
    RuntimeResult applied = ApplyTransitionRecord(transition, command);
    if (applied.Failed())
    {
        return applied;
    }
    // The caller's scope comes first, then the key of the source that decided.
    command.scope = !scope.empty() ? std::move(scope) : resolved.sourceKey;
    // The last resort is the first active layout of the collection: id "L1" gives "workspace:L1".
    // If there is no such layout the scope stays empty and the call still succeeds.
    if (command.scope.empty())
    {
        for (const Core::LayoutRecord& layout : snapshot.layouts)
        {
            if (layout.is_active && layout.collection_id == collection->id)
            {
                command.scope = L"workspace:" + layout.id;
                break;
            }
        }
    }
    // The record's duration is in the command by now, so the one chosen above replaces it, with 0
    // for a cut.
    command.durationMilliseconds = command.kind == kCut ? 0 : duration;
    return RuntimeOk();
}

RuntimeResult ResolveStudioTransitionEndpoints(const Core::DomainSnapshot& snapshot, std::wstring& programSceneId,
                                               std::wstring& previewSceneId)
{
    // Both texts are emptied first and filled only after the last check, so a failure leaves
    // neither scene set and a caller cannot pick up half a pair.
    programSceneId.clear();
    previewSceneId.clear();
    const Core::CollectionRecord* collection = FindActiveCollection(snapshot);
    if (collection == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.ApplicationSession.fa1ef2e043d3");
    }
    if (collection->preview_scene_id.empty() || collection->program_scene_id.empty())
    {
        return Refuse(RuntimeCode::NotFound, L"native.ApplicationSession.3d87624cfdcb");
    }
    // An id alone is not enough: both scenes must exist and belong to the active collection. The
    // two may be the same scene, as nothing here compares them.
    if (FindSceneOf(snapshot, collection->program_scene_id, collection->id) == nullptr ||
        FindSceneOf(snapshot, collection->preview_scene_id, collection->id) == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.ApplicationSession.c8ee52fd793d");
    }
    programSceneId = collection->program_scene_id;
    previewSceneId = collection->preview_scene_id;
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
