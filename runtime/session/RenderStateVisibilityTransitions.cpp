/*
 * Turns a resolved saved transition into the parameter block the renderer plays when something
 * appears or disappears, and records transition steps that failed. The builder first sorts out
 * immediate changes, then fills the parameters common to all kinds, then those of luma wipes,
 * shaders and stingers, and stops at the first failure. The block grows in a local and reaches the
 * caller only at the end, so a half-filled one is never handed out. Building returns its failures
 * without recording them; reporting is a separate call.
 */
#include "runtime/session/RenderStateVisibilityTransitions.h"

#include "foundation/text/ArgbColor.h"
#include "runtime/core/transitions/LumaWipes.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/RenderStateBuildMoveSettings.h"
#include "runtime/session/RenderStateLumaWipes.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

namespace
{

// The cut is compared with the saved record's kind, the other three with the kind
// RenderedTransitionKind returns for it.
constexpr std::int32_t kCutKind = 1;
constexpr std::int32_t kStingerKind = 6;
constexpr std::int32_t kLumaWipeKind = 8;
constexpr std::int32_t kShaderKind = 9;

} // namespace

bool ApplyShaderTransitionSettings(const Core::ShaderTransitionSettingsRecord& shader,
                                   Graphics::GraphicsTransitionEffectParameters& effect)
{
    // Both colours are parsed before the first write; parsing them in between would leave a
    // half-changed effect when the second one fails.
    const std::optional<std::uint32_t> background = Core::Text::ParseArgbColor(shader.shader_swap_background_color);
    const std::optional<std::uint32_t> page = Core::Text::ParseArgbColor(shader.shader_page_color);
    if (!background || !page)
    {
        return false;
    }
    effect.shaderPreset = shader.shader_preset;
    effect.swapReflection = shader.shader_swap_reflection;
    effect.swapPerspective = shader.shader_swap_perspective;
    effect.swapDepth = shader.shader_swap_depth;
    effect.diffuseSamples = shader.shader_diffuse_samples;
    effect.swapBackgroundColor = *background;
    effect.pageColor = *page;
    effect.pageTransparency = shader.shader_page_transparency;
    effect.pixelPower = shader.shader_pixel_power;
    effect.pixelCenterX = shader.shader_pixel_center_x;
    effect.pixelCenterY = shader.shader_pixel_center_y;
    effect.zoomStrength = shader.shader_zoom_strength;
    return true;
}

RuntimeResult BuildSceneItemVisibilityTransitionStart(
    const Core::ResolvedTransition& resolved, bool appearing, const StingerClipResolver& stingerClipResolver,
    std::optional<Graphics::SceneRenderVisibilityTransitionStart>& start)
{
    start.reset();
    const Core::SavedSceneTransitionRecord* record = resolved.transition;
    // The duration tested is the resolved one, so even an animated kind becomes an immediate
    // change when it resolves to 0 ms. This test comes before any parsing: a cut with an
    // unreadable colour still succeeds.
    if (record == nullptr || record->transition_kind == kCutKind || resolved.durationMilliseconds == 0)
    {
        return RuntimeOk();
    }
    Graphics::SceneRenderVisibilityTransitionStart block;
    block.show = appearing;
    // The branches below test this mapped kind, not the kind in the record.
    block.kind = Core::RenderedTransitionKind(record->transition_kind);
    block.transitionId = record->id;
    block.effect.moveSettings = ToGraphicsMoveTransitionSettings(record->move);
    block.durationMs = static_cast<std::int32_t>(resolved.durationMilliseconds);
    block.direction = Core::RenderedTransitionDirection(record->direction);
    block.swipeIn = record->swipe_in;
    // Parsed for every kind that gets this far, so a stinger or shader with an unreadable colour
    // fails as well.
    const std::optional<std::uint32_t> color = Core::Text::ParseArgbColor(record->color);
    if (!color)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.90f61157bf794ea2"));
    }
    block.color = *color;
    if (block.kind == kLumaWipeKind)
    {
        // Pattern 1 stands unless the resolving call replaces it.
        block.lumaWipePattern = 1;
        if (RuntimeResult resolvedWipe = ResolveLumaWipePattern(*record, block.lumaWipePattern, block.lumaImagePath);
            resolvedWipe.Failed())
        {
            return resolvedWipe;
        }
        block.effect.lumaInvert = record->luma_invert ? 1 : 0;
        block.effect.lumaSoftness = record->luma_softness;
    }
    if (block.kind == kShaderKind)
    {
        if (!ApplyShaderTransitionSettings(record->shader, block.effect))
        {
            return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.19d472c68a87683f"));
        }
    }
    block.switchPoint = record->switch_point;
    // Both points start from the saved switch point. Only the stinger point is handed to the clip
    // resolver, so the switch point keeps the saved value.
    block.stingerPoint = record->switch_point;
    if (block.kind == kStingerKind)
    {
        // Calling an empty std::function throws, so a missing resolver is turned into a failure
        // result first.
        if (!stingerClipResolver)
        {
            return MakeResult(RuntimeCode::Failed, UiMessage(L"native.793a3e7be0866270"));
        }
        if (RuntimeResult clip = stingerClipResolver(*record, static_cast<std::uint32_t>(block.durationMs),
                                                     block.stingerClip, block.stingerPoint);
            clip.Failed())
        {
            return clip;
        }
    }
    // Reached only after the last possible failure, which is what keeps the output empty on every
    // error path.
    start = std::move(block);
    return RuntimeOk();
}

void RecordTransitionRuntimeFailure(std::wstring_view operation, const RuntimeResult& status) noexcept
{
    if (status.Succeeded())
    {
        return;
    }
    // Building the strings can throw, and an exception leaving a noexcept function ends the
    // process, so all the work sits inside the try.
    try
    {
        const std::wstring named = operation.empty() ? std::wstring(L"Transition operation") : std::wstring(operation);
        const std::wstring message = status.message.empty() ? std::wstring(L"A transition operation failed.")
                                                            : status.message;
        Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"Native Transitions", named, message, 0, 0);
        Ops::CrashDiagnosticRecord record;
        record.category = L"Transitions";
        record.component = L"Native Transitions";
        record.operation = named;
        record.message = message;
        record.severity = static_cast<std::uint32_t>(status.severity);
        record.recoverability = static_cast<std::uint32_t>(status.recoverability);
        record.fatal = false;
        Ops::CrashDumpService::WriteDiagnosticReport(record);
    }
    catch (...)
    {
        // Diagnostics must never become a failure of their own.
    }
}

} // namespace Orvex::Native::Runtime
