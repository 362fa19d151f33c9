/*
 * Turns the filter node records of a domain snapshot into the ordered chain an audio graph runs.
 * BuildAudioFilterChain first gathers pointers to the owner's audio nodes, then sorts them, and
 * only then copies each one into a config, with ToGraphValue converting every parameter. The
 * snapshot is only read and the chain holds its own copies, so it can outlive the snapshot.
 */
#include "runtime/media/providers/AudioFilterChainBuilder.h"

#include "runtime/core/filters/FilterCatalog.h"

#include <algorithm>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// The graph knows three value kinds, so both numeric kinds become one double. An Int64 beyond 2^53
// may be rounded by that conversion. Any kind not listed is passed on as its text.
Audio::AudioFilterParameterValue ToGraphValue(const Core::FilterParameterValueRecord& record)
{
    Audio::AudioFilterParameterValue value;
    value.name = record.parameter_id;
    switch (record.value.kind)
    {
    case Core::SettingValueKind::Boolean:
        value.kind = Audio::AudioFilterValueKind::Boolean;
        value.booleanValue = record.value.booleanValue;
        break;
    case Core::SettingValueKind::Int64:
        value.kind = Audio::AudioFilterValueKind::Number;
        value.numberValue = static_cast<double>(record.value.int64Value);
        break;
    case Core::SettingValueKind::Double:
        value.kind = Audio::AudioFilterValueKind::Number;
        value.numberValue = record.value.doubleValue;
        break;
    default:
        value.kind = Audio::AudioFilterValueKind::Text;
        value.textValue = record.value.textValue;
        break;
    }
    return value;
}

} // namespace

Audio::AudioFilterChain BuildAudioFilterChain(const Core::DomainSnapshot& domain, Core::FilterNodeOwnerKind ownerKind,
                                              std::wstring_view ownerId)
{
    // These pointers refer into the snapshot's own records, so sorting moves no node or parameter
    // list. They are valid only while domain.filter_nodes is unchanged.
    std::vector<const Core::FilterNodeRecord*> nodes;
    for (const Core::FilterNodeRecord& node : domain.filter_nodes)
    {
        if (node.owner_kind != ownerKind || node.owner_id != ownerId)
        {
            continue;
        }
        // A kind the catalog does not know, or one from another domain, is left out without an
        // error.
        const auto row = Core::FindCoreFilter(node.node_kind);
        if (row != nullptr && row->domain == Core::FilterProcessingDomain::Audio)
        {
            nodes.push_back(&node);
        }
    }
    // std::sort is not stable, so equal display orders are settled by id to give the same chain
    // every time.
    std::sort(nodes.begin(), nodes.end(),
              [](const Core::FilterNodeRecord* a, const Core::FilterNodeRecord* b)
              { return a->display_order != b->display_order ? a->display_order < b->display_order : a->id < b->id; });
    Audio::AudioFilterChain chain;
    chain.reserve(nodes.size());
    for (const Core::FilterNodeRecord* node : nodes)
    {
        Audio::AudioFilterNodeConfig config;
        config.id = node->id;
        config.kind = node->node_kind;
        // A disabled node stays in the chain and carries its flag along.
        config.enabled = node->is_enabled;
        config.parameters.reserve(node->parameters.size());
        for (const Core::FilterParameterValueRecord& parameter : node->parameters)
        {
            config.parameters.push_back(ToGraphValue(parameter));
        }
        chain.push_back(std::move(config));
    }
    return chain;
}

} // namespace Orvex::Native::Runtime
