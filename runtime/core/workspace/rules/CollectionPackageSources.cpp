/*
 * Works out which sources a set of scenes and sources drags along through filter parameters, and
 * which kind of source a command id deals with. The dependency walk is a fixed-point loop over the
 * filter nodes: it grows the caller's source list, and each new source may bring further nodes
 * into reach. The command lookup yields a donor description that DonorTypeMatches then compares
 * with a concrete source type. Nothing here changes the snapshot.
 */
#include "runtime/core/workspace/rules/CollectionPackageSources.h"

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// Both ends belong to the range: 46 and 74 match an any-network-input donor, 45 and 75 do not.
constexpr std::uint32_t kFirstNetworkInputType = 46;
constexpr std::uint32_t kLastNetworkInputType = 74;

struct SourceCommand
{
    std::wstring_view prefix;
    std::uint32_t sourceType;
};

// Looked up in this order; the first prefix that matches decides.
constexpr std::array<SourceCommand, 27> kSourceCommands = {{
    {L"source.image.", 1},
    {L"source.imageSequence.", 24},
    {L"source.presentation.", 80},
    {L"source.browser.", 5},
    {L"source.liveChat.", 82},
    {L"source.platformChat.", 26},
    {L"source.imageSlideShow.", 23},
    {L"source.video.", 0},
    {L"source.audio.", 35},
    {L"source.dynamicMedia.", 81},
    {L"source.displayCapture.", 3},
    {L"source.windowCapture.", 4},
    {L"source.audioInput.", 6},
    {L"source.audioOutput.", 7},
    {L"source.applicationAudioCapture.", 78},
    {L"source.camera.", 2},
    {L"source.appleDeviceScreen.", 79},
    {L"source.gameCapture.", 22},
    {L"source.ndiInput.", 31},
    {L"source.omtInput.", 42},
    {L"source.srtInput.", 32},
    {L"source.ristInput.", 45},
    {L"source.ptz.", 41},
    {L"source.cameraGrid.", 25},
    {L"source.remoteCamera.", 37},
    {L"source.remoteAudio.", 38},
    {L"source.remoteScreen.", 39},
}};

// The rest after the prefix must be a whole verb, so "source.image.create" matches "source.image."
// but "source.image.create.now" does not. The closing dot of each prefix keeps "source.image."
// from taking "source.imageSequence.create".
bool IsSourceCommandOf(std::wstring_view commandId, std::wstring_view prefix) noexcept
{
    if (!commandId.starts_with(prefix))
    {
        return false;
    }
    const std::wstring_view verb = commandId.substr(prefix.size());
    return verb == L"create" || verb == L"settings.set";
}

} // namespace

bool DonorTypeMatches(const ConfiguredAssetDonor& donor, std::uint32_t sourceType) noexcept
{
    // With the flag set, the donor's own sourceType is not read.
    return donor.anyNetworkInput ? sourceType >= kFirstNetworkInputType && sourceType <= kLastNetworkInputType
                                 : sourceType == donor.sourceType;
}

std::optional<ConfiguredAssetDonor> SourceCommandDonorType(std::wstring_view commandId) noexcept
{
    if (commandId == L"source.networkInput.create" || commandId == L"source.networkInput.settings.set")
    {
        // The 0 is only a filler beside the flag; without the flag it would mean the type listed
        // for "source.video.".
        return ConfiguredAssetDonor{0, true};
    }
    for (const SourceCommand& command : kSourceCommands)
    {
        if (IsSourceCommandOf(commandId, command.prefix))
        {
            return ConfiguredAssetDonor{command.sourceType, false};
        }
    }
    return std::nullopt;
}

void AppendFilterSourceDependencies(const DomainSnapshot& snapshot, const std::vector<std::wstring>& sceneIds,
                                    std::vector<std::wstring>& sources)
{
    if (snapshot.filter_nodes.empty())
    {
        return;
    }
    // Sets that answer as the lists do, for one lookup per filter node and round.
    std::unordered_set<std::wstring> inSources(sources.begin(), sources.end());
    // Views are enough here, as the scene list does not change during the call.
    const std::unordered_set<std::wstring_view> inScenes(sceneIds.begin(), sceneIds.end());
    const RecordIndex<SceneItemRecord> items(snapshot.scene_items);
    // Ids of nodes already read. A node outside the package is not entered, so later passes test
    // it again once more sources are known.
    std::unordered_set<std::wstring> taken;
    const auto inPackage = [&](const FilterNodeRecord& node)
    {
        switch (node.owner_kind)
        {
        case FilterNodeOwnerKinds::Source:
        case FilterNodeOwnerKinds::AudioInput:
            return inSources.contains(node.owner_id);
        case FilterNodeOwnerKinds::Scene:
            return inScenes.contains(node.owner_id);
        case FilterNodeOwnerKinds::SceneItem:
        case FilterNodeOwnerKinds::SceneItemAsSource:
        {
            // A scene item counts through the scene that holds it; an owner id that finds no item
            // keeps the node out.
            const SceneItemRecord* item = items.Find(node.owner_id);
            return item != nullptr && inScenes.contains(item->scene_id);
        }
        default:
            return false;
        }
    };
    // New sources count at once for nodes further down the list, but earlier nodes need another
    // pass. If B's filter is stored before A's, A names B and B names C, the first pass adds B and
    // the second adds C. The loop ends because a pass that appends must read a new node, and each
    // node id is read once.
    bool appended = true;
    while (appended)
    {
        appended = false;
        for (const FilterNodeRecord& node : snapshot.filter_nodes)
        {
            if (taken.contains(node.id) || !inPackage(node))
            {
                continue;
            }
            // Marked before the catalog lookup, so a node of an unknown kind is not looked up
            // again in each pass.
            taken.insert(node.id);
            const std::shared_ptr<const FilterCatalogRecord> filter = FindCoreFilter(node.node_kind);
            if (filter == nullptr)
            {
                continue;
            }
            for (const FilterParameterDefinitionRecord& definition : filter->parameters)
            {
                if (definition.kind != FilterParameterKind::Source)
                {
                    continue;
                }
                // The catalog definition says which parameters name sources; the node's own values
                // are only searched by that id, and the first one decides.
                const auto value = std::find_if(node.parameters.begin(), node.parameters.end(),
                                                [&](const FilterParameterValueRecord& parameter)
                                                { return parameter.parameter_id == definition.id; });
                if (value == node.parameters.end() || value->value.kind != SettingValueKind::Text ||
                    value->value.textValue.empty() || inSources.contains(value->value.textValue))
                {
                    continue;
                }
                // The id is taken as written, without a check that the snapshot has such a source.
                // List and set must grow together, or the same id could be appended twice.
                sources.push_back(value->value.textValue);
                inSources.insert(value->value.textValue);
                appended = true;
            }
        }
    }
}

} // namespace Orvex::Native::Core
