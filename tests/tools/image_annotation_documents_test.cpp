// Image annotation documents in the store, against a real runtime: opening image files
// and clipboard pixels, importing and adding layers with their names, placement and
// remembered settings, editing, selecting, deleting and clearing, and what each edit
// leaves in the journal.

#include "tools/src/MediaToolDocumentStore.h"
#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include "foundation/image/PngWriter.h"
#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/tools_media_fixtures.h"
#include "tests/tools/tools_store_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
using namespace Orvex::Native::Tools::Media;
namespace fs = std::filesystem;

// A PNG of one colour (BGRA bytes).
void WritePng(const fs::path& path, unsigned width, unsigned height, std::uint32_t bgra)
{
    // The width is widened to std::size_t before the product is formed, so the byte count is not
    // computed in 32 bits. One pixel takes four bytes with no padding between rows.
    std::vector<std::byte> pixels(static_cast<std::size_t>(width) * height * 4u);
    for (std::size_t at = 0; at < pixels.size(); at += 4)
    {
        for (std::size_t channel = 0; channel < 4; ++channel)
        {
            // The lowest byte of the colour goes first: 0xFF204080 is stored as 80, 40, 20, FF,
            // which is blue, green, red, alpha.
            pixels[at + channel] = static_cast<std::byte>((bgra >> (8 * channel)) & 0xFFu);
        }
    }
    // The row stride is exactly width * 4, matching the tightly packed buffer. A failed ASSERT
    // leaves just this helper, since gtest's fatal macros return from the current function; the
    // calling test is marked as failed but keeps running.
    ASSERT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(path, pixels, width, height, width * 4).succeeded);
}

// Gives the smallest valid drawn item: two points, with EndX and EndY repeating the last one.
// Other fields keep their defaults, so a test can change one field and know that this field is the
// reason for a refusal. The id is not checked here, because some tests pass a blank one on
// purpose.
ImageAnnotationItem Pencil(const std::wstring& id)
{
    // Tests turn this item into arrows, highlights, texts or images by changing Kind afterwards;
    // the points stay in it even for kinds that are placed by their start and end.
    ImageAnnotationItem item;
    item.Id = id;
    item.Kind = ImageAnnotationKind::Pencil;
    item.Points = {{10, 10}, {20, 30}};
    item.EndX = 20;
    item.EndY = 30;
    return item;
}

// Settings answered by the test: every entry given is an integer setting.
struct FakeSettings
{
    // The views handed out point straight into these key strings. Change the list between store
    // calls, not while a snapshot is in use, because growing the vector moves the strings.
    std::vector<std::pair<std::u16string, std::int64_t>> values;
    // Backing memory for the snapshot that the fake hands out. It lives in the object rather than
    // in the lambda, because the caller reads it after the lambda has returned.
    std::vector<OrvexRuntimeCoreSettingView> views;
    // Counts returned snapshots, so a test can prove that one is given back even when the layer is
    // refused.
    int disposals = 0;

    // Replaces the two settings calls and leaves the other members of the struct at their
    // defaults. Both lambdas capture this, so the object must stay alive and in place for as long
    // as the store may call them.
    ImageAnnotationRuntimeCalls Calls()
    {
        ImageAnnotationRuntimeCalls calls;
        calls.getSettingsSnapshot = [this](OrvexRuntimeHandle, OrvexRuntimeCoreSettingsSnapshot* snapshot)
        {
            // The list is rebuilt on each call. Without the clear, a second snapshot would repeat
            // the entries of the first and would miss that a value had been changed in between.
            views.clear();
            for (const auto& [key, value] : values)
            {
                OrvexRuntimeCoreSettingView view{};
                view.size = sizeof(view);
                // The views carry their own sizes, for the outer struct and for the nested key.
                // The value-initialised view leaves the fields that are not set here at zero.
                view.key.size = sizeof(view.key);
                view.key.data = key.data();
                view.key.length = key.size();
                view.int64Value = value;
                views.push_back(view);
            }
            // The pointer is taken after the loop because push_back may move the array while it
            // grows; taken earlier, it could point at released memory.
            snapshot->settings = views.data();
            snapshot->settingCount = views.size();
            // A value-initialised status has code 0, which the store takes as success. The failing
            // variant in the settings test returns code 8 instead.
            return OrvexRuntimeStatus{};
        };
        calls.disposeSettingsSnapshot = [this](OrvexRuntimeCoreSettingsSnapshot*) { ++disposals; };
        return calls;
    }
};

// Shared helpers over the store that the base fixture opens. They read state back through the
// store's public snapshots, so a test compares what a client would see, and they report problems
// as test failures instead of returning error codes.
class ImageAnnotationDocumentsTest : public Orvex::Tests::ToolsStoreTest
{
protected:
    // Writes the picture once and reuses it afterwards. When the name already exists, the size and
    // colour arguments are ignored, so within one folder a name has to stand for one picture.
    fs::path Picture(const std::string& name, unsigned width, unsigned height, std::uint32_t bgra = 0xFF204080u)
    {
        const fs::path path = media.Path() / name;
        if (!fs::exists(path))
        {
            WritePng(path, width, height, bgra);
        }
        return path;
    }

    // A 1920 x 1080 document.
    std::wstring Opened()
    {
        // EXPECT is used because this function returns a value; ASSERT expands to a plain return
        // and would not compile here. If opening fails, the test continues with whatever id the
        // snapshot holds.
        MediaToolDocumentSnapshot out;
        EXPECT_EQ(store->OpenImageAnnotationDocument(Picture("base.png", 1920, 1080), out).code, ToolStatusCode::Ok);
        return out.Id;
    }

    // Returns the layers bottom first, with the selection and the layer revision as optional
    // extras. The store fills four outputs at once; they go into locals so that callers can pass
    // null for the ones they do not need.
    std::vector<ImageAnnotationLayerSnapshot> Layers(const std::wstring& id, std::wstring* selected = nullptr,
                                                     std::uint64_t* revision = nullptr)
    {
        std::vector<ImageAnnotationLayerSnapshot> layers;
        std::wstring selection;
        std::uint64_t counter = 0;
        std::wstring text;
        EXPECT_EQ(store->SnapshotImageAnnotationLayers(id, layers, selection, counter, text).code, ToolStatusCode::Ok);
        if (selected != nullptr)
        {
            *selected = selection;
        }
        if (revision != nullptr)
        {
            *revision = counter;
        }
        return layers;
    }

    // Looks the document up in a fresh snapshot on each call, so the result is a copy of the state
    // at that moment and does not follow later edits. An unknown id adds a failure and returns an
    // empty snapshot, which lets the caller's comparisons fail without reading invalid memory.
    MediaToolDocumentSnapshot Document(const std::wstring& id)
    {
        for (MediaToolDocumentSnapshot& document : store->Snapshot())
        {
            if (document.Id == id)
            {
                return document;
            }
        }
        ADD_FAILURE() << "no document";
        return {};
    }
};

// Follows one image from opening to the journal, then checks that a refused file leaves no trace.
// The second successful open at the end is what shows the refusal used no number: it receives 2,
// not 3.
TEST_F(ImageAnnotationDocumentsTest, AnOpenedImageIsOneSelectedBaseLayerAndIsJournaled)
{
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->OpenImageAnnotationDocument(Picture("base.png", 1920, 1080), out).code, ToolStatusCode::Ok);
    EXPECT_EQ(out.Id, L"media-tool-document-1");
    EXPECT_EQ(out.Name, L"base.png");
    EXPECT_EQ(out.Kind, MediaToolDocumentKind::ImageAnnotation);
    EXPECT_EQ(out.State, MediaToolDocumentState::Ready);
    // The document takes its size from the picture itself; no size is passed to the open call.
    EXPECT_EQ(out.ScaleWidth, 1920u);
    EXPECT_EQ(out.ScaleHeight, 1080u);
    EXPECT_EQ(out.StatusMessage, L"Image loaded.");
    EXPECT_EQ(out.StatusDetail, L"Image is ready for editing.");

    std::wstring selected;
    std::uint64_t revision = 0;
    const auto layers = Layers(out.Id, &selected, &revision);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].Id, L"base-image");
    EXPECT_EQ(layers[0].Name, L"Base Image");
    EXPECT_EQ(layers[0].Kind, ImageAnnotationKind::Image);
    EXPECT_EQ(layers[0].Color, 0xFFFFFFFFu);
    // The base layer spans the whole picture, so its end corner equals the document's size in
    // pixels.
    EXPECT_EQ(layers[0].EndX, 1920.0);
    EXPECT_EQ(layers[0].EndY, 1080.0);
    EXPECT_EQ(layers[0].Text, L"base.png");
    EXPECT_EQ(layers[0].ImagePath, (media.Path() / "base.png").string());
    EXPECT_TRUE(layers[0].Selected);
    EXPECT_EQ(selected, L"base-image");
    // Opening counts as the first layer change, so a new document starts at revision 1. Later
    // tests therefore compare revisions by difference.
    EXPECT_EQ(revision, 1u);
    // The document and its layer reached the journal.
    const std::string written = Orvex::Tests::ReadFileBytes(journal);
    // Only the record's kind letter and its first field are looked for. The fields that follow can
    // change without touching this test.
    EXPECT_NE(written.find("D\t6D656469612D746F6F6C2D646F63756D656E742D31\t"), std::string::npos);
    EXPECT_NE(written.find("L\t"), std::string::npos);

    // A file that is no image opens nothing and uses no document number.
    std::ofstream(media.Path() / "notes.png") << "not an image";
    // The stream that wrote the text was a temporary, so it was flushed and closed at the end of
    // its statement. The file is complete on disk by the time the store reads it.
    const ToolStatus refused = store->OpenImageAnnotationDocument(media.Path() / "notes.png", out);
    EXPECT_EQ(refused.code, ToolStatusCode::Failed);
    EXPECT_EQ(refused.message, L"The selected image could not be opened.");
    EXPECT_EQ(store->Snapshot().size(), 1u);
    // Opening the same path again makes a second document; the store does not hand back the one
    // that is already open.
    ASSERT_EQ(store->OpenImageAnnotationDocument(Picture("base.png", 1920, 1080), out).code, ToolStatusCode::Ok);
    EXPECT_EQ(out.Id, L"media-tool-document-2");
}

// An imported picture is scaled, centred and numbered by the store, so the test passes just a path
// and then checks the computed placement.
TEST_F(ImageAnnotationDocumentsTest, AnImportedImageIsCentredAndFittedAndNamedAmongImageLayers)
{
    const std::wstring id = Opened();
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->ImportImageAnnotationLayer(id, Picture("wide.png", 4000, 1000), out).code, ToolStatusCode::Ok);
    EXPECT_EQ(out.StatusMessage, L"Layer added.");
    EXPECT_EQ(out.StatusDetail, L"2 layers.");
    const auto layers = Layers(id);
    ASSERT_EQ(layers.size(), 2u);
    const ImageAnnotationLayerSnapshot& imported = layers[1];
    // The base image is an image too, but the first imported one is "Image 1".
    EXPECT_EQ(imported.Name, L"Image 1");
    // Imported layers take their ids from the same counter as documents. The document used 1, so
    // this layer gets 2, and the next document would not be number 2.
    EXPECT_EQ(imported.Id, L"media-tool-document-2");
    EXPECT_TRUE(imported.Selected);
    EXPECT_EQ(imported.Index, 1u);
    // The width is 36 percent of the document's: 1920 * 0.36 = 691.2. The 4:1 shape then gives a
    // height of 172.8. Centring gives (1920 - 691.2) / 2 = 614.4 and (1080 - 172.8) / 2 = 453.6.
    // The tolerance is there because these decimals have no exact binary form.
    EXPECT_NEAR(imported.StartX, 614.4, 1e-9);
    EXPECT_NEAR(imported.StartY, 453.6, 1e-9);
    EXPECT_NEAR(imported.EndX - imported.StartX, 691.2, 1e-9);
    EXPECT_NEAR(imported.EndY - imported.StartY, 172.8, 1e-9);
    EXPECT_EQ(imported.Color, 0xFFFFFFFFu);

    // The picture is valid here, so the unknown document is the one possible reason for the
    // refusal.
    const ToolStatus missing = store->ImportImageAnnotationLayer(L"nothing", Picture("wide.png", 4000, 1000), out);
    EXPECT_EQ(missing.code, ToolStatusCode::NotFound);
    EXPECT_EQ(missing.message, L"Open an image before adding a layer.");
}

// Runs the refusals first and proves that they changed nothing, then adds four valid layers.
// Because of that order the revision and the names can be checked against exact numbers.
TEST_F(ImageAnnotationDocumentsTest, AddedLayersAreCheckedInOrderNamedByKindAndTheirOpacityClamped)
{
    const std::wstring id = Opened();
    // The kind is switched to Image while ImagePath stays empty, which is the flaw this item is
    // meant to have.
    ImageAnnotationItem image = Pencil(L"img");
    image.Kind = ImageAnnotationKind::Image;
    ImageAnnotationItem badWeight = Pencil(L"p");
    // The weight is checked although a pencil draws no text, so an item with one bad field is
    // refused whatever its kind.
    badWeight.FontWeight = 50;
    ImageAnnotationItem badKind = Pencil(L"p");
    // The cast produces a value that is none of the kinds the store accepts, as a caller passing
    // raw numbers could do.
    badKind.Kind = static_cast<ImageAnnotationKind>(6);
    // Each row but the first has a single flaw. The first has two, a blank document and a blank
    // layer id, so its message settles which check comes first.
    const struct
    {
        std::wstring document;
        ImageAnnotationItem item;
        ToolStatusCode code;
        std::wstring_view message;
    } refusals[] = {
        // A blank document is reported before the missing layer id.
        {L" ", Pencil(L""), ToolStatusCode::InvalidArgument, L"Image annotation add requires a document ID."},
        {id, Pencil(L"\t"), ToolStatusCode::InvalidArgument, L"Image annotation add requires an annotation ID."},
        {id, badKind, ToolStatusCode::InvalidArgument, L"Unsupported image annotation kind."},
        {id, badWeight, ToolStatusCode::InvalidArgument, L"The layer has an invalid size or position."},
        {id, image, ToolStatusCode::InvalidArgument, L"Choose an existing image file for the image layer."},
        {L"nothing", Pencil(L"p"), ToolStatusCode::NotFound, L"Image annotation document was not found."},
    };
    // The journal is compared byte for byte after the refusals, which catches a rewrite that
    // leaves the revision alone.
    const std::string before = Orvex::Tests::ReadFileBytes(journal);
    std::uint64_t revision = 0;
    Layers(id, nullptr, &revision);
    for (const auto& refusal : refusals)
    {
        const ToolStatus status = store->AddImageAnnotation(refusal.document, refusal.item);
        // The wide message is narrowed character by character for the failure output. That works
        // because these texts are plain ASCII.
        EXPECT_EQ(status.code, refusal.code) << std::string(refusal.message.begin(), refusal.message.end());
        EXPECT_EQ(status.message, refusal.message);
    }
    std::uint64_t after = 0;
    EXPECT_EQ(Layers(id, nullptr, &after).size(), 1u);
    EXPECT_EQ(after, revision);
    EXPECT_EQ(Orvex::Tests::ReadFileBytes(journal), before);

    ImageAnnotationItem bright = Pencil(L"p1");
    bright.Opacity = 1.7;
    ImageAnnotationItem faint = Pencil(L"p2");
    faint.Opacity = -0.2;
    ASSERT_EQ(store->AddImageAnnotation(id, bright).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->AddImageAnnotation(id, faint).code, ToolStatusCode::Ok);
    ImageAnnotationItem arrow = Pencil(L"a1");
    arrow.Kind = ImageAnnotationKind::Arrow;
    ASSERT_EQ(store->AddImageAnnotation(id, arrow).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->AddImageAnnotation(id, Pencil(L"p3")).code, ToolStatusCode::Ok);
    std::wstring selected;
    // Layers come back in drawing order with the base image at index 0, so the four added ones are
    // at 1 to 4.
    const auto layers = Layers(id, &selected, &after);
    ASSERT_EQ(layers.size(), 5u);
    // Out-of-range opacity is brought to the nearest limit and the layer is accepted: 1.7 becomes
    // 1 and -0.2 becomes 0. A bad font weight, by contrast, refuses the item.
    EXPECT_EQ(layers[1].Opacity, 1.0);
    EXPECT_EQ(layers[2].Opacity, 0.0);
    // Numbers are counted per kind. The arrow added between the pencils starts its own count, and
    // the last pencil is still number 3 although it is the fourth added layer.
    EXPECT_EQ(layers[1].Name, L"Pencil 1");
    EXPECT_EQ(layers[3].Name, L"Arrow 1");
    EXPECT_EQ(layers[4].Name, L"Pencil 3");
    // The remembered layer opacity of the runtime's defaults.
    EXPECT_EQ(layers[4].LayerOpacity, 1.0);
    EXPECT_EQ(selected, L"p3");
    // Four adds raise the revision by four, one each; the six refusals added nothing to it.
    EXPECT_EQ(after, revision + 4);
    EXPECT_EQ(Document(id).StatusDetail, L"5 layers.");
}

// Replaces the runtime's settings with a short list, first with one image setting missing and then
// complete. It shows which settings each kind needs and how the stored integers become layer
// values.
TEST_F(ImageAnnotationDocumentsTest, RememberedLayerSettingsApplyAndAMissingOneRefusesTheLayer)
{
    const std::wstring id = Opened();
    FakeSettings settings;
    // An image layer needs four settings and the thickness is left out here. The colour is wider
    // than 32 bits on purpose: its low 32 bits, 0xFFAABBCC, are what the layer ends up with.
    settings.values = {{u"imageEditor.image.layerOpacityPercent", 40},
                       {u"imageEditor.image.borderColorArgb", 0x1FFAABBCCll},
                       {u"imageEditor.image.opacityPercent", 75},
                       {u"imageEditor.pencil.layerOpacityPercent", 60}};
    store->SetImageAnnotationRuntimeCalls(settings.Calls());
    ImageAnnotationItem image = Pencil(L"img");
    image.Kind = ImageAnnotationKind::Image;
    // The picture really exists, so the path check passes and the missing setting is what refuses
    // the layer.
    image.ImagePath = Picture("wide.png", 4000, 1000).string();
    const ToolStatus refused = store->AddImageAnnotation(id, image);
    EXPECT_EQ(refused.code, ToolStatusCode::Failed);
    EXPECT_EQ(refused.message, L"The layer preferences could not be loaded.");
    EXPECT_EQ(Layers(id).size(), 1u);
    // The snapshot was returned although the layer was refused. A path that leaves early without
    // disposing would show 0 here.
    EXPECT_EQ(settings.disposals, 1);

    // The list grows between store calls, when no snapshot is being read. The next call builds new
    // views over the strings in their new place.
    settings.values.emplace_back(u"imageEditor.image.thickness", 9);
    ASSERT_EQ(store->AddImageAnnotation(id, image).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->AddImageAnnotation(id, Pencil(L"p")).code, ToolStatusCode::Ok);
    // One snapshot is taken and returned for each add: the refused one, the image and the pencil
    // make three.
    EXPECT_EQ(settings.disposals, 3);
    const auto layers = Layers(id);
    ASSERT_EQ(layers.size(), 3u);
    // Percent settings are divided by 100, so 40 becomes 0.4 for the whole layer and 75 becomes
    // 0.75 for the picture's own opacity. The two values are kept apart.
    EXPECT_DOUBLE_EQ(layers[1].LayerOpacity, 0.4);
    EXPECT_EQ(layers[1].BorderColor, 0xFFAABBCCu);
    EXPECT_EQ(layers[1].Thickness, 9.0);
    EXPECT_DOUBLE_EQ(layers[1].Opacity, 0.75);
    // A pencil takes only its layer opacity.
    EXPECT_DOUBLE_EQ(layers[2].LayerOpacity, 0.6);
    // The thickness of 9 belongs to images. The pencil keeps the value its item came with, so it
    // is compared with a freshly made one.
    EXPECT_EQ(layers[2].Thickness, Pencil(L"p").Thickness);

    // Without the runtime's settings nothing is added.
    ImageAnnotationRuntimeCalls failing = settings.Calls();
    // Only the snapshot call is replaced in this copy. A nonzero code makes the store give up
    // before the list is read, with the same message as for a missing setting.
    failing.getSettingsSnapshot = [](OrvexRuntimeHandle, OrvexRuntimeCoreSettingsSnapshot*)
    {
        OrvexRuntimeStatus status{};
        status.code = 8;
        return status;
    };
    store->SetImageAnnotationRuntimeCalls(failing);
    EXPECT_EQ(store->AddImageAnnotation(id, Pencil(L"q")).message, L"The layer preferences could not be loaded.");
    EXPECT_EQ(Layers(id).size(), 3u);
}

// Goes through the life of the layers in one document, from editing through selecting and deleting
// to clearing. The steps build on each other: each check relies on the selection and layer count
// left by the one before.
TEST_F(ImageAnnotationDocumentsTest, EditsSelectionsDeletionsAndClearsReportWhatTheyDid)
{
    const std::wstring id = Opened();
    ASSERT_EQ(store->AddImageAnnotation(id, Pencil(L"p1")).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->AddImageAnnotation(id, Pencil(L"p2")).code, ToolStatusCode::Ok);

    // An update carries a whole item and finds its layer by the item's id. The kind changes as
    // well here, to show that the name is not worked out again from it.
    ImageAnnotationItem moved = Pencil(L"p1");
    moved.Kind = ImageAnnotationKind::Arrow;
    moved.EndX = 400;
    ASSERT_EQ(store->UpdateImageAnnotationLayer(id, moved).code, ToolStatusCode::Ok);
    std::wstring selected;
    auto layers = Layers(id, &selected);
    EXPECT_EQ(layers[1].Kind, ImageAnnotationKind::Arrow);
    EXPECT_EQ(layers[1].EndX, 400.0);
    // The name stays the layer's.
    EXPECT_EQ(layers[1].Name, L"Pencil 1");
    // The last add had selected p2; editing p1 moves the selection to it.
    EXPECT_EQ(selected, L"p1");
    EXPECT_EQ(Document(id).StatusMessage, L"Layer edited.");
    EXPECT_EQ(Document(id).StatusDetail, L"Pencil 1");
    const ToolStatus unknown = store->UpdateImageAnnotationLayer(id, Pencil(L"nope"));
    EXPECT_EQ(unknown.code, ToolStatusCode::NotFound);
    EXPECT_EQ(unknown.message, L"Image editor layer was not found.");
    // The detail repeats the id that was asked for, so a caller can tell which layer was meant.
    EXPECT_EQ(unknown.detail, L"nope");

    // Selection changes no revision and writes no journal.
    std::uint64_t revision = 0;
    Layers(id, nullptr, &revision);
    const std::string journaled = Orvex::Tests::ReadFileBytes(journal);
    ASSERT_EQ(store->SelectImageAnnotationLayer(id, L"base-image").code, ToolStatusCode::Ok);
    std::uint64_t after = 0;
    Layers(id, &selected, &after);
    EXPECT_EQ(selected, L"base-image");
    EXPECT_EQ(after, revision);
    EXPECT_EQ(Document(id).StatusDetail, L"Base Image");
    EXPECT_EQ(Orvex::Tests::ReadFileBytes(journal), journaled);
    EXPECT_EQ(store->SelectImageAnnotationLayer(id, L"nope").detail, L"nope");
    // Puts the selection back on p2, so that the following deletion removes the selected layer and
    // has to choose a new one.
    ASSERT_EQ(store->SelectImageAnnotationLayer(id, L"p2").code, ToolStatusCode::Ok);

    // Deleting the selected top layer selects the new top one.
    ASSERT_EQ(store->DeleteImageAnnotationLayer(id, L"p2").code, ToolStatusCode::Ok);
    Layers(id, &selected);
    EXPECT_EQ(selected, L"p1");
    EXPECT_EQ(Document(id).StatusDetail, L"2 layers.");
    // The base image can be deleted like any other layer, even while layers above it remain. p1 is
    // still selected at this point, so removing it last leaves nothing to select.
    ASSERT_EQ(store->DeleteImageAnnotationLayer(id, L"base-image").code, ToolStatusCode::Ok);
    ASSERT_EQ(store->DeleteImageAnnotationLayer(id, L"p1").code, ToolStatusCode::Ok);
    EXPECT_TRUE(Layers(id, &selected).empty());
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(Document(id).StatusDetail, L"0 layers.");
    // Deleting needs a layer id, whereas selecting accepts a blank one. The same blank text is an
    // error here and a request to clear the selection a few lines below.
    EXPECT_EQ(store->DeleteImageAnnotationLayer(id, L" ").message,
              L"Image editor delete layer requires document and layer IDs.");
    // A blank layer id clears the selection even without layers.
    ASSERT_EQ(store->SelectImageAnnotationLayer(id, L"").code, ToolStatusCode::Ok);
    EXPECT_EQ(Document(id).StatusMessage, L"No layer selected.");

    // Clearing an empty document still counts as a change of both revisions.
    Layers(id, nullptr, &revision);
    ASSERT_EQ(store->ClearImageAnnotations(id).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->ClearImageAnnotations(id).code, ToolStatusCode::Ok);
    Layers(id, nullptr, &after);
    // Two clears raise the revision by two although there was nothing to remove. Unlike layer
    // edits that change nothing, a clear is not skipped.
    EXPECT_EQ(after, revision + 2);
    EXPECT_EQ(Document(id).StatusMessage, L"Image editor cleared.");
    EXPECT_EQ(Document(id).StatusDetail, L"0 layers. 0 effects.");
}

// Makes a document of another kind and tries the image calls on it. The document exists, so the
// refusals come from its kind and not from a failed lookup.
TEST_F(ImageAnnotationDocumentsTest, LayerEditsRefuseDocumentsOfOtherKinds)
{
    MediaToolDocumentMutation conversion;
    conversion.Id = L"video";
    conversion.Kind = MediaToolDocumentKind::ImageSequence;
    conversion.InputPath = media.Path() / "clip.mp4";
    conversion.OutputPath = media.Path() / "frames_%04d.png";
    // Makes a real clip with H.264 video and AAC audio. -shortest ends the file with its shorter
    // stream, so the longer one does not stretch it.
    Orvex::Tests::MakeClip(conversion.InputPath,
                           {L"-c:v", L"libx264", L"-pix_fmt", L"yuv420p", L"-c:a", L"aac", L"-shortest"});
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->UpsertDocument(conversion, out).code, ToolStatusCode::Ok);
    EXPECT_EQ(store->AddImageAnnotation(L"video", Pencil(L"p")).message,
              L"Media tool document is not an image annotation document.");
    // The blank layer id would be a valid request on an image document, so the kind is checked
    // even when just the selection is to be cleared.
    EXPECT_EQ(store->SelectImageAnnotationLayer(L"video", L"").message,
              L"Media tool document is not an image editor document.");
    EXPECT_EQ(store->ClearImageAnnotations(L"video").code, ToolStatusCode::InvalidArgument);
    std::vector<ImageAnnotationLayerSnapshot> layers;
    // The outputs start with values that are neither empty nor zero. Otherwise the test could not
    // tell a store that resets them on refusal from one that leaves them untouched.
    std::wstring selected = L"x";
    std::uint64_t revision = 9;
    std::wstring text = L"x";
    EXPECT_EQ(store->SnapshotImageAnnotationLayers(L"video", layers, selected, revision, text).code,
              ToolStatusCode::InvalidArgument);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(revision, 0u);
    std::vector<ImageAnnotationEffectSnapshot> effects;
    EXPECT_EQ(store->SnapshotImageAnnotationEffects(L"", effects, selected, revision, text).message,
              L"Image editor effect snapshot requires a document ID.");
}

// The clock stands still, so both pastes ask for the same file name and the store has to find a
// free one for the second.
TEST_F(ImageAnnotationDocumentsTest, TwoPastesInOneMillisecondKeepTwoFilesAndTwoPictures)
{
    store->SetImageAnnotationWallClock([] { return std::int64_t{1700000000000}; });
    // 16 * 8 pixels of four bytes make 512 bytes, and a row takes 64. Both buffers start at zero,
    // so just the colour byte and the alpha byte have to be set.
    std::vector<std::byte> red(16u * 8u * 4u);
    std::vector<std::byte> blue(red.size());
    for (std::size_t at = 0; at < red.size(); at += 4)
    {
        // Bytes are in BGRA order: offset 0 is blue, 2 is red and 3 is alpha. Red and blue differ,
        // so the saved files must differ too.
        red[at + 2] = std::byte{255};
        red[at + 3] = std::byte{255};
        blue[at] = std::byte{255};
        blue[at + 3] = std::byte{255};
    }
    MediaToolDocumentSnapshot first;
    MediaToolDocumentSnapshot second;
    ASSERT_EQ(store->OpenImageAnnotationPixels(red.data(), 16, 8, 64, red.size(), first).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->OpenImageAnnotationPixels(blue.data(), 16, 8, 64, blue.size(), second).code, ToolStatusCode::Ok);
    const fs::path folder = dataHome.Path() / "Orvex" / "Tools" / "ImageAnnotation";
    // The name holds the process id and the clock's milliseconds, which keeps processes apart.
    // Within one process and one millisecond the suffix -2 does it.
    const std::string stem = "clipboard-" + std::to_string(::getpid()) + "-1700000000000";
    EXPECT_EQ(first.InputPath, folder / (stem + ".png"));
    EXPECT_EQ(second.InputPath, folder / (stem + "-2.png"));
    // Different names alone would not prove this: the files could both hold the later picture.
    // Comparing the contents shows that each paste kept its own.
    EXPECT_NE(Orvex::Tests::ReadFileBytes(first.InputPath), Orvex::Tests::ReadFileBytes(second.InputPath));
    EXPECT_EQ(first.ScaleWidth, 16u);
    EXPECT_EQ(first.Name, Orvex::Native::Core::Paths::ToWideText(first.InputPath.filename()));

    // Pixels that cannot be saved leave no file behind.
    MediaToolDocumentSnapshot refused;
    // 64 bytes a row times 8 rows need 512, and 511 are announced. One missing byte is enough to
    // refuse the picture.
    const ToolStatus incomplete = store->OpenImageAnnotationPixels(red.data(), 16, 8, 64, red.size() - 1, refused);
    EXPECT_EQ(incomplete.message, L"The clipboard image data is incomplete.");
    std::size_t files = 0;
    // Counts entries of any name, so an unfinished temporary file would be noticed as well as a
    // finished picture.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
    {
        ++files;
    }
    EXPECT_EQ(files, 2u);
    EXPECT_EQ(store->Snapshot().size(), 2u);
}

// Works on a record of its own and calls the store's internal steps directly, which makes it
// possible to set the counters to chosen values.
TEST_F(ImageAnnotationDocumentsTest, UndoStepsKeepTheNewestSixtyFourAndTheRenderStateCombinesTheCounters)
{
    MediaToolDocumentStore::DocumentRecord record;
    // One push more than the history holds. The selected id is used as a mark: after 65 pushes
    // step-0 is gone, step-1 is the oldest and step-64 the newest.
    for (int step = 0; step < 65; ++step)
    {
        record.SelectedLayerId = L"step-" + std::to_wstring(step);
        store->PushImageAnnotationHistoryLocked(record);
    }
    ASSERT_EQ(record.UndoStack.size(), 64u);
    EXPECT_EQ(record.UndoStack.front().SelectedLayerId, L"step-1");
    EXPECT_EQ(record.UndoStack.back().SelectedLayerId, L"step-64");

    record.Snapshot.Id = L"doc";
    record.SelectedLayerId = L"names-no-layer";
    record.LayerRevision = 0;
    record.EffectRevision = 7;
    ImageAnnotationEditorRenderState state = store->BuildImageAnnotationRenderStateLocked(record);
    // The layer revision is multiplied by a large odd constant and combined with the effect
    // revision by exclusive or. With layers at 0 the effect revision comes through unchanged: 0 ^
    // 7 = 7.
    EXPECT_EQ(state.Revision, 7u);
    EXPECT_EQ(state.DocumentId, L"doc");
    // The selected id is passed on as it stands, without a check that such a layer exists; this
    // record has no layers at all.
    EXPECT_EQ(state.SelectedLayerId, L"names-no-layer");
    EXPECT_TRUE(state.Layers.empty());
    record.LayerRevision = 1;
    record.EffectRevision = 0;
    EXPECT_EQ(store->BuildImageAnnotationRenderStateLocked(record).Revision, 11400714785074694791ull);
    record.LayerRevision = 3;
    record.EffectRevision = 5;
    // The product wraps around at 64 bits, which is defined for unsigned numbers, so the test can
    // repeat the same arithmetic. The multiplier is odd, so two different layer revisions do not
    // give the same product, and swapping 3 and 5 would give another result.
    EXPECT_EQ(store->BuildImageAnnotationRenderStateLocked(record).Revision, (3ull * 11400714785074694791ull) ^ 5ull);
}

// The document's history from here: how many undo steps it takes to get back to the
// state it was opened in.
int UndoStepsToOpening(MediaToolDocumentStore& store, const std::wstring& id)
{
    // This uses the history up: afterwards the document is back in its opening state and the steps
    // are on the redo side. The loop stops at the first undo that fails for whatever reason, so an
    // unknown document gives 0.
    int steps = 0;
    while (ToolStatusSucceeded(store.UndoImageAnnotationEdit(id)))
    {
        ++steps;
    }
    return steps;
}

// Edits that ask for the present state are answered as successful but must not cost a revision, a
// journal write or an undo step. The invalid calls in the second half must not leave a step
// either, which the final count covers.
TEST_F(ImageAnnotationDocumentsTest, LayerEditsThatChangeNothingKeepNoStepAndWriteNothing)
{
    const std::wstring id = Opened();
    ASSERT_EQ(store->AddImageAnnotation(id, Pencil(L"p1")).code, ToolStatusCode::Ok);
    std::uint64_t revision = 0;
    Layers(id, nullptr, &revision);
    // Taken after the add, so from here on a difference can only come from the edits under test.
    const std::string journaled = Orvex::Tests::ReadFileBytes(journal);
    // Each of these leaves the document as it is.
    EXPECT_TRUE(ToolStatusSucceeded(store->SetImageAnnotationLayerVisibility(id, L"p1", true)));
    // Values above 1 end up at the 1.0 that p1 already has, so neither of the two calls changes
    // the layer.
    EXPECT_TRUE(ToolStatusSucceeded(store->SetImageAnnotationLayerOpacity(id, L"p1", 1.000009)));
    EXPECT_TRUE(ToolStatusSucceeded(store->SetImageAnnotationLayerOpacity(id, L"p1", 1.7)));
    // Move kind 2 goes one place down and 3 goes to the top, as the undo test shows. The base
    // image is already lowest for kinds 2 and 4, and p1 is already highest for 1 and 3.
    EXPECT_TRUE(ToolStatusSucceeded(store->MoveImageAnnotationLayer(id, L"base-image", 2)));
    EXPECT_TRUE(ToolStatusSucceeded(store->MoveImageAnnotationLayer(id, L"base-image", 4)));
    EXPECT_TRUE(ToolStatusSucceeded(store->MoveImageAnnotationLayer(id, L"p1", 1)));
    const ToolStatus same = store->MoveImageAnnotationLayer(id, L"p1", 3);
    // Success is tested through the helper and not as code Ok, and the message is empty: nothing
    // was done, so there is nothing to report.
    EXPECT_TRUE(ToolStatusSucceeded(same));
    EXPECT_TRUE(same.message.empty());
    std::uint64_t after = 0;
    Layers(id, nullptr, &after);
    EXPECT_EQ(after, revision);
    EXPECT_EQ(Orvex::Tests::ReadFileBytes(journal), journaled);
    // The status still describes the last real change, the add.
    EXPECT_EQ(Document(id).StatusMessage, L"Layer added.");

    // The calls run while the table is being built, in the order of the rows, so they are all
    // finished before the loop looks at the first result.
    const struct
    {
        ToolStatus status;
        std::wstring_view message;
    } refusals[] = {
        {store->SetImageAnnotationLayerOpacity(id, L"p1", std::numeric_limits<double>::quiet_NaN()),
         L"Image editor layer opacity requires valid document, layer and opacity values."},
        {store->SetImageAnnotationLayerOpacity(id, L"p1", std::numeric_limits<double>::infinity()),
         L"Image editor layer opacity requires valid document, layer and opacity values."},
        // The move kind is checked before the document is looked for.
        {store->MoveImageAnnotationLayer(L"nothing", L"p1", 7),
         L"Image editor layer move requires valid document, layer and move-kind values."},
        {store->MoveImageAnnotationLayer(L"nothing", L"p1", 0),
         L"Image editor layer move requires valid document, layer and move-kind values."},
        {store->MoveImageAnnotationLayer(L"nothing", L"p1", 1), L"Image editor document was not found."},
        {store->SetImageAnnotationLayerVisibility(id, L"", false),
         L"Image editor layer visibility requires document and layer IDs."},
        {store->SetImageAnnotationLayerVisibility(id, L"P1", false), L"Image editor layer was not found."},
    };
    // The rows show that infinity is refused and not clamped as 1.7 is, that move kinds end at 1
    // and 4, and that layer ids are compared with their case: P1 is not p1.
    for (const auto& refusal : refusals)
    {
        EXPECT_FALSE(ToolStatusSucceeded(refusal.status));
        EXPECT_EQ(refusal.status.message, refusal.message);
    }
    // Exactly one step: the add.
    EXPECT_EQ(UndoStepsToOpening(*store, id), 1);
}

// Makes a known sequence of edits, walks back through it, redoes one and then branches off. The
// number of steps is followed all the way, since undo, redo and the revision all depend on it.
TEST_F(ImageAnnotationDocumentsTest, LayerEditsChangeOneLayerAndUndoAndRedoWalkThemBack)
{
    const std::wstring id = Opened();
    ASSERT_EQ(store->AddImageAnnotation(id, Pencil(L"p1")).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->AddImageAnnotation(id, Pencil(L"p2")).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SetImageAnnotationLayerVisibility(id, L"base-image", false).code, ToolStatusCode::Ok);
    EXPECT_EQ(Document(id).StatusMessage, L"Layer hidden.");
    EXPECT_EQ(Document(id).StatusDetail, L"Base Image");
    // Minus 3 is finite, so it is clamped to 0 and the call succeeds. This sets the layer's
    // opacity, not that of the pencil item.
    ASSERT_EQ(store->SetImageAnnotationLayerOpacity(id, L"p1", -3).code, ToolStatusCode::Ok);
    // Kind 3 lifts the base image from the bottom to the top, so the order becomes p1, p2,
    // base-image.
    ASSERT_EQ(store->MoveImageAnnotationLayer(id, L"base-image", 3).code, ToolStatusCode::Ok);
    EXPECT_EQ(Document(id).StatusMessage, L"Layer moved.");
    std::wstring selected;
    std::uint64_t revision = 0;
    auto layers = Layers(id, &selected, &revision);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].Id, L"p1");
    EXPECT_EQ(layers[0].LayerOpacity, 0.0);
    EXPECT_EQ(layers[1].Id, L"p2");
    EXPECT_EQ(layers[2].Id, L"base-image");
    EXPECT_FALSE(layers[2].Visible);
    // Layer edits leave the selection where it was.
    EXPECT_EQ(selected, L"p2");
    // Kind 2 moves it one place down, from index 2 to 1. This is the newest step, so the first
    // undo below brings it back to index 2.
    ASSERT_EQ(store->MoveImageAnnotationLayer(id, L"base-image", 2).code, ToolStatusCode::Ok);
    EXPECT_EQ(Layers(id)[1].Id, L"base-image");

    ASSERT_EQ(store->UndoImageAnnotationEdit(id).code, ToolStatusCode::Ok);
    EXPECT_EQ(Document(id).StatusMessage, L"Undo.");
    EXPECT_EQ(Document(id).StatusDetail, L"3 layers.");
    EXPECT_EQ(Layers(id)[2].Id, L"base-image");
    // Three more undos take back the move to the top, the opacity and the hiding, in that order.
    // The two adds stay in the history.
    ASSERT_EQ(store->UndoImageAnnotationEdit(id).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->UndoImageAnnotationEdit(id).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->UndoImageAnnotationEdit(id).code, ToolStatusCode::Ok);
    std::uint64_t undone = 0;
    layers = Layers(id, nullptr, &undone);
    EXPECT_EQ(layers[0].Id, L"base-image");
    EXPECT_TRUE(layers[0].Visible);
    EXPECT_EQ(layers[1].LayerOpacity, 1.0);
    // Undo moves forward in time too: the counters only grow.
    EXPECT_EQ(undone, revision + 5);
    ASSERT_EQ(store->RedoImageAnnotationEdit(id).code, ToolStatusCode::Ok);
    EXPECT_EQ(Document(id).StatusMessage, L"Redo.");
    // The first redo brings back the oldest step that was undone, the hiding of the base image,
    // and not the most recent move.
    EXPECT_FALSE(Layers(id)[0].Visible);
    // A new edit empties what could be redone.
    ASSERT_EQ(store->SetImageAnnotationLayerVisibility(id, L"p2", false).code, ToolStatusCode::Ok);
    // Three undone steps were still waiting when p2 was hidden. The failed redo shows that the new
    // edit dropped them.
    const ToolStatus nothing = store->RedoImageAnnotationEdit(id);
    EXPECT_EQ(nothing.code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(nothing.message, L"Image editor has no edit to redo.");
    // The steps left are the two adds, the redone hiding of the base image and the hiding of p2.
    EXPECT_EQ(UndoStepsToOpening(*store, id), 4);
    EXPECT_EQ(store->UndoImageAnnotationEdit(id).message, L"Image editor has no edit to undo.");
    EXPECT_EQ(store->UndoImageAnnotationEdit(L" ").message, L"Image editor undo requires a document ID.");
}

// Runs three effects of the same kind through adding, moving, switching and deleting. They can
// only be told apart by id and number, so a mix-up in the chain would show.
TEST_F(ImageAnnotationDocumentsTest, EffectsAreNamedCountedSelectedAndMovedInTheirChain)
{
    const std::wstring id = Opened();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(store->AddImageAnnotationEffect(id, ImageAnnotationEffectKind::Levels).code, ToolStatusCode::Ok);
    }
    EXPECT_EQ(Document(id).StatusMessage, L"Effect added.");
    EXPECT_EQ(Document(id).StatusDetail, L"3 effects.");
    std::vector<ImageAnnotationEffectSnapshot> effects;
    std::wstring selected;
    std::uint64_t revision = 0;
    std::wstring text;
    ASSERT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, revision, text).code, ToolStatusCode::Ok);
    ASSERT_EQ(effects.size(), 3u);
    // Ids come from the effect counter, which every effect edit advances twice.
    EXPECT_EQ(effects[0].Id, L"effect-2");
    EXPECT_EQ(effects[1].Id, L"effect-4");
    EXPECT_EQ(effects[2].Id, L"effect-6");
    // Effects of one kind are numbered in the order they were added. The name stays with the
    // effect when it is moved, as the detail after the move shows.
    EXPECT_EQ(effects[2].Name, L"Levels 3");
    EXPECT_EQ(selected, L"effect-6");
    // The counter starts at 1. An add raises it once for the id and once more for the change: 2
    // and 3, then 4 and 5, then 6 and 7.
    EXPECT_EQ(revision, 7u);
    EXPECT_EQ(text, L"Effect added.");
    EXPECT_EQ(store->AddImageAnnotationEffect(id, static_cast<ImageAnnotationEffectKind>(13)).message,
              L"Image editor add effect requires valid document and effect-kind values.");

    // Kind 4 takes the effect from the last place to the first, so the chain is now effect-6,
    // effect-2, effect-4. The indexes in the snapshot follow the new order.
    ASSERT_EQ(store->MoveImageAnnotationEffect(id, L"effect-6", 4).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, revision, text).code, ToolStatusCode::Ok);
    EXPECT_EQ(effects[0].Id, L"effect-6");
    EXPECT_EQ(effects[0].Index, 0u);
    EXPECT_EQ(Document(id).StatusDetail, L"Levels 3");
    // The effect is already enabled, so the call succeeds without a change and the revision read
    // above must still hold.
    EXPECT_TRUE(ToolStatusSucceeded(store->SetImageAnnotationEffectEnabled(id, L"effect-2", true)));
    std::uint64_t unchanged = 0;
    ASSERT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, unchanged, text).code, ToolStatusCode::Ok);
    EXPECT_EQ(unchanged, revision);
    ASSERT_EQ(store->SetImageAnnotationEffectEnabled(id, L"effect-2", false).code, ToolStatusCode::Ok);
    EXPECT_EQ(Document(id).StatusMessage, L"Effect disabled.");

    // Deleting the selected effect selects the one now last; an unselected one keeps it.
    ASSERT_EQ(store->SelectImageAnnotationEffect(id, L"effect-6").code, ToolStatusCode::Ok);
    // effect-6 stands first in the chain and is selected. After its removal the selection goes to
    // the last effect, effect-4, and not to effect-2, which took its place.
    ASSERT_EQ(store->DeleteImageAnnotationEffect(id, L"effect-6").code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, revision, text).code, ToolStatusCode::Ok);
    EXPECT_EQ(selected, L"effect-4");
    EXPECT_EQ(Document(id).StatusDetail, L"2 effects.");
    // effect-2 is not selected, so removing it must leave the selection on effect-4.
    ASSERT_EQ(store->DeleteImageAnnotationEffect(id, L"effect-2").code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, revision, text).code, ToolStatusCode::Ok);
    EXPECT_EQ(selected, L"effect-4");
    ASSERT_EQ(store->DeleteImageAnnotationEffect(id, L"effect-4").code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, revision, text).code, ToolStatusCode::Ok);
    EXPECT_TRUE(effects.empty());
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(Document(id).StatusDetail, L"0 effects.");
    // A blank id clears the selection and succeeds even when the chain is empty, just as it does
    // for layers. A real id that has been deleted is an error.
    ASSERT_EQ(store->SelectImageAnnotationEffect(id, L"").code, ToolStatusCode::Ok);
    EXPECT_EQ(Document(id).StatusMessage, L"No effect selected.");
    const ToolStatus gone = store->SelectImageAnnotationEffect(id, L"effect-4");
    EXPECT_EQ(gone.code, ToolStatusCode::NotFound);
    EXPECT_EQ(gone.detail, L"effect-4");
}

// Levels has two settings that limit each other, so the first half checks how far one can go
// beside the other. The second half imitates a drag, where many values arrive but a single undo
// step is wanted.
TEST_F(ImageAnnotationDocumentsTest, EffectSettingsKeepTheirPartnersRoomAndAPreviewIsOneStep)
{
    const std::wstring id = Opened();
    ASSERT_EQ(store->AddImageAnnotationEffect(id, ImageAnnotationEffectKind::Levels).code, ToolStatusCode::Ok);
    // Reads a setting back from the last effect in the chain; this test has just one. Both returns
    // have to be of the same type for the lambda, hence 0.0 and not 0.
    const auto Value = [&](std::wstring_view key)
    {
        std::vector<ImageAnnotationEffectSnapshot> effects;
        std::wstring selected;
        std::uint64_t revision = 0;
        std::wstring text;
        EXPECT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, revision, text).code,
                  ToolStatusCode::Ok);
        for (const auto& property : effects.back().Properties)
        {
            if (property.Key == key)
            {
                return property.Value;
            }
        }
        ADD_FAILURE() << "no property";
        return 0.0;
    };
    using PropertyKind = ImageAnnotationEffectPropertyKind;
    ASSERT_EQ(
        store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"black", PropertyKind::Number, 300, 0, false).code,
        ToolStatusCode::Ok);
    // A number too high is accepted and lowered. With white untouched, 300 becomes 254; further
    // down, with white at 100, the same 300 becomes 99, which is one below it.
    EXPECT_EQ(Value(L"black"), 254.0);
    EXPECT_EQ(Document(id).StatusDetail, L"Levels 1 - Black point");
    // Black goes back to 0 first, so that white has room to come down to 100.
    ASSERT_EQ(
        store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"black", PropertyKind::Number, 0, 0, false).code,
        ToolStatusCode::Ok);
    ASSERT_EQ(
        store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"white", PropertyKind::Number, 100, 0, false).code,
        ToolStatusCode::Ok);
    ASSERT_EQ(
        store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"black", PropertyKind::Number, 300, 0, false).code,
        ToolStatusCode::Ok);
    EXPECT_EQ(Value(L"black"), 99.0);
    // An infinite number is refused, while 300 was clamped. The other rows have an unknown
    // property kind, a key in the wrong case, and a colour for a setting that holds a number. None
    // of them may add an undo step, which the count at the end confirms.
    const struct
    {
        ToolStatus status;
        ToolStatusCode code;
        std::wstring_view message;
    } refusals[] = {
        {store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"black", PropertyKind::Number,
                                                    std::numeric_limits<double>::infinity(), 0, false),
         ToolStatusCode::InvalidArgument, L"Image editor numeric effect property value must be finite."},
        {store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"black", static_cast<PropertyKind>(3), 1, 0,
                                                    false),
         ToolStatusCode::InvalidArgument,
         L"Image editor effect property update requires valid document, effect, property and value."},
        {store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"Black", PropertyKind::Number, 1, 0, false),
         ToolStatusCode::NotFound, L"Image editor effect property was not found."},
        {store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"black", PropertyKind::Color, 0, 5, false),
         ToolStatusCode::InvalidArgument, L"The selected effect setting is not compatible with this effect."},
    };
    for (const auto& refusal : refusals)
    {
        EXPECT_EQ(refusal.status.code, refusal.code);
        EXPECT_EQ(refusal.status.message, refusal.message);
    }

    // A drag: three previews and the final value make one step and one journal write.
    // The add and four settings so far.
    const int stepsBefore = 5;
    const std::string journaled = Orvex::Tests::ReadFileBytes(journal);
    // The last argument marks a value as a preview. Previews change the document but not the file,
    // so a drag does not write the journal for each movement.
    for (const double value : {10.0, 20.0, 30.0})
    {
        ASSERT_EQ(
            store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"black", PropertyKind::Number, value, 0, true)
                .code,
            ToolStatusCode::Ok);
    }
    EXPECT_EQ(Orvex::Tests::ReadFileBytes(journal), journaled);
    // The final value equals the last preview, 30. It still has to be written and has to close the
    // step, so it must not be dropped as an edit that changes nothing.
    ASSERT_EQ(
        store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"black", PropertyKind::Number, 30, 0, false).code,
        ToolStatusCode::Ok);
    EXPECT_NE(Orvex::Tests::ReadFileBytes(journal), journaled);
    EXPECT_EQ(Value(L"black"), 30.0);
    ASSERT_EQ(store->UndoImageAnnotationEdit(id).code, ToolStatusCode::Ok);
    // The undo returns to 99, the value before the first preview, and not to 20 or 10. The
    // previews in between are not states of their own in the history.
    EXPECT_EQ(Value(L"black"), 99.0);
    EXPECT_EQ(UndoStepsToOpening(*store, id), stepsBefore);
}

// Compares the two ways to set a crop: single settings are clamped to the room that is left, while
// a whole rectangle is either taken as given or refused. The last part makes the journal write
// fail and checks that memory goes back to the earlier state.
TEST_F(ImageAnnotationDocumentsTest, CropsStayWithinTheirEdgesAndAFailedJournalWriteTakesOneBack)
{
    const std::wstring id = Opened();
    // The crop gets id effect-2 and the blur effect-4. The blur is there to have an effect that
    // exists but is no crop.
    ASSERT_EQ(store->AddImageAnnotationEffect(id, ImageAnnotationEffectKind::Crop).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->AddImageAnnotationEffect(id, ImageAnnotationEffectKind::Blur).code, ToolStatusCode::Ok);
    using PropertyKind = ImageAnnotationEffectPropertyKind;
    // With "left" at 60, "right" can only take 35.
    ASSERT_EQ(
        store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"left", PropertyKind::Number, 60, 0, false).code,
        ToolStatusCode::Ok);
    ASSERT_EQ(
        store->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"right", PropertyKind::Number, 50, 0, false).code,
        ToolStatusCode::Ok);
    // Returns left, top, right, bottom and then the effect revision. With the revision at the end,
    // comparing two results also shows whether a change was counted, not just whether the edges
    // are the same.
    const auto Edges = [&]
    {
        std::vector<ImageAnnotationEffectSnapshot> effects;
        std::wstring selected;
        std::uint64_t revision = 0;
        std::wstring text;
        EXPECT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, revision, text).code,
                  ToolStatusCode::Ok);
        std::vector<double> edges;
        for (const std::wstring_view key : {L"left", L"top", L"right", L"bottom"})
        {
            for (const auto& property : effects.front().Properties)
            {
                if (property.Key == key)
                {
                    edges.push_back(property.Value);
                }
            }
        }
        edges.push_back(static_cast<double>(revision));
        return edges;
    };
    // Opposite edges may take 95 percent together, so with 60 on the left the 50 asked for on the
    // right becomes 35.
    EXPECT_EQ(Edges()[2], 35.0);

    // The edges are set in one call, so the check sees the new left beside the new right: 10 + 85
    // = 95 is just allowed. Set one after the other, right would have been limited by the old left
    // of 60.
    ASSERT_EQ(store->UpdateImageAnnotationCrop(id, L"effect-2", 10, 0, 85, 0).code, ToolStatusCode::Ok);
    EXPECT_EQ(Document(id).StatusMessage, L"Crop changed.");
    const std::vector<double> kept = Edges();
    // The revision is cut off here because just the four edges are known beforehand.
    EXPECT_EQ(std::vector<double>(kept.begin(), kept.end() - 1), (std::vector<double>{10, 0, 85, 0}));
    // The rows break one limit each: 10 + 86 = 96 across, a negative edge, 50 + 46 = 96 down, and
    // a single edge of 95.5.
    for (const auto& [left, top, right, bottom] : {std::array{10.0, 0.0, 86.0, 0.0}, std::array{-1.0, 0.0, 0.0, 0.0},
                                                   std::array{0.0, 50.0, 0.0, 46.0}, std::array{0.0, 95.5, 0.0, 0.0}})
    {
        const ToolStatus refused = store->UpdateImageAnnotationCrop(id, L"effect-2", left, top, right, bottom);
        EXPECT_EQ(refused.message, L"The selected crop rectangle is invalid.") << left << top << right << bottom;
    }
    EXPECT_EQ(store->UpdateImageAnnotationCrop(id, L"effect-4", 0, 0, 0, 0).message,
              L"Image crop effect was not found.");
    // A difference of one millionth counts as no change. The comparison after it includes the
    // revision, so it would notice a counted edit.
    EXPECT_TRUE(ToolStatusSucceeded(store->UpdateImageAnnotationCrop(id, L"effect-2", 10, 0.000001, 85, 0)));
    EXPECT_EQ(Edges(), kept);

    // The journal cannot be replaced while a folder stands in its place.
    fs::remove(journal);
    // The inner folder makes the outer one non-empty, so it cannot be replaced by a file. The old
    // journal had to be removed first, since a folder cannot be created over it.
    fs::create_directories(journal / "blocker");
    // The rectangle itself is valid, 20 on each side, so the failed write is what makes this call
    // fail.
    const ToolStatus failed = store->UpdateImageAnnotationCrop(id, L"effect-2", 20, 20, 20, 20);
    EXPECT_FALSE(ToolStatusSucceeded(failed));
    // The edges and the revision are as they were before the call. The document must not show a
    // crop that the journal does not hold.
    EXPECT_EQ(Edges(), kept);
    EXPECT_EQ(Document(id).StatusMessage, L"Crop changed.");
    // The folder has to go before the steps are counted: undo is an edit too and needs a journal
    // that can be written.
    fs::remove_all(journal);
    // Steps: two adds, two settings and the first crop; the failed crop left none.
    EXPECT_EQ(UndoStepsToOpening(*store, id), 5);
}

// Wraps an item in a layer without going through the store, so the tests of the surface need no
// document. The opacity given here is the layer's and is separate from the item's own; the name
// stays empty.
ImageAnnotationLayer LayerOf(const ImageAnnotationItem& item, double opacity = 1.0, bool visible = true)
{
    ImageAnnotationLayer layer;
    layer.Id = item.Id;
    layer.Item = item;
    layer.Opacity = opacity;
    layer.Visible = visible;
    return layer;
}

using Orvex::Tests::DesignerText;

// Keeps what the surface hands the runtime; an export writes a PNG of the canvas's
// size in one colour, as the renderer would write a picture.
struct DesignerRecorder
{
    // A copy of what one update carried. The arguments belong to the caller and are reached
    // through pointers, so the parts needed later are copied during the call.
    struct Update
    {
        std::wstring designerId;
        std::uint32_t operation = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        double checkerSize = 0.0;
        std::vector<std::wstring> elementIds;
    };
    // Updates are kept in the order they arrive, so a test can tell the publishing of a picture
    // from its removal afterwards.
    std::vector<Update> updates;
    std::vector<std::wstring> exports;
    // A code other than 0 makes the export fail without writing a file.
    std::uint32_t exportCode = 0;

    // Each call returns new functions over the same lists, so taking them from two separate calls
    // still records in one place. The recorder has to outlive whoever holds them.
    ImageAnnotationRuntimeCalls Calls()
    {
        ImageAnnotationRuntimeCalls calls;
        calls.updateDesignerRenderState = [this](OrvexRuntimeHandle, const OrvexRuntimeDesignerRenderStateUpdateArgs* a)
        {
            Update update;
            update.designerId = DesignerText(a->designerId);
            update.operation = a->operation;
            update.width = a->width;
            update.height = a->height;
            update.checkerSize = a->checkerSize;
            // An update with no elements skips the loop, so the elements pointer is not read then.
            for (std::uint64_t index = 0; index < a->elementCount; ++index)
            {
                update.elementIds.push_back(DesignerText(a->elements[index].elementId));
            }
            updates.push_back(std::move(update));
            return OrvexRuntimeStatus{};
        };
        calls.exportDesignerImage = [this](OrvexRuntimeHandle, const OrvexRuntimeDesignerImageExportArgs* a)
        {
            // Recorded before the outcome is decided, so failed exports are in the list as well.
            exports.push_back(DesignerText(a->documentId));
            OrvexRuntimeStatus status{};
            status.code = exportCode;
            if (exportCode == 0)
            {
                std::u16string path;
                // The output path is UTF-16 text ended by a zero and comes without a length, so it
                // is copied up to that zero.
                for (const OrvexRuntimeChar16* c = a->outputPath; *c != 0; ++c)
                {
                    path.push_back(*c);
                }
                // The path is narrowed one character at a time, which holds for ASCII paths such
                // as those of the test folders. The file is opaque green in the size asked for, so
                // the store finds a real picture when it loads the result.
                WritePng(fs::path(std::string(path.begin(), path.end())), a->width, a->height, 0xFF00FF00u);
            }
            return status;
        };
        return calls;
    }
};

// Feeds the translation from layers to drawing elements a mix of layers that draw and layers that
// do not, and compares the complete list of ids. The order of the ids is the drawing order.
TEST(ImageAnnotationDesignerElements, LayersBecomeElementsWithTheirBlendsAndTheBaseImageTakesTheEffects)
{
    ImageAnnotationEditorRenderState state;
    state.DocumentId = L"doc";
    state.InputPath = "/p/base.png";
    state.ImageWidth = 2000;
    state.ImageHeight = 2000;
    state.Layers.push_back(CreateBaseImageLayer("/p/base.png", 2000, 2000));
    ImageAnnotationItem highlight = Pencil(L"hl");
    highlight.Kind = ImageAnnotationKind::Highlight;
    highlight.Opacity = 0.5;
    highlight.Color = 0xFF336699u;
    // The item and the layer are both at 0.5, so the test can see where the two are multiplied.
    state.Layers.push_back(LayerOf(highlight, 0.5));
    state.Layers.push_back(LayerOf(Pencil(L"hidden"), 1.0, false));
    // The next four layers have nothing to draw: a line with a single point, an arrow without
    // thickness, a text of blanks and an image without a file. Each is left out as a whole,
    // without an empty element.
    ImageAnnotationItem dot = Pencil(L"dot");
    dot.Points = {{5, 5}};
    ImageAnnotationItem flatArrow = Pencil(L"flat");
    flatArrow.Kind = ImageAnnotationKind::Arrow;
    flatArrow.Thickness = 0;
    ImageAnnotationItem blank = Pencil(L"blank");
    blank.Kind = ImageAnnotationKind::Text;
    blank.Text = L"  ";
    ImageAnnotationItem pathless = Pencil(L"pathless");
    pathless.Kind = ImageAnnotationKind::Image;
    for (const auto& nothing : {dot, flatArrow, blank, pathless})
    {
        state.Layers.push_back(LayerOf(nothing));
    }
    state.Layers.push_back(LayerOf(Pencil(L"line")));

    ImageAnnotationEffect despill;
    despill.Kind = ImageAnnotationEffectKind::RemoveBackground;
    despill.Properties = ImageAnnotationTool::DefaultEffectProperties(despill.Kind);
    // Just this one setting is spoiled with a value that is no number; the other properties keep
    // their defaults. The effect must stay in use, with 35 in place of the bad value.
    for (auto& property : despill.Properties)
    {
        if (property.Key == L"despill")
        {
            property.Value = std::numeric_limits<double>::quiet_NaN();
        }
    }
    // A copy of the first effect that is switched off. It stands between the two others, so
    // leaving it out must not disturb their order.
    ImageAnnotationEffect disabled = despill;
    disabled.Enabled = false;
    ImageAnnotationEffect overlay;
    overlay.Kind = ImageAnnotationEffectKind::ColorOverlay;
    overlay.Properties = ImageAnnotationTool::DefaultEffectProperties(overlay.Kind);
    state.Effects = {despill, disabled, overlay};

    // A 1000 x 500 surface over the 2000 x 2000 image: strokes 1.5 times as wide.
    const auto elements = ImageAnnotationGpuSurface::LayerElements(state, L"surface-1", 1.5);
    std::vector<std::wstring> ids;
    for (const auto& element : elements)
    {
        ids.push_back(element.Id);
    }
    // The base element's id joins surface, layer and document with the separator \x1F. The literal
    // is split because a hex escape takes in as many hex digits as follow: the b of base and the d
    // of doc would otherwise become part of it.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"surface-1\x1F"
                                              L"base-image\x1F"
                                              L"doc",
                                              L"hl", L"line_pencil_1"}));
    const auto& base = elements[0];
    EXPECT_EQ(base.Kind, 5u);
    EXPECT_EQ(base.Width, 2000.0);
    // Three effects went in and two come out, because the disabled one is skipped. The effects are
    // attached to the base image's element.
    ASSERT_EQ(base.Effects.size(), 2u);
    EXPECT_EQ(base.Effects[0].kind, 1u);
    EXPECT_EQ(base.Effects[0].parameters[3], 35.0);
    EXPECT_EQ(base.Effects[1].kind, 5u);
    // The overlay's colour travels in the field the renderer reads it from.
    EXPECT_EQ(static_cast<std::uint32_t>(base.Effects[1].index), 0x663B82F6u);
    const auto& hl = elements[1];
    EXPECT_EQ(hl.Kind, 1u);
    // The fill's alpha is 0.5 * 0.5 = 0.25, while the stroke stays at 0.5. A single opacity for
    // the element could not express both.
    EXPECT_DOUBLE_EQ(hl.Fill.alpha, 0.25);
    EXPECT_DOUBLE_EQ(hl.Stroke.alpha, 0.5);
    EXPECT_NEAR(hl.Fill.red, 0x33 / 255.0, 1e-12);
    EXPECT_NEAR(hl.Fill.blue, 0x99 / 255.0, 1e-12);
    // The item's default thickness of 4 is multiplied by the stroke scale passed in: 4 * 1.5 = 6.
    // The pencil's bar below has the same 6 as its height.
    EXPECT_DOUBLE_EQ(hl.StrokeWidth, 4.0 * 1.5);
    // The pencil's segment from (10, 10) to (20, 30) is a rotated bar of its width.
    const auto& line = elements[2];
    // The segment goes 10 across and 20 down, so it is about 22.36 long and turned by about 63.4
    // degrees. X and Y belong to the bar before it is turned; half its width and height added to
    // them must give the segment's middle, (15, 20).
    EXPECT_NEAR(line.Width, std::hypot(10.0, 20.0), 1e-9);
    EXPECT_DOUBLE_EQ(line.Height, 6.0);
    EXPECT_NEAR(line.Rotation, std::atan2(20.0, 10.0) * 180.0 / 3.14159265358979323846, 1e-9);
    EXPECT_NEAR(line.X + line.Width / 2.0, 15.0, 1e-9);
    EXPECT_NEAR(line.Y + line.Height / 2.0, 20.0, 1e-9);
}

// Runs an export once with success and once with failure and expects the same two updates both
// times. Without the second one, the temporary state would stay in the runtime after a failed
// export.
TEST(ImageAnnotationDesignerElements, AnExportPublishesAtTheImagesSizeAndAlwaysRemovesItsState)
{
    ImageAnnotationEditorRenderState state;
    state.DocumentId = L"doc";
    state.InputPath = "/p/base.png";
    state.ImageWidth = 64;
    state.ImageHeight = 32;
    state.Layers.push_back(CreateBaseImageLayer("/p/base.png", 64, 32));
    const Orvex::Tests::TemporaryFolder folder;
    for (const std::uint32_t code : {0u, 8u})
    {
        DesignerRecorder recorder;
        recorder.exportCode = code;
        const ImageAnnotationRuntimeCalls calls = recorder.Calls();
        // The handle is empty because the recorder does not use it. The calls are kept in a named
        // variable that outlives the surface, not passed as a temporary.
        const ImageAnnotationGpuSurface surface(OrvexRuntimeHandle{}, calls);
        const ToolStatus status = surface.Export(state, folder.Path() / "out.png");
        // Two updates belong to one export: operation 0 publishes the picture and operation 1
        // removes it again. The export has an id of its own made from the document's, so it does
        // not touch a surface shown on screen.
        ASSERT_EQ(recorder.updates.size(), 2u);
        EXPECT_EQ(recorder.updates[0].designerId, L"image-annotation-export:doc");
        EXPECT_EQ(recorder.updates[0].operation, 0u);
        // The canvas has the image's own 64 pixels of width, since an export is not bound to the
        // size of a view.
        EXPECT_EQ(recorder.updates[0].width, 64u);
        EXPECT_EQ(recorder.updates[0].checkerSize, 18.0);
        EXPECT_EQ(recorder.exports, std::vector<std::wstring>{L"image-annotation-export:doc"});
        EXPECT_EQ(recorder.updates[1].designerId, L"image-annotation-export:doc");
        EXPECT_EQ(recorder.updates[1].operation, 1u);
        if (code == 0)
        {
            EXPECT_TRUE(ToolStatusSucceeded(status));
        }
        else
        {
            // The runtime's code 8 is not passed on; the caller gets the store's own status and a
            // text for the user.
            EXPECT_EQ(status.code, ToolStatusCode::Unavailable);
            EXPECT_EQ(status.message, L"Image could not be saved.");
        }
    }
    DesignerRecorder recorder;
    const ImageAnnotationRuntimeCalls calls = recorder.Calls();
    const ImageAnnotationGpuSurface surface(OrvexRuntimeHandle{}, calls);
    // The checkerboard grows with the scale: 18 at scale 1 and 36 at scale 2. Publishing alone
    // sends one update and leaves the state in place.
    EXPECT_EQ(surface.PublishRenderState(state, L"s", 400, 200, 2.0, 2.0).code, ToolStatusCode::Ok);
    ASSERT_EQ(recorder.updates.size(), 1u);
    EXPECT_EQ(recorder.updates[0].checkerSize, 36.0);
    // The image size and the layers are still set. The empty path alone refuses the export, and
    // before the runtime is called, as the unchanged count shows.
    state.InputPath.clear();
    EXPECT_EQ(surface.Export(state, folder.Path() / "out.png").message,
              L"Image editor render requires a loaded image state.");
    EXPECT_EQ(recorder.updates.size(), 1u);
}

// Merges in three sizes: two ordinary layers, a layer with the base image, and everything. Each
// one makes a new file, and the frozen clock makes the names predictable. After that come an undo
// and a failed drawing.
TEST_F(ImageAnnotationDocumentsTest, MergeDownAndFlattenDrawIntoANewPictureThatUndoTakesBack)
{
    DesignerRecorder recorder;
    const std::wstring id = Opened();
    // The runtime's own settings, the recorder's drawing.
    ImageAnnotationRuntimeCalls real;
    // Both functions come from separate calls but record into the same object. The settings calls
    // are not replaced, so adding layers still works with the runtime's own values.
    real.updateDesignerRenderState = recorder.Calls().updateDesignerRenderState;
    real.exportDesignerImage = recorder.Calls().exportDesignerImage;
    store->SetImageAnnotationRuntimeCalls(real);
    // The order from the bottom is base-image, p1, p2, p3, p4. The merges below take p3 with p2,
    // and then p1 with the base image.
    for (const wchar_t* layer : {L"p1", L"p2", L"p3", L"p4"})
    {
        ASSERT_EQ(store->AddImageAnnotation(id, Pencil(layer)).code, ToolStatusCode::Ok);
    }
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(store->AddImageAnnotationEffect(id, ImageAnnotationEffectKind::Blur).code, ToolStatusCode::Ok);
    }
    store->SetImageAnnotationWallClock([] { return std::int64_t{42}; });

    MediaToolDocumentSnapshot out;
    const ToolStatus bottom = store->MergeImageAnnotationLayerDown(id, L"base-image", out);
    EXPECT_EQ(bottom.code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(bottom.message, L"Selected image editor layer has no layer below it.");
    // The lowest layer is refused before anything is drawn, so no file has to be cleaned up.
    EXPECT_TRUE(recorder.exports.empty());

    // Two layers above the base: a "Merged image" under the upper one's id; effects stay.
    ASSERT_EQ(store->MergeImageAnnotationLayerDown(id, L"p3", out).code, ToolStatusCode::Ok);
    EXPECT_EQ(out.StatusMessage, L"Layer merged down.");
    auto layers = Layers(id);
    // Five layers become four: p2 and p3 are replaced by one image at p3's place, below p4.
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[2].Id, L"p3");
    EXPECT_EQ(layers[2].Name, L"Merged image");
    EXPECT_EQ(layers[2].Kind, ImageAnnotationKind::Image);
    const fs::path folder = dataHome.Path() / "Orvex" / "Tools" / "ImageAnnotation";
    const std::string stem = "flattened-" + std::to_string(::getpid()) + "-42";
    EXPECT_EQ(layers[2].ImagePath, (folder / (stem + ".png")).string());
    // Only the two merged layers were drawn.
    ASSERT_FALSE(recorder.updates.empty());
    // The first recorded update belongs to this merge. The base image is not among the elements,
    // so nothing of it is drawn into the merged picture.
    EXPECT_EQ(recorder.updates.front().elementIds, (std::vector<std::wstring>{L"p2_pencil_1", L"p3_pencil_1"}));
    std::vector<ImageAnnotationEffectSnapshot> effects;
    std::wstring selected;
    std::uint64_t revision = 0;
    std::wstring text;
    ASSERT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, revision, text).code, ToolStatusCode::Ok);
    EXPECT_EQ(effects.size(), 3u);

    // With the base image: a new base image, the effects drawn into it.
    ASSERT_EQ(store->MergeImageAnnotationLayerDown(id, L"p1", out).code, ToolStatusCode::Ok);
    layers = Layers(id, &selected);
    // The merged layer and p4 remain above the new base image, which takes the lowest place.
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].Id, L"base-image");
    EXPECT_EQ(layers[0].Name, L"Base Image");
    EXPECT_EQ(selected, L"base-image");
    // The document's input path moves to the new picture. The clock still says 42 and the plain
    // name is taken, so the file gets the suffix -2.
    EXPECT_EQ(out.InputPath, folder / (stem + "-2.png"));
    ASSERT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, revision, text).code, ToolStatusCode::Ok);
    // The effects are now part of the picture. Left in the chain, they would be applied to it a
    // second time.
    EXPECT_TRUE(effects.empty());

    ASSERT_EQ(store->FlattenImageAnnotationLayers(id, out).code, ToolStatusCode::Ok);
    EXPECT_EQ(out.StatusMessage, L"Image layers flattened.");
    EXPECT_EQ(out.InputPath, folder / (stem + "-3.png"));
    layers = Layers(id);
    ASSERT_EQ(layers.size(), 1u);
    // The base layer and the document must name the same file; otherwise the picture shown and the
    // document's source would differ.
    EXPECT_EQ(layers[0].ImagePath, out.InputPath.string());
    EXPECT_TRUE(fs::is_regular_file(out.InputPath));

    // Undo brings back the layers and the earlier base image; the files stay.
    ASSERT_EQ(store->UndoImageAnnotationEdit(id).code, ToolStatusCode::Ok);
    EXPECT_EQ(Layers(id).size(), 3u);
    // An undo step holds the input path together with the layers. Restoring the layers alone would
    // leave the document pointing at the flattened picture.
    EXPECT_EQ(Document(id).InputPath, folder / (stem + "-2.png"));
    // The newest file is kept although no layer uses it at the moment, because a redo needs it
    // again.
    EXPECT_TRUE(fs::is_regular_file(folder / (stem + "-3.png")));

    // A failed drawing changes nothing and leaves no file.
    recorder.exportCode = 8;
    const ToolStatus failed = store->FlattenImageAnnotationLayers(id, out);
    EXPECT_EQ(failed.message, L"Image could not be saved.");
    // The first three names are taken, so the failed drawing would have used -4.
    EXPECT_FALSE(fs::exists(folder / (stem + "-4.png")));
    EXPECT_EQ(Layers(id).size(), 3u);
}

// The file decoded by ffmpeg into tightly packed BGRA rows.
std::string DecodeBgra(const fs::path& file)
{
    // Lets ffmpeg read the picture, so that the pixels are judged by a decoder other than the
    // store's own image code.
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = file.parent_path();
    request.timeoutMilliseconds = 60000;
    // The output is raw video on standard output, without header or row padding, so its length is
    // exactly width * height * 4. -nostdin keeps ffmpeg from reading the test's input, and -v
    // error keeps its log short.
    request.arguments = {L"-v", L"error",    L"-nostdin", L"-i",   file.wstring(),
                         L"-f", L"rawvideo", L"-pix_fmt", L"bgra", L"-"};
    std::string pixels;
    // Output arrives in blocks of any size and is appended in order. The function writes to a
    // local variable, which is fine because Run returns after the process has ended.
    request.standardOutput = [&](std::span<const std::uint8_t> block)
    { pixels.append(reinterpret_cast<const char*>(block.data()), block.size()); };
    const auto run = Orvex::Platform::Process::Run(request);
    EXPECT_EQ(run.status, Orvex::Platform::Process::ProcessRunStatus::Completed);
    return pixels;
}

// No runtime calls are replaced here, so the real renderer draws the picture and actual pixel
// values can be checked. A red field covers the left half and a hidden green one the right half.
TEST_F(ImageAnnotationDocumentsTest, AFlattenedHighlightOverBlackIsTheBlendAndAHiddenLayerIsAbsent)
{
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->OpenImageAnnotationDocument(Picture("black.png", 64, 64, 0xFF000000u), out).code,
              ToolStatusCode::Ok);
    ImageAnnotationItem red = Pencil(L"red");
    red.Kind = ImageAnnotationKind::Highlight;
    // The highlight is placed by its start and end corners, so the pencil's points are removed. A
    // thickness of 0 leaves no outline that would colour the edges, and the fill is still drawn.
    red.Points.clear();
    red.StartX = 0;
    red.StartY = 0;
    red.EndX = 32;
    red.EndY = 64;
    red.Color = 0xFFFF0000u;
    red.Opacity = 0.5;
    red.Thickness = 0;
    // A copy of the red item with another id, colour and half. Id, colour and place are the
    // differences, so just the visibility can explain why it is missing.
    ImageAnnotationItem green = red;
    green.Id = L"green";
    green.Color = 0xFF00FF00u;
    green.StartX = 32;
    green.EndX = 64;
    ASSERT_EQ(store->AddImageAnnotation(out.Id, red).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->AddImageAnnotation(out.Id, green).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SetImageAnnotationLayerVisibility(out.Id, L"green", false).code, ToolStatusCode::Ok);
    const ToolStatus flattened = store->FlattenImageAnnotationLayers(out.Id, out);
    ASSERT_EQ(flattened.code, ToolStatusCode::Ok) << flattened.message;
    const std::string pixels = DecodeBgra(out.InputPath);
    // This has to hold before single pixels are read, because the lookup below does not check its
    // index.
    ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
    // Channel 0 is blue, 1 green, 2 red and 3 alpha. Pixel (16, 32) starts at byte (32 * 64 + 16)
    // * 4 = 8256, so its red is at 8258. The cast to unsigned char keeps values from 128 upwards
    // from turning negative.
    const auto channel = [&](unsigned x, unsigned y, unsigned c)
    { return static_cast<int>(static_cast<unsigned char>(pixels[(y * 64u + x) * 4u + c])); };
    // Half of full red over black; the hidden green is not drawn.
    EXPECT_NEAR(channel(16, 32, 2), 128, 2);
    // The tolerance of 2 leaves room for rounding in the blend. The sample points lie in the
    // middle of each half, away from the border at x = 32.
    EXPECT_NEAR(channel(16, 32, 1), 0, 2);
    EXPECT_NEAR(channel(48, 32, 1), 0, 2);
    EXPECT_NEAR(channel(48, 32, 2), 0, 2);
    // Alpha is compared exactly: the base image is opaque, so the flattened picture has to stay
    // opaque where nothing was drawn over it.
    EXPECT_EQ(channel(48, 32, 3), 255);
}

// The codec and picture size ffprobe reads from an image file: "mjpeg|64|48".
std::string ProbeImage(const fs::path& file)
{
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = Orvex::Tests::StagedFfmpegRoot() / "ffprobe";
    request.workingDirectory = file.parent_path();
    request.timeoutMilliseconds = 60000;
    // The compact format is asked for without section name and without keys, which leaves the
    // three values joined by bars.
    request.arguments = {
        L"-v",         L"error", L"-show_entries", L"stream=codec_name,width,height", L"-of", L"compact=p=0:nk=1",
        file.wstring()};
    std::string report;
    request.standardOutput = [&](std::span<const std::uint8_t> block)
    { report.append(reinterpret_cast<const char*>(block.data()), block.size()); };
    // The outcome of the run is not used. For a missing or unreadable file nothing is reported, so
    // the text stays empty and the caller's comparison fails.
    Orvex::Platform::Process::Run(request);
    // The report ends with a line break, which has to go before it can be compared with a fixed
    // text.
    while (!report.empty() && (report.back() == '\n' || report.back() == '\r'))
    {
        report.pop_back();
    }
    return report;
}

// Makes a 64 x 48 test picture or animation. The source produces frames without end, so the
// options have to limit them with -frames:v; they stand between input and output and so apply to
// the file being written.
void MakeImage(const fs::path& output, std::vector<std::wstring> options)
{
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = output.parent_path();
    request.timeoutMilliseconds = 60000;
    request.arguments = {L"-v", L"error", L"-nostdin", L"-y", L"-f", L"lavfi", L"-i", L"testsrc2=size=64x48:rate=10"};
    request.arguments.insert(request.arguments.end(), options.begin(), options.end());
    request.arguments.push_back(output.wstring());
    const auto run = Orvex::Platform::Process::Run(request);
    ASSERT_EQ(run.exitCode, 0);
}

// Names in the folder that the export left behind besides the ones expected.
std::vector<std::string> Leftovers(const fs::path& folder)
{
    // Files on the way to their final name carry ".orvex-" in it. Subfolders are not searched, so
    // the folder that was written to has to be passed.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.find(".orvex-") != std::string::npos)
        {
            names.push_back(name);
        }
    }
    return names;
}

// Uses two stores, one opened without an FFmpeg folder and the fixture's own with it. The
// difference between them shows which formats depend on the encoder.
TEST_F(ImageAnnotationDocumentsTest, ExportsAreDrawnAsPngAndEncodedByFfmpegOnlyForOtherFormats)
{
    // A store without FFmpeg still writes PNG files, whatever the extension's case.
    ToolStatus opened;
    // The empty argument is the FFmpeg folder. This store has its own journal file, so it does not
    // share one with the fixture's store, which stays open beside it.
    auto plain = MediaToolDocumentStore::Open(runtime, Orvex::Tests::StagedFfmpegRoot().parent_path().parent_path(), {},
                                              dataHome.Path() / "plain.oxtools", 4, opened);
    ASSERT_NE(plain, nullptr) << opened.message;
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(plain->OpenImageAnnotationDocument(Picture("base.png", 64, 48), out).code, ToolStatusCode::Ok);
    const std::wstring id = out.Id;
    const fs::path exports = media.Path() / "exports";
    fs::create_directory(exports);
    const ToolStatus png = plain->ExportImageAnnotation(id, exports / "out.PNG", out);
    ASSERT_EQ(png.code, ToolStatusCode::Ok) << std::string(png.message.begin(), png.message.end());
    EXPECT_EQ(out.State, MediaToolDocumentState::Completed);
    EXPECT_EQ(out.StatusMessage, L"Image saved.");
    EXPECT_EQ(out.ProgressPercent, 100u);
    EXPECT_EQ(out.OutputPath, exports / "out.PNG");
    // The probe looks at the contents, so it confirms that the uppercase name did not lead to
    // another format.
    EXPECT_EQ(ProbeImage(exports / "out.PNG"), "png|64|48");

    const ToolStatus jpeg = plain->ExportImageAnnotation(id, exports / "out.jpg", out);
    // A format that is known but cannot be made here is answered with NotFound. GIF, further down,
    // is not among the formats offered and gets a different text.
    EXPECT_EQ(jpeg.code, ToolStatusCode::NotFound);
    EXPECT_EQ(jpeg.message, L"This image format cannot be saved on this installation.");
    // The snapshot is filled in on failure too, and the document keeps the failed state with the
    // same message that the call returned.
    EXPECT_EQ(out.State, MediaToolDocumentState::Failed);
    EXPECT_EQ(out.StatusMessage, jpeg.message);
    EXPECT_FALSE(fs::exists(exports / "out.jpg"));
    const ToolStatus gif = plain->ExportImageAnnotation(id, exports / "out.gif", out);
    EXPECT_EQ(gif.message, L"Choose PNG, JPEG, BMP, TGA, WebP, or TIFF image format.");
    EXPECT_EQ(plain->ExportImageAnnotation(id, media.Path() / "missing" / "out.png", out).message,
              L"Choose an existing folder for the image.");
    // Covers the successful PNG as well as the refused exports: neither may leave a temporary file
    // in the folder.
    EXPECT_TRUE(Leftovers(exports).empty());

    // With FFmpeg every format is made from the drawn PNG.
    ASSERT_EQ(store->OpenImageAnnotationDocument(Picture("base.png", 64, 48), out).code, ToolStatusCode::Ok);
    // The extension decides the format, again without regard to case, and the probe names the
    // codec that ffprobe finds. EXPECT is used inside the loop so that one failing format does not
    // hide the others.
    for (const auto& [name, probe] : {std::pair{"out.jpg", "mjpeg|64|48"}, std::pair{"out.webp", "webp|64|48"},
                                      std::pair{"out.bmp", "bmp|64|48"}, std::pair{"out.TIF", "tiff|64|48"}})
    {
        const ToolStatus status = store->ExportImageAnnotation(out.Id, exports / name, out);
        EXPECT_EQ(status.code, ToolStatusCode::Ok)
            << name << " " << std::string(status.message.begin(), status.message.end());
        EXPECT_EQ(ProbeImage(exports / name), probe) << name;
    }
    EXPECT_TRUE(Leftovers(exports).empty());
}

// First asks which files can be edited in place, then saves the same photo beside itself and
// finally over itself. The saving beside comes first because it leaves a.jpg unchanged for the
// second part.
TEST_F(ImageAnnotationDocumentsTest, LinkedImagesAreSavedInPlaceOrBesideAndTheDocumentStartsOver)
{
    const fs::path photos = media.Path() / "photos";
    fs::create_directory(photos);
    MakeImage(photos / "a.jpg", {L"-frames:v", L"1"});
    // Three frames make the file a real animation. Its extension is one that still pictures use as
    // well, so the name alone would not give it away.
    MakeImage(photos / "anim.webp", {L"-frames:v", L"3", L"-c:v", L"libwebp", L"-loop", L"0"});
    MakeImage(photos / "still.gif", {L"-frames:v", L"1"});
    const struct
    {
        fs::path image;
        bool editable;
    } cases[] = {
        {photos / "a.jpg", true},
        {photos / "anim.webp", false},
        {photos / "still.gif", false},
        {photos / "missing.png", false},
        {" ", false},
    };
    for (const auto& c : cases)
    {
        // The flag starts as the opposite of what is expected, so a call that does not set it
        // fails the test.
        bool editable = !c.editable;
        // The call succeeds for a missing file and a blank path too. That a picture cannot be
        // edited is an answer here, not an error.
        EXPECT_EQ(store->CanEditLinkedImage(c.image, editable).code, ToolStatusCode::Ok);
        EXPECT_EQ(editable, c.editable) << c.image;
    }

    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->OpenImageAnnotationDocument(photos / "a.jpg", out).code, ToolStatusCode::Ok);
    const std::wstring id = out.Id;
    ASSERT_EQ(store->AddImageAnnotation(id, Pencil(L"p1")).code, ToolStatusCode::Ok);
    // Mode 1 saves in place and mode 2 beside the original; 3 is neither.
    EXPECT_EQ(store->SaveLinkedImageAnnotation(id, photos / "a.jpg", 3, out).message,
              L"Choose how to save the edited image.");
    EXPECT_EQ(store->SaveLinkedImageAnnotation(id, photos / "anim.webp", 1, out).message,
              L"This image cannot be edited in place.");

    std::ofstream(photos / "a-edited.png") << "taken";
    ASSERT_EQ(store->SaveLinkedImageAnnotation(id, photos / "a.jpg", 2, out).code, ToolStatusCode::Ok);
    // a-edited.png is taken by the file written above, so the next free name is used. The result
    // is a PNG although the source is a JPEG.
    EXPECT_EQ(out.InputPath, photos / "a-edited-2.png");
    EXPECT_EQ(out.OutputPath, photos / "a-edited-2.png");
    EXPECT_EQ(ProbeImage(photos / "a-edited-2.png"), "png|64|48");
    EXPECT_EQ(Orvex::Tests::ReadFileBytes(photos / "a-edited.png"), "taken");
    const auto layers = Layers(id);
    // The document goes on with the saved picture: the pencil is part of it now, and one base
    // layer that points at the new file is left.
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].ImagePath, (photos / "a-edited-2.png").string());
    // Saving starts the document over, so the steps before it are gone. An undo would otherwise
    // put the pencil on top of a picture that already contains it.
    EXPECT_EQ(store->UndoImageAnnotationEdit(id).message, L"Image editor has no edit to undo.");

    // In place: the file keeps its format and its name.
    const std::string before = Orvex::Tests::ReadFileBytes(photos / "a.jpg");
    // Opens the photo as a new document, because the first one now belongs to the copy.
    ASSERT_EQ(store->OpenImageAnnotationDocument(photos / "a.jpg", out).code, ToolStatusCode::Ok);
    ImageAnnotationItem box = Pencil(L"box");
    box.Kind = ImageAnnotationKind::Highlight;
    box.EndX = 40;
    box.EndY = 40;
    ASSERT_EQ(store->AddImageAnnotation(out.Id, box).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SaveLinkedImageAnnotation(out.Id, photos / "a.jpg", 1, out).code, ToolStatusCode::Ok);
    // The format is still JPEG, and the changed bytes on the next line show that the file was
    // really written again. Together they rule out both a PNG under the old name and a save that
    // did nothing.
    EXPECT_EQ(ProbeImage(photos / "a.jpg"), "mjpeg|64|48");
    EXPECT_NE(Orvex::Tests::ReadFileBytes(photos / "a.jpg"), before);
    EXPECT_TRUE(Leftovers(photos).empty());
}

// Closes the store and opens another one on the same journal. What the second store knows can only
// have come from that file.
TEST_F(ImageAnnotationDocumentsTest, ALaterSessionFindsTheDocumentsLayersAndEffectsAgain)
{
    const std::wstring id = Opened();
    ASSERT_EQ(store->AddImageAnnotation(id, Pencil(L"p1")).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SetImageAnnotationLayerOpacity(id, L"p1", 0.25).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->AddImageAnnotationEffect(id, ImageAnnotationEffectKind::Levels).code, ToolStatusCode::Ok);
    ASSERT_EQ(store
                  ->UpdateImageAnnotationEffectProperty(id, L"effect-2", L"black",
                                                        ImageAnnotationEffectPropertyKind::Number, 40, 0, false)
                  .code,
              ToolStatusCode::Ok);
    // Kept as a copy, so it can still be compared after the store that produced it is gone.
    const auto before = Layers(id);
    // The first store is closed before the second opens. In a plain assignment the new one would
    // be opened first, and both would hold the same journal for a while.
    store.reset();

    ToolStatus status;
    store = MediaToolDocumentStore::Open(runtime, Orvex::Tests::StagedFfmpegRoot().parent_path().parent_path(),
                                         Orvex::Tests::StagedFfmpegRoot(), journal, 4, status);
    ASSERT_NE(store, nullptr) << std::string(status.message.begin(), status.message.end());
    const auto after = Layers(id);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t index = 0; index < after.size(); ++index)
    {
        EXPECT_EQ(after[index].Id, before[index].Id);
        EXPECT_EQ(after[index].Name, before[index].Name);
        // Exact comparison is right here: the value has to come back as it was written, and 0.25
        // has an exact binary form.
        EXPECT_EQ(after[index].LayerOpacity, before[index].LayerOpacity);
        EXPECT_EQ(after[index].Points.size(), before[index].Points.size());
        EXPECT_EQ(after[index].ImagePath, before[index].ImagePath);
    }
    std::vector<ImageAnnotationEffectSnapshot> effects;
    std::wstring selected;
    std::uint64_t revision = 0;
    std::wstring text;
    ASSERT_EQ(store->SnapshotImageAnnotationEffects(id, effects, selected, revision, text).code, ToolStatusCode::Ok);
    ASSERT_EQ(effects.size(), 1u);
    // The effect keeps its id instead of receiving a new one on loading, so an id that a client
    // remembered is still valid.
    EXPECT_EQ(effects[0].Id, L"effect-2");
    EXPECT_EQ(effects[0].Name, L"Levels 1");
    const auto black = std::find_if(effects[0].Properties.begin(), effects[0].Properties.end(),
                                    [](const auto& property) { return property.Key == L"black"; });
    // The search result is checked before it is read, since the end position must not be
    // dereferenced.
    ASSERT_NE(black, effects[0].Properties.end());
    EXPECT_EQ(black->Value, 40.0);
    // Edits go on from where the journal left them.
    ASSERT_EQ(store->AddImageAnnotation(id, Pencil(L"p2")).code, ToolStatusCode::Ok);
    // The number follows from the pencil that was loaded. A store that started counting afresh
    // would name this one Pencil 1 as well.
    EXPECT_EQ(Layers(id).back().Name, L"Pencil 2");
}

} // namespace
