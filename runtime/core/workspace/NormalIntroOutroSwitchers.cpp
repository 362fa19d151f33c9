#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/NormalWorkspaceRun.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/AutoSwitcherRules.h"

#include <algorithm>
#include <iterator>
#include <string>

// Every collection of the reduced level has an intro and an outro switcher: the intro
// plays "intro_master" for the length of its video and cuts to the first user scene, the
// outro plays "outro_master". They run with the outputs only while the master holds a
// video of a usable length, and their settings and items are rewritten on every run.
namespace Orvex::Native::Core
{
namespace
{

constexpr std::int32_t kIntroRunTrigger = 1;
constexpr std::int32_t kOutroRunTrigger = 2;
constexpr std::uint32_t kShortestUsableVideoMs = 100;
constexpr std::uint32_t kLongestUsableVideoMs = 3'600'000;
// The hold of a switcher item without a usable video, and of the cut to the next scene.
constexpr std::int32_t kShortItemDurationMs = 100;

struct SystemSwitcher
{
    const wchar_t* masterName;
    const wchar_t* idPrefix;
    const wchar_t* name;
    std::int32_t runTrigger;
    bool cutsToFirstScene;
};

constexpr SystemSwitcher kSystemSwitchers[] = {
    {kNormalIntroMasterName, kIntroAutoSwitcherIdPrefix, kIntroAutoSwitcherName, kIntroRunTrigger, true},
    {kNormalOutroMasterName, kOutroAutoSwitcherIdPrefix, kOutroAutoSwitcherName, kOutroRunTrigger, false},
};

bool IsUsableVideoLength(std::uint32_t durationMs) noexcept
{
    return durationMs - kShortestUsableVideoMs <= kLongestUsableVideoMs - kShortestUsableVideoMs;
}

// The names "Intro" and "Outro" belong to the system switchers of the collection: any
// other switcher of the collection that bears one (ignoring case) takes a free name, so
// that both are kept and the names stay unique.
void ReleaseReservedSwitcherNames(DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    for (AutoSwitcherRecord& switcher : snapshot.auto_switchers)
    {
        if (switcher.collection_id == collectionId &&
            IsReservedAutoSwitcherName(snapshot, collectionId, switcher.id, switcher.name))
        {
            switcher.name = FreeAutoSwitcherName(snapshot, collectionId, switcher.id, switcher.name);
        }
    }
}

// Another switcher of the collection already starts on that trigger.
bool RunTriggerTaken(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::int32_t runTrigger,
                     std::wstring_view systemId)
{
    return std::any_of(snapshot.auto_switchers.begin(), snapshot.auto_switchers.end(),
                       [&](const AutoSwitcherRecord& switcher) {
                           return switcher.collection_id == collectionId && switcher.id != systemId &&
                                  switcher.run_trigger == runTrigger;
                       });
}

AutoSwitcherItemRecord SystemSwitcherItem(const std::wstring& switcherId, const wchar_t* suffix,
                                          const std::wstring& sceneId, std::int64_t order, bool usable,
                                          std::int32_t durationMs)
{
    AutoSwitcherItemRecord item;
    item.id = switcherId + suffix;
    item.auto_switcher_id = switcherId;
    item.scene_id = sceneId;
    item.display_order = order;
    item.is_enabled = usable;
    item.starting_position_enabled = false;
    item.starting_position_ms = 0;
    item.duration_ms = durationMs;
    item.transition_duration_ms = 0;
    item.transition = SceneTransitionOverrideRecord{};
    item.transition.transition_name = L"Cut";
    item.transition.transition_kind = TransitionKindValue(SceneTransitionKind::Cut);
    item.transition.transition_settings_duration_ms = 0;
    item.display_type = 0;
    return item;
}

} // namespace

void WorkspaceSession::EnsureNormalIntroOutroSwitchersLocked(const NormalWorkspaceRun& run)
{
    const std::wstring& collectionId = run.CollectionId();
    ReleaseReservedSwitcherNames(state_, collectionId);
    for (const SystemSwitcher& system : kSystemSwitchers)
    {
        const SceneRecord* master = FindCollectionSceneByName(state_, collectionId, system.masterName);
        if (master == nullptr)
        {
            continue;
        }
        const std::wstring masterId = master->id;
        std::uint32_t durationMs = 0;
        const auto firstItem = std::find_if(state_.scene_items.begin(), state_.scene_items.end(),
                                            [&](const SceneItemRecord& item) { return item.scene_id == masterId; });
        if (firstItem != state_.scene_items.end() && sourceDuration_)
        {
            const SourceDefinitionRecord* source = FindSourceDefinition(state_, firstItem->source_id);
            if (source != nullptr && IsSourceType(source->source_type_value, SourceType::Video))
            {
                durationMs = sourceDuration_(*source);
            }
        }
        const bool usable = IsUsableVideoLength(durationMs);

        const std::wstring switcherId = system.idPrefix + collectionId;
        auto switcher = std::find_if(state_.auto_switchers.begin(), state_.auto_switchers.end(),
                                     [&](const AutoSwitcherRecord& record) { return record.id == switcherId; });
        if (switcher == state_.auto_switchers.end())
        {
            AutoSwitcherRecord created;
            created.id = switcherId;
            created.collection_id = collectionId;
            created.name = system.name;
            state_.auto_switchers.push_back(std::move(created));
            switcher = std::prev(state_.auto_switchers.end());
        }
        // A trigger can start one switcher of a collection only; one the user gave to a
        // switcher of their own stays theirs.
        switcher->run_trigger =
            usable && !RunTriggerTaken(state_, collectionId, system.runTrigger, switcherId) ? system.runTrigger : 0;
        switcher->loop = false;
        switcher->start_from_selected = false;
        switcher->clear_overlay = false;
        switcher->clear_underlay = false;
        switcher->items.clear();
        switcher->items.push_back(
            SystemSwitcherItem(switcherId, L"_item", masterId, 0, usable,
                               usable ? static_cast<std::int32_t>(durationMs) : kShortItemDurationMs));
        if (!system.cutsToFirstScene)
        {
            continue;
        }
        const SceneRecord* next = nullptr;
        for (const SceneRecord& scene : state_.scenes)
        {
            if (scene.collection_id == collectionId && !scene.managed_by_system && !scene.is_hidden &&
                scene.normal_panel_visible && scene.scene_type != kSceneTypeManagedChannel &&
                (next == nullptr || ComesFirstInPanel(scene, *next)))
            {
                next = &scene;
            }
        }
        if (next != nullptr)
        {
            switcher->items.push_back(
                SystemSwitcherItem(switcherId, L"_next", next->id, 1, usable, kShortItemDurationMs));
        }
    }
}

} // namespace Orvex::Native::Core
