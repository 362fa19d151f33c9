// The face list of selected-face blur nodes: committing a finished face scan, ticking
// one face and deleting stored analyses nothing refers to. The two edits commit
// through the filter commit, so each is one undo step.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/faces/FaceAnalysis.h"

#include <algorithm>
#include <set>
#include <utility>

namespace Orvex::Native::Core
{

namespace
{

// Two persons are one face when their embeddings' dot product reaches this.
constexpr double kSameFaceThreshold = 0.5;

// The plain dot product is not divided by the vectors' lengths, so it equals cosine similarity
// only for vectors of length one. A sum of exactly 0.5 counts as the same face.
bool SameFace(const Faces::Embedding& left, const Faces::Embedding& right)
{
    double sum = 0.0;
    for (std::size_t index = 0; index < Faces::kEmbeddingLength; ++index)
    {
        // Products are formed in float and summed in double. Changing either precision can tip
        // pairs that lie close to the threshold.
        const float product = left[index] * right[index];
        sum += static_cast<double>(product);
    }
    return sum >= kSameFaceThreshold;
}

// The pointer leads into the snapshot's own node list, so writing through it edits that snapshot.
// It is valid as long as the list is not resized; null means no such node.
FilterNodeRecord* FindNode(DomainSnapshot& snapshot, std::wstring_view nodeId)
{
    const auto found = std::find_if(snapshot.filter_nodes.begin(), snapshot.filter_nodes.end(),
                                    [&](const FilterNodeRecord& node) { return node.id == nodeId; });
    return found == snapshot.filter_nodes.end() ? nullptr : &*found;
}

FilterParameterValueRecord* FindParameter(FilterNodeRecord& node, std::wstring_view parameterId)
{
    const auto found = std::find_if(node.parameters.begin(), node.parameters.end(),
                                    [&](const FilterParameterValueRecord& row) { return row.parameter_id == parameterId; });
    return found == node.parameters.end() ? nullptr : &*found;
}

// A missing parameter and one that holds no text both read as empty, so callers can pass
// FindParameter's result without a null check.
std::wstring TextOf(const FilterParameterValueRecord* parameter)
{
    if (parameter == nullptr || parameter->value.kind != SettingValueKind::Text)
    {
        return {};
    }
    return parameter->value.textValue;
}

// Whether the analysis covers exactly the media the source has now; a source whose
// media cannot be listed never matches.
bool MatchesSourceMedia(const DomainSnapshot& snapshot, const FilterNodeRecord& node, const Faces::Analysis& analysis)
{
    std::vector<Faces::Asset> current;
    try
    {
        current = Faces::SourceAssets(snapshot, node.owner_id);
    }
    catch (const std::exception&)
    {
        return false;
    }
    // Order and count matter as well: a source whose files were only rearranged no longer matches.
    // The form with both end iterators returns false for lists of different length.
    return std::equal(current.begin(), current.end(), analysis.assets.begin(), analysis.assets.end(),
                      [](const Faces::Asset& now, const Faces::Asset& scanned) {
                          return now.path == scanned.path && now.stillImage == scanned.stillImage;
                      });
}

// One "0" per new person, "1" where the person matches a person ticked in the old list.
std::wstring CarriedSelection(const Faces::Analysis& fresh, const Faces::Analysis* old, std::wstring_view oldSelection)
{
    std::wstring selection(fresh.persons.size(), L'0');
    if (old == nullptr || old->persons.empty())
    {
        return selection;
    }
    // The stored text may be shorter or longer than the person list; the smaller length keeps both
    // lookups within range.
    const std::size_t oldCount = std::min(oldSelection.size(), old->persons.size());
    for (std::size_t index = 0; index < fresh.persons.size(); ++index)
    {
        for (std::size_t oldIndex = 0; oldIndex < oldCount; ++oldIndex)
        {
            // The tick is tested first, which saves the dot product for persons that were not
            // selected.
            if (oldSelection[oldIndex] == L'1' &&
                SameFace(fresh.persons[index].embedding, old->persons[oldIndex].embedding))
            {
                selection[index] = L'1';
                break;
            }
        }
    }
    return selection;
}

} // namespace

CoreResult CoreSession::CommitFaceAnalysis(std::wstring_view nodeId, std::shared_ptr<const Faces::Analysis> analysis)
{
    // Encoding and writing the whole analysis runs outside the core mutex.
    std::wstring assetId;
    // Needs to succeed first, as it supplies the asset id the node will refer to. If a check below
    // refuses the commit, the stored asset is left without a reference from this call and
    // PruneFaceAnalysisAssets can remove it.
    if (CoreResult stored = persistence_.StoreFaceAnalysisAsset(analysis, assetId); stored.Failed())
    {
        return stored;
    }

    std::lock_guard lock(sessionMutex_);
    const DomainSnapshot previous = workspace_.Snapshot();
    // Edits go into a copy, so every refusal below can return without having to roll the workspace
    // back.
    DomainSnapshot working = previous;
    FilterNodeRecord* node = FindNode(working, nodeId);
    if (node == nullptr || node->node_kind != SelectedFaceBlurFilterKind)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.254fb1132f8a70c4");
    }
    // The scan ran on the media of an earlier moment. If files were added, removed or reordered
    // since, its result no longer describes the source and is refused.
    if (!MatchesSourceMedia(working, *node, *analysis))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.5361137c39945278");
    }
    FilterParameterValueRecord* assetParameter = FindParameter(*node, FaceAnalysisAssetParameterId);
    FilterParameterValueRecord* selectionParameter = FindParameter(*node, SelectedFacesParameterId);
    // Has to be computed before the next statement, which replaces the node's old analysis and
    // leaves `analysis` null.
    const std::wstring selection =
        CarriedSelection(*analysis, node->face_analysis.get(), TextOf(selectionParameter));
    node->face_analysis = std::move(analysis);
    if (assetParameter != nullptr)
    {
        assetParameter->value = SettingValue::Text(assetId);
    }
    if (selectionParameter != nullptr)
    {
        selectionParameter->value = SettingValue::Text(selection);
    }
    // Here RestoreSnapshot brings the edited copy in as the current state; the filter commit then
    // gets the state from before it.
    workspace_.RestoreSnapshot(working);
    return SaveFilterMutation(previous);
}

// Sets or clears one person's tick. The face index only has meaning within one analysis, so the
// caller also names the asset its list came from; after a new scan, index 2 could be a different
// person.
CoreResult CoreSession::SetFaceSelection(std::wstring_view nodeId, std::wstring_view expectedAssetId,
                                         std::uint32_t faceIndex, bool selected)
{
    std::lock_guard lock(sessionMutex_);
    const DomainSnapshot previous = workspace_.Snapshot();
    DomainSnapshot working = previous;
    FilterNodeRecord* node = FindNode(working, nodeId);
    if (node == nullptr || !node->face_analysis || faceIndex >= node->face_analysis->persons.size())
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.b320abfcdae35b14");
    }
    FilterParameterValueRecord* assetParameter = FindParameter(*node, FaceAnalysisAssetParameterId);
    FilterParameterValueRecord* selectionParameter = FindParameter(*node, SelectedFacesParameterId);
    std::wstring selection = TextOf(selectionParameter);
    // The text must hold one character per person before it is indexed. With three persons and an
    // empty text, for example, the edit is refused instead of writing outside the string.
    if (assetParameter == nullptr || TextOf(assetParameter) != expectedAssetId || selectionParameter == nullptr ||
        selection.size() != node->face_analysis->persons.size())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.CoreSession.c506681d5eea");
    }
    selection[faceIndex] = selected ? L'1' : L'0';
    selectionParameter->value = SettingValue::Text(selection);
    workspace_.RestoreSnapshot(working);
    return SaveFilterMutation(previous);
}

CoreResult CoreSession::PruneFaceAnalysisAssets()
{
    std::set<std::wstring> referenced;
    {
        // The mutex is held only while the ids are collected; the block ends before the storage
        // call, so other session work does not wait for it.
        std::lock_guard lock(sessionMutex_);
        const DomainSnapshot current = workspace_.Snapshot();
        for (const FilterNodeRecord& node : current.filter_nodes)
        {
            if (node.node_kind != SelectedFaceBlurFilterKind)
            {
                continue;
            }
            const auto asset = std::find_if(node.parameters.begin(), node.parameters.end(),
                                            [](const FilterParameterValueRecord& row) {
                                                return row.parameter_id == FaceAnalysisAssetParameterId;
                                            });
            if (asset != node.parameters.end())
            {
                // An empty id means the node refers to no stored analysis, so it adds nothing to
                // the set.
                if (std::wstring id = TextOf(&*asset); !id.empty())
                {
                    referenced.insert(std::move(id));
                }
            }
        }
    }
    // The set lists what to keep, not what to delete.
    return persistence_.RetainFaceAnalysisAssets(referenced);
}

} // namespace Orvex::Native::Core
