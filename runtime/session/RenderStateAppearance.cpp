/*
 * Reads appearance and preview preferences through a reader callback and writes them into a render
 * state. A small typed wrapper checks that each value read has the expected kind and turns core
 * failures into runtime results. The main function runs its reads in a fixed order and stops at
 * the first failure, so fields after that point keep what they held before. Some reads steer later
 * ones: the theme name picks the canvas colour, and the switch for all types decides whether the
 * backgrounds per type are read.
 */
#include "runtime/session/RenderStateAppearance.h"

#include "foundation/text/ArgbColor.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/settings/ApplicationThemePalette.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Orvex::Native::Runtime
{

// Row order matters, because the guides are pushed into the render state in this order. The array
// size is fixed at 16 here and in the header, so a new guide needs both changed as well as catalog
// entries for its two keys.
const std::array<PreviewGuideSetting, 16> kPreviewGuideSettings{{
    {L"action-safe", L"preview.guides.action-safe.enabled", L"preview.guides.action-safe.color"},
    {L"title-safe", L"preview.guides.title-safe.enabled", L"preview.guides.title-safe.color"},
    {L"smpte-ebu", L"preview.guides.smpte-ebu.enabled", L"preview.guides.smpte-ebu.color"},
    {L"smpte-ebu-4-3", L"preview.guides.smpte-ebu-4-3.enabled", L"preview.guides.smpte-ebu-4-3.color"},
    {L"ninety-eighty", L"preview.guides.ninety-eighty.enabled", L"preview.guides.ninety-eighty.color"},
    {L"ninety-eighty-4-3", L"preview.guides.ninety-eighty-4-3.enabled", L"preview.guides.ninety-eighty-4-3.color"},
    {L"horizontal-center", L"preview.guides.horizontal-center.enabled", L"preview.guides.horizontal-center.color"},
    {L"vertical-center", L"preview.guides.vertical-center.enabled", L"preview.guides.vertical-center.color"},
    {L"square-1-1", L"preview.guides.square-1-1.enabled", L"preview.guides.square-1-1.color"},
    {L"vertical-9-16", L"preview.guides.vertical-9-16.enabled", L"preview.guides.vertical-9-16.color"},
    {L"grid-10", L"preview.guides.grid-10.enabled", L"preview.guides.grid-10.color"},
    {L"grid-3", L"preview.guides.grid-3.enabled", L"preview.guides.grid-3.color"},
    {L"grid-4", L"preview.guides.grid-4.enabled", L"preview.guides.grid-4.color"},
    {L"grid-16", L"preview.guides.grid-16.enabled", L"preview.guides.grid-16.color"},
    {L"grid-32", L"preview.guides.grid-32.enabled", L"preview.guides.grid-32.color"},
    {L"grid-64", L"preview.guides.grid-64.enabled", L"preview.guides.grid-64.color"},
}};

namespace
{

// Typed reads over the setting reader. Each method writes its output argument only on success, so
// a failed read leaves the caller's field as it was.
class Settings
{
public:
    explicit Settings(const RenderStateSettingReader& read) : read_(read) {}

    RuntimeResult Text(std::wstring_view key, std::wstring& text) const
    {
        // The value starts with the expected kind, but the reader may replace it with another one,
        // which is why the kind is checked again after the read.
        Core::SettingValue value = Core::SettingValue::Text({});
        if (const Core::CoreResult result = read_(key, value); result.Failed())
        {
            return CoreResultToRuntimeStatus(result);
        }
        if (value.kind != Core::SettingValueKind::Text)
        {
            return MakeResult(RuntimeCode::Failed, L"Native Core setting was not a text value.");
        }
        text = value.textValue;
        return RuntimeOk();
    }

    RuntimeResult Boolean(std::wstring_view key, bool& flag) const
    {
        Core::SettingValue value = Core::SettingValue::Boolean(false);
        if (const Core::CoreResult result = read_(key, value); result.Failed())
        {
            return CoreResultToRuntimeStatus(result);
        }
        if (value.kind != Core::SettingValueKind::Boolean)
        {
            return MakeResult(RuntimeCode::Failed, L"Native Core setting was not a boolean value.");
        }
        flag = value.booleanValue;
        return RuntimeOk();
    }

    // A colour text; an unusable stored text gives the catalog default with one
    // diagnostic event. `refusal` is the message key when neither can be used.
    RuntimeResult Color(std::wstring_view key, std::wstring_view refusal, std::uint32_t& color) const
    {
        std::wstring text;
        // A failed read or a value that is not text is returned as it is; the fallback below
        // covers just a text that does not parse as a colour.
        if (RuntimeResult read = Text(key, text); read.Failed())
        {
            return read;
        }
        if (const std::optional<std::uint32_t> parsed = Core::Text::ParseArgbColor(text))
        {
            color = *parsed;
            return RuntimeOk();
        }
        // The default comes from the catalog descriptor and must itself be a text that parses. A
        // key without a descriptor, or with a default of another kind, gives no fallback.
        const Core::SettingDescriptor* descriptor = Core::FindCoreSettingDescriptor(key);
        const std::optional<std::uint32_t> fallback =
            descriptor != nullptr && descriptor->defaultValue.kind == Core::SettingValueKind::Text
                ? Core::Text::ParseArgbColor(descriptor->defaultValue.textValue)
                : std::nullopt;
        // Past this check the descriptor is known to be non-null, since a fallback can come from
        // nowhere else; the message below relies on that when it dereferences it.
        if (!fallback)
        {
            return MakeResult(RuntimeCode::Failed, UiMessage(refusal));
        }
        // Written on each call that meets the bad text, as the stored setting is not corrected
        // here.
        Ops::CrashDumpService::AppendDiagnosticEvent(
            Ops::DiagnosticLogLevel::Warning, L"RenderState",
            L"Setting " + std::wstring(key) + L" is not a colour; its default " + descriptor->defaultValue.textValue +
                L" is used.");
        color = *fallback;
        return RuntimeOk();
    }

private:
    // Held by reference, so the reader must outlive this object. Both live within one call of the
    // function below.
    const RenderStateSettingReader& read_;
};

} // namespace

RuntimeResult ApplyRenderStateAppearanceSettings(const RenderStateSettingReader& read,
                                                 Graphics::SceneRenderState& state)
{
    const Settings settings(read);
    RuntimeResult result;
    // Keeps the outcome in result and tells whether to go on. Joined with ||, the calls stop at
    // the first failure, and result then still holds that failure when it is returned.
    const auto step = [&](RuntimeResult outcome)
    {
        result = std::move(outcome);
        return result.Succeeded();
    };

    std::wstring background;
    if (!step(settings.Text(L"appearance.theme", state.appearanceTheme)) ||
        !step(settings.Text(L"sourcePreview.defaultBackground", background)))
    {
        return result;
    }
    // Any text other than the exact word "checkerboard" turns the pattern off without an error.
    state.previewBackgroundCheckerboard = background == L"checkerboard";
    if (!step(settings.Boolean(L"sourcePreview.useForAllTypes", state.previewBackgroundForAllTypes)))
    {
        return result;
    }
    // Cleared even when one background serves all types, so that no list from an earlier use of
    // the state remains.
    state.checkerboardSourceTypes.clear();
    if (!state.previewBackgroundForAllTypes)
    {
        // Each registered type has its own key, built from its number. If type 14 holds
        // "checkerboard" and type 23 holds another text, the list ends up as just 14.
        for (const Core::SourceTypeMetadataRecord& type : Core::SourceTypeRegistry::All())
        {
            const auto value = static_cast<std::uint32_t>(type.value);
            std::wstring typeBackground;
            if (!step(settings.Text(Core::SourcePreviewTypeBackgroundSettingKey(value), typeBackground)))
            {
                return result;
            }
            if (typeBackground == L"checkerboard")
            {
                state.checkerboardSourceTypes.push_back(value);
            }
        }
    }
    // Depends on the theme name read above, so it must stay after that read. The entry is picked
    // by position: index 3 is the palette's fourth colour.
    state.canvasColor = Core::ResolveApplicationThemePalette(state.appearanceTheme)[3];

    if (!step(settings.Color(L"workspace.preview.previewAreaColor", L"native.54f4bdf343067d17",
                             state.previewAreaColor)) ||
        !step(settings.Color(L"workspace.preview.programAreaColor", L"native.ApplicationSession.01b76e0a54e1",
                             state.programAreaColor)) ||
        !step(settings.Boolean(L"workspace.preview.hideOverflow", state.hideOverflow)) ||
        !step(settings.Boolean(L"workspace.preview.overflowAlwaysVisible", state.overflowAlwaysVisible)) ||
        !step(settings.Boolean(L"workspace.preview.showOverflowEvenWhenSourceInvisible",
                               state.showOverflowEvenWhenSourceInvisible)) ||
        !step(settings.Boolean(L"workspace.preview.drawSafeAreas", state.drawSafeAreas)) ||
        !step(settings.Boolean(L"workspace.preview.showPixelAlignmentGuides", state.showPixelAlignmentGuides)))
    {
        return result;
    }

    // The list is rebuilt from nothing, so applying the settings twice to one state still gives 16
    // guides and not 32.
    state.previewGuides.clear();
    state.previewGuides.reserve(kPreviewGuideSettings.size());
    for (const PreviewGuideSetting& row : kPreviewGuideSettings)
    {
        // The guide is filled locally and pushed after both reads succeed. If the third row fails,
        // the state holds two complete guides and no half-filled one.
        Graphics::SceneRenderPreviewGuide guide;
        guide.kind = row.kind;
        if (!step(settings.Boolean(row.enabledKey, guide.enabled)) ||
            !step(settings.Color(row.colorKey, L"native.renderState.previewGuideColor", guide.color)))
        {
            return result;
        }
        state.previewGuides.push_back(std::move(guide));
    }

    if (!step(settings.Boolean(L"workspace.multiview.showSceneNames", state.multiviewShowSceneNames)) ||
        !step(settings.Boolean(L"workspace.multiview.drawSafeAreas", state.multiviewDrawSafeAreas)))
    {
        return result;
    }
    return RuntimeOk();
}

RuntimeResult ApplyRenderStateAppearanceSettings(const Core::CoreSession& core, Graphics::SceneRenderState& state)
{
    // The lambda captures the session by reference and is wrapped in a temporary reader, which
    // lives until this call returns; nothing keeps it afterwards.
    return ApplyRenderStateAppearanceSettings(
        [&core](std::wstring_view key, Core::SettingValue& value) { return core.GetSettingValue(key, value); }, state);
}

} // namespace Orvex::Native::Runtime
