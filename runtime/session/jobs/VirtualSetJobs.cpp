/*
 * Carries out virtual set and multilayer jobs, with the request's sub-kind choosing the path and
 * number72 choosing which of the two kinds of set is meant. Set operations run as a pipeline: open
 * the set, obtain a draft, resolve its placements, then preview it, capture it or write it to the
 * workspace as a source. Preset operations start from a placed item instead, turn a preset name
 * into an id where needed and give the core one command. Both take a single workspace snapshot at
 * the start and judge the request by it, while results travel back through the outcome's id, text
 * or bytes.
 */
#include "runtime/session/jobs/VirtualSetJobs.h"

#include "foundation/json/Json.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/LayerPlacements.h"
#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/MultilayerLayoutSaving.h"
#include "runtime/core/virtualsets/PresetDescriptions.h"
#include "runtime/core/virtualsets/SavedLayerMatching.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetDescriptions.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"
#include "runtime/core/virtualsets/VirtualSetPackages.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/core/virtualsets/ZoomPresets.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/sources/ImageMetadataProbe.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

namespace VirtualSets = Core::VirtualSets;

// Compared with the size of a wide string, so it counts wchar_t units and not bytes.
constexpr std::size_t kMaxSourceName = 240;
constexpr std::size_t kMaxListJson = 2u * 1024u * 1024u;
constexpr std::int64_t kMaxLayerOffset = 100000;
constexpr std::size_t kMaxSlots = 256;
constexpr std::int64_t kMaxPresetDuration = 60000;
constexpr wchar_t kLayerUnavailable[] = L"automation.layered.layerUnavailable.WorkspaceJobs.ExecuteWorkspaceJob";

RuntimeResult Refuse(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// Builds the message key by appending the variant: 3 gives the base key followed by 3, while 1 or
// less leaves the key bare. Renumbering a variant therefore changes the key that reaches
// UiMessage.
RuntimeResult RefuseLayer(int variant)
{
    return Refuse(std::wstring(kLayerUnavailable) + (variant <= 1 ? std::wstring() : std::to_wstring(variant)));
}

// A JSON description handed to the host as wide text; refused when it is not UTF-8.
RuntimeResult WriteDetail(const std::string& json, std::wstring& detail, std::wstring_view refusal)
{
    // Converts into a local string first, so that detail keeps its former content when the text is
    // refused.
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(json, wide))
    {
        return Refuse(refusal);
    }
    detail = std::move(wide);
    return RuntimeOk();
}

// Runs a description that may throw for text that is not Unicode.
template <typename Description>
RuntimeResult Describe(Description&& describe, std::wstring& detail, std::wstring_view refusal)
{
    // Only InvalidSet becomes a refusal; other exceptions pass on to the caller. A failed
    // conversion and a thrown InvalidSet give the same message key.
    try
    {
        return WriteDetail(describe(), detail, refusal);
    }
    catch (const VirtualSets::InvalidSet&)
    {
        return Refuse(refusal);
    }
}

// Only the value 1 selects multilayer; 0 and other numbers mean a virtual set.
VirtualSets::Kind KindOf(const WorkspaceJobRequest& request)
{
    return request.number72 == 1 ? VirtualSets::Kind::Multilayer : VirtualSets::Kind::VirtualSet;
}

// Looks the item up by id first and then checks its scene, so an item that sits in another scene
// counts as missing. Callers hold the snapshot for as long as they use the returned pointer.
const Core::SceneItemRecord* FindItemInScene(const Core::DomainSnapshot& snapshot, std::wstring_view sceneId,
                                             std::wstring_view itemId)
{
    const Core::SceneItemRecord* item = Core::FindSceneItemById(snapshot, itemId);
    return item != nullptr && item->scene_id == sceneId ? item : nullptr;
}

// Scene and layout do not refer to each other; having the same collection id is what ties them
// together.
bool SceneHasLayout(const Core::DomainSnapshot& snapshot, std::wstring_view sceneId, std::wstring_view layoutId)
{
    const Core::SceneRecord* scene = Core::FindSceneById(snapshot, sceneId);
    const Core::LayoutRecord* layout = Core::FindLayoutById(snapshot, layoutId);
    return scene != nullptr && layout != nullptr && layout->collection_id == scene->collection_id;
}

// Opens the set by id; sub-kind 24 falls back to the one library entry with that name.
Core::CoreResult OpenSet(const WorkspaceJobRequest& request, std::wstring_view id, VirtualSets::Set& set,
                         RuntimeResult& refusal)
{
    const VirtualSets::Kind kind = KindOf(request);
    Core::CoreResult opened = VirtualSets::Open(id, set, kind);
    // For other sub-kinds a failure is returned with refusal left untouched, which tells the
    // caller to report the core's own error.
    if (opened.Succeeded() || request.subKind != 24)
    {
        return opened;
    }
    std::string json;
    Core::Security::JsonValue list;
    std::wstring error;
    // From here on, each refusal is returned together with the first, failed open result. The
    // caller only looks at refusal once the result has failed, and then prefers it to the core's
    // error.
    if (VirtualSets::List(json, kind).Failed() || !Core::Security::ParseJson(json, list, error, kMaxListJson) ||
        list.ArrayValue() == nullptr)
    {
        refusal = Refuse(L"virtualSet.error.format.WorkspaceJobs.ExecuteWorkspaceJob6");
        return opened;
    }
    std::string wanted;
    if (!Core::Text::TryWideToUtf8(id, wanted))
    {
        refusal = Refuse(L"automation.layered.templateMissing");
        return opened;
    }
    // Points into the parsed list, so the list must outlive it. It holds the id of the latest
    // entry with the wanted name, and is null if that entry has no text id; it is read only when
    // exactly one entry matched.
    const std::string* match = nullptr;
    std::size_t matches = 0;
    for (const Core::Security::JsonValue& entry : *list.ArrayValue())
    {
        const std::string* name = Core::Security::JsonString(Core::Security::JsonFind(&entry, "Name"));
        if (name != nullptr && *name == wanted)
        {
            ++matches;
            match = Core::Security::JsonString(Core::Security::JsonFind(&entry, "Id"));
        }
    }
    // Names need not be unique in the library, so two equal names are refused instead of one being
    // picked.
    if (matches >= 2)
    {
        refusal = Refuse(L"automation.layered.templateAmbiguous");
        return opened;
    }
    if (matches == 0)
    {
        refusal = Refuse(L"automation.layered.templateMissing");
        return opened;
    }
    std::wstring matchedId;
    if (match == nullptr || !Core::Text::TryUtf8ToWide(*match, matchedId))
    {
        refusal = Refuse(L"virtualSet.error.format.WorkspaceJobs.ExecuteWorkspaceJob7");
        return opened;
    }
    return VirtualSets::Open(matchedId, set, kind);
}

// One layer edit of sub-kinds 20, 21 and 25 to 28; `unchanged` when nothing moved.
RuntimeResult EditLayer(const WorkspaceJobRequest& request, const VirtualSets::Set& set, VirtualSets::Draft& draft,
                        bool& unchanged)
{
    // Layers count from 1, and 0 stands for the set's base or for no layer. The caller has already
    // limited the number to 0 up to the slot count, so layer - 1 is a valid index wherever layer
    // is not 0.
    const auto layer = static_cast<std::size_t>(request.number64);
    const bool multilayer = KindOf(request) == VirtualSets::Kind::Multilayer;
    switch (request.subKind)
    {
    case 20:
    {
        // Has to come before the range test: NaN compares false with both limits and would
        // otherwise pass it.
        const double value = request.value224;
        if (!std::isfinite(value))
        {
            return RefuseLayer(3);
        }
        struct Limit
        {
            const wchar_t* name;
            double low;
            double high;
        };
        // Both ends are inclusive, so a rotation of 3600 is accepted. The lower scale limit lies
        // above zero, which refuses zero and negative scales: scaleX at 0 ends in variant 4.
        static constexpr Limit limits[] = {{L"x", -1000.0, 1000.0},        {L"y", -1000.0, 1000.0},
                                           {L"scaleX", 0.000001, 1000.0},  {L"scaleY", 0.000001, 1000.0},
                                           {L"rotation", -3600.0, 3600.0}};
        const Limit* limit = nullptr;
        for (const Limit& candidate : limits)
        {
            if (request.text16 == candidate.name)
            {
                limit = &candidate;
            }
        }
        if (limit == nullptr || value < limit->low || value > limit->high)
        {
            return RefuseLayer(4);
        }
        VirtualSets::Pose* pose = nullptr;
        if (layer == 0)
        {
            // The base pose is optional and is created with default values at its first edit, so
            // the fields not named in this request keep their defaults.
            if (!draft.BasePose)
            {
                draft.BasePose = VirtualSets::Pose{};
            }
            pose = &*draft.BasePose;
        }
        else
        {
            pose = &draft.Slots[layer - 1].Pose;
        }
        // The conditional picks the field itself, and the value is assigned to it. The last arm
        // can only mean rotation, because any name outside the limits table was refused above.
        const std::wstring& name = request.text16;
        (name == L"x"        ? pose->X
         : name == L"y"      ? pose->Y
         : name == L"scaleX" ? pose->ZoomX
         : name == L"scaleY" ? pose->ZoomY
                             : pose->Rotation) = value;
        return RuntimeOk();
    }
    case 21:
        // The base has no visibility to switch. The value must be exactly 0 or 1; 0.5, for
        // instance, is refused and not rounded.
        if (layer == 0 || (request.value224 != 0.0 && request.value224 != 1.0))
        {
            return RefuseLayer(10);
        }
        draft.Slots[layer - 1].Visible = request.value224 == 1.0;
        return RuntimeOk();
    case 25:
        if (layer == 0)
        {
            return RefuseLayer(8);
        }
        // An empty id is allowed and leaves the slot without a source. Only a real id is also
        // recorded in ImportSources.
        draft.Slots[layer - 1].SourceId = request.text16;
        if (!request.text16.empty())
        {
            draft.ImportSources.push_back(request.text16);
        }
        return RuntimeOk();
    case 26:
    {
        if (layer == 0 || (request.text16 != L"up" && request.text16 != L"down"))
        {
            return RefuseLayer(9);
        }
        // Whether up means a higher index depends on how this set orders its slots. With
        // back-to-front order, up moves toward the end; otherwise down does. With three slots and
        // layer 2, from is 1, so a move toward the end swaps indexes 1 and 2.
        const bool towardEnd = (request.text16 == L"up") == VirtualSets::LayerStackBackToFront(set.Kind, set.Id);
        const std::size_t from = layer - 1;
        // A layer already at the edge has no neighbour to swap with. That is reported as success
        // with unchanged set, and the caller then writes nothing.
        if (towardEnd ? from + 1 >= draft.Slots.size() : from == 0)
        {
            unchanged = true;
            return RuntimeOk();
        }
        std::swap(draft.Slots[from], draft.Slots[towardEnd ? from + 1 : from - 1]);
        return RuntimeOk();
    }
    case 27:
        if (!multilayer)
        {
            return RefuseLayer(5);
        }
        // New slots go to the end, so no layer may be named. With 255 slots one more fits; with
        // 256 the request is refused.
        if (layer != 0 || draft.Slots.size() >= kMaxSlots)
        {
            return RefuseLayer(6);
        }
        // An InvalidSet thrown here carries its own message key, which is passed on in place of a
        // layer message.
        try
        {
            draft.Slots.push_back(VirtualSets::NewMultilayerSlot());
        }
        catch (const VirtualSets::InvalidSet& invalid)
        {
            return Refuse(invalid.Key());
        }
        return RuntimeOk();
    case 28:
        if (!multilayer)
        {
            return RefuseLayer(5);
        }
        // The last remaining slot cannot be removed. Layer 3 erases index 2, and the slots behind
        // it move down by one.
        if (layer == 0 || draft.Slots.size() < 2)
        {
            return RefuseLayer(7);
        }
        draft.Slots.erase(draft.Slots.begin() + static_cast<std::ptrdiff_t>(layer - 1));
        return RuntimeOk();
    default:
        return RefuseLayer(1);
    }
}

// Sub-kinds 3, 5, 7, 9 (multilayer), 10, 16, 20, 21 and 23 to 29.
RuntimeResult ExecuteSetOperation(ApplicationSession& session, Core::CoreSession& core,
                                  const WorkspaceJobRequest& request, WorkspaceJobOutcome& outcome)
{
    const std::uint32_t sub = request.subKind;
    const VirtualSets::Kind kind = KindOf(request);
    // Held until the function returns, because placedItem points into it. It may be null; the
    // sub-kinds that look up a scene or an item refuse in that case.
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core.AcquireDomainState();

    // Sub-kind 29 accepts only 1 here, so further down it takes the layers-only path and never
    // decodes a draft.
    if (sub == 29 && request.number64 != 1)
    {
        return Refuse(L"virtualSet.error.draft.WorkspaceJobs.ExecuteWorkspaceJob5");
    }
    // The preview id and the scene are checked before the set is opened, so a bad request costs no
    // library access.
    if (sub == 7 || sub == 29)
    {
        if (!IsVirtualSetPreviewId(request.text32))
        {
            return Refuse(L"virtualSet.error.draft.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        if (!workspace || !SceneHasLayout(*workspace, request.text8, request.text24))
        {
            return Refuse(L"virtualSet.error.scene.WorkspaceJobs.ExecuteWorkspaceJob2");
        }
        // A preview over an existing item needs that item to be still in the scene with a source
        // of the requested kind. Sub-kind 29 never gets here, as its number64 is 1.
        if (request.number64 == 0 && !request.text48.empty())
        {
            const Core::SceneItemRecord* item = FindItemInScene(*workspace, request.text8, request.text48);
            const Core::SourceDefinitionRecord* source =
                item == nullptr ? nullptr : Core::FindSourceDefinition(*workspace, item->source_id);
            if (source == nullptr || !VirtualSets::MatchesKind(*source, kind))
            {
                return Refuse(L"virtualSet.error.changed.WorkspaceJobs.ExecuteWorkspaceJob2");
            }
        }
    }

    // These sub-kinds work on an item already in a scene. The set comes from the item's source and
    // not from text16, which carries the edit's own argument such as x, up or a source id.
    const bool placed = sub == 20 || sub == 21 || sub == 23 || (sub >= 25 && sub <= 28);
    const Core::SceneItemRecord* placedItem = nullptr;
    std::wstring placedSetId;
    std::wstring placedName;
    bool placedHidden = false;
    if (placed)
    {
        if (!workspace)
        {
            return Refuse(L"virtualSet.error.scene.WorkspaceJobs.ExecuteWorkspaceJob5");
        }
        placedItem = FindItemInScene(*workspace, request.text8, request.text48);
        if (placedItem == nullptr)
        {
            return Refuse(L"virtualSet.error.changed.WorkspaceJobs.ExecuteWorkspaceJob4");
        }
        const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(*workspace, placedItem->source_id);
        if (source == nullptr || !VirtualSets::MatchesKind(*source, kind))
        {
            return Refuse(L"virtualSet.error.changed.WorkspaceJobs.ExecuteWorkspaceJob5");
        }
        // Name and mixer flag are kept so that the final write can put them back unchanged; a
        // layer edit must not rename or hide the source.
        placedSetId = VirtualSets::ReadPresetSetting(*source, VirtualSets::kSetId);
        placedName = source->name;
        placedHidden = placedItem->hide_in_mixer;
    }

    VirtualSets::Set set;
    RuntimeResult refusal;
    if (Core::CoreResult opened = OpenSet(request, placed ? placedSetId : request.text16, set, refusal);
        opened.Failed())
    {
        return refusal.Failed() ? refusal : CoreResultToRuntimeStatus(opened);
    }

    // Describes the set alone, or together with the item's current draft when number64 is set and
    // an item is named. If no editable draft results, the description gets a null draft.
    if (sub == 3)
    {
        std::optional<VirtualSets::Draft> current;
        if (request.number64 != 0 && !request.text48.empty())
        {
            if (!workspace)
            {
                return Refuse(L"virtualSet.error.scene.WorkspaceJobs.ExecuteWorkspaceJob3");
            }
            const Core::SceneItemRecord* item = FindItemInScene(*workspace, request.text8, request.text48);
            if (item == nullptr)
            {
                return Refuse(L"virtualSet.error.changed.WorkspaceJobs.ExecuteWorkspaceJob3");
            }
            current = VirtualSets::EditableLayeredDraft(*workspace, set, *item, request.text24);
        }
        return Describe([&] { return VirtualSets::Describe(set, current ? &*current : nullptr); },
                        outcome.detailText, L"virtualSet.error.format.WorkspaceJobs.ExecuteWorkspaceJob4");
    }

    VirtualSets::Draft draft;
    std::optional<std::size_t> focused;
    bool editAsset = false;
    bool reencode = false;
    if (sub == 24)
    {
        // Creates a new source, so no existing item may be named. Here number64 is the hidden flag
        // and can only be 0 or 1, and the name must have 1 to 240 units.
        if (!request.text48.empty() || (request.number64 != 0 && request.number64 != 1) || request.text32.empty() ||
            request.text32.size() > kMaxSourceName)
        {
            return Refuse(L"virtualSet.error.sourceName.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        try
        {
            draft = VirtualSets::CreateLibraryDraft(set);
        }
        catch (const VirtualSets::InvalidSet& invalid)
        {
            return Refuse(invalid.Key());
        }
        // The draft was not read from text40, so the text to be stored has to be encoded from it
        // later.
        reencode = true;
    }
    else if (placed)
    {
        std::optional<VirtualSets::Draft> current =
            VirtualSets::EditableLayeredDraft(*workspace, set, *placedItem, request.text24);
        // Negative numbers must be refused here, because the casts to unsigned types below would
        // turn them into huge values.
        if (!current || request.number64 < 0)
        {
            return Refuse(L"automation.layered.layerUnavailable");
        }
        draft = std::move(*current);
        // For this sub-kind number64 is an offset into the layers and not a layer number. It
        // therefore has its own limit and returns before the comparison with the slot count.
        if (sub == 23)
        {
            if (request.number64 > kMaxLayerOffset)
            {
                return RefuseLayer(1);
            }
            return Describe(
                [&] {
                    return VirtualSets::DescribeEditableLayers(set, draft,
                                                               static_cast<std::size_t>(request.number64));
                },
                outcome.detailText, L"virtualSet.error.format.WorkspaceJobs.ExecuteWorkspaceJob8");
        }
        // Equality is allowed since layers count from 1: with three slots, 3 names the last one
        // and 4 is refused.
        if (static_cast<std::uint64_t>(request.number64) > draft.Slots.size())
        {
            return RefuseLayer(2);
        }
        bool unchanged = false;
        // An edit that moved nothing returns its success at once, without touching the workspace
        // or setting a result id.
        if (RuntimeResult edited = EditLayer(request, set, draft, unchanged); edited.Failed() || unchanged)
        {
            return edited;
        }
        reencode = true;
    }
    else if ((sub == 29 || sub == 7) && request.number64 != 0)
    {
        // An empty text40 lets a stored library preview answer the job at once. Any text there
        // forces a new capture; the text itself is not decoded on this path. A preview that is
        // unreadable or empty also leads to a new capture.
        if (sub == 29 && request.text40.empty())
        {
            std::vector<std::byte> stored;
            if (VirtualSets::ReadLibraryPreview(set, stored).Succeeded() && !stored.empty())
            {
                outcome.resultBytes.resize(stored.size());
                std::memcpy(outcome.resultBytes.data(), stored.data(), stored.size());
                return RuntimeOk();
            }
        }
        // Shows the set by itself, with one otherwise default slot per layer: three layers give
        // template indexes 0, 1 and 2.
        draft.Kind = set.Kind;
        for (std::size_t index = 0; index < set.Layers.size(); ++index)
        {
            VirtualSets::Slot slot;
            slot.TemplateIndex = static_cast<std::int32_t>(index);
            draft.Slots.push_back(std::move(slot));
        }
    }
    else if (!VirtualSets::DecodeDraft(request.text40, set.Layers.size(), set.Zooms.size(), draft, kind,
                                       sub == 7 ? &focused : nullptr, sub == 7 ? &editAsset : nullptr))
    {
        // Sub-kinds 5, 9, 10 and 16, and 7 with number64 at 0, bring their draft in text40, and it
        // must suit the set's layer and zoom counts. Only sub-kind 7 also asks for the focused
        // slot and the asset-edit flag.
        return Refuse(L"virtualSet.error.draft.WorkspaceJobs.ExecuteWorkspaceJob2");
    }
    // Runs for each draft, whichever branch built it, and before the draft is matched, saved or
    // turned into placements.
    VirtualSets::ResolveDraftZoom(set, draft);

    if (sub == 10)
    {
        if (!workspace)
        {
            return Refuse(L"virtualSet.error.scene.WorkspaceJobs.ExecuteWorkspaceJob4");
        }
        // An item that is gone is no error here: the job succeeds and the result id stays as it
        // was.
        if (FindItemInScene(*workspace, request.text8, request.text48) == nullptr)
        {
            return RuntimeOk();
        }
        // The wanted slot arrives as text and is compared with the plain decimal form, so 2 finds
        // slot 2 but 02 finds nothing. Without a match the job still succeeds, with no id set.
        for (const auto& [slot, saved] :
             VirtualSets::MatchSavedLayers(*workspace, request.text48, set.Id, draft, request.text24))
        {
            if (std::to_wstring(slot) == request.text32)
            {
                outcome.resultId = saved.ItemId;
            }
        }
        return RuntimeOk();
    }
    // Saves the layout and returns before placements are resolved, so this path does not probe the
    // artwork files below.
    if (sub == 9)
    {
        return CoreResultToRuntimeStatus(VirtualSets::SaveMultilayerLayout(
            set, draft, request.text32, outcome.resultId, workspace.get(), request.text48, request.text24));
    }

    std::vector<VirtualSets::Placement> placements;
    if (Core::CoreResult resolved = VirtualSets::ResolvePlacements(set, draft, placements); resolved.Failed())
    {
        return CoreResultToRuntimeStatus(resolved);
    }
    // Artwork sizes are taken from the files themselves. A placement without a path keeps its
    // size, while a single file that cannot be probed refuses the whole job.
    for (VirtualSets::Placement& placement : placements)
    {
        if (placement.ArtworkPath.empty())
        {
            continue;
        }
        Media::Sources::ImageSourceFileProbe probe;
        if (Media::Sources::ProbeImageSourceFile(placement.ArtworkPath, probe).Failed())
        {
            return Refuse(L"virtualSet.error.assetFile.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        placement.ArtworkWidth = probe.width;
        placement.ArtworkHeight = probe.height;
    }

    if (sub == 7 || sub == 29)
    {
        // With no placements to draw, a multilayer preview also gets a diagram description in the
        // outcome's text. The preview itself is still built and set afterwards.
        if (kind == VirtualSets::Kind::Multilayer && request.number64 == 0 && placements.empty())
        {
            if (RuntimeResult described =
                    Describe([&] { return VirtualSets::DescribeDraftDiagram(set, draft); }, outcome.detailText,
                             L"virtualSet.error.format.WorkspaceJobs.ExecuteWorkspaceJob5");
                described.Failed())
            {
                return described;
            }
        }
        auto preview = std::make_shared<VirtualSets::ScenePreview>();
        preview->Id = request.text32;
        preview->SceneId = request.text8;
        preview->LayoutId = request.text24;
        preview->SetId = set.Id;
        preview->Name = set.Name;
        preview->SceneItemId = request.text48;
        preview->LayersOnly = request.number64 != 0;
        // Placements and draft are moved out here and must not be used again; every path in this
        // block returns, so the writing code below never sees the emptied objects.
        preview->Placements = std::move(placements);
        preview->Draft = std::move(draft);
        if (focused)
        {
            preview->SelectedSlot = static_cast<std::uint64_t>(*focused);
        }
        preview->EditAsset = editAsset;
        // Sub-kind 7 hands the preview to the session under its id. Sub-kind 29 goes on, has a
        // thumbnail captured from it and sets no session preview here.
        if (sub == 7)
        {
            return session.SetVirtualSetPreview(std::move(preview), request.text32);
        }
        std::vector<std::byte> png;
        if (RuntimeResult captured = session.CaptureVirtualSetLibraryThumbnail(std::move(preview), png);
            captured.Failed())
        {
            return captured;
        }
        // The bytes are filled in before the thumbnail is saved, so they are present even when
        // saving fails, though the job then reports that failure. A saved preview can answer later
        // requests whose text40 is empty.
        outcome.resultBytes.resize(png.size());
        std::memcpy(outcome.resultBytes.data(), png.data(), png.size());
        return CoreResultToRuntimeStatus(VirtualSets::SaveLibraryPreview(set, png));
    }

    // Previews, descriptions and layout saving have returned by now, so artwork is staged only for
    // jobs that go on to write a source.
    if (Core::CoreResult staged = VirtualSets::StageBundledArtwork(set, placements); staged.Failed())
    {
        return CoreResultToRuntimeStatus(staged);
    }
    std::wstring draftText = request.text40;
    std::wstring name = request.text32;
    // True to its name only for sub-kinds 5, 16 and 24. In a layer edit number64 is the layer
    // number, so layer 2 would read as hidden; that is why the placed case below restores the
    // item's own flag.
    bool hidden = request.number64 != 0;
    if (reencode)
    {
        try
        {
            // The stored text must match the changed draft, as both go to the core. Text that
            // cannot be encoded and a thrown InvalidSet give the same refusal.
            if (!Core::Text::TryUtf8ToWide(VirtualSets::EncodeDraft(draft), draftText))
            {
                return Refuse(L"virtualSet.error.draft.WorkspaceJobs.ExecuteWorkspaceJob6");
            }
        }
        catch (const VirtualSets::InvalidSet&)
        {
            return Refuse(L"virtualSet.error.draft.WorkspaceJobs.ExecuteWorkspaceJob6");
        }
        if (placed)
        {
            name = placedName;
            hidden = placedHidden;
        }
    }
    // Sub-kinds 5 and 16 take the same route through this function and differ only in the last
    // argument. The hidden flag is inverted because the call takes visibility.
    return session.CompleteCoreOperation(core.SetVirtualSetSource(request.text8, request.text24, set.Id, name,
                                                                  draftText, request.text48, !hidden, placements,
                                                                  &draft, &outcome.resultId, &set, sub == 16));
}

// Sub-kinds 11 to 15, 17 to 19, 30 and 31.
RuntimeResult ExecutePresetOperation(ApplicationSession& session, Core::CoreSession& core,
                                     const WorkspaceJobRequest& request, WorkspaceJobOutcome& outcome)
{
    const std::uint32_t sub = request.subKind;
    const VirtualSets::Kind kind = KindOf(request);
    const bool multilayer = kind == VirtualSets::Kind::Multilayer;
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core.AcquireDomainState();
    if (!workspace)
    {
        return Refuse(L"virtualSet.error.scene.WorkspaceJobs.ExecuteWorkspaceJob");
    }
    const Core::SceneItemRecord* item = FindItemInScene(*workspace, request.text8, request.text48);
    if (item == nullptr)
    {
        return Refuse(L"virtualSet.error.changed.WorkspaceJobs.ExecuteWorkspaceJob");
    }
    const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(*workspace, item->source_id);
    // A source whose preset owner setting is filled is refused, so presets cannot be attached to
    // an item that itself belongs to another as a preset.
    if (source == nullptr || !VirtualSets::MatchesKind(*source, kind) ||
        !VirtualSets::ReadPresetSetting(*source, VirtualSets::kPresetOwner).empty())
    {
        return Refuse(L"multilayer.presets.unavailable");
    }
    // Listing returns before the duration check, so number64 does not matter for it.
    if (sub == 11)
    {
        return Describe([&] { return VirtualSets::DescribePresets(*workspace, *item, *source); },
                        outcome.detailText, L"virtualSet.error.format.WorkspaceJobs.ExecuteWorkspaceJob");
    }
    if (request.number64 < 0 || request.number64 > kMaxPresetDuration)
    {
        return Refuse(L"multilayer.presets.duration.WorkspaceJobs.ExecuteWorkspaceJob");
    }
    std::vector<VirtualSets::ZoomPreset> zoomPresets;
    // Must be read from the snapshot before the command runs; it is compared at the end to tell
    // whether the selection really changed.
    std::wstring selectedBefore;
    if (multilayer)
    {
        selectedBefore = VirtualSets::ReadPresetSelection(*source, item->id).ActiveId;
    }
    else
    {
        zoomPresets = VirtualSets::ReadZoomPresets(*source);
        selectedBefore = VirtualSets::ResolveZoomPresetSelection(*source, item->id, zoomPresets).ActiveId;
    }

    VirtualSets::Pose pose;
    if (sub == 30 || sub == 31)
    {
        // These two sub-kinds name the preset by id and not by name. In multilayer the list is
        // empty, and the request is refused in any case.
        const bool presetExists = std::any_of(zoomPresets.begin(), zoomPresets.end(),
                                              [&](const VirtualSets::ZoomPreset& preset) {
                                                  return preset.Id == request.text16;
                                              });
        if (multilayer || !SceneHasLayout(*workspace, request.text8, request.text24) || !presetExists ||
            !VirtualSets::DecodeZoomPose(request.text40, pose))
        {
            return Refuse(L"virtualSet.error.geometry.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        // Sub-kind 30 only shows the pose and returns without changing the preset. Sub-kind 31
        // goes on with the same decoded pose and stores it through the command.
        if (sub == 30)
        {
            if (!IsVirtualSetPreviewId(request.text32))
            {
                return Refuse(L"virtualSet.error.draft.WorkspaceJobs.ExecuteWorkspaceJob3");
            }
            // The set seen through the new pose, before the preset is re-posed.
            auto preview = std::make_shared<VirtualSets::ScenePreview>();
            preview->Id = request.text32;
            preview->SceneId = request.text8;
            preview->LayoutId = request.text24;
            preview->SetId = VirtualSets::ReadPresetSetting(*source, VirtualSets::kSetId);
            preview->Name = source->name;
            preview->SceneItemId = request.text48;
            preview->ZoomPose = pose;
            return session.SetVirtualSetPreview(std::move(preview), request.text32);
        }
    }

    VirtualSets::Set set;
    // Restoring needs the set itself. An empty text16 means the set that the source already uses;
    // otherwise text16 is the id to open.
    const bool restore = sub == 15;
    if (restore)
    {
        const std::wstring id =
            request.text16.empty() ? VirtualSets::ReadPresetSetting(*source, VirtualSets::kSetId) : request.text16;
        if (Core::CoreResult opened = VirtualSets::Open(id, set, kind); opened.Failed())
        {
            return CoreResultToRuntimeStatus(opened);
        }
    }

    std::wstring presetId = request.text16;
    // Sub-kinds 17 to 19 give a preset's name in text16, which is turned into an id here. For the
    // others text16 goes into the command unchanged.
    if (sub >= 17 && sub <= 19)
    {
        std::vector<std::wstring> matches;
        if (multilayer)
        {
            // Multilayer presets are stored as scene items of their own, with the name in a
            // setting of the item's source. The command needs the item's id.
            for (const Core::SceneItemRecord* stored : VirtualSets::StoredPresets(*workspace, item->id))
            {
                const Core::SourceDefinitionRecord* presetSource =
                    Core::FindSourceDefinition(*workspace, stored->source_id);
                if (presetSource != nullptr &&
                    VirtualSets::ReadPresetSetting(*presetSource, VirtualSets::kPresetName) == request.text16)
                {
                    matches.push_back(stored->id);
                }
            }
            if (matches.size() >= 2)
            {
                return Refuse(L"automation.zoomPreset.ambiguous.WorkspaceJobs.ExecuteWorkspaceJob");
            }
            // The original arrangement is not looked up among the stored presets, so it is matched
            // here by its constant or its localized name. If a stored preset bears the same name,
            // the request could mean either and is refused.
            if (request.text16 == VirtualSets::kOriginalPreset || request.text16 == UiMessage(L"multilayer.presets.original"))
            {
                if (!matches.empty())
                {
                    return Refuse(L"automation.zoomPreset.ambiguous.WorkspaceJobs.ExecuteWorkspaceJob2");
                }
                matches.emplace_back(VirtualSets::kOriginalPreset);
            }
        }
        else
        {
            for (const VirtualSets::ZoomPreset& preset : zoomPresets)
            {
                if (preset.Name == request.text16)
                {
                    matches.push_back(preset.Id);
                }
            }
            if (matches.size() >= 2)
            {
                return Refuse(L"automation.zoomPreset.ambiguous");
            }
        }
        // After the checks above at most one match is left, so the first entry is the only one.
        if (matches.empty())
        {
            return Refuse(L"multilayer.presets.missing.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        presetId = matches.front();
    }

    VirtualSets::PresetCommand command;
    command.ItemId = request.text48;
    command.SceneId = request.text8;
    command.LayoutId = request.text24;
    command.PresetId = presetId;
    // The duration was limited to 0 to 60000 above, so the mask and the cast lose nothing.
    command.Duration = static_cast<std::uint32_t>(request.number64 & 0xFFFFFFFF);
    command.Zoom = pose;
    // Actions by sub-kind: 13 and 17 give 1, 14 and 19 give 2, 15 gives 3 and 31 gives 4.
    // Sub-kinds 12 and 18 reach the default; 11 and 30 have already returned.
    switch (sub)
    {
    case 13:
    case 17:
        command.Action = 1;
        break;
    case 14:
    case 19:
        command.Action = 2;
        break;
    case 15:
        command.Action = 3;
        break;
    case 31:
        command.Action = 4;
        break;
    default:
        command.Action = 0;
        break;
    }
    RuntimeResult status =
        session.CompleteCoreOperation(core.ChangeMultilayerPreset(command, outcome.resultId, restore ? &set : nullptr));
    // Sounds belong to a successful, timed change to another preset. A duration of 0 or choosing
    // the preset that is already active plays nothing.
    if (status.Succeeded() && command.Action == 1 && command.Duration != 0 && presetId != selectedBefore)
    {
        // Each prefix plus the item id names one sound. They are tried independently, so a failure
        // of the first does not keep the second from playing.
        for (const wchar_t* prefix : {L"multilayer:preset:", L"multilayer:preset-out:"})
        {
            if (session.PlayTransitionSound(prefix + request.text48, {}).Failed())
            {
                // Neither a missing sound nor a failing log entry may alter the job's result, so
                // exceptions are swallowed and the status of the preset change is returned.
                try
                {
                    Ops::CrashDumpService::AppendDiagnosticBreadcrumb(
                        L"Native Transitions", L"Multilayer preset sound",
                        UiMessage(L"multilayer.presets.transitionUnavailable.WorkspaceJobs.ExecuteWorkspaceJob"), 0,
                        0);
                }
                catch (...)
                {
                }
            }
        }
    }
    return status;
}

} // namespace

// Accepts vsp- followed by exactly 32 lowercase hexadecimal digits, 36 characters in all.
// Uppercase digits are refused.
bool IsVirtualSetPreviewId(std::wstring_view text) noexcept
{
    if (text.size() != 36 || !text.starts_with(L"vsp-"))
    {
        return false;
    }
    // Skipping four characters stays within the text because the length was checked first.
    return std::all_of(text.begin() + 4, text.end(),
                       [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

RuntimeResult ExecuteVirtualSetJob(ApplicationSession& session, const WorkspaceJobRequest& request,
                                   WorkspaceJobOutcome& outcome)
{
    // The session must already have its core when this job runs, since every sub-kind passes
    // through this line.
    Core::CoreSession& core = *session.CoreSession();
    const VirtualSets::Kind kind = KindOf(request);
    const std::uint32_t sub = request.subKind;
    switch (sub)
    {
    case 1:
    {
        std::string json;
        if (Core::CoreResult listed = VirtualSets::List(json, kind); listed.Failed())
        {
            return CoreResultToRuntimeStatus(listed);
        }
        return WriteDetail(json, outcome.detailText, L"virtualSet.error.format.WorkspaceJobs.ExecuteWorkspaceJob2");
    }
    case 2:
        return CoreResultToRuntimeStatus(
            VirtualSets::Import(Core::Paths::FromWideText(request.text32), outcome.resultId, kind));
    case 4:
        return CoreResultToRuntimeStatus(VirtualSets::Export(request.text16, Core::Paths::FromWideText(request.text32),
                                                             request.number64 != 0, kind));
    case 6:
        // Uses the same core call as storing a set, but with set id, name, draft and placements
        // all empty; only scene, layout and item are given.
        return session.CompleteCoreOperation(core.SetVirtualSetSource(request.text8, request.text24, {}, {}, {},
                                                                      request.text48, true, {}, nullptr, nullptr,
                                                                      nullptr, false));
    case 8:
        if (!IsVirtualSetPreviewId(request.text32))
        {
            return Refuse(L"virtualSet.error.draft.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        // A null preview under the given id replaces whatever preview would otherwise be set; the
        // id must have the valid form here too.
        return session.SetVirtualSetPreview(nullptr, request.text32);
    case 32:
        if (!IsVirtualSetPreviewId(request.text32))
        {
            return Refuse(L"virtualSet.error.draft.WorkspaceJobs.ExecuteWorkspaceJob4");
        }
        return session.EditVirtualSetCanvas(request, outcome);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
    case 19:
    case 30:
    case 31:
        return ExecutePresetOperation(session, core, request, outcome);
    case 3:
    case 5:
    case 7:
    case 10:
    case 16:
    case 20:
    case 21:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
        return ExecuteSetOperation(session, core, request, outcome);
    // Saving a layout exists only for multilayer. For a virtual set the case falls through and is
    // refused like an unknown sub-kind, such as 22.
    case 9:
        if (kind == VirtualSets::Kind::Multilayer)
        {
            return ExecuteSetOperation(session, core, request, outcome);
        }
        [[fallthrough]];
    default:
        return Refuse(L"virtualSet.error.format.WorkspaceJobs.ExecuteWorkspaceJob3");
    }
}

} // namespace Orvex::Native::Runtime::Jobs
