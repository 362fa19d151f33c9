/*
 * Saves the tool settings of a Draw source as a named preset of a collection, and copies a
 * preset's settings back into a source. Both directions share the five setting keys, so what one
 * writes the other can read. The session methods work on `state_` through RunEdit and call
 * ValidateState after their change. Taking settings from a source goes through
 * CopyDrawToolSettingsFromSource, which checks the ranges; applying a preset writes its stored
 * values as they are. A source counts only when a scene of the preset's collection places it.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core
{
namespace
{

// Compared with the trimmed name in wchar_t units, so a name of 128 letters with spaces around it
// still passes.
constexpr std::size_t kMaximumDrawToolPresetNameLength = 128;
constexpr std::size_t kMaximumToolImagePathLength = 32768;
// Inclusive: tools 0 to 11 are accepted and 12 is refused.
constexpr std::int64_t kHighestDrawTool = 11;

// The same names serve for reading and for writing. After a change to one of the number keys,
// values stored under the old name would be passed over for their fallbacks.
constexpr wchar_t kToolKey[] = L"tool";
constexpr wchar_t kToolImagePathKey[] = L"toolImagePath";
constexpr wchar_t kToolColorKey[] = L"toolColor";
constexpr wchar_t kToolAlphaKey[] = L"toolAlpha";
constexpr wchar_t kToolSizeKey[] = L"toolSize";

// Null stands for a missing setting. The pointer leads into the source's own settings, so it is
// good only until these change.
const SettingValue* FindSettingValue(const SourceDefinitionRecord& source, std::wstring_view key)
{
    const SourceSettingRecord* setting = FindSourceSetting(source.settings, key);
    return setting == nullptr ? nullptr : &setting->value;
}

// Strict about the kind: a Double is not rounded but gives the fallback, just as a missing setting
// does. A `tool` stored as the Double 3.0 therefore reads as 1.
std::int64_t ReadInt64(const SourceDefinitionRecord& source, std::wstring_view key, std::int64_t fallback)
{
    const SettingValue* value = FindSettingValue(source, key);
    return value != nullptr && value->kind == SettingValueKind::Int64 ? value->int64Value : fallback;
}

// Whole numbers are taken as they are; other kinds give the fallback.
double ReadNumber(const SourceDefinitionRecord& source, std::wstring_view key, double fallback)
{
    const SettingValue* value = FindSettingValue(source, key);
    if (value == nullptr)
    {
        return fallback;
    }
    if (value->kind == SettingValueKind::Int64)
    {
        return static_cast<double>(value->int64Value);
    }
    return value->kind == SettingValueKind::Double ? value->doubleValue : fallback;
}

// Whether an item of a scene of the collection places the source.
bool SourceReferencedByCollection(const DomainSnapshot& snapshot, std::wstring_view sourceId,
                                  std::wstring_view collectionId)
{
    return std::any_of(snapshot.scene_items.begin(), snapshot.scene_items.end(), [&](const SceneItemRecord& item) {
        if (item.source_id != sourceId)
        {
            return false;
        }
        // The collection is reached through the item's scene; an item whose scene cannot be found
        // does not count as a reference.
        const SceneRecord* scene = FindSceneById(snapshot, item.scene_id);
        return scene != nullptr && scene->collection_id == collectionId;
    });
}

// Null covers two cases that the callers report alike: no such source, and a source that no scene
// of the collection places. This keeps a preset from exchanging settings with a source outside its
// collection.
const SourceDefinitionRecord* UsableSource(const DomainSnapshot& snapshot, std::wstring_view sourceId,
                                           std::wstring_view collectionId)
{
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, sourceId);
    return source != nullptr && SourceReferencedByCollection(snapshot, sourceId, collectionId) ? source : nullptr;
}

// The five tool fields of the preset from a Draw source; the preset is untouched on failure.
CoreResult CopyDrawToolSettingsFromSource(const SourceDefinitionRecord& source, DrawToolPresetRecord& preset)
{
    if (source.source_type_value != SourceTypeValue(SourceType::Draw))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.839083446a839a3d");
    }
    // Settings that are missing or of another kind become defaults here, such as tool 1, alpha 100
    // and size 10, so a source whose tool was never set up can still yield a complete preset.
    const std::int64_t tool = ReadInt64(source, kToolKey, 1);
    const std::wstring imagePath = SourceSettingText(source.settings, kToolImagePathKey);
    const std::int64_t color = ReadInt64(source, kToolColorKey, DefaultDrawToolColorRgba);
    const double alpha = ReadNumber(source, kToolAlphaKey, 100.0);
    const double size = ReadNumber(source, kToolSizeKey, 10.0);
    // Tested in the wide types before the casts below, because a color of 0x100000000 would turn
    // into 0 in 32 bits. Alpha may go down to -100 while size starts at 0; NaN and infinities are
    // refused for both.
    const bool valid = tool >= 0 && tool <= kHighestDrawTool && color >= 0 && color <= 0xFFFFFFFFll &&
                       std::isfinite(alpha) && alpha >= -100.0 && alpha <= 100.0 && std::isfinite(size) &&
                       size >= 0.0 && size <= 100.0 && imagePath.size() <= kMaximumToolImagePathLength;
    if (!valid)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.84df904225b11f04");
    }
    // Writing starts only after the whole set has passed. UpdateDrawToolPresetFromSource depends
    // on this order, as it hands over the stored preset itself.
    preset.tool = static_cast<std::int32_t>(tool);
    preset.tool_image_path = imagePath;
    preset.tool_color_rgba = static_cast<std::uint32_t>(color);
    preset.tool_alpha_percent = alpha;
    preset.tool_size_pixels = size;
    return CoreOk();
}

} // namespace

// Checks the name before the edit starts; the look-ups of collection, source and name clash need
// `state_` and run inside it. `created` receives the preset only after ValidateState has passed.
CoreResult WorkspaceSession::CreateDrawToolPresetFromSource(std::wstring_view collectionId,
                                                            std::wstring_view sourceId, std::wstring_view name,
                                                            DrawToolPresetRecord& created)
{
    const std::wstring trimmed = TrimWhitespace(name);
    if (trimmed.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.94d814946c945fde");
    }
    if (trimmed.size() > kMaximumDrawToolPresetNameLength)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.c0947a764c9f4057");
    }
    return RunEdit([&] {
        if (FindCollectionById(state_, collectionId) == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.f8208b7caa84e1f8");
        }
        const SourceDefinitionRecord* source = UsableSource(state_, sourceId, collectionId);
        if (source == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.f1b2a0adc1173fea");
        }
        const bool taken = std::any_of(state_.draw_tool_presets.begin(), state_.draw_tool_presets.end(),
                                       [&](const DrawToolPresetRecord& preset) {
                                           // Names are unique within one collection, without
                                           // regard to case: next to "Pen" a new "pen" is refused,
                                           // while another collection may have its own "Pen".
                                           return preset.collection_id == collectionId &&
                                                  EqualIgnoreCase(preset.name, trimmed);
                                       });
        if (taken)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.2f988f19308f2c4f");
        }
        // Failures above leave the caller's record as it was; a failure from here on leaves it
        // empty.
        created = DrawToolPresetRecord{};
        DrawToolPresetRecord preset;
        preset.id = NewDomainId(L"dtp");
        if (preset.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.f150064bb93c44b8");
        }
        preset.collection_id = std::wstring(collectionId);
        preset.name = trimmed;
        if (CoreResult result = CopyDrawToolSettingsFromSource(*source, preset); result.Failed())
        {
            return result;
        }
        // Stored as a copy, because the record itself is moved to the caller after validation.
        state_.draw_tool_presets.push_back(preset);
        if (CoreResult result = ValidateState(); result.Failed())
        {
            return result;
        }
        created = std::move(preset);
        return CoreOk();
    });
}

// Replaces the five tool fields alone; id, name and collection stay. The source need not be the
// one the preset was made from.
CoreResult WorkspaceSession::UpdateDrawToolPresetFromSource(std::wstring_view presetId, std::wstring_view sourceId)
{
    return RunEdit([&] {
        const auto preset = std::find_if(state_.draw_tool_presets.begin(), state_.draw_tool_presets.end(),
                                         [&](const DrawToolPresetRecord& entry) { return entry.id == presetId; });
        if (preset == state_.draw_tool_presets.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.69e301ffd629142a");
        }
        // The collection comes from the preset and not from the caller, so the two cannot
        // disagree.
        const SourceDefinitionRecord* source = UsableSource(state_, sourceId, preset->collection_id);
        if (source == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.28526146e170");
        }
        if (CoreResult result = CopyDrawToolSettingsFromSource(*source, *preset); result.Failed())
        {
            return result;
        }
        return ValidateState();
    });
}

CoreResult WorkspaceSession::ApplyDrawToolPresetToSource(std::wstring_view presetId, std::wstring_view sourceId)
{
    return RunEdit([&] {
        const auto preset = std::find_if(state_.draw_tool_presets.begin(), state_.draw_tool_presets.end(),
                                         [&](const DrawToolPresetRecord& entry) { return entry.id == presetId; });
        if (preset == state_.draw_tool_presets.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.6c336e783761");
        }
        // UsableSource gives a const record, so it serves as a test here and FindSource supplies
        // the one to change. A source that is not of type Draw gets the same NotFound as a missing
        // one, whereas CopyDrawToolSettingsFromSource answers InvalidState.
        const bool usable = UsableSource(state_, sourceId, preset->collection_id) != nullptr;
        SourceDefinitionRecord* source = FindSource(sourceId);
        if (!usable || source == nullptr || source->source_type_value != SourceTypeValue(SourceType::Draw))
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.3fc59bf0b438");
        }
        // ReadInt64 accepts the Int64 kind alone, so tool and color must go through the Int64
        // setter; a color kept as Double would read back as the default color.
        SetSourceSettingInt64(source->settings, kToolKey, preset->tool);
        SetSourceSettingText(source->settings, kToolImagePathKey, preset->tool_image_path);
        // The unsigned 32-bit color widens without turning negative: 0xFF0000FF becomes
        // 4278190335, which the range check accepts when it is read again.
        SetSourceSettingInt64(source->settings, kToolColorKey, preset->tool_color_rgba);
        SetSourceSettingDouble(source->settings, kToolAlphaKey, preset->tool_alpha_percent);
        SetSourceSettingDouble(source->settings, kToolSizeKey, preset->tool_size_pixels);
        return ValidateState();
    });
}

// Sources that had the preset applied keep their settings, because applying copies the values and
// stores no link to the preset.
CoreResult WorkspaceSession::RemoveDrawToolPreset(std::wstring_view presetId)
{
    return RunEdit([&] {
        const auto preset = std::find_if(state_.draw_tool_presets.begin(), state_.draw_tool_presets.end(),
                                         [&](const DrawToolPresetRecord& entry) { return entry.id == presetId; });
        if (preset == state_.draw_tool_presets.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.2e261c626ff1");
        }
        state_.draw_tool_presets.erase(preset);
        return ValidateState();
    });
}

} // namespace Orvex::Native::Core
