/*
 * Finishes a built render state in place, first by correcting the counters of the sources it has,
 * then by appending sources that exist only under extra ids. Both appending functions keep a set
 * of the ids present and add an id only if it is new, so source ids already in the state win over
 * previews and recordings, and the first of two equal new ids wins over the second.
 */
#include "runtime/session/RenderStateSourcePreviews.h"

#include "runtime/session/RenderStateBuild.h"

#include <string_view>
#include <unordered_set>

namespace Orvex::Native::Runtime
{

void ApplyRenderSourceCountersAndPreviews(const SourceCountMap& showing, const SourceCountMap& active,
                                          const std::vector<RenderSourcePreview>& previews,
                                          Graphics::SceneRenderState& state)
{
    for (std::size_t index = 0; index < state.sources.size(); ++index)
    {
        const Graphics::SceneRenderSource& source = state.sources[index];
        const auto shown = showing.find(source.id);
        const auto needed = active.find(source.id);
        // A counter changes only when the map has an entry and its value differs: a source showing
        // 1 with a mapped 2 is edited, while a mapped 1 or no entry leaves it alone.
        const bool showingChanges = shown != showing.end() && shown->second != source.showing;
        const bool activeChanges = needed != active.end() && needed->second != source.active;
        if (!showingChanges && !activeChanges)
        {
            continue;
        }
        // The editable record is requested only after a difference is found, so unchanged sources
        // are never opened for writing.
        Graphics::SceneRenderSource& edited = state.sources.Edit(index);
        if (showingChanges)
        {
            edited.showing = shown->second;
        }
        if (activeChanges)
        {
            edited.active = needed->second;
        }
    }

    if (previews.empty())
    {
        return;
    }
    // Views of ids held by the state's sources (whose records stay where they are while
    // the list grows) and by the previews, both alive until the end.
    std::unordered_set<std::wstring_view> present;
    // Room for both lists is reserved up front, since each preview may add one id.
    present.reserve(state.sources.size() + previews.size());
    for (const Graphics::SceneRenderSource& source : state.sources)
    {
        present.insert(source.id);
    }
    state.sources.reserve(state.sources.size() + previews.size());
    for (const RenderSourcePreview& preview : previews)
    {
        // The insert is test and registration in one, so a preview id repeated within `previews`
        // is also added only once.
        if (!present.insert(preview.previewId).second)
        {
            continue;
        }
        Graphics::SceneRenderSource source;
        source.id = preview.previewId;
        source.providerKey = preview.providerKey;
        // A preview carries no display name, so its id serves as the name.
        source.name = preview.previewId;
        source.sourceType = static_cast<std::int32_t>(preview.sourceType);
        source.settings.reserve(preview.settings.size());
        for (const Core::SourceSettingRecord& setting : preview.settings)
        {
            source.settings.push_back(ToGraphicsSourceSetting(setting));
        }
        state.sources.push_back(std::move(source));
    }
}

void AppendGuestRecordingRenderSources(const std::vector<std::pair<std::wstring, std::wstring>>& recordings,
                                       Graphics::SceneRenderState& state)
{
    if (recordings.empty())
    {
        return;
    }
    // This set owns copies of the ids, unlike the views used for previews.
    std::unordered_set<std::wstring> present;
    present.reserve(state.sources.size() + recordings.size());
    for (const Graphics::SceneRenderSource& source : state.sources)
    {
        present.insert(source.id);
    }
    state.sources.reserve(state.sources.size() + recordings.size());
    for (const auto& [sourceId, displayName] : recordings)
    {
        // The empty check comes first, so an empty id is neither registered nor added. For a
        // repeated id the first display name stays.
        if (sourceId.empty() || !present.insert(sourceId).second)
        {
            continue;
        }
        Graphics::SceneRenderSource source;
        source.id = sourceId;
        source.name = displayName.empty() ? std::wstring(L"Guest session recording") : displayName;
        source.showing = 1;
        source.active = 1;
        state.sources.push_back(std::move(source));
    }
}

} // namespace Orvex::Native::Runtime
