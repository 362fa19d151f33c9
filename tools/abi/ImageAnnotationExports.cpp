// The image annotation exports. Each checks its record before it resolves the
// session, converts the texts, calls one store operation and converts its status; no
// exception leaves an export.

#include "orvex/tools/image_annotation.h"

#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "tools/src/ImageAnnotationModel.h"
#include "tools/src/MediaDocumentDescriptor.h"
#include "tools/src/ToolsAbiStatus.h"
#include "tools/src/ToolsSession.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
namespace Media = Orvex::Native::Tools::Media;

// 512 MiB, the most that stride times height may reach in PixelsFit. The side limit alone would
// allow 16384 x 16384 x 4 = 1073741824 bytes, twice this figure, so both limits are needed.
constexpr std::uint64_t MaximumPixelBytes = 536870912;
// Largest width or height in pixels; a side of exactly 16384 still passes.
constexpr std::uint32_t MaximumPixelSide = 16384;

// A status the export builds itself; a failure to build it is the plain failure.
OrvexToolsStatus Refuse(OrvexToolsStatusCode code, const wchar_t* message) noexcept
{
    // The caller may be a noexcept function or a catch block, so building the status must not
    // throw here. MakeStatusOrFailure takes care of that case.
    return MakeStatusOrFailure(code, message);
}

// The answer to a malformed call. It is noexcept, so exports can return it outside a WithStore
// call without a try block of their own.
OrvexToolsStatus Invalid(const wchar_t* message) noexcept
{
    return Refuse(OrvexToolsStatusInvalidArgument, message);
}

// Runs `action` with the handle's store while a lease holds the session.
template <typename Action> OrvexToolsStatus WithStore(OrvexToolsHandle handle, Action&& action) noexcept
{
    // The store reference handed to `action` comes from the leased session. An action that only
    // queues work returns at once, so the lease covers the queuing and not the later run of that
    // work.
    return WithToolsSession(handle, [&](ToolsSession& session) { return action(session.MediaStore()); });
}

// A text that is not Unicode fails the whole call with the plain failure instead of
// naming another document or file.
std::wstring Wide(const OrvexToolsChar16* text)
{
    // Copies the caller's text, so the result stays valid after the export returns. Queued work
    // depends on this, because it runs when the caller's buffer may be gone.
    std::wstring wide;
    // A null pointer reads as the empty text, so the store cannot tell a missing id or path from
    // an empty one.
    if (text == nullptr)
    {
        return wide;
    }
    // The length is counted in 16-bit units up to the terminator. The text must therefore end in a
    // zero unit, since no length comes with it. A character outside the basic plane counts as two
    // units.
    std::size_t length = 0;
    while (text[length] != u'\0')
    {
        ++length;
    }
    // A lone surrogate such as 0xD800 without its partner is not valid UTF-16 and ends up here.
    // Throwing stops the call before the store sees a shortened or altered id.
    if (!Orvex::Native::Core::Text::TryUtf16ToWide(std::u16string_view(text, length), wide))
    {
        throw std::invalid_argument("Invalid UTF-16 text.");
    }
    return wide;
}

// Null gives the path of the empty text, and text that is not Unicode throws just as in Wide.
// Whether the path is usable is left to the store operation that receives it.
std::filesystem::path PathOf(const OrvexToolsChar16* text)
{
    return Orvex::Native::Core::Paths::FromWideText(Wide(text));
}

// A queued image operation: the operation id is 0 until the queue took the work.
template <typename Work>
OrvexToolsStatus Enqueue(OrvexToolsHandle handle, std::uint64_t* operationId, const wchar_t* startMessage,
                         Work&& prepare) noexcept
{
    // Without an output the caller could not learn the id it needs to collect the result, so
    // nothing is queued. The refusal shows the same message the export uses for a failed start.
    if (operationId == nullptr)
    {
        return Invalid(startMessage);
    }
    *operationId = 0;
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         // `prepare` runs now, inside the call, and turns the caller's pointers
                         // into owned strings and paths. The work it returns must hold nothing
                         // that points into the caller's arguments. If a conversion throws, the
                         // queue has not been touched and the operation id stays 0.
                         MediaToolOperationSlots::ImageWork work = prepare(store);
                         // The queue writes into a local first, so a value left there by a failed
                         // enqueue does not reach the caller. A nonzero output therefore comes
                         // only from a successful enqueue.
                         std::uint64_t id = 0;
                         const ToolStatus status = store.OperationSlots()->EnqueueImageOperation(std::move(work), id);
                         if (ToolStatusSucceeded(status))
                         {
                             *operationId = id;
                         }
                         // Success here means only that the work was queued. How the image
                         // operation itself ended is learned through the take_operation export.
                         return ConvertStatus(status);
                     });
}

// The release of clipboard pixels runs once, when the last reference goes.
class PixelOwner
{
public:
    // Stores the pair without calling anything. `release` must not be null, because the destructor
    // calls it without a test; open_pixels checks that before it builds an owner.
    PixelOwner(void* owner, OrvexToolsImageAnnotationPixelsRelease release) noexcept : owner_(owner), release_(release)
    {
    }
    // A copy would call the release a second time for the same pixels. Sharing goes through the
    // shared_ptr in open_pixels instead.
    PixelOwner(const PixelOwner&) = delete;
    PixelOwner& operator=(const PixelOwner&) = delete;
    // Destructors are noexcept by default, so a release callback that lets an exception out ends
    // the process. It runs wherever the last reference is dropped, which may be after the export
    // has returned.
    ~PixelOwner() { release_(owner_); }

private:
    // Opaque to this code: it is only passed back to the release callback and not read.
    void* owner_;
    OrvexToolsImageAnnotationPixelsRelease release_;
};

// Decides whether the record describes a complete image of 4 bytes a pixel within the limits. For
// example, width 16384 with stride 65536 and height 8192 gives 536870912 bytes, exactly the cap,
// and fits; height 8193 does not. The pixels themselves are not read here.
bool PixelsFit(const OrvexToolsImageAnnotationPixelsArgs& args) noexcept
{
    // Zero sides are refused because the size test below would let them through: a height of 0
    // makes the total 0, which any buffer length satisfies.
    if (args.reserved != 0 || args.pixels == nullptr || args.width == 0 || args.width > MaximumPixelSide ||
        args.height == 0 || args.height > MaximumPixelSide)
    {
        return false;
    }
    // Widened to 64 bits before multiplying. A stride of 1048576 with 16384 rows is 17179869184
    // bytes, which in 32 bits would wrap to 0 and pass the cap.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(args.width) * 4;
    const std::uint64_t total = static_cast<std::uint64_t>(args.stride) * args.height;
    // The stride may exceed the row for padding, and the padding of the last row counts too. Width
    // 3, stride 16 and height 2 need 32 bytes; a buffer of 28 is refused although its last pixel
    // ends at byte 28.
    return args.stride >= rowBytes && total <= MaximumPixelBytes && args.byte_length >= total;
}

// The item of an add or update record; no range checks, which are the store's.
Media::ImageAnnotationItem ItemOf(const OrvexToolsImageAnnotationAddArgs& args)
{
    // Builds a self-contained copy: texts and points are copied out of the record, so the item can
    // be moved into the store and outlive the call. Mutate has already made sure that a nonzero
    // point count comes with an array.
    Media::ImageAnnotationItem item;
    item.Id = Wide(args.layer_id);
    // Only 1 to 5 are cast to the enum. Values such as 0 or 6 become Unsupported, so the store
    // gets a named kind to judge instead of a number without an enumerator.
    item.Kind = args.kind >= 1 && args.kind <= 5 ? static_cast<Media::ImageAnnotationKind>(args.kind)
                                                 : Media::ImageAnnotationKind::Unsupported;
    item.Color = args.color;
    item.BorderColor = args.border_color;
    item.Thickness = args.thickness;
    item.Opacity = args.opacity;
    item.StartX = args.start_x;
    item.StartY = args.start_y;
    item.EndX = args.end_x;
    item.EndY = args.end_y;
    item.Text = Wide(args.text);
    item.FontFamily = Wide(args.font_family);
    item.FontSize = args.font_size;
    item.FontWeight = args.font_weight;
    item.FontFlags = args.font_flags;
    item.Rotation = args.rotation;
    item.ImagePath = PathOf(args.image_path).string();
    // With a count of 0 the loop does not run, so a null point array is fine in that case.
    item.Points.reserve(args.point_count);
    for (std::uint32_t i = 0; i < args.point_count; ++i)
    {
        item.Points.push_back(Media::ImageAnnotationPoint{args.points[i].x, args.points[i].y});
    }
    return item;
}

// The shared body of the add and update exports. It checks the record, builds the item and hands
// store, document id and item to `call`, which picks the store operation. Since `call` gets the
// item by value, it may move it on into the store.
template <typename Call>
OrvexToolsStatus Mutate(OrvexToolsHandle handle, const OrvexToolsImageAnnotationAddArgs* args, Call&& call) noexcept
{
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         // This test has to come first: the lines after it read fields through
                         // `args`, which are only meaningful once the record has the expected
                         // shape.
                         if (!HasSize(args))
                         {
                             return Invalid(L"Image annotation mutation arguments did not match the T1 ABI contract.");
                         }
                         if (args->flags != 0)
                         {
                             return Invalid(L"Image annotation mutation flags must be zero.");
                         }
                         // A null array with a count of 0 is a valid item without points. Only a
                         // count that promises points without an array is refused, as ItemOf would
                         // read through the null pointer.
                         if (args->point_count > 0 && args->points == nullptr)
                         {
                             return Invalid(L"Image annotation point array is missing.");
                         }
                         // The conversion can throw on bad text or lack of memory. It happens
                         // before `call`, so the document is not changed in that case.
                         Media::ImageAnnotationItem item = ItemOf(*args);
                         return ConvertStatus(call(store, Wide(args->document_id), std::move(item)));
                     });
}

// The texts of one layer or effect, which the list's array elements point into.
struct OwnedText
{
    // The characters the view points at. Short strings keep their characters inside the string
    // object itself, so moving or changing an OwnedText can leave an earlier view dangling.
    std::u16string Text;

    // Returns a pointer and a length in UTF-16 units, without copying. The empty text gives the
    // zeroed view, a null pointer with length 0. The view is borrowed: it is valid only while this
    // object stays where it is, and must not be disposed of by itself.
    OrvexToolsOwnedString View() const noexcept
    {
        OrvexToolsOwnedString view{};
        if (!Text.empty())
        {
            view.data = Text.data();
            view.length = static_cast<std::uint32_t>(Text.size());
        }
        return view;
    }
};

// Text that is not Unicode becomes the empty text, as in every owned text.
std::u16string ToUtf16(std::wstring_view text)
{
    // Output text is treated more mildly than input: Wide throws on a bad text, while here one bad
    // name is shown as empty and the rest of the list still reaches the caller.
    std::u16string out;
    if (!Orvex::Native::Core::Text::TryWideToUtf16(text, out))
    {
        out.clear();
    }
    return out;
}

// Holds all the memory behind one layer list. The C descriptor carries it as an untyped owner
// pointer, and DisposeList frees it in one step, so the item array, points and layer texts live
// and die together.
struct LayerListOwner
{
    // The source of the conversion in BuildLayers. The finished items hold copies of its values
    // and views into the other members, and do not point in here.
    std::vector<ImageAnnotationLayerSnapshot> Snapshots;
    // Five texts a layer: id, name, text, font family, image path. Never reallocated
    // once filled, so the views stay put.
    std::vector<OwnedText> Texts;
    // One inner vector a layer, also for layers without points. Items point at the inner buffers,
    // so an inner vector must not grow once its address has been published.
    std::vector<std::vector<OrvexToolsImageAnnotationPoint>> Points;
    // The contiguous array that the C list exposes through its items pointer.
    std::vector<OrvexToolsImageAnnotationLayerDescriptor> Items;
};

// The counterpart of LayerListOwner for effects. Texts holds the id and name of each effect and
// the key and label of each of its properties, and the property arrays point into the same vector.
// It too must not reallocate while it is being filled.
struct EffectListOwner
{
    std::vector<ImageAnnotationEffectSnapshot> Snapshots;
    std::vector<OwnedText> Texts;
    std::vector<std::vector<OrvexToolsImageAnnotationEffectPropertyDescriptor>> Properties;
    std::vector<OrvexToolsImageAnnotationEffectDescriptor> Items;
};

// Turns store snapshots into C descriptors whose pointers all lead into the returned owner. The
// owner is on the heap, so handing over the unique_ptr does not move the vectors. If a step
// throws, the unique_ptr frees what was built so far.
std::unique_ptr<LayerListOwner> BuildLayers(std::vector<ImageAnnotationLayerSnapshot> snapshots)
{
    auto owner = std::make_unique<LayerListOwner>();
    owner->Snapshots = std::move(snapshots);
    // The reserve is what keeps earlier views valid, not just a saving. Three layers need 15
    // slots; were a sixth text added per layer without raising the factor, the vector could grow,
    // move its short strings and leave finished items with dangling pointers.
    owner->Texts.reserve(owner->Snapshots.size() * 5);
    owner->Points.reserve(owner->Snapshots.size());
    owner->Items.reserve(owner->Snapshots.size());
    for (const ImageAnnotationLayerSnapshot& layer : owner->Snapshots)
    {
        OrvexToolsImageAnnotationLayerDescriptor item{};
        item.size = sizeof(item);
        // Stores the text first and takes the view from the stored element. A view of the
        // parameter itself would dangle as soon as the lambda returned. Each call uses one of the
        // five reserved slots of the layer.
        const auto text = [&](std::u16string value)
        {
            owner->Texts.push_back(OwnedText{std::move(value)});
            return owner->Texts.back().View();
        };
        item.id = text(ToUtf16(layer.Id));
        item.name = text(ToUtf16(layer.Name));
        const auto kind = static_cast<std::int32_t>(layer.Kind);
        // A kind outside 1 to 5, Unsupported among them if it lies there, is reported as 2, so
        // callers only ever see the five known numbers. ItemOf treats the same range differently
        // on the way in.
        item.kind = kind >= 1 && kind <= 5 ? static_cast<std::uint32_t>(kind) : 2u;
        item.color = layer.Color;
        item.border_color = layer.BorderColor;
        item.visible = layer.Visible ? 1u : 0u;
        item.locked = layer.Locked ? 1u : 0u;
        item.selected = layer.Selected ? 1u : 0u;
        item.index = layer.Index;
        item.layer_opacity = layer.LayerOpacity;
        // The reference stays good during the loop body because Points was reserved for one entry
        // a layer.
        std::vector<OrvexToolsImageAnnotationPoint>& points = owner->Points.emplace_back();
        points.reserve(layer.Points.size());
        for (const Media::ImageAnnotationPoint& point : layer.Points)
        {
            points.push_back(OrvexToolsImageAnnotationPoint{point.X, point.Y});
        }
        item.point_count = static_cast<std::uint32_t>(points.size());
        // data() of an empty vector may be a non-null pointer that must not be read, so null is
        // written to make the empty case plain.
        item.points = points.empty() ? nullptr : points.data();
        item.start_x = layer.StartX;
        item.start_y = layer.StartY;
        item.end_x = layer.EndX;
        item.end_y = layer.EndY;
        item.thickness = layer.Thickness;
        item.opacity = layer.Opacity;
        item.text = text(ToUtf16(layer.Text));
        item.font_family = text(ToUtf16(layer.FontFamily));
        item.font_size = layer.FontSize;
        item.font_weight = layer.FontWeight;
        item.font_flags = layer.FontFlags;
        item.rotation = layer.Rotation;
        // The stored path goes through filesystem::path to wide text and then to UTF-16. As with
        // the other texts, a failed UTF-16 conversion leaves it empty.
        item.image_path = text(ToUtf16(Orvex::Native::Core::Paths::ToWideText(std::filesystem::path(layer.ImagePath))));
        owner->Items.push_back(item);
    }
    return owner;
}

// Works like BuildLayers with one more level: each effect item points at an array of property
// descriptors, whose texts live in the same Texts vector as those of the effects.
std::unique_ptr<EffectListOwner> BuildEffects(std::vector<ImageAnnotationEffectSnapshot> snapshots)
{
    auto owner = std::make_unique<EffectListOwner>();
    owner->Snapshots = std::move(snapshots);
    // Counts the texts beforehand, as effects differ in their number of properties. Two effects
    // with 3 and 0 properties need (2 + 6) + (2 + 0) = 10 slots. The count must match the calls of
    // `text` below, or the vector could grow and break the views already handed out.
    std::size_t texts = 0;
    for (const ImageAnnotationEffectSnapshot& effect : owner->Snapshots)
    {
        texts += 2 + 2 * effect.Properties.size();
    }
    owner->Texts.reserve(texts);
    owner->Properties.reserve(owner->Snapshots.size());
    owner->Items.reserve(owner->Snapshots.size());
    // One lambda serves effects and properties alike, so each use counts against the single
    // reservation above.
    const auto text = [&](std::wstring_view value)
    {
        owner->Texts.push_back(OwnedText{ToUtf16(value)});
        return owner->Texts.back().View();
    };
    for (const ImageAnnotationEffectSnapshot& effect : owner->Snapshots)
    {
        OrvexToolsImageAnnotationEffectDescriptor item{};
        item.size = sizeof(item);
        item.id = text(effect.Id);
        item.name = text(effect.Name);
        // Kinds outside 1 to 12 are reported as 2, so callers get a number within the range that
        // the add_effect export accepts.
        item.kind = effect.Kind >= 1 && effect.Kind <= 12 ? effect.Kind : 2u;
        item.enabled = effect.Enabled ? 1u : 0u;
        item.selected = effect.Selected ? 1u : 0u;
        item.index = effect.Index;
        // This array is filled completely before its address is stored in the item below. Taking
        // the address earlier would rely on the reserve alone to keep it valid.
        std::vector<OrvexToolsImageAnnotationEffectPropertyDescriptor>& properties = owner->Properties.emplace_back();
        properties.reserve(effect.Properties.size());
        for (const Media::ImageAnnotationEffectProperty& property : effect.Properties)
        {
            OrvexToolsImageAnnotationEffectPropertyDescriptor view{};
            view.size = sizeof(view);
            view.key = text(property.Key);
            view.label = text(property.Label);
            // Every kind other than Color is reported as 1. The value and color fields are both
            // filled whatever the kind, so the reader has to choose by this number.
            view.kind = property.Kind == Media::ImageAnnotationEffectPropertyKind::Color ? 2u : 1u;
            view.value = property.Value;
            view.default_value = property.DefaultValue;
            view.minimum = property.Minimum;
            view.maximum = property.Maximum;
            view.step = property.Step;
            view.color = property.ColorValue;
            view.default_color = property.DefaultColor;
            properties.push_back(view);
        }
        item.property_count = static_cast<std::uint32_t>(properties.size());
        item.properties = properties.empty() ? nullptr : properties.data();
        owner->Items.push_back(item);
    }
    return owner;
}

// Moves a finished owner into the C list. Everything that can throw comes first, so on failure the
// caller's list is unchanged and the unique_ptr still frees the owner. The list is overwritten
// without releasing what it held, so an earlier result must be disposed of before the record is
// used again.
template <typename Owner>
void FillList(std::unique_ptr<Owner> owner, std::uint64_t revision, std::wstring_view selectedId,
              std::wstring_view statusText, OrvexToolsImageAnnotationListDescriptor& list)
{
    // These two strings are allocated apart from the owner and belong to the list itself, which is
    // why DisposeList frees them one by one.
    OrvexToolsOwnedString selected = MakeOwnedToolsString(selectedId);
    OrvexToolsOwnedString status{};
    try
    {
        status = MakeStatusTextString(statusText);
    }
    catch (...)
    {
        // The selected id is a plain struct without a destructor, so it has to be freed by hand
        // when the status text cannot be made.
        DisposeOwnedToolsString(&selected);
        throw;
    }
    // Starts from a zeroed record so that no field of the caller's old content survives; the size
    // is then put back.
    list = OrvexToolsImageAnnotationListDescriptor{};
    list.size = sizeof(list);
    list.count = static_cast<std::uint32_t>(owner->Items.size());
    // Points into the owner's vector. The array must not be freed by itself and is valid until the
    // list is disposed of.
    list.items = owner->Items.empty() ? nullptr : owner->Items.data();
    list.revision = revision;
    list.selected_id = selected;
    list.status_text = status;
    // The ownership handover is the last step. From here on only DisposeList with the same Owner
    // type frees the memory, because the descriptor keeps no record of the type.
    list.owner = owner.release();
}

// Undoes FillList. `Owner` must be the type the list was built with, since the owner pointer is
// untyped and the cast cannot check it.
template <typename Owner> void DisposeList(OrvexToolsImageAnnotationListDescriptor* list) noexcept
{
    if (list == nullptr)
    {
        return;
    }
    DisposeOwnedToolsString(&list->selected_id);
    DisposeOwnedToolsString(&list->status_text);
    // Deleting a null owner does nothing, so a zeroed list passes through this step. The reset
    // that follows clears the owner, so a second call does not delete it again, and it clears the
    // size too, which the caller has to set again before reusing the record.
    delete static_cast<Owner*>(list->owner);
    *list = OrvexToolsImageAnnotationListDescriptor{};
}

} // namespace

// Queues the opening of an image file. The id written to `operationId` is the one to poll with
// take_operation, which delivers the document once the work is done.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_open(OrvexToolsHandle handle,
                                                                        const OrvexToolsChar16* imagePath,
                                                                        uint64_t* operationId)
{
    return Enqueue(handle, operationId, L"Image processing could not start.",
                   [&](MediaToolDocumentStore& store) -> MediaToolOperationSlots::ImageWork
                   {
                       // The path is converted while this inner lambda is being created, thus
                       // before the work is queued. `&store` refers to the store object itself,
                       // not to the parameter, so the store has to be alive when the work runs.
                       return [&store, path = PathOf(imagePath)](MediaToolDocumentSnapshot& snapshot)
                       { return store.OpenImageAnnotationDocument(path, snapshot); };
                   });
}

// Queues the opening of an image from memory the caller lends. The pixels are not copied here;
// ownership of them passes through PixelOwner and is tied to the queued work.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_open_pixels(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationPixelsArgs* args, uint64_t* operationId)
{
    constexpr const wchar_t* refused = L"This clipboard image could not be opened.";
    // A refusal at this point does not call the release: there may be no callback to call, and the
    // pixels stay with the caller. Later refusals do release them.
    if (!HasSize(args) || args->owner == nullptr || args->release == nullptr)
    {
        return Invalid(refused);
    }
    // From here on the caller's release runs exactly once: when this export drops its
    // reference, or after the queued work has run or was dropped unrun.
    std::shared_ptr<PixelOwner> holder;
    // Allocating the shared owner can fail, and then no PixelOwner exists whose destructor would
    // release the pixels. The catch block therefore calls the callback directly, which keeps the
    // single release.
    try
    {
        holder = std::make_shared<PixelOwner>(args->owner, args->release);
    }
    catch (...)
    {
        args->release(args->owner);
        return Refuse(OrvexToolsStatusFailed, refused);
    }
    try
    {
        // Checked only after `holder` exists, so an image that is too large is released as well
        // when this function returns.
        if (!PixelsFit(*args))
        {
            return Invalid(L"This clipboard image is too large or incomplete.");
        }
        // A copy of the record, because `args` may be gone when the work runs. The pixel pointer
        // inside it still leads to the caller's memory, which `holder` keeps from being released.
        const OrvexToolsImageAnnotationPixelsArgs pixels = *args;
        // If the operation id is null or the queue refuses, the lambda's reference to the owner is
        // dropped along with the work, and the one held here goes at return. The pixels are then
        // released before the caller gets the status.
        return Enqueue(handle, operationId, L"Image processing could not start.",
                       [&](MediaToolDocumentStore& store) -> MediaToolOperationSlots::ImageWork
                       {
                           // `holder` is not used in the body, yet it must be captured: it keeps
                           // the pixels alive until the work has run and been destroyed. Being a
                           // shared_ptr, it also lets the work be copied without a second release.
                           return [&store, holder, pixels](MediaToolDocumentSnapshot& snapshot)
                           {
                               return store.OpenImageAnnotationPixels(pixels.pixels, pixels.width, pixels.height,
                                                                      pixels.stride, pixels.byte_length, snapshot);
                           };
                       });
    }
    catch (...)
    {
        return Refuse(OrvexToolsStatusFailed, refused);
    }
}

// Queues the loading of an image file into an existing document as a layer. Document id and path
// are both copied into the work before the call returns.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_import_layer(OrvexToolsHandle handle,
                                                                                const OrvexToolsChar16* documentId,
                                                                                const OrvexToolsChar16* imagePath,
                                                                                uint64_t* operationId)
{
    return Enqueue(handle, operationId, L"The image layer could not be added.",
                   [&](MediaToolDocumentStore& store) -> MediaToolOperationSlots::ImageWork
                   {
                       return [&store, id = Wide(documentId),
                               path = PathOf(imagePath)](MediaToolDocumentSnapshot& snapshot)
                       { return store.ImportImageAnnotationLayer(id, path, snapshot); };
                   });
}

// Queued like the open exports. Both ids are resolved by the store when the work runs and not at
// the time of the call, so an unknown layer shows up in the result and not in this status.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_merge_layer_down(OrvexToolsHandle handle,
                                                                                    const OrvexToolsChar16* documentId,
                                                                                    const OrvexToolsChar16* layerId,
                                                                                    uint64_t* operationId)
{
    return Enqueue(handle, operationId, L"Image processing could not start.",
                   [&](MediaToolDocumentStore& store) -> MediaToolOperationSlots::ImageWork
                   {
                       return
                           [&store, id = Wide(documentId), layer = Wide(layerId)](MediaToolDocumentSnapshot& snapshot)
                       { return store.MergeImageAnnotationLayerDown(id, layer, snapshot); };
                   });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_flatten(OrvexToolsHandle handle,
                                                                           const OrvexToolsChar16* documentId,
                                                                           uint64_t* operationId)
{
    return Enqueue(handle, operationId, L"Image processing could not start.",
                   [&](MediaToolDocumentStore& store) -> MediaToolOperationSlots::ImageWork
                   {
                       return [&store, id = Wide(documentId)](MediaToolDocumentSnapshot& snapshot)
                       { return store.FlattenImageAnnotationLayers(id, snapshot); };
                   });
}

// The destination path is only converted here. Writing the image happens in the queued work, so a
// failure to write is reported through take_operation.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_export(OrvexToolsHandle handle,
                                                                          const OrvexToolsChar16* documentId,
                                                                          const OrvexToolsChar16* destinationPath,
                                                                          uint64_t* operationId)
{
    return Enqueue(handle, operationId, L"Image processing could not start.",
                   [&](MediaToolDocumentStore& store) -> MediaToolOperationSlots::ImageWork
                   {
                       return [&store, id = Wide(documentId),
                               path = PathOf(destinationPath)](MediaToolDocumentSnapshot& snapshot)
                       { return store.ExportImageAnnotation(id, path, snapshot); };
                   });
}

// Saves an edited image under one of two modes. The record is checked before anything is queued,
// and a wrong size, nonzero flags and an unknown mode all give the same message.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_save_linked(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationLinkedSaveArgs* args, uint64_t* operationId)
{
    if (!HasSize(args) || args->flags != 0 || (args->save_mode != 1 && args->save_mode != 2))
    {
        return Invalid(L"Choose how to save the edited image.");
    }
    return Enqueue(handle, operationId, L"Image processing could not start.",
                   [&](MediaToolDocumentStore& store) -> MediaToolOperationSlots::ImageWork
                   {
                       // Each field needed later is copied into the lambda. Capturing `args`
                       // instead would read the caller's record after the call has ended.
                       return [&store, id = Wide(args->document_id), path = PathOf(args->image_path),
                               mode = args->save_mode](MediaToolDocumentSnapshot& snapshot)
                       { return store.SaveLinkedImageAnnotation(id, path, mode, snapshot); };
                   });
}

// Polls a queued operation. The call succeeds with `completed` 0 while the work is still pending,
// and only a success with `completed` 1 fills the document.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_take_operation(
    OrvexToolsHandle handle, uint64_t operationId, uint32_t* completed, OrvexToolsMediaDocumentDescriptor* document)
{
    // The caller must set the document's size beforehand. It is checked before the operation is
    // taken, so a wrong record does not use up a finished result.
    if (completed == nullptr || document == nullptr || document->size != sizeof(OrvexToolsMediaDocumentDescriptor))
    {
        return Invalid(L"Image processing status is unavailable.");
    }
    *completed = 0;
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         // Stays false if the slots do not report an end, and is copied to the
                         // output before the status is looked at. An operation that ended in
                         // failure can thus be told from one still running: it returns its error
                         // together with `completed` 1.
                         bool done = false;
                         MediaToolDocumentSnapshot snapshot;
                         const ToolStatus status =
                             store.OperationSlots()->TakeImageOperation(operationId, done, snapshot);
                         *completed = done ? 1u : 0u;
                         if (!ToolStatusSucceeded(status))
                         {
                             return ConvertStatus(status);
                         }
                         // The snapshot has content only when the work is done. While it is
                         // pending the document is left as the caller passed it.
                         if (done)
                         {
                             PopulateDescriptor(snapshot, *document);
                         }
                         return MakeStatus(OrvexToolsStatusOk, {});
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_clear(OrvexToolsHandle handle,
                                                                         const OrvexToolsChar16* documentId)
{
    return WithStore(handle, [&](MediaToolDocumentStore& store)
                     { return ConvertStatus(store.ClearImageAnnotations(Wide(documentId))); });
}

// Adds a layer built from the record. The lambda only selects the store operation; checks and
// conversion are in Mutate.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_add(OrvexToolsHandle handle,
                                                                       const OrvexToolsImageAnnotationAddArgs* args)
{
    return Mutate(handle, args,
                  [](MediaToolDocumentStore& store, const std::wstring& id, Media::ImageAnnotationItem item)
                  { return store.AddImageAnnotation(id, std::move(item)); });
}

// Takes the same record as add. The layer to change is named by the record's layer id, which
// ItemOf puts into the item's Id.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_update(OrvexToolsHandle handle,
                                                                          const OrvexToolsImageAnnotationAddArgs* args)
{
    return Mutate(handle, args,
                  [](MediaToolDocumentStore& store, const std::wstring& id, Media::ImageAnnotationItem item)
                  { return store.UpdateImageAnnotationLayer(id, std::move(item)); });
}

// Defines an export that takes a document id and one layer or effect id and runs a single store
// operation on them. It has no record to check, and null ids reach the store as empty texts. The
// macro is undefined after its last use to keep it out of the code below.
#define ORVEX_IMAGE_TWO_TEXT_EXPORT(name, operation)                                                                   \
    ORVEX_TOOLS_EXTERN_C OrvexToolsStatus name(OrvexToolsHandle handle, const OrvexToolsChar16* documentId,            \
                                               const OrvexToolsChar16* objectId)                                       \
    {                                                                                                                  \
        return WithStore(handle, [&](MediaToolDocumentStore& store)                                                    \
                         { return ConvertStatus(store.operation(Wide(documentId), Wide(objectId))); });                \
    }

// The arguments are the exported C name and the store method it calls. The exported names are part
// of the ABI, so they must stay as they are even if a store method is renamed.
ORVEX_IMAGE_TWO_TEXT_EXPORT(orvex_tools_image_annotation_select_layer, SelectImageAnnotationLayer)
ORVEX_IMAGE_TWO_TEXT_EXPORT(orvex_tools_image_annotation_delete_layer, DeleteImageAnnotationLayer)
ORVEX_IMAGE_TWO_TEXT_EXPORT(orvex_tools_image_annotation_select_effect, SelectImageAnnotationEffect)
ORVEX_IMAGE_TWO_TEXT_EXPORT(orvex_tools_image_annotation_delete_effect, DeleteImageAnnotationEffect)
ORVEX_IMAGE_TWO_TEXT_EXPORT(orvex_tools_image_annotation_reset_effect, ResetImageAnnotationEffect)

#undef ORVEX_IMAGE_TWO_TEXT_EXPORT

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_set_layer_visibility(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationLayerVisibilityArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor layer visibility arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor layer visibility flags must be zero.");
    }
    // Any nonzero `visible` counts as shown, so the caller is not held to exactly 1.
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         return ConvertStatus(store.SetImageAnnotationLayerVisibility(
                             Wide(args->document_id), Wide(args->layer_id), args->visible != 0));
                     });
}

// The opacity goes to the store as given. This export checks only the shape of the record and its
// flags, so limits on the value are the store's to apply.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_set_layer_opacity(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationLayerOpacityArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor layer opacity arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor layer opacity flags must be zero.");
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         return ConvertStatus(store.SetImageAnnotationLayerOpacity(
                             Wide(args->document_id), Wide(args->layer_id), args->opacity));
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus
orvex_tools_image_annotation_move_layer(OrvexToolsHandle handle, const OrvexToolsImageAnnotationLayerMoveArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor layer move arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor layer move flags must be zero.");
    }
    return WithStore(
        handle,
        [&](MediaToolDocumentStore& store)
        {
            // Kinds outside 1 to 4 reach the store as the invalid kind, which it refuses.
            const std::uint32_t kind = args->move_kind >= 1 && args->move_kind <= 4 ? args->move_kind : UINT32_MAX;
            // The move_effect export answers the same mistake differently: it refuses a kind
            // outside 1 to 4 before the session is resolved. Here the store's own status comes
            // back to the caller.
            return ConvertStatus(store.MoveImageAnnotationLayer(Wide(args->document_id), Wide(args->layer_id), kind));
        });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus
orvex_tools_image_annotation_add_effect(OrvexToolsHandle handle, const OrvexToolsImageAnnotationEffectAddArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor add effect arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor add effect flags must be zero.");
    }
    // Must come before the cast below, so that the enum only receives 1 to 12. 0 and 13 are
    // refused here without resolving the session.
    if (args->effect_kind < 1 || args->effect_kind > 12)
    {
        return Invalid(L"Image editor effect kind is invalid.");
    }
    return WithStore(
        handle,
        [&](MediaToolDocumentStore& store)
        {
            return ConvertStatus(store.AddImageAnnotationEffect(
                Wide(args->document_id), static_cast<Media::ImageAnnotationEffectKind>(args->effect_kind)));
        });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_set_effect_enabled(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEffectEnabledArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor effect enabled arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor effect enabled flags must be zero.");
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         return ConvertStatus(store.SetImageAnnotationEffectEnabled(
                             Wide(args->document_id), Wide(args->effect_id), args->enabled != 0));
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus
orvex_tools_image_annotation_move_effect(OrvexToolsHandle handle, const OrvexToolsImageAnnotationEffectMoveArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor effect move arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor effect move flags must be zero.");
    }
    // Unlike a layer move, a wrong kind is refused here with a message of its own, so the store
    // method only receives 1 to 4.
    if (args->move_kind < 1 || args->move_kind > 4)
    {
        return Invalid(L"Image editor effect move kind is invalid.");
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         return ConvertStatus(store.MoveImageAnnotationEffect(Wide(args->document_id),
                                                                              Wide(args->effect_id), args->move_kind));
                     });
}

// Changes one setting of an effect. The record carries both a number and a color, and the property
// kind says which of them applies.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_update_effect_property(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEffectPropertyUpdateArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor effect property update arguments did not match the T1 ABI contract.");
    }
    // This record has no flags test; instead `interactive` must be exactly 0 or 1, and a 2 is
    // refused and not read as true.
    if (args->interactive > 1)
    {
        return Invalid(L"The effect setting could not be changed.");
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         // 1 and 2 are the same numbers BuildEffects reports for a property, so a
                         // caller can send back the kind it was given. The test keeps the cast
                         // below to these two values.
                         if (args->property_kind != 1 && args->property_kind != 2)
                         {
                             return Invalid(L"Image editor effect property kind is invalid.");
                         }
                         // Value and color are both passed whatever the kind; choosing between
                         // them is left to the store.
                         return ConvertStatus(store.UpdateImageAnnotationEffectProperty(
                             Wide(args->document_id), Wide(args->effect_id), Wide(args->property_key),
                             static_cast<Media::ImageAnnotationEffectPropertyKind>(args->property_kind), args->value,
                             args->color, args->interactive != 0));
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus
orvex_tools_image_annotation_update_crop(OrvexToolsHandle handle, const OrvexToolsImageAnnotationCropUpdateArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image crop update arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image crop update flags must be zero.");
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         // The four edges are handed over as they came, without a check of their
                         // order or range here.
                         return ConvertStatus(store.UpdateImageAnnotationCrop(Wide(args->document_id),
                                                                              Wide(args->effect_id), args->left,
                                                                              args->top, args->right, args->bottom));
                     });
}

// Takes only the document id: the store keeps the edit history, and whether there is anything to
// undo shows in its status.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_undo(OrvexToolsHandle handle,
                                                                        const OrvexToolsChar16* documentId)
{
    return WithStore(handle, [&](MediaToolDocumentStore& store)
                     { return ConvertStatus(store.UndoImageAnnotationEdit(Wide(documentId))); });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_redo(OrvexToolsHandle handle,
                                                                        const OrvexToolsChar16* documentId)
{
    return WithStore(handle, [&](MediaToolDocumentStore& store)
                     { return ConvertStatus(store.RedoImageAnnotationEdit(Wide(documentId))); });
}

// Asks whether a linked image can be edited, at once and without the queue. The output is 0 both
// for a clear no and for a failed check, so the caller has to read the status to tell them apart.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_can_edit_linked(OrvexToolsHandle handle,
                                                                                   const OrvexToolsChar16* imagePath,
                                                                                   uint32_t* canEdit)
{
    if (canEdit == nullptr)
    {
        return Invalid(L"Linked image edit capability output is required.");
    }
    *canEdit = 0;
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         bool editable = false;
                         // The answer goes into a local first, so a failed check cannot leave a 1
                         // in the caller's output.
                         const ToolStatus status = store.CanEditLinkedImage(PathOf(imagePath), editable);
                         if (ToolStatusSucceeded(status))
                         {
                             *canEdit = editable ? 1u : 0u;
                         }
                         return ConvertStatus(status);
                     });
}

// Returns the layers of a document as one list that the caller owns and must hand to the layer
// list dispose export. The list stays untouched unless the call succeeds.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_get_layers(
    OrvexToolsHandle handle, const OrvexToolsChar16* documentId, OrvexToolsImageAnnotationLayerListDescriptor* list)
{
    if (!HasSize(list))
    {
        return Invalid(L"Image editor layer-list descriptor output did not match the T1 ABI contract.");
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         std::vector<ImageAnnotationLayerSnapshot> layers;
                         std::wstring selected;
                         std::wstring statusText;
                         std::uint64_t revision = 0;
                         // The store fills layers, selected id, revision and status text in a
                         // single call, so the parts of the list come from the same snapshot. They
                         // are copies, and later edits do not change them.
                         const ToolStatus status = store.SnapshotImageAnnotationLayers(Wide(documentId), layers,
                                                                                       selected, revision, statusText);
                         if (!ToolStatusSucceeded(status))
                         {
                             return ConvertStatus(status);
                         }
                         // BuildLayers makes the arrays and FillList gives them to the caller's
                         // record. Either can throw, and the status is built only after the
                         // handover.
                         FillList(BuildLayers(std::move(layers)), revision, selected, statusText, *list);
                         return MakeStatus(OrvexToolsStatusOk, {});
                     });
}

// The same path as get_layers with effect types. The result must go to the effect list dispose
// export, because the layer one would delete the owner as the wrong type.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_get_effects(
    OrvexToolsHandle handle, const OrvexToolsChar16* documentId, OrvexToolsImageAnnotationEffectListDescriptor* list)
{
    if (!HasSize(list))
    {
        return Invalid(L"Image editor effect-list descriptor output did not match the T1 ABI contract.");
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         std::vector<ImageAnnotationEffectSnapshot> effects;
                         std::wstring selected;
                         std::wstring statusText;
                         std::uint64_t revision = 0;
                         const ToolStatus status = store.SnapshotImageAnnotationEffects(Wide(documentId), effects,
                                                                                        selected, revision, statusText);
                         if (!ToolStatusSucceeded(status))
                         {
                             return ConvertStatus(status);
                         }
                         FillList(BuildEffects(std::move(effects)), revision, selected, statusText, *list);
                         return MakeStatus(OrvexToolsStatusOk, {});
                     });
}

ORVEX_TOOLS_EXTERN_C void
orvex_tools_image_annotation_layer_list_descriptor_dispose(OrvexToolsImageAnnotationLayerListDescriptor* list)
{
    // LayerListOwner is the type get_layers stored in the list; the two must be changed together.
    DisposeList<LayerListOwner>(list);
}

ORVEX_TOOLS_EXTERN_C void
orvex_tools_image_annotation_effect_list_descriptor_dispose(OrvexToolsImageAnnotationEffectListDescriptor* list)
{
    // Matches the owner that get_effects stored. Here too the type named must be the one used for
    // building.
    DisposeList<EffectListOwner>(list);
}

// Binds a surface to a document. Later resize, detach and pointer calls name only the surface id,
// so the store has to find the document through the binding made here.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_editor_attach_surface(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEditorSurfaceArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor GPU surface attach arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor GPU surface attach flags must be zero.");
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         ImageAnnotationEditorSurfaceAttach attach;
                         attach.DocumentId = Wide(args->document_id);
                         attach.SurfaceId = Wide(args->surface_id);
                         attach.Width = args->width;
                         attach.Height = args->height;
                         attach.XScale = args->scale_x;
                         attach.YScale = args->scale_y;
                         attach.Visible = args->visible != 0;
                         // Passed on uninterpreted, as in the resize and detach exports, where it
                         // travels beside the same surface id.
                         attach.Generation = args->generation;
                         return ConvertStatus(store.AttachImageAnnotationEditorSurface(std::move(attach)));
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_editor_resize_surface(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEditorResizeArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor GPU surface resize arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor GPU surface resize flags must be zero.");
    }
    // Size, scale and visibility are sent together on each call, so a caller that changes one must
    // supply the current values of the others. No range is checked here.
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         return ConvertStatus(store.ResizeImageAnnotationEditorSurface(
                             Wide(args->surface_id), args->width, args->height, args->scale_x, args->scale_y,
                             args->visible != 0, args->generation));
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_editor_detach_surface(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEditorDetachArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor GPU surface detach arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor GPU surface detach flags must be zero.");
    }
    // Needs the generation as well as the surface id; the store gets both and decides whether the
    // detach applies.
    return WithStore(
        handle, [&](MediaToolDocumentStore& store)
        { return ConvertStatus(store.DetachImageAnnotationEditorSurface(Wide(args->surface_id), args->generation)); });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_editor_set_tool(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEditorToolArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor tool arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor tool flags must be zero.");
    }
    // Here 0 is a valid kind, so 0 to 4 pass and 5 is refused. Other kind checks in these exports
    // start at 1.
    if (args->tool_kind > 4)
    {
        return Invalid(L"Image editor tool kind is invalid.");
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         // The whole tool state is built anew from the record, so each call
                         // replaces all settings. A field the caller leaves at zero or null is
                         // sent as zero or empty text and does not mean unchanged.
                         ImageAnnotationEditorToolState tool;
                         tool.Kind = args->tool_kind;
                         tool.Color = args->color;
                         tool.BorderColor = args->border_color;
                         tool.Thickness = args->thickness;
                         tool.Opacity = args->opacity;
                         tool.Text = Wide(args->text);
                         tool.FontFamily = Wide(args->font_family);
                         tool.FontSize = args->font_size;
                         tool.FontWeight = args->font_weight;
                         tool.FontFlags = args->font_flags;
                         return ConvertStatus(store.SetImageAnnotationEditorTool(Wide(args->document_id), tool));
                     });
}

// Passes one pointer event to the store within the call, without the queue, so events reach the
// store in the order in which the caller's calls return.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_editor_pointer(
    OrvexToolsHandle handle, const OrvexToolsImageAnnotationEditorPointerArgs* args)
{
    if (!HasSize(args))
    {
        return Invalid(L"Image editor pointer arguments did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Invalid(L"Image editor pointer flags must be zero.");
    }
    if (args->event_kind < 1 || args->event_kind > 4)
    {
        return Invalid(L"Image editor pointer kind is invalid.");
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         ImageAnnotationEditorPointerEvent event;
                         event.Kind = args->event_kind;
                         // Numbers outside 1 to 3 become 0 and are not refused, so an event with
                         // an unknown button still reaches the store. An unknown event kind, in
                         // contrast, ends the call above.
                         event.Button = args->button >= 1 && args->button <= 3 ? args->button : 0u;
                         event.PointerId = args->pointer_id;
                         event.X = args->x;
                         event.Y = args->y;
                         event.Modifiers = args->modifiers;
                         // Handed on as given. The store receives it with the event and works with
                         // it before this export returns its status.
                         event.FeedbackOut = args->feedback;
                         return ConvertStatus(store.HandleImageAnnotationEditorPointer(Wide(args->surface_id), event));
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_image_annotation_editor_redraw(OrvexToolsHandle handle,
                                                                                 const OrvexToolsChar16* documentId)
{
    // Works by document id and not by surface id, unlike the pointer and resize exports, so the
    // caller need not know which surfaces show the document.
    return WithStore(handle, [&](MediaToolDocumentStore& store)
                     { return ConvertStatus(store.RedrawImageAnnotationEditorSurfaces(Wide(documentId))); });
}
