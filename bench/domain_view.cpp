// The whole-workspace view of a generated workspace of 10,000 rows (sources with eight
// settings, scenes, scene items with a layout state each, filter nodes): prepared and
// disposed, beside a deep copy of the same workspace and RapidJSON's Writer serialising
// the same rows. The view shares the workspace and copies no row of it; the counter
// "rowsCopied" shows it.

#include "runtime/abi/views/CoreDomainView.h"
#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

#include <benchmark/benchmark.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
#include <string>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

namespace
{

constexpr int Sources = 2500;
constexpr int Scenes = 500;
constexpr int Items = 2500;
constexpr int Filters = 2000;
// Sources, scenes, items, their layout states and filters.
constexpr int Rows = Sources + Scenes + Items + Items + Filters;

std::shared_ptr<const Core::DomainSnapshot> GeneratedWorkspace()
{
    auto domain = std::make_shared<Core::DomainSnapshot>();
    Core::CollectionRecord collection;
    collection.id = L"col_bench";
    collection.name = L"Bench";
    collection.is_active = true;
    domain->collections.push_back(collection);
    for (int index = 0; index < Sources; ++index)
    {
        Core::SourceDefinitionRecord source;
        source.id = L"src_" + std::to_wstring(index);
        source.collection_id = L"col_bench";
        source.name = L"Source number " + std::to_wstring(index);
        source.source_type_value = 1;
        for (int setting = 0; setting < 8; ++setting)
        {
            source.settings.push_back({L"setting.key." + std::to_wstring(setting),
                                       setting % 2 == 0 ? Core::SettingValue::Text(L"value " + std::to_wstring(index))
                                                        : Core::SettingValue::Double(index * 0.5)});
        }
        domain->source_definitions.push_back(std::move(source));
    }
    for (int index = 0; index < Scenes; ++index)
    {
        Core::SceneRecord scene;
        scene.id = L"scn_" + std::to_wstring(index);
        scene.collection_id = L"col_bench";
        scene.name = L"Scene " + std::to_wstring(index);
        domain->scenes.push_back(std::move(scene));
    }
    for (int index = 0; index < Items; ++index)
    {
        Core::SceneItemRecord item;
        item.id = L"itm_" + std::to_wstring(index);
        item.scene_id = L"scn_" + std::to_wstring(index % Scenes);
        item.source_id = L"src_" + std::to_wstring(index % Sources);
        item.display_order = index;
        domain->scene_items.push_back(item);
        Core::SceneItemLayoutStateRecord state;
        state.layout_id = L"lay_bench";
        state.scene_item_id = item.id;
        state.x = index;
        domain->scene_item_layout_states.push_back(std::move(state));
    }
    for (int index = 0; index < Filters; ++index)
    {
        Core::FilterNodeRecord node;
        node.id = L"fil_" + std::to_wstring(index);
        node.owner_kind = 2;
        node.owner_id = L"itm_" + std::to_wstring(index % Items);
        node.node_kind = L"orvex_color_correction";
        node.parameters = {{L"gamma", Core::SettingValue::Double(1.0)}, {L"label", Core::SettingValue::Text(L"x")}};
        domain->filter_nodes.push_back(std::move(node));
    }
    return domain;
}

const std::shared_ptr<const Core::DomainSnapshot>& Workspace()
{
    static const std::shared_ptr<const Core::DomainSnapshot> workspace = GeneratedWorkspace();
    return workspace;
}

void PrepareAndDisposeTheView(benchmark::State& state)
{
    const std::shared_ptr<const Core::DomainSnapshot>& workspace = Workspace();
    std::vector<Core::SourceTypeMetadataRecord> types;
    for (const Core::SourceTypeMetadataRecord& type : Core::SourceTypeRegistry::All())
    {
        types.push_back(type);
    }
    bool shared = true;
    for (auto _ : state)
    {
        auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
        owner->source.domain = workspace;
        owner->source.sourceTypes = types;
        OrvexRuntimeCoreDomainSnapshot record{};
        record.size = sizeof(record);
        PopulateCoreDomainSnapshot(*owner, record);
        record.owner = owner.release();
        benchmark::DoNotOptimize(record.sceneItems);
        shared = shared && static_cast<OwnedCoreDomainSnapshot*>(record.owner)->source.domain.get() == workspace.get();
        DisposeOwnedRecord<OwnedCoreDomainSnapshot>(&record);
    }
    // The view holds the workspace it was made from: no row of it is copied.
    state.counters["rowsCopied"] = shared ? 0.0 : static_cast<double>(Rows);
    state.SetItemsProcessed(state.iterations() * Rows);
}

void DeepCopyTheWorkspace(benchmark::State& state)
{
    const Core::DomainSnapshot& workspace = *Workspace();
    for (auto _ : state)
    {
        Core::DomainSnapshot copy = workspace;
        benchmark::DoNotOptimize(copy.scene_items.data());
    }
    state.counters["rowsCopied"] = Rows;
    state.SetItemsProcessed(state.iterations() * Rows);
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

void SerialiseWithRapidJson(benchmark::State& state)
{
    const Core::DomainSnapshot& workspace = *Workspace();
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("sources");
        writer.StartArray();
        for (const Core::SourceDefinitionRecord& source : workspace.source_definitions)
        {
            writer.StartObject();
            writer.Key("id");
            writer.String(Narrow(source.id).c_str());
            writer.Key("name");
            writer.String(Narrow(source.name).c_str());
            writer.Key("settings");
            writer.StartArray();
            for (const Core::SourceSettingRecord& setting : source.settings)
            {
                writer.StartObject();
                writer.Key("key");
                writer.String(Narrow(setting.key).c_str());
                writer.Key("text");
                writer.String(Narrow(setting.value.textValue).c_str());
                writer.Key("number");
                writer.Double(setting.value.doubleValue);
                writer.EndObject();
            }
            writer.EndArray();
            writer.EndObject();
        }
        writer.EndArray();
        writer.Key("scenes");
        writer.StartArray();
        for (const Core::SceneRecord& scene : workspace.scenes)
        {
            writer.StartObject();
            writer.Key("id");
            writer.String(Narrow(scene.id).c_str());
            writer.Key("name");
            writer.String(Narrow(scene.name).c_str());
            writer.EndObject();
        }
        writer.EndArray();
        writer.Key("items");
        writer.StartArray();
        for (const Core::SceneItemRecord& item : workspace.scene_items)
        {
            writer.StartObject();
            writer.Key("id");
            writer.String(Narrow(item.id).c_str());
            writer.Key("sceneId");
            writer.String(Narrow(item.scene_id).c_str());
            writer.Key("sourceId");
            writer.String(Narrow(item.source_id).c_str());
            writer.Key("order");
            writer.Int64(item.display_order);
            writer.EndObject();
        }
        writer.EndArray();
        writer.Key("layoutStates");
        writer.StartArray();
        for (const Core::SceneItemLayoutStateRecord& layoutState : workspace.scene_item_layout_states)
        {
            writer.StartObject();
            writer.Key("layoutId");
            writer.String(Narrow(layoutState.layout_id).c_str());
            writer.Key("itemId");
            writer.String(Narrow(layoutState.scene_item_id).c_str());
            writer.Key("x");
            writer.Double(layoutState.x);
            writer.Key("y");
            writer.Double(layoutState.y);
            writer.EndObject();
        }
        writer.EndArray();
        writer.Key("filters");
        writer.StartArray();
        for (const Core::FilterNodeRecord& node : workspace.filter_nodes)
        {
            writer.StartObject();
            writer.Key("id");
            writer.String(Narrow(node.id).c_str());
            writer.Key("kind");
            writer.String(Narrow(node.node_kind).c_str());
            writer.Key("ownerId");
            writer.String(Narrow(node.owner_id).c_str());
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

BENCHMARK(PrepareAndDisposeTheView)->Unit(benchmark::kMillisecond);
BENCHMARK(DeepCopyTheWorkspace)->Unit(benchmark::kMillisecond);
BENCHMARK(SerialiseWithRapidJson)->Unit(benchmark::kMillisecond);

} // namespace
