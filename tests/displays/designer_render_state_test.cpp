// A client's designer canvas: the element records checked and converted into the
// graphics session's designer render state, and published canvases exported as PNG
// files by a running session on the CPU Vulkan driver.

#include "orvex/runtime/displays.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/ImageDecoding.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Graphics = Orvex::Native::Graphics;

// Both constants are at namespace scope so the lambdas in the case tables can use them without a
// capture; a lambda with a capture would not convert to the plain function pointers stored there.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

std::wstring Keyed(std::wstring_view key)
{
    return SanitizeUserVisibleRuntimeText(UiMessage(key));
}

// The view borrows the string's memory, so the string must outlive every use of the view. An empty
// string gives a null pointer with length 0.
OrvexRuntimeTextView View(const std::u16string& text)
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(view);
    view.data = text.empty() ? nullptr : text.data();
    view.length = text.size();
    return view;
}

// These live as long as the program because helpers return records that point into them, as Update
// does with the designer id.
const std::u16string kDesigner = u"annotation";
const std::u16string kImagePath = u"/tmp/base.png";

OrvexRuntimeDesignerColor Color(double red, double green, double blue, double alpha)
{
    return OrvexRuntimeDesignerColor{red, green, blue, alpha};
}

// Builds an element that passes the checks, so that a test can spoil one field and know the cause.
// The values matter: a width of 0 or a font weight outside 100 to 900, which zeroed memory would
// give, is refused.
OrvexRuntimeDesignerElementView Element(std::uint32_t kind)
{
    OrvexRuntimeDesignerElementView element{};
    element.size = sizeof(element);
    element.kind = kind;
    element.visible = 1;
    element.width = 10.0;
    element.height = 10.0;
    element.opacity = 1.0;
    element.fillColor = Color(1.0, 0.0, 0.0, 1.0);
    element.strokeColor = Color(0.0, 0.0, 0.0, 1.0);
    element.fontWeight = 400;
    return element;
}

// A valid effect for kinds such as 1, 2, 3 and 12, with its parameters left at zero.
OrvexRuntimeDesignerImageEffectView Effect(std::uint32_t kind)
{
    OrvexRuntimeDesignerImageEffectView effect{};
    effect.size = sizeof(effect);
    effect.kind = kind;
    effect.index = -1;
    return effect;
}

// Builds a valid update for a 64 by 32 canvas. The record points into the given vector, which must
// stay alive and unresized while the record is used. Update({}) is fine with its temporary, since
// an empty list is stored as a null pointer and count 0.
OrvexRuntimeDesignerRenderStateUpdateArgs Update(const std::vector<OrvexRuntimeDesignerElementView>& elements)
{
    OrvexRuntimeDesignerRenderStateUpdateArgs args{};
    args.size = sizeof(args);
    args.designerId = View(kDesigner);
    args.revision = 7;
    args.width = 64;
    args.height = 32;
    args.checkerSize = 12.0;
    args.checkerColorA = Color(0.2, 0.2, 0.2, 1.0);
    args.checkerColorB = Color(0.8, 0.8, 0.8, 1.0);
    args.elements = elements.empty() ? nullptr : elements.data();
    args.elementCount = elements.size();
    return args;
}

// Gives the refusal text in the same sanitized form as Keyed, so the two can be compared directly.
std::wstring RefusalOf(const OrvexRuntimeDesignerRenderStateUpdateArgs& args)
{
    return SanitizeUserVisibleRuntimeText(ToDesignerRenderStateUpdate(args).refusal.message);
}

TEST(DesignerRenderStateConversion, TheHeaderIsCheckedThenClamped)
{
    // Finite values out of range are pulled to the nearest limit instead of refused: the checker
    // size 0.5 becomes 1, and the colour parts -0.2 and 1.7 become 0 and 1, while 0.5 stays.
    OrvexRuntimeDesignerRenderStateUpdateArgs args = Update({});
    args.checkerSize = 0.5;
    args.checkerColorA = Color(-0.2, 1.7, 0.5, 1.0);
    DesignerRenderStateUpdate update = ToDesignerRenderStateUpdate(args);
    ASSERT_TRUE(update.refusal.Succeeded()) << update.refusal.message;
    EXPECT_DOUBLE_EQ(update.state.guideSize, 1.0);
    EXPECT_DOUBLE_EQ(update.state.firstGuideColor[0], 0.0);
    EXPECT_DOUBLE_EQ(update.state.firstGuideColor[1], 1.0);
    EXPECT_DOUBLE_EQ(update.state.firstGuideColor[2], 0.5);
    EXPECT_TRUE(update.state.valid);
    EXPECT_EQ(update.state.documentRevision, 7u);
    // The single width and height of the record size both the canvas and the surface; one
    // dimension of each is checked here.
    EXPECT_EQ(update.state.canvasWidth, 64u);
    EXPECT_EQ(update.state.surfaceHeight, 32u);
    // Update sets no frame rate, frame type, white level or resize policy. The conversion supplies
    // these fixed values.
    EXPECT_EQ(update.state.frameRateNumerator, 60u);
    EXPECT_EQ(update.state.frameType, L"Progressive");
    EXPECT_EQ(update.state.sdrWhiteLevelNits, 80u);
    EXPECT_EQ(update.state.resizePolicy, 4);
    EXPECT_TRUE(update.state.elements.empty());
    // The upper end of the same clamp: 1000 becomes 256.
    args.checkerSize = 1000.0;
    EXPECT_DOUBLE_EQ(ToDesignerRenderStateUpdate(args).state.guideSize, 256.0);

    // The faults in the table below share one message, whether they lie in a number, the canvas
    // size or the element count.
    const std::wstring dimensions = Keyed(L"native.9419bfbb83032c2f");
    struct Case
    {
        const char* name;
        void (*spoil)(OrvexRuntimeDesignerRenderStateUpdateArgs&);
    };
    // Clamping cannot repair NaN or infinity, so these are refused. In the row with missing
    // elements the count is 1 while the pointer stays null, which must be caught before an element
    // is read.
    const Case cases[] = {
        {"NaN checker size", [](OrvexRuntimeDesignerRenderStateUpdateArgs& a) { a.checkerSize = kNan; }},
        {"infinite colour", [](OrvexRuntimeDesignerRenderStateUpdateArgs& a) { a.checkerColorB.blue = kInfinity; }},
        {"width 0", [](OrvexRuntimeDesignerRenderStateUpdateArgs& a) { a.width = 0; }},
        {"height 16385", [](OrvexRuntimeDesignerRenderStateUpdateArgs& a) { a.height = 16385; }},
        {"elements missing", [](OrvexRuntimeDesignerRenderStateUpdateArgs& a) { a.elementCount = 1; }},
        {"262,145 elements", [](OrvexRuntimeDesignerRenderStateUpdateArgs& a) { a.elementCount = 262145; }},
    };
    for (const Case& c : cases)
    {
        // A fresh record for each row keeps one fault from hiding the next.
        OrvexRuntimeDesignerRenderStateUpdateArgs spoiled = Update({});
        c.spoil(spoiled);
        EXPECT_EQ(RefusalOf(spoiled), dimensions) << c.name;
    }
    args = Update({});
    // An empty designer id and an unknown operation share a second message, different from the one
    // for the header's numbers.
    args.designerId = View(u"");
    EXPECT_EQ(RefusalOf(args), Keyed(L"native.ef50a7247683e9fa"));
    args = Update({});
    args.operation = 2;
    EXPECT_EQ(RefusalOf(args), Keyed(L"native.ef50a7247683e9fa"));
}

TEST(DesignerRenderStateConversion, ARemoveCarriesNothingElse)
{
    OrvexRuntimeDesignerRenderStateUpdateArgs args{};
    args.size = sizeof(args);
    args.designerId = View(kDesigner);
    args.operation = ORVEX_RUNTIME_DESIGNER_REMOVE;
    DesignerRenderStateUpdate update = ToDesignerRenderStateUpdate(args);
    EXPECT_TRUE(update.remove);
    EXPECT_TRUE(update.refusal.Succeeded());
    // A remove names the designer and nothing more. A width of 1, harmless in an update, makes it
    // a contradictory request that is refused.
    args.width = 1;
    EXPECT_EQ(RefusalOf(args), Keyed(L"native.1e6cd862c611fcd1"));
}

TEST(DesignerRenderStateConversion, ElementsAreConvertedInOrder)
{
    const std::u16string text = u"Note";
    const std::u16string font = u"DejaVu Sans";
    // The kinds 4, 6 and 5 are deliberately not in numeric order, so the positions checked below
    // show that the conversion keeps the given order, which no sorting by kind may change.
    std::vector<OrvexRuntimeDesignerElementView> elements{Element(4), Element(6), Element(5)};
    elements[0].text = View(text);
    elements[0].fontFamily = View(font);
    // The style is a set of bits. With 1 | 4 = 5, bit 1 gives Italic and bit 4 arrives as the
    // value 2 in textDecorations.
    elements[0].fontStyle = 1 | 4;
    // The weights 900 here and 100 on the next element are the ends of the accepted range; 901 and
    // 99 are refused in the test after this one.
    elements[0].fontWeight = 900;
    // Opacity is clamped like the header's colours, so 3.0 becomes 1.0 rather than a refusal.
    elements[0].opacity = 3.0;
    elements[0].strokeStyle = 1;
    elements[0].flag2 = 1;
    elements[1].visible = 0;
    elements[1].fontWeight = 100;
    // The element keeps only a pointer to this array, so it must live until the conversion has
    // run.
    const OrvexRuntimeDesignerImageEffectView effects[] = {Effect(3), Effect(12)};
    elements[2].imagePath = View(kImagePath);
    elements[2].imageEffects = effects;
    elements[2].imageEffectCount = 2;
    const DesignerRenderStateUpdate update = ToDesignerRenderStateUpdate(Update(elements));
    ASSERT_TRUE(update.refusal.Succeeded()) << update.refusal.message;
    ASSERT_EQ(update.state.elements.size(), 3u);
    const Graphics::MotionDesignerRenderElement& note = update.state.elements[0];
    EXPECT_EQ(note.kind, 4);
    EXPECT_EQ(note.elementKind, L"Text");
    EXPECT_EQ(note.text, L"Note");
    EXPECT_EQ(note.fontFamily, L"DejaVu Sans");
    EXPECT_EQ(note.fontStyle, L"Italic");
    EXPECT_EQ(note.textDecorations, 2u);
    EXPECT_EQ(note.fontWeight, 900);
    EXPECT_DOUBLE_EQ(note.opacity, 1.0);
    EXPECT_EQ(note.strokeStyle, L"Dash");
    EXPECT_TRUE(note.locked);
    EXPECT_FALSE(note.selected);
    // Kind 6 is the renderer's empty element.
    EXPECT_EQ(update.state.elements[1].kind, 7);
    EXPECT_EQ(update.state.elements[1].elementKind, L"Empty");
    // A hidden element stays in the list with visible off. Dropping it would shift the positions
    // of those behind it.
    EXPECT_FALSE(update.state.elements[1].visible);
    EXPECT_EQ(update.state.elements[1].fontStyle, L"Normal");
    ASSERT_EQ(update.state.elements[2].imageEffects.size(), 2u);
    EXPECT_EQ(update.state.elements[2].imageEffects[1].kind, 12u);
    EXPECT_EQ(update.state.elements[2].imagePath, L"/tmp/base.png");
}

TEST(DesignerRenderStateConversion, TheFirstRefusedElementOrEffectRefusesTheUpdate)
{
    const OrvexRuntimeDesignerImageEffectView one[] = {Effect(1)};
    struct Case
    {
        const char* name;
        void (*spoil)(OrvexRuntimeDesignerElementView&);
        const wchar_t* key;
    };
    // Faults in an element's values share one key, while an unknown kind has a key of its own. The
    // last two rows bracket the kinds: 0 and 9 are both outside the range.
    const Case cases[] = {
        {"weight 99", [](OrvexRuntimeDesignerElementView& e) { e.fontWeight = 99; }, L"native.939f7670d277fe16"},
        {"weight 901", [](OrvexRuntimeDesignerElementView& e) { e.fontWeight = 901; }, L"native.939f7670d277fe16"},
        {"style 8", [](OrvexRuntimeDesignerElementView& e) { e.fontStyle = 8; }, L"native.939f7670d277fe16"},
        {"flag 2", [](OrvexRuntimeDesignerElementView& e) { e.flag3 = 2; }, L"native.939f7670d277fe16"},
        {"zero width", [](OrvexRuntimeDesignerElementView& e) { e.width = 0.0; }, L"native.939f7670d277fe16"},
        {"NaN opacity", [](OrvexRuntimeDesignerElementView& e) { e.opacity = kNan; }, L"native.939f7670d277fe16"},
        {"negative stroke", [](OrvexRuntimeDesignerElementView& e) { e.strokeWidth = -1.0; },
         L"native.939f7670d277fe16"},
        {"infinite fill", [](OrvexRuntimeDesignerElementView& e) { e.fillColor.alpha = kInfinity; },
         L"native.939f7670d277fe16"},
        {"65 effects", [](OrvexRuntimeDesignerElementView& e) { e.imageEffectCount = 65; }, L"native.939f7670d277fe16"},
        {"kind 9", [](OrvexRuntimeDesignerElementView& e) { e.kind = 9; }, L"native.6fc43a6e72d2859a"},
        {"kind 0", [](OrvexRuntimeDesignerElementView& e) { e.kind = 0; }, L"native.6fc43a6e72d2859a"},
    };
    for (const Case& c : cases)
    {
        // The first element is valid and only the second is spoiled. The converted state must
        // still be empty, so an update is taken whole or not at all.
        std::vector<OrvexRuntimeDesignerElementView> elements{Element(1), Element(1)};
        c.spoil(elements[1]);
        EXPECT_EQ(RefusalOf(Update(elements)), Keyed(c.key)) << c.name;
        EXPECT_TRUE(ToDesignerRenderStateUpdate(Update(elements)).state.elements.empty()) << c.name;
    }

    // The kind is checked before the image-element rule.
    std::vector<OrvexRuntimeDesignerElementView> elements{Element(9)};
    // The effect sits on an element of unknown kind, which breaks two rules at once. The message
    // for the kind must win.
    elements[0].imageEffects = one;
    elements[0].imageEffectCount = 1;
    EXPECT_EQ(RefusalOf(Update(elements)), Keyed(L"native.6fc43a6e72d2859a"));
    // Effects belong to image elements only. Kind 1 may not carry any, and kind 5 may do so only
    // with an image path; both faults give the same message, and the path set below resolves the
    // second.
    elements[0].kind = 1;
    EXPECT_EQ(RefusalOf(Update(elements)), Keyed(L"native.a0f3adbd33a0ee0e"));
    elements[0].kind = 5;
    EXPECT_EQ(RefusalOf(Update(elements)), Keyed(L"native.a0f3adbd33a0ee0e"));
    elements[0].imagePath = View(kImagePath);
    EXPECT_TRUE(ToDesignerRenderStateUpdate(Update(elements)).refusal.Succeeded());

    struct EffectCase
    {
        const char* name;
        void (*spoil)(OrvexRuntimeDesignerImageEffectView&);
        const wchar_t* key;
    };
    // An effect is checked for its record size and reserved field, then for its kind, where 13 is
    // one past the highest used here, and for finite parameters. Index 15 shows that the check
    // reaches that far into the array.
    const EffectCase effectCases[] = {
        {"size", [](OrvexRuntimeDesignerImageEffectView& e) { e.size = 136; }, L"native.fef090d64b7cd1e2"},
        {"reserved", [](OrvexRuntimeDesignerImageEffectView& e) { e.reserved = 1; }, L"native.fef090d64b7cd1e2"},
        {"kind 13", [](OrvexRuntimeDesignerImageEffectView& e) { e.kind = 13; }, L"native.40d79116c3448cfb"},
        {"NaN value", [](OrvexRuntimeDesignerImageEffectView& e) { e.parameters[15] = kNan; },
         L"native.4147779ed34081e7"},
    };
    for (const EffectCase& c : effectCases)
    {
        // The element is still the valid image from above, so the spoiled effect is the only
        // possible cause of the refusal. Its pointer is set again in each round because this array
        // ends with the round.
        OrvexRuntimeDesignerImageEffectView spoiled[] = {Effect(1)};
        c.spoil(spoiled[0]);
        elements[0].imageEffects = spoiled;
        EXPECT_EQ(RefusalOf(Update(elements)), Keyed(c.key)) << c.name;
    }
}

TEST(DesignerRenderStateConversion, AnUpdateCarriesAtMostAQuarterMillionEffectsInAll)
{
    // 4,097 image elements with 64 effects each: one effect over the bound. Each element
    // is valid on its own; the total is refused before anything is converted.
    const std::vector<OrvexRuntimeDesignerImageEffectView> effects(64, Effect(2));
    OrvexRuntimeDesignerElementView image = Element(5);
    image.imagePath = View(kImagePath);
    image.imageEffects = effects.data();
    image.imageEffectCount = 64;
    // 4096 elements with 64 effects make 262,144, exactly the bound, and are accepted.
    std::vector<OrvexRuntimeDesignerElementView> elements(4096, image);
    EXPECT_TRUE(ToDesignerRenderStateUpdate(Update(elements)).refusal.Succeeded());
    OrvexRuntimeDesignerElementView oneMore = image;
    // One more element with a single effect brings the total to 262,145. The refusal uses the
    // header's message because the fault lies in the update as a whole, not in that element.
    oneMore.imageEffectCount = 1;
    elements.push_back(oneMore);
    EXPECT_EQ(RefusalOf(Update(elements)), Keyed(L"native.9419bfbb83032c2f"));
    // An element refused on its own further down does not hide the total.
    elements.push_back(Element(9));
    EXPECT_EQ(RefusalOf(Update(elements)), Keyed(L"native.9419bfbb83032c2f"));
}

// Runs the exports on a real session with core and graphics. Export sends one request and returns
// its outcome; ExportOnceStored repeats it, since a published canvas is not available at once.
class DesignerExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = std::make_shared<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        // Without a graphics session the tests cannot run, so setup stops here and shows the
        // startup message as the reason.
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;
        std::uint64_t token = 0;
        // The creation slot is reserved first, and its token is then handed to the call that
        // registers the session under a handle.
        ASSERT_EQ(ReserveRuntimeCreation(token).code, RuntimeCode::Success);
        RuntimeHandle handle;
        ASSERT_EQ(CreateRuntimeHandle(session_, handle, token).code, RuntimeCode::Success);
        runtime_ = ToAbiHandle(handle);
    }

    void TearDown() override
    {
        RuntimeHandle handle = FromAbiHandle(runtime_);
        // The fixture gives up its own reference before the handle is destroyed, so it does not
        // keep the session alive during the drain.
        session_.reset();
        // The id is 0 when setup stopped before a handle existed, and then there is nothing to
        // destroy. Otherwise the drain waits for the session to finish retiring, so it does not
        // run on into the next test.
        if (handle.id != 0)
        {
            DestroyRuntimeHandle(handle);
            EXPECT_EQ(DrainRetiringRuntime(DrainWithoutLimit).code, RuntimeCode::Success);
        }
    }

    Outcome Export(const std::u16string& documentId, const std::filesystem::path& file, std::uint32_t width,
                   std::uint32_t height)
    {
        const std::string narrow = file.string();
        // The record takes the path as a bare pointer to a terminated text, so this string must
        // stay alive until the export returns.
        const std::u16string path(narrow.begin(), narrow.end());
        OrvexRuntimeDesignerImageExportArgs args{};
        args.size = sizeof(args);
        args.documentId = View(documentId);
        args.outputPath = path.c_str();
        args.width = width;
        args.height = height;
        return Take(orvex_runtime_graphics_export_designer_image(runtime_, &args));
    }

    // The update reaches the render thread on its own time: the export is tried until it
    // finds the canvas.
    Outcome ExportOnceStored(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height)
    {
        // The steady clock keeps the limit at 30 seconds even if the system time is changed
        // meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        Outcome outcome = Export(kDesigner, file, width, height);
        // Each failure is retried, whatever its code, so a lasting refusal is reported only after
        // the full time, with the outcome of the last attempt.
        while (outcome.code != 0 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            outcome = Export(kDesigner, file, width, height);
        }
        return outcome;
    }

    // Members are destroyed in reverse order, so the folder with the session's database is
    // declared first and goes last.
    Orvex::Tests::TemporaryFolder folder_;
    std::shared_ptr<ApplicationSession> session_;
    OrvexRuntimeHandle runtime_{};
};

TEST_F(DesignerExports, RecordsOutOfContractAreRefusedBeforeTheHandle)
{
    // The handle is empty, so both calls would fail in any case. That the message is about the
    // record proves the record is checked before the handle.
    const OrvexRuntimeHandle none{};
    OrvexRuntimeDesignerRenderStateUpdateArgs update = Update({});
    update.size = 136;
    Outcome outcome = Take(orvex_runtime_graphics_update_designer_render_state(none, &update));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, SanitizeUserVisibleRuntimeText(
                                   L"Designer render-state arguments did not match the native ABI contract."));
    // The output path stays null here, and that is enough to break the contract even with a
    // correct size and a document id.
    OrvexRuntimeDesignerImageExportArgs exportArgs{};
    exportArgs.size = sizeof(exportArgs);
    exportArgs.documentId = View(kDesigner);
    outcome = Take(orvex_runtime_graphics_export_designer_image(none, &exportArgs));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, SanitizeUserVisibleRuntimeText(
                                   L"Designer image export arguments did not match the native ABI contract."));
}

TEST_F(DesignerExports, APublishedCanvasIsExportedAsAPngOfThatCanvas)
{
    // One opaque blue rectangle over the whole canvas.
    std::vector<OrvexRuntimeDesignerElementView> elements{Element(1)};
    // Fill and stroke are the same blue, so an outline, if drawn, cannot change the pixels at the
    // edge that are checked below.
    elements[0].width = 64.0;
    elements[0].height = 32.0;
    elements[0].fillColor = Color(0.0, 0.0, 1.0, 1.0);
    elements[0].strokeColor = Color(0.0, 0.0, 1.0, 1.0);
    const OrvexRuntimeDesignerRenderStateUpdateArgs args = Update(elements);
    Outcome outcome = Take(orvex_runtime_graphics_update_designer_render_state(runtime_, &args));
    ASSERT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << outcome.message;

    // The folder "made" does not exist yet; the test leaves its creation to the export.
    const std::filesystem::path file = folder_.Path() / "made" / "canvas.png";
    outcome = ExportOnceStored(file, 64, 32);
    ASSERT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << outcome.message;
    std::ifstream stream(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // The file is read back and decoded rather than compared byte for byte, so the test does not
    // depend on how the PNG was compressed.
    const auto decoded = Graphics::ImageDecoding::DecodeFrame(bytes, 0, 16384);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 64u);
    EXPECT_EQ(decoded->height, 32u);
    // Samples the first pixel, one in the middle at row 16 and column 32 (index 64 * 16 + 32 =
    // 1056), and the last at index 2047.
    for (const std::size_t pixel : {std::size_t{0}, std::size_t{64 * 16 + 32}, std::size_t{64 * 32 - 1}})
    {
        // Each pixel takes four bytes in the order blue, green, red, alpha, so opaque blue reads
        // 255, 0, 0, 255. One step of rounding is allowed per channel.
        const std::uint8_t* bgra = decoded->bgra.data() + pixel * 4;
        EXPECT_GE(bgra[0], 254) << pixel;
        EXPECT_LE(bgra[1], 1) << pixel;
        EXPECT_LE(bgra[2], 1) << pixel;
        EXPECT_GE(bgra[3], 254) << pixel;
    }
    // Nothing but the file is left in its folder.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(file.parent_path()), std::filesystem::directory_iterator()),
        1);

    // A folder is no file name; a removed canvas exports nothing.
    outcome = Export(kDesigner, file.parent_path(), 64, 32);
    EXPECT_EQ(outcome.message, Keyed(L"native.cf76dba7bfe2d8b5"));
    OrvexRuntimeDesignerRenderStateUpdateArgs remove{};
    remove.size = sizeof(remove);
    remove.designerId = View(kDesigner);
    remove.operation = ORVEX_RUNTIME_DESIGNER_REMOVE;
    ASSERT_EQ(Take(orvex_runtime_graphics_update_designer_render_state(runtime_, &remove)).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The removal also reaches the render thread later, so exports may still succeed for a while.
    // The loop ends with the first failure or after 30 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Export(kDesigner, folder_.Path() / "after.png", 64, 32).code == 0 &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asked once more after the loop, which tells a removed canvas from a loop that merely ran out
    // of time.
    EXPECT_NE(Export(kDesigner, folder_.Path() / "after.png", 64, 32).code, 0u);
}

TEST_F(DesignerExports, TheExportRequestIsChecked)
{
    const std::filesystem::path file = folder_.Path() / "x.png";
    // One fault in each row: an empty document id, a width of 0 and a height of 16385, one past
    // the limit that the conversion test uses as well.
    for (const auto& [id, width, height] :
         {std::tuple{std::u16string(), 64u, 32u}, std::tuple{kDesigner, 0u, 32u}, std::tuple{kDesigner, 64u, 16385u}})
    {
        const Outcome outcome = Export(id, file, width, height);
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, Keyed(L"native.af93f2935e1e8d34"));
    }
    // A canvas never published: the graphics session's refusal.
    EXPECT_EQ(Export(u"never", file, 64, 32).code, ORVEX_RUNTIME_STATUS_FAILED);
    // None of the refused requests may leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
