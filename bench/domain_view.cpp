// The whole-workspace view of a generated workspace of 10,000 rows (sources with eight
// settings, scenes, scene items with a layout state each, filter nodes): prepared and
// disposed, beside a deep copy of the same workspace and RapidJSON's Writer serialising
// the same rows. The view shares the workspace and copies no row of it; the counter
// "rowsCopied" shows it.

#include "bench/support/GeneratedWorkspace.h"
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

// Three benchmarks read one immutable workspace, generated on the first call and then shared, so
// that its construction is not timed and all three see the same rows. The first builds a view
// record over it and disposes of it, the second copies the structure, and the third walks its
// lists into JSON text. All report their throughput against the same row count, which makes their
// item rates directly comparable.
const std::shared_ptr<const Core::DomainSnapshot>& Workspace()
{
    static const std::shared_ptr<const Core::DomainSnapshot> workspace = Orvex::Bench::GeneratedWorkspace();
    return workspace;
}

void PrepareAndDisposeTheView(benchmark::State& state)
{
    const std::shared_ptr<const Core::DomainSnapshot>& workspace = Workspace();
    // The registry is read once here. Each iteration still copies this vector into its owner, so
    // the type list is part of the timed cost even though the workspace rows are not.
    std::vector<Core::SourceTypeMetadataRecord> types;
    for (const Core::SourceTypeMetadataRecord& type : Core::SourceTypeRegistry::All())
    {
        types.push_back(type);
    }
    bool shared = true;
    for (auto _ : state)
    {
        auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
        // Assigning the shared pointer only adds a reference, whatever the size of the workspace.
        owner->source.domain = workspace;
        owner->source.sourceTypes = types;
        OrvexRuntimeCoreDomainSnapshot record{};
        // The record starts zeroed and carries its own size before it is handed over to be
        // populated.
        record.size = sizeof(record);
        PopulateCoreDomainSnapshot(*owner, record);
        // Ownership passes from the unique pointer to the record. From here on only the dispose
        // call below frees the owner, so an early exit between the two would leak it.
        record.owner = owner.release();
        benchmark::DoNotOptimize(record.sceneItems);
        // Compared while the owner is still alive. The flag starts true and can only fall to
        // false, so one iteration that held a different workspace is enough to change the counter.
        shared = shared && static_cast<OwnedCoreDomainSnapshot*>(record.owner)->source.domain.get() == workspace.get();
        DisposeOwnedRecord<OwnedCoreDomainSnapshot>(&record);
    }
    // The view holds the workspace it was made from: no row of it is copied.
    state.counters["rowsCopied"] = shared ? 0.0 : static_cast<double>(Orvex::Bench::kWorkspaceRows);
    state.SetItemsProcessed(state.iterations() * Orvex::Bench::kWorkspaceRows);
}

void DeepCopyTheWorkspace(benchmark::State& state)
{
    const Core::DomainSnapshot& workspace = *Workspace();
    for (auto _ : state)
    {
        // The copy is destroyed at the end of the loop body, so the figure covers freeing the rows
        // as well as copying them.
        Core::DomainSnapshot copy = workspace;
        benchmark::DoNotOptimize(copy.scene_items.data());
    }
    // A fixed figure, not a measured one: a copy by value duplicates all rows.
    state.counters["rowsCopied"] = Orvex::Bench::kWorkspaceRows;
    state.SetItemsProcessed(state.iterations() * Orvex::Bench::kWorkspaceRows);
}

// Casts each wide character to a char. ASCII text comes through unchanged; this is no general
// conversion to UTF-8.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Writes one object with five arrays: sources with their nested settings, scenes, items, layout
// states and filters. The time includes narrowing each string, which allocates for longer texts,
// as well as the writing itself.
void SerialiseWithRapidJson(benchmark::State& state)
{
    const Core::DomainSnapshot& workspace = *Workspace();
    for (auto _ : state)
    {
        // A new buffer per iteration means that its growth from empty is timed every time.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("sources");
        writer.StartArray();
        for (const Core::SourceDefinitionRecord& source : workspace.source_definitions)
        {
            writer.StartObject();
            writer.Key("id");
            // The temporary string lives until the end of the statement, and the writer has copied
            // its characters into the buffer by then. The length is found from the terminator.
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
                // Text and number are both written for every setting, whichever of them it uses,
                // so each setting costs the same set of fields.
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
        // GetString terminates the text, and handing the pointer over keeps the compiler from
        // dropping the work as unused.
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetItemsProcessed(state.iterations() * Orvex::Bench::kWorkspaceRows);
}

BENCHMARK(PrepareAndDisposeTheView)->Unit(benchmark::kMillisecond);
BENCHMARK(DeepCopyTheWorkspace)->Unit(benchmark::kMillisecond);
BENCHMARK(SerialiseWithRapidJson)->Unit(benchmark::kMillisecond);

} // namespace
