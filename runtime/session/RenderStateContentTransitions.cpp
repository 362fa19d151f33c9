/*
 * Turns a saved scene transition into the flat list of prefixed settings that a render source
 * carries for slideshow, dynamic media and PDF content changes. Both public functions take the
 * same path: trim the id found in the source's settings, look up the record in the snapshot, turn
 * away kinds that can't play there, let Prepare convert colours and luma pattern, then write
 * through a SettingWriter. Transition entries are written only after that conversion, so a bad
 * colour can't leave half a transition behind. The PDF path adds fallbacks through the hosting
 * item and the collection. The snapshot is only read.
 */
#include "runtime/session/RenderStateContentTransitions.h"

#include "foundation/text/ArgbColor.h"
#include "foundation/text/Ascii.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/scenes/TransitionResolution.h"
#include "runtime/core/transitions/LumaWipes.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/session/RenderStateLumaWipes.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kImageSlideShowType = 23;
constexpr std::uint32_t kPdfDocumentType = 89;
// These kinds are compared with the saved transition_kind, not with the value
// RenderedTransitionKind returns for the renderer.
constexpr std::int32_t kCutKind = 1;
constexpr std::int32_t kStingerKind = 6;
constexpr std::int32_t kLumaWipeKind = 8;
constexpr std::int32_t kShaderKind = 9;
constexpr std::int32_t kBrowserKind = 10;
// Caps only the duration override of a PDF source; a duration saved on the transition record
// passes through unclamped.
constexpr std::int64_t kMaximumContentDurationMs = 60000;

// The messages of one family of sources.
struct Messages
{
    // These are keys that Failure hands to UiMessage, not display text.
    std::wstring_view stinger;
    std::wstring_view color;
    std::wstring_view shaderColors;
};

constexpr Messages kSlideShowMessages{L"native.ApplicationSession.fbd76a563d07",
                                      L"native.ApplicationSession.b449ad27bd5a", L"native.2ea2705a1299ae36"};
constexpr Messages kContentMessages{L"native.79368e3e15bcee5c", L"native.7807b81ea6106eaa", L"native.af147d40bff9836d"};

RuntimeResult Failure(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Appends typed settings to one render source, each key being the prefix joined to the name:
// "__orvexRuntimeContent" and "TransitionKind" give "__orvexRuntimeContentTransitionKind". It
// holds a reference to the source and a view of the prefix, so both must outlive it; the callers
// here pass string literals as prefixes.
class SettingWriter
{
public:
    SettingWriter(Graphics::SceneRenderSource& source, std::wstring_view prefix) : source_(source), prefix_(prefix) {}

    void Int64(std::wstring_view name, std::int64_t value)
    {
        // Each setter fills just the value member that matches the kind it passes, so the two must
        // be changed together.
        Append(name, Graphics::SceneRenderValueInt64).int64Value = value;
    }
    void Double(std::wstring_view name, double value)
    {
        Append(name, Graphics::SceneRenderValueDouble).doubleValue = value;
    }
    void Boolean(std::wstring_view name, bool value)
    {
        Append(name, Graphics::SceneRenderValueBoolean).boolValue = value;
    }
    void Text(std::wstring_view name, std::wstring value)
    {
        Append(name, Graphics::SceneRenderValueText).textValue = std::move(value);
    }

private:
    // The returned reference points into the settings vector and can go stale at the next append,
    // which is why the setters assign through it at once.
    Graphics::SceneRenderSourceSetting& Append(std::wstring_view name, std::int32_t kind)
    {
        Graphics::SceneRenderSourceSetting& setting = source_.settings.emplace_back();
        setting.key.reserve(prefix_.size() + name.size());
        setting.key.append(prefix_).append(name);
        setting.kind = kind;
        return setting;
    }

    Graphics::SceneRenderSource& source_;
    std::wstring_view prefix_;
};

// Everything but the duration, checked and converted before anything is appended.
struct PlayedTransition
{
    // Borrowed from the caller of Prepare, not owned; it must stay alive until AppendPlayed has
    // read it.
    const Core::SavedSceneTransitionRecord* record = nullptr;
    std::int32_t kind = 2;
    std::uint32_t color = 0xFF000000u;
    // Stays 1, with an empty image path, unless the saved kind is a luma wipe.
    std::int32_t lumaPattern = 1;
    std::wstring lumaImagePath;
    bool shader = false;
    std::uint32_t swapBackground = 0xFF000000u;
    std::uint32_t pageColor = 0xFFFFFFFFu;
};

// Fills played from the record or returns the first failure. The checks run in the order
// transition colour, luma pattern, shader colours, which decides the message when several are bad.
// After a failure played may be partly filled and must not be appended.
RuntimeResult Prepare(const Core::SavedSceneTransitionRecord& record, const Messages& messages,
                      PlayedTransition& played)
{
    played.record = &record;
    played.kind = Core::RenderedTransitionKind(record.transition_kind);
    // Parsed whatever the kind, so an unreadable colour makes even a cut fail.
    const std::optional<std::uint32_t> color = Core::Text::ParseArgbColor(record.color);
    if (!color)
    {
        return Failure(RuntimeCode::InvalidArgument, messages.color);
    }
    played.color = *color;
    if (record.transition_kind == kLumaWipeKind)
    {
        // A failure here is passed on as it is, without a text from messages.
        if (RuntimeResult resolved = ResolveLumaWipePattern(record, played.lumaPattern, played.lumaImagePath);
            resolved.Failed())
        {
            return resolved;
        }
    }
    if (record.transition_kind == kShaderKind)
    {
        // Both colours are parsed before either is tested, so one message covers both. Since this
        // runs for the shader kind alone, a bad shader colour saved on a fade does no harm and the
        // defaults of PlayedTransition stay in force.
        const std::optional<std::uint32_t> background =
            Core::Text::ParseArgbColor(record.shader.shader_swap_background_color);
        const std::optional<std::uint32_t> page = Core::Text::ParseArgbColor(record.shader.shader_page_color);
        if (!background || !page)
        {
            return Failure(RuntimeCode::InvalidArgument, messages.shaderColors);
        }
        played.shader = true;
        played.swapBackground = *background;
        played.pageColor = *page;
    }
    return RuntimeOk();
}

// Every entry after the duration, in the order the renderer's readers expect.
void AppendPlayed(const PlayedTransition& played, SettingWriter& write)
{
    // Needs a value that Prepare accepted, as record is dereferenced without a test. The same set
    // of keys is written for every kind; kinds without luma or shader parts still get those
    // entries, filled with defaults or saved values.
    const Core::SavedSceneTransitionRecord& record = *played.record;
    write.Int64(L"TransitionKind", played.kind);
    write.Int64(L"TransitionEasing", record.easing);
    write.Int64(L"TransitionDirection", Core::RenderedTransitionDirection(record.direction));
    write.Boolean(L"TransitionSwipeIn", record.swipe_in);
    write.Int64(L"TransitionFadeColorArgb", played.color);
    write.Double(L"TransitionSwitchPoint", record.switch_point);
    write.Int64(L"TransitionLumaPattern", played.lumaPattern);
    write.Text(L"TransitionLumaCustomImagePath", played.lumaImagePath);
    write.Boolean(L"TransitionLumaInvert", record.luma_invert);
    write.Double(L"TransitionLumaSoftness", record.luma_softness);
    // Shader numbers come from the saved record only when Prepare set the shader flag. Otherwise a
    // default-constructed record supplies them, in step with the default swap and page colours, so
    // a leftover preset saved on a fade doesn't reach the renderer.
    const Core::ShaderTransitionSettingsRecord defaults;
    const Core::ShaderTransitionSettingsRecord& shader = played.shader ? record.shader : defaults;
    write.Int64(L"ShaderPreset", shader.shader_preset);
    write.Double(L"ShaderSwapReflection", shader.shader_swap_reflection);
    write.Double(L"ShaderSwapPerspective", shader.shader_swap_perspective);
    write.Double(L"ShaderSwapDepth", shader.shader_swap_depth);
    write.Int64(L"ShaderDiffuseSamples", shader.shader_diffuse_samples);
    write.Int64(L"ShaderSwapBackgroundArgb", played.swapBackground);
    write.Int64(L"ShaderPageColorArgb", played.pageColor);
    write.Double(L"ShaderPageTransparency", shader.shader_page_transparency);
    write.Double(L"ShaderPixelPower", shader.shader_pixel_power);
    write.Double(L"ShaderPixelCenterX", shader.shader_pixel_center_x);
    write.Double(L"ShaderPixelCenterY", shader.shader_pixel_center_y);
    write.Double(L"ShaderZoomStrength", shader.shader_zoom_strength);
    // Unlike the shader block, the move settings are copied from the record whatever its kind.
    const Core::MoveTransitionSettingsRecord& move = record.move;
    write.Double(L"MoveSwitchPointPercent", move.move_switch_point_percent);
    write.Int64(L"MoveAppearingEasing", move.move_appearing_easing);
    write.Int64(L"MoveDisappearingEasing", move.move_disappearing_easing);
    write.Int64(L"MoveAppearingEasingFunction", move.move_appearing_easing_function);
    write.Int64(L"MoveDisappearingEasingFunction", move.move_disappearing_easing_function);
    write.Int64(L"MoveAppearingTransitionType", move.move_appearing_transition_type);
    write.Int64(L"MoveDisappearingTransitionType", move.move_disappearing_transition_type);
    write.Int64(L"MoveAppearingPosition", move.move_appearing_position);
    write.Int64(L"MoveDisappearingPosition", move.move_disappearing_position);
    write.Double(L"MoveAppearingCustomX", move.move_appearing_custom_x);
    write.Double(L"MoveAppearingCustomY", move.move_appearing_custom_y);
    write.Double(L"MoveDisappearingCustomX", move.move_disappearing_custom_x);
    write.Double(L"MoveDisappearingCustomY", move.move_disappearing_custom_y);
}

// The first active saved transition with the id; with a collection id, only of that collection.
// Collections seed their transitions with the seed's id followed by "_" and hexadecimal
// digits, never with the bare seed id that source settings default to ("trn_fade").
bool SeededFrom(std::wstring_view transitionId, std::wstring_view seedId)
{
    // The size test must come first: it makes the index of the underscore valid and demands at
    // least one character after it, since all_of would accept an empty rest. For the seed
    // "trn_fade", "trn_fade_1a2b" matches, while "trn_fade_" and "trn_fade_slow" don't.
    if (transitionId.size() <= seedId.size() + 1 || transitionId.substr(0, seedId.size()) != seedId ||
        transitionId[seedId.size()] != L'_')
    {
        return false;
    }
    const std::wstring_view rest = transitionId.substr(seedId.size() + 1);
    return std::all_of(rest.begin(), rest.end(), [](wchar_t c) { return Core::Text::IsAsciiHexDigit(c); });
}

bool IsSeedTransitionId(std::wstring_view id)
{
    // Limits the looser prefix match of FindTransition to known seeds, so an unknown custom id
    // yields null instead of a lookalike.
    const std::vector<Core::SeedSceneTransitionDefinition>& seeds = Core::DefaultSceneTransitions();
    return std::any_of(seeds.begin(), seeds.end(),
                       [&](const Core::SeedSceneTransitionDefinition& seed) { return seed.id == id; });
}

// The active transition with exactly this id; failing that, when the id names a seed, the
// active transition seeded from it, the source's own collection first. Without the second
// step a source left at its default could never be shown in any seeded workspace.
const Core::SavedSceneTransitionRecord* FindTransition(const Core::DomainSnapshot& snapshot, std::wstring_view id,
                                                       const std::wstring* collectionId,
                                                       std::wstring_view sourceCollectionId)
{
    // A null collectionId accepts any collection. The first match in snapshot order wins, and the
    // source's own collection has no priority in this pass.
    for (const Core::SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (transition.is_active && transition.id == id &&
            (collectionId == nullptr || transition.collection_id == *collectionId))
        {
            return &transition;
        }
    }
    if (!IsSeedTransitionId(id))
    {
        return nullptr;
    }
    // Holds the first match from another collection while the scan goes on looking for one in the
    // source's own. With id "trn_fade" and a source in collection B, "trn_fade_1a" of A is
    // remembered, then "trn_fade_2b" of B is returned at once; if B has none, the one of A is
    // returned after the loop.
    const Core::SavedSceneTransitionRecord* elsewhere = nullptr;
    for (const Core::SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (!transition.is_active || !SeededFrom(transition.id, id) ||
            (collectionId != nullptr && transition.collection_id != *collectionId))
        {
            continue;
        }
        if (transition.collection_id == sourceCollectionId)
        {
            return &transition;
        }
        if (elsewhere == nullptr)
        {
            elsewhere = &transition;
        }
    }
    return elsewhere;
}

const Core::SceneRecord* FindScene(const Core::DomainSnapshot& snapshot, std::wstring_view id)
{
    const auto found = std::find_if(snapshot.scenes.begin(), snapshot.scenes.end(),
                                    [&](const Core::SceneRecord& scene) { return scene.id == id; });
    // The pointer leads into the snapshot's vector and is good only while that vector stays
    // unchanged.
    return found == snapshot.scenes.end() ? nullptr : &*found;
}

const Core::SceneItemRecord* FindHostingItem(const Core::DomainSnapshot& snapshot, std::wstring_view sceneId,
                                             const std::wstring& sourceId)
{
    for (const Core::SceneItemRecord& item : snapshot.scene_items)
    {
        // Disabled items don't count, so a source switched off in the program scene lets the
        // caller go on to the preview scene.
        if (item.scene_id == sceneId && item.source_id == sourceId && item.is_enabled)
        {
            return &item;
        }
    }
    return nullptr;
}

} // namespace

RuntimeResult AppendGraphicsSourceImageSlideShowTransitionSettings(const Core::DomainSnapshot& snapshot,
                                                                   const Core::SourceDefinitionRecord& source,
                                                                   Graphics::SceneRenderSource& renderSource)
{
    std::wstring id = Core::TrimWhitespace(Core::SourceSettingText(source.settings, L"transition"));
    if (id.empty())
    {
        id = L"trn_fade";
    }
    // The null filter searches every collection; source.collection_id only decides between several
    // transitions seeded from the same id.
    const Core::SavedSceneTransitionRecord* record = FindTransition(snapshot, id, nullptr, source.collection_id);
    if (record == nullptr)
    {
        return Failure(RuntimeCode::NotFound, L"native.562b0105d068e62c");
    }
    if (record->transition_kind == kStingerKind)
    {
        return Failure(RuntimeCode::InvalidArgument, kSlideShowMessages.stinger);
    }
    PlayedTransition played;
    if (RuntimeResult prepared = Prepare(*record, kSlideShowMessages, played); prepared.Failed())
    {
        return prepared;
    }
    // Nothing has touched the render source before this point, so each failure above leaves it as
    // it was. This path writes no duration entry.
    SettingWriter write(renderSource, L"__orvexRuntimeSlideShow");
    AppendPlayed(played, write);
    return RuntimeOk();
}

RuntimeResult AppendGraphicsSourceContentTransitionSettings(const Core::DomainSnapshot& snapshot,
                                                            const Core::SourceDefinitionRecord& source,
                                                            Graphics::SceneRenderSource& renderSource)
{
    // Splits the function: a PDF source may end up without a transition, while for any other type
    // a missing one is an error.
    const bool pdf = source.source_type_value == kPdfDocumentType;
    std::wstring id = Core::TrimWhitespace(Core::SourceSettingText(source.settings, L"contentTransition"));
    if (id.empty() && !pdf)
    {
        id = L"trn_fade";
    }
    // A PDF source passes its own collection as a filter, so a transition of another collection is
    // not found and the fallback below takes over.
    const Core::SavedSceneTransitionRecord* record =
        FindTransition(snapshot, id, pdf ? &source.collection_id : nullptr, source.collection_id);
    std::int64_t duration = 0;
    if (!pdf)
    {
        if (record == nullptr)
        {
            return Failure(RuntimeCode::NotFound, L"native.e86faa94ec734a4a");
        }
        duration = record->duration_ms;
    }
    else if (record != nullptr)
    {
        duration = record->duration_ms;
        const auto override = std::find_if(source.settings.begin(), source.settings.end(),
                                           [](const Core::SourceSettingRecord& setting)
                                           { return setting.key == L"contentTransitionDurationMs"; });
        // Only an integer override counts; with any other value kind the saved duration stays. An
        // override of 90000 becomes 60000, and -5 becomes 0.
        if (override != source.settings.end() && override->value.kind == Core::SettingValueKind::Int64)
        {
            duration = std::clamp<std::int64_t>(override->value.int64Value, 0, kMaximumContentDurationMs);
        }
    }
    else
    {
        const auto collection =
            std::find_if(snapshot.collections.begin(), snapshot.collections.end(),
                         [&](const Core::CollectionRecord& candidate) { return candidate.id == source.collection_id; });
        if (collection == snapshot.collections.end())
        {
            return RuntimeOk();
        }
        // The item is sought in the program scene first, then in the preview scene, so the one on
        // air decides.
        const Core::SceneItemRecord* item = FindHostingItem(snapshot, collection->program_scene_id, source.id);
        if (item == nullptr)
        {
            item = FindHostingItem(snapshot, collection->preview_scene_id, source.id);
        }
        if (item == nullptr)
        {
            // The last resort compares the source id alone, so it can pick a disabled item or one
            // in any other scene.
            const auto any =
                std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                             [&](const Core::SceneItemRecord& candidate) { return candidate.source_id == source.id; });
            item = any == snapshot.scene_items.end() ? nullptr : &*any;
        }
        // Null when there is no item or its scene is not in the snapshot. The collection's
        // transition is then resolved instead, and no sound bindings are written.
        const Core::SceneRecord* scene = item == nullptr ? nullptr : FindScene(snapshot, item->scene_id);
        Core::ResolvedTransition resolved;
        const Core::CoreResult resolution =
            scene != nullptr
                ? Core::ResolveSourceTransition(snapshot, *scene, *item, Core::TransitionDirection::In, resolved)
                : Core::ResolveWorkspaceTransition(snapshot, collection->id, resolved);
        // An unresolved transition is not an error for a PDF source: the call succeeds with
        // nothing appended.
        if (resolution.Failed() || resolved.transition == nullptr)
        {
            return RuntimeOk();
        }
        record = resolved.transition;
        duration = resolved.durationMilliseconds;
        if (scene != nullptr)
        {
            // The shorter prefix gives keys such as "__orvexRuntimeContentSoundBinding". They are
            // written before the kind check below, so a stinger or browser show transition leaves
            // the bindings in place without transition entries.
            SettingWriter bindings(renderSource, L"__orvexRuntime");
            bindings.Text(L"ContentSoundBinding", L"item:" + item->id + L":show");
            bindings.Text(L"ContentFallbackSoundBinding", L"scene-content:" + scene->id);
        }
    }
    // The record can't be null here, because each branch above either set it or returned. A
    // browser transition is skipped for PDF sources only; other sources go on to Prepare with it.
    if (record->transition_kind == kStingerKind || (pdf && record->transition_kind == kBrowserKind))
    {
        if (pdf)
        {
            return RuntimeOk();
        }
        return Failure(RuntimeCode::InvalidArgument, kContentMessages.stinger);
    }
    PlayedTransition played;
    if (RuntimeResult prepared = Prepare(*record, kContentMessages, played); prepared.Failed())
    {
        return prepared;
    }
    SettingWriter write(renderSource, L"__orvexRuntimeContent");
    // A cut takes no time, so a saved duration of 300 is written as 0 for a cut and as 300 for
    // other kinds.
    write.Int64(L"TransitionDurationMs", record->transition_kind == kCutKind ? 0 : duration);
    AppendPlayed(played, write);
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
