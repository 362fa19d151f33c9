// The geometry of scene items through the exported interface: the records carry
// embedded size-first blocks whose sizes are checked too; the values themselves are
// the core's to judge.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Reads and writes a scene item's transform, crop and bounds for C callers. The records share
// field names, so templates do the common work: NamesItem checks the ids, TextsOf converts them,
// and TransformOf and CropOf build the domain values. An implementation adds its block sizes to
// the check, and CoreEdit::Run gets the verdict along with a lambda that calls the session. The
// getter alone writes to the caller's record, and just after a successful read. GuardStatusExport
// encloses the exported calls.
constexpr std::uint32_t TransformBlockSize = 48;
constexpr std::uint32_t CropBlockSize = 40;
constexpr std::uint32_t BoundsBlockSize = 32;

// Works for a record with these three id fields, which is how the transform, crop, combined and
// bounds records share it. HasSize comes first, so the ids are read only once the outer record has
// passed.
template <typename Record> bool NamesItem(const Record* args) noexcept
{
    return CoreEdit::HasSize(args) && args->sceneId != nullptr && args->layoutId != nullptr &&
           args->sceneItemId != nullptr;
}

// Fills DomainTransform by position, so the order here must follow the order of its members. A
// swapped pair could still compile and put x into y.
template <typename Record> Core::DomainTransform TransformOf(const Record& args) noexcept
{
    return Core::DomainTransform{args.x, args.y, args.sizeX, args.sizeY, args.rotationDegrees};
}

// Filled by position too: left, top, right, bottom. noexcept suits a copy of plain values; TextsOf
// does without it, since building strings can throw.
template <typename Record> Core::DomainCrop CropOf(const Record& args) noexcept
{
    return Core::DomainCrop{args.cropLeft, args.cropTop, args.cropRight, args.cropBottom};
}

// The three item texts in field order.
struct ItemTexts
{
    std::wstring sceneId;
    std::wstring layoutId;
    std::wstring itemId;
};

// Separate statements fix the order of the conversions. The returned strings own their text.
template <typename Record> ItemTexts TextsOf(const Record& args)
{
    ItemTexts texts;
    texts.sceneId = CoreEdit::Text(args.sceneId);
    texts.layoutId = CoreEdit::Text(args.layoutId);
    texts.itemId = CoreEdit::Text(args.sceneItemId);
    return texts;
}

} // namespace

OrvexRuntimeStatus
orvex_runtime_core_get_scene_item_transform_implementation(OrvexRuntimeHandle handle,
                                                           OrvexRuntimeCoreSceneItemTransformArgs* args)
{
    // The caller must set transformSize even though the transform is output here. It has to be
    // exactly 48; 40 or 56 is refused.
    const bool valid = NamesItem(args) && args->transformSize == TransformBlockSize;
    return CoreEdit::Run(handle, valid, UiMessage(L"native.63e9761f67a5d9a7"),
                         [&](ApplicationSession& session)
                         {
                             const ItemTexts texts = TextsOf(*args);
                             // The read goes into a local, so a failed one leaves the caller's
                             // record as it was: the copy below runs on success alone.
                             Core::DomainTransform transform;
                             RuntimeResult read = session.CopyCoreSceneItemTransform(texts.sceneId, texts.layoutId,
                                                                                     texts.itemId, transform);
                             if (read.Succeeded())
                             {
                                 // The check already required this size, so a filled record can go
                                 // straight to the transform setter, which takes the same type and
                                 // asks for the same 48.
                                 args->transformSize = TransformBlockSize;
                                 args->x = transform.x;
                                 args->y = transform.y;
                                 // sizeX and sizeY carry the domain's scale members, the mirror of
                                 // TransformOf. Change both together, or a read followed by a
                                 // write would alter the item.
                                 args->sizeX = transform.scale_x;
                                 args->sizeY = transform.scale_y;
                                 args->rotationDegrees = transform.rotation_degrees;
                             }
                             return read;
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_transform_implementation(OrvexRuntimeHandle handle,
                                                           OrvexRuntimeCoreSceneItemTransformArgs* args)
{
    const bool valid = NamesItem(args) && args->transformSize == TransformBlockSize;
    return CoreEdit::Run(handle, valid, L"Core scene-item transform arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const ItemTexts texts = TextsOf(*args);
                             // The record is not const in this signature, yet the setter just
                             // reads it.
                             return session.SetCoreSceneItemTransform(texts.sceneId, texts.layoutId, texts.itemId,
                                                                      TransformOf(*args));
                         });
}

OrvexRuntimeStatus orvex_runtime_core_set_scene_item_crop_implementation(OrvexRuntimeHandle handle,
                                                                         const OrvexRuntimeCoreSceneItemCropArgs* args)
{
    // Two sizes are checked: HasSize looks at the whole record, and cropSize must be exactly 40
    // for the block inside it.
    const bool valid = NamesItem(args) && args->cropSize == CropBlockSize;
    return CoreEdit::Run(handle, valid, L"Core scene-item crop arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const ItemTexts texts = TextsOf(*args);
                             return session.SetCoreSceneItemCrop(texts.sceneId, texts.layoutId, texts.itemId,
                                                                 CropOf(*args));
                         });
}

OrvexRuntimeStatus orvex_runtime_core_set_scene_item_transform_and_crop_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSceneItemTransformCropArgs* args)
{
    // A correct transform size with a wrong crop size refuses the whole call, so neither half is
    // applied alone.
    const bool valid = NamesItem(args) && args->transformSize == TransformBlockSize && args->cropSize == CropBlockSize;
    return CoreEdit::Run(handle, valid, L"Core scene-item transform/crop arguments did not match the X0 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const ItemTexts texts = TextsOf(*args);
                             // Both values go in one session call. Two separate setter calls could
                             // leave the item with just the first applied if the second failed.
                             return session.SetCoreSceneItemTransformAndCrop(
                                 texts.sceneId, texts.layoutId, texts.itemId, TransformOf(*args), CropOf(*args));
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_bounds_implementation(OrvexRuntimeHandle handle,
                                                        const OrvexRuntimeCoreSceneItemBoundsArgs* args)
{
    // boundsType is the one value judged here besides ids and sizes: 7 passes and 8 is refused.
    const bool valid = NamesItem(args) && args->boundsSize == BoundsBlockSize && args->boundsType < 8;
    return CoreEdit::Run(handle, valid, L"Core scene-item bounds arguments did not match the B0 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const ItemTexts texts = TextsOf(*args);
                             Core::DomainBounds bounds;
                             bounds.type = static_cast<std::int32_t>(args->boundsType);
                             bounds.alignment = static_cast<std::int32_t>(args->boundsAlignment);
                             bounds.width = args->boundsWidth;
                             bounds.height = args->boundsHeight;
                             // Two alignments travel separately: args->alignment is an argument of
                             // its own, while boundsAlignment sits inside bounds. They must not be
                             // swapped.
                             return session.SetCoreSceneItemBounds(texts.sceneId, texts.layoutId, texts.itemId,
                                                                   args->alignment, bounds);
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_get_scene_item_transform(OrvexRuntimeHandle runtime, OrvexRuntimeCoreSceneItemTransformArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_get_scene_item_transform_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_transform(OrvexRuntimeHandle runtime, OrvexRuntimeCoreSceneItemTransformArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_scene_item_transform_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_crop(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemCropArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_scene_item_crop_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_scene_item_transform_and_crop(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemTransformCropArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_set_scene_item_transform_and_crop_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_bounds(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemBoundsArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_scene_item_bounds_implementation(runtime, args); });
}
