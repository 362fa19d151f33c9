// The preview guide overlays: sixteen guides, each a visibility and a colour setting,
// read and replaced together or edited one at a time.

#include "foundation/text/ArgbColor.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace Orvex::Native::Runtime
{

namespace
{

// The views point at string literals, which live as long as the program, so they may be kept
// without copying.
struct PreviewGuideKeys
{
    std::wstring_view id;
    std::wstring_view enabledKey;
    std::wstring_view colorKey;
};

// The adjacent literals are joined at compile time and the wide prefix applies to the whole, so
// "grid-3" yields the keys preview.guides.grid-3.enabled and preview.guides.grid-3.color.
#define ORVEX_PREVIEW_GUIDE(id)                                                                                        \
    {                                                                                                                  \
        L"" id, L"preview.guides." id ".enabled", L"preview.guides." id ".color"                                       \
    }
// The table's order is the order in which the guides are read out. The size must be changed along
// with the rows: one row too many does not compile, but one too few leaves a guide with empty
// keys.
constexpr std::array<PreviewGuideKeys, 16> kPreviewGuides = {{
    ORVEX_PREVIEW_GUIDE("action-safe"),
    ORVEX_PREVIEW_GUIDE("title-safe"),
    ORVEX_PREVIEW_GUIDE("smpte-ebu"),
    ORVEX_PREVIEW_GUIDE("smpte-ebu-4-3"),
    ORVEX_PREVIEW_GUIDE("ninety-eighty"),
    ORVEX_PREVIEW_GUIDE("ninety-eighty-4-3"),
    ORVEX_PREVIEW_GUIDE("horizontal-center"),
    ORVEX_PREVIEW_GUIDE("vertical-center"),
    ORVEX_PREVIEW_GUIDE("square-1-1"),
    ORVEX_PREVIEW_GUIDE("vertical-9-16"),
    ORVEX_PREVIEW_GUIDE("grid-10"),
    ORVEX_PREVIEW_GUIDE("grid-3"),
    ORVEX_PREVIEW_GUIDE("grid-4"),
    ORVEX_PREVIEW_GUIDE("grid-16"),
    ORVEX_PREVIEW_GUIDE("grid-32"),
    ORVEX_PREVIEW_GUIDE("grid-64"),
}};
#undef ORVEX_PREVIEW_GUIDE

const PreviewGuideKeys* FindPreviewGuideSettingKeys(std::wstring_view id) noexcept
{
    for (const PreviewGuideKeys& guide : kPreviewGuides)
    {
        if (guide.id == id)
        {
            return &guide;
        }
    }
    return nullptr;
}

// Checks only that the text parses; the callers store it as it was given, without bringing it into
// one form.
bool IsGuideColor(std::wstring_view color) noexcept
{
    return Core::Text::ParseArgbColor(color).has_value();
}

RuntimeResult Refusal(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// The binary search yields the first key not less than the wanted one, so equality has to be
// checked afterwards. The result points into the list and lasts as long as the caller holds the
// snapshot.
const Core::SettingSnapshot* FindSetting(const std::vector<Core::SettingSnapshot>& settings, std::wstring_view key)
{
    // The settings state is sorted by key.
    const auto found = std::lower_bound(settings.begin(), settings.end(), key,
                                        [](const Core::SettingSnapshot& setting, std::wstring_view wanted)
                                        { return setting.key < wanted; });
    return found != settings.end() && found->key == key ? &*found : nullptr;
}

} // namespace

// One missing setting fails the whole read. By then the output may hold the guides before it, so
// the caller may use the list only on success.
RuntimeResult ApplicationSession::CopyPreviewGuideSettings(std::vector<PreviewGuideSettingState>& guides) const
{
    const Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // All values come from this one snapshot, so an edit made meanwhile cannot mix old and new
    // guides.
    const std::shared_ptr<const Core::SettingSnapshotList> settings = core->AcquireSettingsState();
    if (!settings)
    {
        return Refusal(RuntimeCode::Failed,
                       L"automation.previewGuide.unavailable.ApplicationSession.CopyPreviewGuideSettings");
    }
    guides.clear();
    guides.reserve(kPreviewGuides.size());
    for (const PreviewGuideKeys& guide : kPreviewGuides)
    {
        const Core::SettingSnapshot* enabled = FindSetting(*settings, guide.enabledKey);
        const Core::SettingSnapshot* color = FindSetting(*settings, guide.colorKey);
        if (enabled == nullptr || color == nullptr)
        {
            return Refusal(RuntimeCode::Failed,
                           L"automation.previewGuide.unavailable.ApplicationSession.CopyPreviewGuideSettings2");
        }
        guides.push_back({std::wstring(guide.id), enabled->value.booleanValue, color->value.textValue});
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::SetPreviewGuideSettings(std::vector<PreviewGuideSettingState> guides)
{
    std::lock_guard sessionLock(workspaceEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return Refusal(RuntimeCode::Failed,
                       L"automation.previewGuide.unavailable.ApplicationSession.SetPreviewGuideSettings");
    }
    // The right count, together with the known and unrepeated ids checked below, proves that the
    // list names each guide exactly once, so no guide is left out of the replacement.
    if (guides.size() != kPreviewGuides.size())
    {
        return Refusal(RuntimeCode::InvalidArgument,
                       L"automation.previewGuide.invalid.ApplicationSession.SetPreviewGuideSettings");
    }
    std::vector<std::pair<std::wstring, Core::SettingValue>> changes;
    changes.reserve(kPreviewGuides.size() * 2);
    std::set<std::wstring_view> seen;
    for (const PreviewGuideSettingState& guide : guides)
    {
        const PreviewGuideKeys* keys = FindPreviewGuideSettingKeys(guide.id);
        // The null test must come first because the next one reads the keys. The set holds the
        // table's own id, and insert reports false when a guide comes a second time.
        if (keys == nullptr || !seen.insert(keys->id).second || !IsGuideColor(guide.color))
        {
            return Refusal(RuntimeCode::InvalidArgument,
                           L"automation.previewGuide.invalid.ApplicationSession.SetPreviewGuideSettings2");
        }
        changes.emplace_back(std::wstring(keys->enabledKey), Core::SettingValue::Boolean(guide.enabled));
        changes.emplace_back(std::wstring(keys->colorKey), Core::SettingValue::Text(guide.color));
    }
    // Nothing is stored until every entry has passed, and the changes go in as one commit. If it
    // fails, the scene is not refreshed.
    if (RuntimeResult committed = CommitCoreSettingsAtomically(*core, changes); committed.Failed())
    {
        return committed;
    }
    return RefreshGraphicsSceneRenderState(nullptr, nullptr, true);
}

// Mode -1 changes the colour alone, 0 hides the guide, 1 shows it and 2 flips its stored
// visibility.
RuntimeResult ApplicationSession::EditPreviewGuide(std::wstring_view id, std::int64_t mode, std::wstring_view color,
                                                   std::uint64_t& enabled)
{
    const PreviewGuideKeys* keys = FindPreviewGuideSettingKeys(id);
    const bool validMode = mode >= -1 && mode <= 2;
    // Mode -1 without a colour would change nothing and is refused, and so is mode 2 with a
    // colour. Modes 0 and 1 take a colour or none: mode 1 with a valid colour commits two changes
    // at once.
    const bool colorFits = mode == -1 ? !color.empty() : mode == 2 ? color.empty() : true;
    if (keys == nullptr || !validMode || !colorFits || (!color.empty() && !IsGuideColor(color)))
    {
        return Refusal(RuntimeCode::InvalidArgument,
                       L"automation.previewGuide.invalid.ApplicationSession.EditPreviewGuide");
    }
    // Held from reading the stored visibility to the commit, so two flips at the same time cannot
    // both start from the same value and cancel out.
    std::lock_guard sessionLock(workspaceEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return Refusal(RuntimeCode::Failed, L"automation.previewGuide.unavailable.ApplicationSession.EditPreviewGuide");
    }
    std::vector<std::pair<std::wstring, Core::SettingValue>> changes;
    std::optional<bool> newState;
    if (mode != -1)
    {
        bool state = mode == 1;
        if (mode == 2)
        {
            bool stored = false;
            if (RuntimeResult read = ReadCoreBooleanSetting(*core, keys->enabledKey, stored); read.Failed())
            {
                return read;
            }
            state = !stored;
        }
        changes.emplace_back(std::wstring(keys->enabledKey), Core::SettingValue::Boolean(state));
        newState = state;
    }
    if (!color.empty())
    {
        changes.emplace_back(std::wstring(keys->colorKey), Core::SettingValue::Text(std::wstring(color)));
    }
    if (RuntimeResult committed = CommitCoreSettingsAtomically(*core, changes); committed.Failed())
    {
        return committed;
    }
    // Written only after the commit has succeeded. An edit of the colour alone leaves the caller's
    // value untouched.
    if (newState)
    {
        enabled = *newState ? 1 : 0;
    }
    // The settings are already stored at this point, so a failure returned from here concerns the
    // redraw and does not undo the edit.
    return RefreshGraphicsSceneRenderState(nullptr, nullptr, true);
}

} // namespace Orvex::Native::Runtime
