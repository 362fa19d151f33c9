/*
 * Flattens a multilayer draft into a new layout folder in the library. Save checks the name and
 * kinds, builds one layer per slot with the draft's camera worked into its pose, and encodes the
 * layers as a config. The config is checked before anything touches the disk; then config, images
 * and name go into a staging folder that a rename turns into the final one. Failures travel as
 * exceptions up to SaveMultilayerLayout, which runs the work through RunSetOperation.
 */
#include "runtime/core/virtualsets/MultilayerLayoutSaving.h"

#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/SavedLayerMatching.h"
#include "runtime/core/virtualsets/VirtualSetConfig.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetFiles.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr std::size_t kMaxNameCharacters = 160;
constexpr wchar_t kNameKey[] = L"multilayer.error.name";

// Trims the UTF-8 form, which is what gets stored, then converts it back so that the length limit
// counts wchar_t units and not bytes: 160 letters "é" take 320 bytes and still pass.
std::wstring CheckedName(std::wstring_view name, std::string& utf8)
{
    std::string raw;
    if (!Text::TryWideToUtf8(name, raw))
    {
        throw InvalidSet(L"virtualSet.error.format");
    }
    utf8 = std::string(Trim(raw));
    if (utf8.empty())
    {
        throw InvalidSet(kNameKey);
    }
    std::wstring trimmed;
    if (!Text::TryUtf8ToWide(utf8, trimmed))
    {
        throw InvalidSet(L"virtualSet.error.format");
    }
    const bool control = std::any_of(utf8.begin(), utf8.end(),
                                     [](char c)
                                     {
                                         // Without the cast, the bytes of non-ASCII characters
                                         // would be negative where char is signed, and would count
                                         // as control characters.
                                         const auto byte = static_cast<unsigned char>(c);
                                         return byte < 0x20 || byte == 0x7F;
                                     });
    if (trimmed.size() > kMaxNameCharacters || control)
    {
        throw InvalidSet(kNameKey);
    }
    return trimmed;
}

// A view without a copy: the text must outlive the span.
std::span<const std::byte> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

void Save(const Set& set, const Draft& draft, std::wstring_view name, std::wstring& id, const DomainSnapshot* snapshot,
          std::wstring_view sceneItemId, std::wstring_view layoutId)
{
    std::string nameUtf8;
    CheckedName(name, nameUtf8);
    if (set.Kind != Kind::Multilayer || draft.Kind != Kind::Multilayer || draft.Slots.empty())
    {
        throw InvalidSet(L"multilayer.error.format.VirtualSet.SaveMultilayerLayout");
    }
    const LayoutRecord* layout = nullptr;
    // Maps a slot's index to the id of the item whose placement it takes. It is filled only when
    // the layout was found, so a hit in the loop below implies that `layout` and `snapshot` are
    // not null.
    std::unordered_map<std::size_t, std::wstring> preserved;
    if (snapshot != nullptr && !sceneItemId.empty())
    {
        for (const LayoutRecord& candidate : snapshot->layouts)
        {
            if (candidate.id == layoutId)
            {
                layout = &candidate;
                break;
            }
        }
        if (layout != nullptr)
        {
            preserved = PreservedLayerItems(*snapshot, sceneItemId, set.Id, draft, layoutId);
        }
    }
    // ResolveLayerPose needs the zoom filled in, and the caller's draft is const, so a copy is
    // resolved.
    Draft camera = draft;
    ResolveDraftZoom(set, camera);

    Set saved;
    saved.Kind = Kind::Multilayer;
    for (std::size_t index = 0; index < draft.Slots.size(); ++index)
    {
        const Slot& slot = draft.Slots[index];
        Layer layer;
        // A slot with a template starts from that layer of the set, and an index past the end
        // throws. A slot without one becomes a dynamic layer named by its position, "3" for index
        // 2. Values the slot carries then override the layer's.
        if (slot.TemplateIndex >= 0)
        {
            layer = set.Layers.at(static_cast<std::size_t>(slot.TemplateIndex));
        }
        else
        {
            layer.Name = std::to_wstring(index + 1);
            layer.Dynamic = true;
        }
        if (slot.Pose.Crop)
        {
            layer.Crop = *slot.Pose.Crop;
        }
        if (slot.Pose.RotationX)
        {
            layer.RotateX = *slot.Pose.RotationX;
        }
        if (slot.Pose.RotationY)
        {
            layer.RotateY = *slot.Pose.RotationY;
        }
        layer.AssetPose = slot.AssetPose;
        layer.Pose = ResolveLayerPose(slot.Pose, camera);
        layer.Visible = slot.Visible;
        if (const auto item = preserved.find(index); item != preserved.end())
        {
            const SceneItemLayoutStateRecord* state = nullptr;
            for (const SceneItemLayoutStateRecord& candidate : snapshot->scene_item_layout_states)
            {
                if (candidate.layout_id == layout->id && candidate.scene_item_id == item->second)
                {
                    state = &candidate;
                    break;
                }
            }
            const SourceDefinitionRecord* source = nullptr;
            for (const SourceDefinitionRecord& candidate : snapshot->source_definitions)
            {
                if (candidate.id == slot.SourceId)
                {
                    source = &candidate;
                    break;
                }
            }
            if (state != nullptr && source != nullptr)
            {
                // The placement comes from the item; the crop stays the layer's.
                const CropRect crop = layer.Crop;
                // When the item's crop leaves nothing, this returns false and the pose resolved
                // from the slot stays in place.
                CaptureLayoutPlacement(layer, *layout, *state, *source);
                layer.Crop = crop;
            }
        }
        saved.Layers.push_back(std::move(layer));
    }

    const std::string config = EncodeMultilayerLayout(saved);
    if (config.size() > kConfigReadLimit)
    {
        throw InvalidSet(L"virtualSet.error.size.VirtualSet.SaveMultilayerLayout");
    }
    // The parsed result is dropped: the call is there so that a config the parser throws on ends
    // the save before any folder is created.
    ParseConfig(config, Kind::Multilayer, false);

    const std::filesystem::path library = LibraryFolder(Kind::Multilayer);
    std::filesystem::create_directories(library);
    const std::wstring newId = NewId();
    const std::filesystem::path finalFolder = library / Paths::FromWideText(newId);
    // Staging inside the library keeps the final rename within one folder. A staging folder that
    // already exists is refused before the guard below takes hold of the path.
    const std::filesystem::path stagingPath = library / Paths::FromWideText(L"." + newId);
    if (!std::filesystem::create_directory(stagingPath))
    {
        throw InvalidSet(L"virtualSet.error.io.VirtualSet.SaveMultilayerLayout");
    }
    StagingDirectory staging(stagingPath);

    std::size_t total = config.size();
    for (const auto& [file, optional] : Assets(saved))
    {
        const std::filesystem::path fileName = Paths::FromWideText(file);
        const std::filesystem::path source = set.Folder / fileName;
        std::error_code error;
        // The link itself is tested, not its target, so an optional image that is a dangling link
        // still goes on to ReadFile. Required images skip this test and go straight there.
        if (optional && !std::filesystem::exists(std::filesystem::symlink_status(source, error)))
        {
            continue;
        }
        // The limit shrinks as files are added: if the package limit were 100 and 30 were used,
        // the next file would get 70, or the image limit if that is smaller.
        const std::vector<std::byte> bytes = ReadFile(source, std::min(kPackageReadLimit - total, kImageReadLimit));
        WriteFile(stagingPath / fileName, bytes);
        total += bytes.size();
    }
    WriteFile(stagingPath / "config.xml", Bytes(config));
    WriteFile(stagingPath / ".orvex-name", Bytes(nameUtf8));
    std::filesystem::rename(stagingPath, finalFolder);
    staging.Release();
    // Assigned last, so a failed save leaves the caller's id as it was.
    id = newId;
}

} // namespace

CoreResult SaveMultilayerLayout(const Set& set, const Draft& draft, std::wstring_view name, std::wstring& id,
                                const DomainSnapshot* snapshot, std::wstring_view sceneItemId,
                                std::wstring_view layoutId)
{
    return RunSetOperation(
        [&]
        {
            Save(set, draft, name, id, snapshot, sceneItemId, layoutId);
            return CoreOk();
        });
}

Slot NewMultilayerSlot()
{
    Slot slot;
    slot.LayerId = NewId();
    return slot;
}

} // namespace Orvex::Native::Core::VirtualSets
