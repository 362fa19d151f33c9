/*
 * Works out, from the filter nodes in a render state, which provider-run effects execute and what
 * each one needs for a frame. The same two gates run through the code: a node must be a provider
 * node, and for execution it must also be enabled. Nodes that pass are put in chain order, their
 * parameters are converted to provider values, and their auxiliary textures, audio levels or face
 * rectangles are looked up from the catalog, the state or the attached analysis. Keys built from a
 * scope and a node id identify the provider instances, and the set of keys still in use can be
 * gathered from a whole state. Nothing is cached between calls, so results follow the arguments
 * and the catalog.
 */
#include "ProviderVisualFilters.h"

#include "FilterParameterAccess.h"
#include "SceneItemFilterPlan.h"
#include "TextureKeys.h"
#include "VisualFilterChain.h"

#include "runtime/core/faces/FaceAnalysis.h"
#include "runtime/core/filters/FilterCatalog.h"

#include <algorithm>
#include <stdexcept>

namespace Orvex::Native::Graphics::ProviderVisualFilters
{

namespace
{

// Asset and Source parameters are the ones whose text names something outside the node;
// RequiresFrameEvaluation counts only these as inputs.
bool IsInputKind(Core::FilterParameterKind kind) noexcept
{
    return kind == Core::FilterParameterKind::Asset || kind == Core::FilterParameterKind::Source;
}

// One rectangle in left, top, right, bottom order covering the full 0..1 range; SelectedFaceBounds
// returns a copy when it cannot locate the face data.
const std::vector<float> kWholeFrame{0.0F, 0.0F, 1.0F, 1.0F};

void AddKeys(std::set<std::wstring>& keys, std::wstring_view scope, const std::vector<SceneRenderFilterNode>& nodes)
{
    for (const SceneRenderFilterNode& node : nodes)
    {
        // Disabled filters keep their instances.
        if (IsProviderNode(node))
        {
            // Duplicates collapse in the set, so the same scope and node reached twice still
            // yields one key.
            keys.insert(RuntimeKey(scope, node));
        }
    }
}

} // namespace

// Both the node's own flag and the catalog bit must be set; either one alone does not make a
// provider node.
bool IsProviderNode(const SceneRenderFilterNode& node) noexcept
{
    return node.isProviderVisualEffect && (node.catalogFlags & kProviderVisualCatalogFlag) != 0;
}

bool IsExecutable(const SceneRenderFilterNode& node) noexcept
{
    return IsProviderNode(node) && node.enabled;
}

// Answers cheaply whether a filter has work to do: filters without the input flag always do once
// executable, the others only if at least one input parameter has text.
bool RequiresFrameEvaluation(const SceneRenderFilterNode& node)
{
    if (!IsExecutable(node))
    {
        return false;
    }
    if ((node.catalogFlags & kRunsOnlyWithInputCatalogFlag) == 0)
    {
        return true;
    }
    const std::shared_ptr<const Core::FilterCatalogRecord> row = Core::FindCoreFilter(node.nodeKind);
    if (!row)
    {
        // Without a catalog row the inputs cannot be checked, so the filter is evaluated rather
        // than silently dropped.
        return true;
    }
    for (const Core::FilterParameterDefinitionRecord& definition : row->parameters)
    {
        if (!IsInputKind(definition.kind))
        {
            continue;
        }
        const SceneRenderFilterParameter* parameter = FilterComposition::FindParameter(node, definition.id);
        // The catalog default counts only when the node lacks the parameter altogether. A
        // parameter that is present with empty text is unset, even if its definition has a
        // default.
        const bool set = parameter != nullptr ? !parameter->textValue.empty() : !definition.defaultValue.empty();
        if (set)
        {
            return true;
        }
    }
    return false;
}

// The returned pointers refer into the caller's vector, so they stay valid only while that vector
// lives and is not resized or reordered.
std::vector<const SceneRenderFilterNode*> OrderedExecutable(const std::vector<SceneRenderFilterNode>& nodes)
{
    std::vector<const SceneRenderFilterNode*> ordered;
    for (const SceneRenderFilterNode& node : nodes)
    {
        if (IsExecutable(node))
        {
            ordered.push_back(&node);
        }
    }
    FilterComposition::SortInChainOrder(ordered);
    return ordered;
}

// The scope keeps instances apart when one node is used in several places: node "n1" under
// "item:a" and under "item:b" gives two different keys. The reserved size is the scope, one
// separator and the id.
std::wstring RuntimeKey(std::wstring_view scope, const SceneRenderFilterNode& node)
{
    std::wstring key;
    key.reserve(scope.size() + 1 + node.id.size());
    key.append(scope);
    key.push_back(kTextureKeySeparator);
    key.append(node.id);
    return key;
}

std::wstring TextValue(const SceneRenderFilterNode& node, std::wstring_view name)
{
    const SceneRenderFilterParameter* parameter = FilterComposition::FindParameter(node, name);
    return parameter != nullptr && parameter->kind == SceneRenderValueText ? parameter->textValue : std::wstring();
}

std::vector<Core::FilterProviderParameterValue> ParameterValues(const SceneRenderFilterNode& node)
{
    std::vector<Core::FilterProviderParameterValue> values;
    values.reserve(node.parameters.size());
    for (const SceneRenderFilterParameter& parameter : node.parameters)
    {
        Core::FilterProviderParameterValue& value = values.emplace_back();
        value.parameterId = parameter.key;
        switch (parameter.kind)
        {
        case SceneRenderValueBoolean:
            value.kind = Core::FilterProviderValueKind::Boolean;
            value.booleanValue = parameter.boolValue;
            break;
        case SceneRenderValueInt64:
            value.kind = Core::FilterProviderValueKind::Number;
            // Integers travel as doubles, so magnitudes above 2^53 may lose their lowest digits.
            value.numberValue = static_cast<double>(parameter.int64Value);
            break;
        case SceneRenderValueDouble:
            value.kind = Core::FilterProviderValueKind::Number;
            value.numberValue = parameter.doubleValue;
            break;
        // Text and every kind not handled above is passed on as text.
        default:
            value.kind = Core::FilterProviderValueKind::Text;
            value.textValue = parameter.textValue;
            break;
        }
    }
    return values;
}

// Order matters: the same parameters in a different sequence compare as unequal.
bool ParametersEqual(const std::vector<SceneRenderFilterParameter>& a,
                     const std::vector<SceneRenderFilterParameter>& b) noexcept
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const SceneRenderFilterParameter& x = a[i];
        const SceneRenderFilterParameter& y = b[i];
        if (x.key != y.key || x.kind != y.kind)
        {
            return false;
        }
        bool same = false;
        switch (x.kind)
        {
        case SceneRenderValueBoolean:
            same = x.boolValue == y.boolValue;
            break;
        case SceneRenderValueInt64:
            same = x.int64Value == y.int64Value;
            break;
        case SceneRenderValueDouble:
            same = x.doubleValue == y.doubleValue; // a NaN equals nothing
            break;
        case SceneRenderValueText:
            same = x.textValue == y.textValue;
            break;
        default:
            // Values of an unknown kind cannot be compared, so they count as different, even when
            // a list is compared with itself.
            same = false;
            break;
        }
        if (!same)
        {
            return false;
        }
    }
    return true;
}

// Walks the catalog definitions rather than the node's parameters, so requests come out in catalog
// order. A Source directly followed by an Asset forms a pair that yields at most one request: the
// source if it has text, otherwise the file. For example, Source "cam" followed by Asset "a.png"
// requests only "cam".
std::vector<TextureRequest> TextureRequests(const SceneRenderFilterNode& node)
{
    std::vector<TextureRequest> requests;
    if (!IsProviderNode(node))
    {
        return requests;
    }
    const std::shared_ptr<const Core::FilterCatalogRecord> row = Core::FindCoreFilter(node.nodeKind);
    if (!row)
    {
        return requests;
    }
    const std::vector<Core::FilterParameterDefinitionRecord>& definitions = row->parameters;
    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        const Core::FilterParameterDefinitionRecord& definition = definitions[i];
        // Reached only by an Asset that is not the second half of a pair. The audio_source
        // parameter never starts a pair, so an Asset after it is handled here on its own.
        if (definition.kind == Core::FilterParameterKind::Asset)
        {
            std::wstring text = TextValue(node, definition.id);
            if (!text.empty())
            {
                requests.push_back({definition.id, std::move(text), TextureRequestFile});
            }
        }
        else if (definition.kind == Core::FilterParameterKind::Source && definition.id != L"audio_source")
        {
            std::wstring text = TextValue(node, definition.id);
            const bool fileFollows =
                i + 1 < definitions.size() && definitions[i + 1].kind == Core::FilterParameterKind::Asset;
            if (!text.empty())
            {
                requests.push_back({definition.id, std::move(text), TextureRequestSource});
            }
            else if (fileFollows)
            {
                // A source input left empty falls back to the file input after it.
                std::wstring file = TextValue(node, definitions[i + 1].id);
                if (!file.empty())
                {
                    requests.push_back({definitions[i + 1].id, std::move(file), TextureRequestFile});
                }
            }
            if (fileFollows)
            {
                // Steps over the paired Asset whether or not it was used; otherwise the next pass
                // would request the file a second time or alongside the source.
                ++i;
            }
        }
    }
    if (requests.size() > kMaximumTextureRequests)
    {
        throw std::invalid_argument("Provider visual filter requests too many auxiliary textures.");
    }
    return requests;
}

// An empty result means that no levels are available, which differs from a pair of zeros for a
// silent source. The first source with the matching id decides; if it has no levels, the search
// ends there.
std::optional<std::pair<float, float>> ResolveAudioLevels(const SceneRenderFilterNode& node,
                                                          const SceneRenderState& state)
{
    const std::wstring sourceId = TextValue(node, L"audio_source");
    if (sourceId.empty())
    {
        return std::nullopt;
    }
    for (const SceneRenderSource& source : state.sources)
    {
        if (source.id == sourceId)
        {
            if (!source.hasAudioLevels)
            {
                return std::nullopt;
            }
            // Out-of-range levels are limited, so 1.3 becomes 1.0 and -0.2 becomes 0.0.
            return std::pair(std::clamp(source.audioLevelLeft, 0.0F, 1.0F),
                             std::clamp(source.audioLevelRight, 0.0F, 1.0F));
        }
    }
    return std::nullopt;
}

std::vector<SceneRenderFilterNode> SelectedFaceFilters(const SceneRenderSource& source)
{
    std::vector<SceneRenderFilterNode> nodes;
    for (const SceneRenderFilterNode& node : source.filters)
    {
        if (node.nodeKind == FilterComposition::kSelectedFaceBlurFilterKind && IsExecutable(node))
        {
            nodes.push_back(node);
        }
    }
    return nodes;
}

// Each character of selected_faces stands for the person of that index, and '1' selects it: "010"
// selects only person 1. Once a face is selected, failing to match the frame to its analysis blurs
// everything, while a matched frame without selected faces gives an empty list.
std::vector<float> SelectedFaceBounds(const SceneRenderFilterNode& node, const Core::MediaFrameOrigin& origin)
{
    if (node.nodeKind != FilterComposition::kSelectedFaceBlurFilterKind)
    {
        return {};
    }
    const std::wstring selected = TextValue(node, L"selected_faces");
    if (selected.find(L'1') == std::wstring::npos)
    {
        return {};
    }
    // The node's shared state is its face analysis.
    const auto* analysis = static_cast<const Core::Faces::Analysis*>(node.sharedState.get());
    if (analysis == nullptr || !origin.HasMediaTime)
    {
        return kWholeFrame;
    }
    // The path and write time must both match, so analysis of a file that has since changed is not
    // applied. The size is compared only when the origin supplies a nonzero one.
    const auto asset = std::find_if(analysis->assets.begin(), analysis->assets.end(), [&origin](const auto& entry) {
        return entry.path == origin.MediaKey &&
               static_cast<std::uint64_t>(entry.lastWriteTime) == origin.MediaIdentityB &&
               (origin.MediaIdentityA == 0 || entry.fileSize == origin.MediaIdentityA);
    });
    if (asset == analysis->assets.end())
    {
        return kWholeFrame;
    }
    const auto assetIndex = static_cast<std::uint32_t>(asset - analysis->assets.begin());
    std::span<const Core::Faces::Observation> observations;
    if (origin.FrameIndex >= 0)
    {
        // The binary search needs the frames grouped by ascending asset index. It finds the
        // asset's first frame, and FrameIndex counts from there: with a first frame at 120,
        // FrameIndex 5 reads entry 125.
        const auto first =
            std::lower_bound(analysis->frames.begin(), analysis->frames.end(), assetIndex,
                             [](const Core::Faces::Frame& frame, std::uint32_t index) { return frame.assetIndex < index; });
        const auto firstIndex = static_cast<std::uint64_t>(first - analysis->frames.begin());
        const std::uint64_t index = firstIndex + static_cast<std::uint64_t>(origin.FrameIndex);
        // An index past the asset's last frame would land in the next asset's frames, so the owner
        // is checked as well as the array size.
        if (index >= analysis->frames.size() || analysis->frames[index].assetIndex != assetIndex)
        {
            return kWholeFrame;
        }
        const Core::Faces::Frame& frame = analysis->frames[index];
        // The sum is formed in 64 bits so that it cannot wrap and slip past the range check below.
        const std::uint64_t end = static_cast<std::uint64_t>(frame.firstObservation) + frame.observationCount;
        if (end > analysis->observations.size())
        {
            return kWholeFrame;
        }
        observations = {analysis->observations.data() + frame.firstObservation, frame.observationCount};
    }
    else
    {
        // Without a frame number the lookup goes by media time; a still image always uses time 0.
        observations =
            Core::Faces::ObservationsAt(*analysis, assetIndex, asset->stillImage ? 0 : origin.MediaTimeNanoseconds);
    }
    std::vector<float> bounds;
    for (const Core::Faces::Observation& observation : observations)
    {
        // Persons beyond the end of the selection text count as not selected.
        if (observation.personIndex < selected.size() && selected[observation.personIndex] == L'1')
        {
            bounds.insert(bounds.end(), {observation.box.left, observation.box.top, observation.box.right,
                                         observation.box.bottom});
        }
    }
    return bounds;
}

// Disabled nodes are included, so switching a filter off does not drop its key from the set.
std::set<std::wstring> ActiveRuntimeKeys(const SceneRenderState& state)
{
    std::set<std::wstring> keys;
    for (const SceneRenderSource& source : state.sources)
    {
        AddKeys(keys, L"source:" + source.id, source.filters);
    }
    for (const SceneRenderScene& scene : state.scenes)
    {
        // Scenes share the "source:" prefix with sources, so a scene's filters are keyed just like
        // those of a source with that id.
        AddKeys(keys, L"source:" + scene.id, scene.filters);
        for (const SceneRenderItem& item : scene.items)
        {
            const std::wstring scope = L"item:" + item.id;
            const auto source = std::find_if(state.sources.begin(), state.sources.end(),
                                             [&item](const SceneRenderSource& s) { return s.id == item.sourceId; });
            // A source's filters are also keyed per item when they run with that item's edges, in
            // addition to their key under the source itself. An item whose source is not found
            // contributes only its own filters.
            if (source != state.sources.end() && FilterComposition::UsesCurrentFilterEdges(&*source, item))
            {
                AddKeys(keys, scope, source->filters);
            }
            AddKeys(keys, scope, item.filters);
        }
    }
    return keys;
}

} // namespace Orvex::Native::Graphics::ProviderVisualFilters
