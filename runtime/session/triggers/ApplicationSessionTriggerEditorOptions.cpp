// What the host's trigger editor may offer for one scope: a name for a new rule, the
// default targets of new actions, the scope's events, the collection's sources with audio
// controls, the application events and the scheduler's status, as one JSON text.

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/rules/TriggerRules.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/triggers/TriggerParameters.h"
#include "runtime/session/triggers/TriggerScheduler.h"
#include "runtime/session/triggers/TriggerVocabulary.h"

#include <set>
#include <stdexcept>

namespace Orvex::Native::Runtime
{
namespace
{

// Builds the JSON answer in one read-only pass over a domain snapshot: the scope is checked first
// and yields the default targets, then a rule name is suggested, then the events and lists are put
// together. The scope kind steers it: 0 takes a scene id, 1 a scene item id, and every other value
// is handled as the application scope. One capability index decides both which events an item
// offers and which sources count as audio. Every refusal returns before the output is assigned, so
// the caller's string keeps its old content on failure.
RuntimeResult Keyed(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// The text as a JSON string, quotes included.
std::wstring Quoted(std::wstring_view text)
{
    // Escaping works on UTF-8, so the text leaves wide form, is escaped and comes back. A failed
    // way back throws out of the calling method instead of giving a result code.
    std::string utf8;
    static_cast<void>(Core::Text::TryWideToUtf8(text, utf8));
    std::wstring escaped;
    if (!Core::Text::TryUtf8ToWide(Core::Security::EscapeJsonString(utf8), escaped))
    {
        throw std::runtime_error("UTF-8 text could not be converted to wide text");
    }
    return L"\"" + escaped + L"\"";
}

} // namespace

RuntimeResult ApplicationSession::GetTriggerEditorOptions(const std::wstring& collectionId, std::uint32_t scopeKind,
                                                          const std::wstring& scopeId,
                                                          const std::vector<std::wstring>& names,
                                                          std::wstring& out) const
{
    if (!coreSession)
    {
        return Keyed(RuntimeCode::NotFound, L"native.ApplicationSession.bb6be0c92d81");
    }
    // The shared pointer is held to the end of the method because scene and item pointers refer
    // into the snapshot. If there is none, the empty one stands in; no scope can be found in it,
    // so the call ends with NotFound.
    std::shared_ptr<const Core::DomainSnapshot> acquired = coreSession->AcquireDomainState();
    const Core::DomainSnapshot empty;
    const Core::DomainSnapshot& domain = acquired ? *acquired : empty;
    const std::vector<Providers::SourceProviderCatalogEntry> providers =
        sourceProviderCatalog ? sourceProviderCatalog->RegisteredProviders()
                              : std::vector<Providers::SourceProviderCatalogEntry>{};
    const TriggerCapabilities capabilities = TriggerCapabilityIndex(domain, providers);
    // Linear search by id, null when no scene matches. The pointer is good only as long as the
    // snapshot behind domain.
    const auto sceneOf = [&](const std::wstring& id) -> const Core::SceneRecord*
    {
        for (const Core::SceneRecord& scene : domain.scenes)
        {
            if (scene.id == id)
            {
                return &scene;
            }
        }
        return nullptr;
    };

    // These start values fit a scene scope, where the scope id is the scene itself. The item
    // branch overwrites all three, and the application branch clears the scene.
    std::wstring defaultScene = scopeId;
    std::wstring defaultItem;
    std::wstring defaultSource;
    if (scopeKind == 1)
    {
        const Core::SceneItemRecord* item = nullptr;
        for (const Core::SceneItemRecord& candidate : domain.scene_items)
        {
            if (candidate.id == scopeId)
            {
                item = &candidate;
                break;
            }
        }
        // The item's collection is reached through its scene. An unknown item, a missing scene and
        // a scene of another collection all get the same answer.
        const Core::SceneRecord* scene = item != nullptr ? sceneOf(item->scene_id) : nullptr;
        if (scene == nullptr || scene->collection_id != collectionId)
        {
            return Keyed(RuntimeCode::NotFound, L"native.f8339e2d3a9b2d51");
        }
        defaultSource = item->source_id;
        defaultScene = item->scene_id;
        defaultItem = item->id;
    }
    else if (scopeKind == 0)
    {
        const Core::SceneRecord* scene = sceneOf(scopeId);
        if (scene == nullptr || scene->collection_id != collectionId)
        {
            return Keyed(RuntimeCode::NotFound, L"native.79643aa96c95041e");
        }
    }
    else
    {
        bool collectionExists = false;
        for (const Core::CollectionRecord& collection : domain.collections)
        {
            collectionExists = collectionExists || collection.id == collectionId;
        }
        // An empty scope id passes as long as the collection exists; a non-empty one must also
        // name a known application trigger.
        if (!collectionExists || (!scopeId.empty() && Core::FindApplicationTrigger(scopeId) == nullptr))
        {
            return Keyed(RuntimeCode::NotFound, L"native.ApplicationSession.59dd3f064812");
        }
        defaultScene.clear();
    }

    const std::wstring suggested =
        SuggestTriggerRuleName(domain, collectionId, static_cast<std::int32_t>(scopeKind), scopeId, names);
    if (suggested.empty())
    {
        return Keyed(RuntimeCode::InvalidArgument,
                     L"native.c937058af0f48af4.ApplicationSession.GetTriggerEditorOptions");
    }

    // A source absent from the index has mask 0, so it adds no audio or playback events and stays
    // out of the audio list.
    const auto maskOf = [&](const std::wstring& sourceId)
    {
        const auto found = capabilities.find(sourceId);
        return found == capabilities.end() ? 0u : found->second;
    };
    std::vector<int> events;
    if (scopeKind == 0)
    {
        events = {0, 1, 2, 3, 4, 5, 6, 7};
    }
    else if (scopeKind == 2)
    {
        events = {200};
    }
    else
    {
        // These five are offered for every item, and the two capability bits add to them
        // independently. A source with both bits gives 100 to 112; one with playback controls
        // alone gives 100 to 104 and 107 to 112.
        events = {100, 101, 102, 103, 104};
        const std::uint32_t mask = maskOf(defaultSource);
        if ((mask & kTriggerAudioControlsCapability) != 0)
        {
            events.insert(events.end(), {105, 106});
        }
        if ((mask & kTriggerPlaybackControlsCapability) != 0)
        {
            events.insert(events.end(), {107, 108, 109, 110, 111, 112});
        }
    }
    // A set, so a source placed in several scenes of the collection is listed once, and the output
    // is ordered by id and not by item.
    std::set<std::wstring> used;
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        const Core::SceneRecord* scene = sceneOf(item.scene_id);
        if (scene != nullptr && scene->collection_id == collectionId)
        {
            used.insert(item.source_id);
        }
    }

    std::wstring json = L"{\"suggestedName\":\"" + suggested + L"\",\"defaultSceneId\":" + Quoted(defaultScene) +
                        L",\"defaultSceneItemId\":" + Quoted(defaultItem) + L",\"defaultSourceDefinitionId\":" +
                        Quoted(defaultSource) + L",\"events\":[";
    for (std::size_t index = 0; index < events.size(); ++index)
    {
        json += (index == 0 ? L"" : L",") + std::to_wstring(events[index]);
    }
    json += L"],\"audioSourceIds\":[";
    bool first = true;
    for (const std::wstring& source : used)
    {
        if ((maskOf(source) & kTriggerAudioControlsCapability) != 0)
        {
            json += (first ? L"" : L",") + Quoted(source);
            first = false;
        }
    }
    json += L"],\"applicationEvents\":[";
    first = true;
    // The whole catalog is listed whatever the scope, so a scene scope receives these rows too.
    for (const Core::ApplicationTriggerRow& row : Core::ApplicationTriggerCatalog())
    {
        json += std::wstring(first ? L"" : L",") + L"{\"id\":" + Quoted(row.key) + L",\"category\":" +
                Quoted(row.group) + L",\"name\":" + Quoted(row.event) + L"}";
        first = false;
    }
    const std::shared_ptr<Triggers::TriggerScheduler> scheduler = TriggerSchedulerInstance();
    // The status is already JSON and goes in without quotes. With no scheduler it becomes an empty
    // object, so the member is present either way.
    json += L"],\"status\":" + (scheduler ? scheduler->StatusJson() : std::wstring(L"{}")) + L"}";
    out = std::move(json);
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
