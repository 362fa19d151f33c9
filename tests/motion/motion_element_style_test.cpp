/*
 * Saves the look of one element to a package file with command 81 and applies such a file to
 * another element with command 82. The fixture loads a hand-built document with fixed ids, so a
 * test can tell a kept effect from a newly made one. Saved files are read back as ordinary
 * document packages, and applied styles are checked in the session's snapshot. A style has to be
 * saved before it can be applied, so the applying tests begin with a save from the rectangle.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;
using Key = M::MotionTemplateElementPropertyKey;

// Builds a node without a session, so the defaults and the geometry are filled in here. Both calls
// get the same 300 x 100, which keeps the size in the properties in line with the size on the
// node.
M::MotionTemplateDocumentNodeRecord Element(std::wstring id, std::wstring kind)
{
    M::MotionTemplateDocumentNodeRecord node;
    node.Id = std::move(id);
    node.ParentId = L"layer-1";
    node.Kind = M::MotionTemplateDocumentNodeKind::Element;
    node.ElementKind = kind;
    node.Name = kind;
    node.Visible = true;
    node.Properties = M::DefaultElementProperties(kind, 300, 100);
    M::ApplyDesignerGeometryToNode(node, 10, 20, 300, 100);
    return node;
}

// The order is part of the name, as in "Glow 1". It counts from 0 within one element, not across
// the document.
M::MotionTemplateDocumentEffectRecord Effect(std::wstring id, std::wstring node, std::wstring kind, std::uint32_t order)
{
    M::MotionTemplateDocumentEffectRecord effect;
    effect.Id = std::move(id);
    effect.NodeId = std::move(node);
    effect.Kind = kind;
    effect.Name = kind + L" " + std::to_wstring(order);
    effect.Order = order;
    effect.Enabled = true;
    return effect;
}

// A red half-transparent rectangle with a shadow, a glow and a gradient, and a text
// with a shadow and a crop.
M::MotionTemplateDocumentSnapshot StyledDocument()
{
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    M::MotionTemplateDocumentNodeRecord rectangle = Element(L"rect", L"Rectangle");
    // Replaces the default fill, so a test that finds this colour on another element knows it came
    // from the style.
    M::UpsertElementProperty(rectangle.Properties, M::ElementTextProperty(Key::Fill, L"#FFFF0000"));
    M::UpsertElementProperty(rectangle.Properties, M::ElementNumberProperty(Key::OpacityPercent, 40));
    document.Nodes.push_back(rectangle);
    M::MotionTemplateDocumentNodeRecord text = Element(L"text", L"Text");
    // A value that only the text carries, used to show that applying a rectangle's style leaves it
    // alone.
    M::UpsertElementProperty(text.Properties, M::ElementTextProperty(Key::Font, L"Serif Display"));
    text.ZIndex = 1;
    document.Nodes.push_back(text);
    // Both elements own a shadow and a crop, but only the rectangle has a glow and a gradient.
    // Applying the rectangle's style to the text thus meets a kind to match, one to add, one to
    // refuse and one to leave.
    document.Effects = {Effect(L"fx-r-shadow", L"rect", L"Shadow", 0),     Effect(L"fx-r-glow", L"rect", L"Glow", 1),
                        Effect(L"fx-r-gradient", L"rect", L"Gradient", 2), Effect(L"fx-r-crop", L"rect", L"Crop", 3),
                        Effect(L"fx-t-shadow", L"text", L"Shadow", 0),     Effect(L"fx-t-crop", L"text", L"Crop", 1)};
    return document;
}

class MotionCommandElementStyle : public testing::Test
{
protected:
    MotionCommandElementStyle()
    {
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        M::MotionSessionConfig config;
        // Supplies a valid flat PNG in place of a real rendering. Four bytes are used per pixel,
        // so a 640 x 360 preview takes 921600 bytes with rows of 2560. The width is widened first
        // so that the product is computed in size_t.
        config.PreviewRenderer = [](const M::MotionTemplateDocumentSnapshot&, std::uint32_t width, std::uint32_t height,
                                    std::vector<std::uint8_t>& png)
        {
            std::vector<std::byte> pixels(std::size_t{width} * height * 4, std::byte{0x30});
            std::vector<std::byte> encoded;
            Native::Core::Image::EncodeBgra8(pixels, width, height, width * 4, encoded);
            // The encoder writes std::byte and the callback wants std::uint8_t, hence the casts.
            // The bytes are copied, so the local buffer may go away on return.
            png.assign(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                       reinterpret_cast<const std::uint8_t*>(encoded.data()) + encoded.size());
            return M::OkMotionResult();
        };
        session_ = std::make_unique<M::MotionSession>(config, nullptr, nullptr);
        // EXPECT is used because a fatal ASSERT cannot return from a constructor.
        EXPECT_FALSE(session_->AdoptReadDocument(StyledDocument(), {}).Failed());
    }

    // The element goes in TargetId and the file in Argument, for saving and applying alike.
    M::MotionResult Run(M::MotionTemplateDocumentCommandKind kind, std::wstring target,
                        const std::filesystem::path& path)
    {
        M::MotionTemplateDocumentCommand command;
        command.Kind = kind;
        command.TargetId = std::move(target);
        command.Argument = path.wstring();
        return session_->ExecuteDocumentCommand(command);
    }
    M::MotionTemplateDocumentSnapshot Document() const { return session_->DocumentSnapshot(); }
    std::vector<M::MotionTemplateDocumentEffectRecord> EffectsOf(const std::wstring& node) const
    {
        std::vector<M::MotionTemplateDocumentEffectRecord> effects;
        // The loop's range is a member of a returned temporary; binding it keeps the whole
        // snapshot alive until the loop ends.
        for (const auto& effect : Document().Effects)
        {
            if (effect.NodeId == node)
                effects.push_back(effect);
        }
        // Sorted by Order, so an index into the result can be compared with the effect's position.
        std::sort(effects.begin(), effects.end(), [](const auto& l, const auto& r) { return l.Order < r.Order; });
        return effects;
    }
    std::filesystem::path Style(const char* name) const { return folder_.Path() / name; }

    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    std::unique_ptr<M::MotionSession> session_;
};

TEST_F(MotionCommandElementStyle, AStyleFileIsAnAbsolutePackagePath)
{
    // A relative path, a wrong extension, a right extension followed by another, and an empty
    // path. None of these files exists, so applying is refused for the path itself.
    for (const std::filesystem::path& path : {std::filesystem::path("Bold.orvextemplet"), Style("Bold.style"),
                                              Style("Bold.orvextemplet.tmp"), std::filesystem::path()})
    {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(Run(81, L"rect", path).MessageKey, L"motion.style.path");
        EXPECT_EQ(Run(82, L"rect", path).MessageKey, L"motion.style.path");
    }
    // The extension is compared without regard to case.
    EXPECT_FALSE(Run(81, L"rect", Style("Bold.ORVEXTEMPLET")).Failed());
}

TEST_F(MotionCommandElementStyle, SavingWritesTheElementAloneAndLeavesTheDocument)
{
    const M::MotionTemplateDocumentSnapshot before = Document();
    // All three names must give the title "Bold": the package extension is dropped, and then a
    // ".style" ending in either case.
    for (const char* file : {"Bold.style.orvextemplet", "Bold.orvextemplet", "Bold.STYLE.orvextemplet"})
    {
        SCOPED_TRACE(file);
        ASSERT_FALSE(Run(81, L"rect", Style(file)).Failed());
        M::MotionTemplateDocumentSnapshot style;
        ASSERT_FALSE(M::MotionSession::ReadDocumentPackageSnapshot(Style(file), style).Failed());
        EXPECT_EQ(style.Title, L"Bold");
        EXPECT_EQ(style.Width, 640u);
        EXPECT_EQ(style.Height, 360u);
        // One layer named "Style" and the element in it; the text of the source document is left
        // out.
        ASSERT_EQ(style.Nodes.size(), 2u);
        EXPECT_EQ(style.Nodes[0].Name, L"Style");
        const M::MotionTemplateDocumentNodeRecord& element = style.Nodes[1];
        EXPECT_EQ(element.ElementKind, L"Rectangle");
        // The element is laid out anew instead of keeping X 10 and width 300. At 480 wide on a 640
        // canvas, X 80 leaves 80 on both sides.
        EXPECT_DOUBLE_EQ(element.X, 80);
        EXPECT_DOUBLE_EQ(element.Width, 480);
        EXPECT_EQ(M::ElementTextOr(element, Key::Fill, L""), L"#FFFF0000");
        EXPECT_DOUBLE_EQ(M::ElementNumberOr(element, Key::OpacityPercent, 0), 40);
        // Appearance effects travel with the style; the crop stays with the element.
        std::vector<std::wstring> kinds;
        for (const auto& effect : style.Effects)
            kinds.push_back(effect.Kind);
        EXPECT_EQ(kinds, (std::vector<std::wstring>{L"Shadow", L"Glow", L"Gradient"}));
    }
    const M::MotionTemplateDocumentSnapshot after = Document();
    // Three saves have run by now, and the revision, the unsaved flag and the undo depth still
    // show none of them.
    EXPECT_EQ(after.Revision, before.Revision);
    EXPECT_EQ(after.HasUnsavedChanges, before.HasUnsavedChanges);
    EXPECT_EQ(session_->DiagnosticsSnapshot().UndoDepth, 0u);

    // A layer and an empty target are both refused, and the refused save leaves no file behind.
    EXPECT_EQ(Run(81, L"layer-1", Style("Layer.orvextemplet")).MessageKey, L"motion.style.target");
    EXPECT_EQ(Run(81, L"", Style("None.orvextemplet")).MessageKey, L"motion.style.target");
    EXPECT_FALSE(std::filesystem::exists(Style("Layer.orvextemplet")));
    // A locked element's style can still be saved.
    ASSERT_FALSE(session_->ToggleDocumentNodeLock(L"rect").Failed());
    EXPECT_FALSE(Run(81, L"rect", Style("Locked.orvextemplet")).Failed());
}

TEST_F(MotionCommandElementStyle, ApplyingCopiesWhatTheTargetAcceptsAndKeepsEffectIdsOfTheSameKind)
{
    ASSERT_FALSE(Run(81, L"rect", Style("Red.orvextemplet")).Failed());
    ASSERT_FALSE(Run(82, L"text", Style("Red.orvextemplet")).Failed());
    const M::MotionTemplateDocumentSnapshot document = Document();
    const M::MotionTemplateDocumentNodeRecord& text = *M::FindDocumentNode(document, L"text");
    EXPECT_EQ(M::ElementTextOr(text, Key::Fill, L""), L"#FFFF0000");
    EXPECT_DOUBLE_EQ(M::ElementNumberOr(text, Key::OpacityPercent, 0), 40);
    // The rectangle has no font, so the text keeps its own; geometry is no style.
    EXPECT_EQ(M::ElementTextOr(text, Key::Font, L""), L"Serif Display");
    EXPECT_DOUBLE_EQ(text.X, 10);
    EXPECT_DOUBLE_EQ(text.Width, 300);

    const std::vector<M::MotionTemplateDocumentEffectRecord> effects = EffectsOf(L"text");
    std::vector<std::wstring> kinds;
    for (const auto& effect : effects)
        kinds.push_back(effect.Kind);
    // No gradient on a text; the crop is no appearance effect and stays.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), L"Gradient"), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), L"Crop"), 1);
    // Returns a copy of the first effect of a kind. The kind has to be present, since the end
    // iterator is not checked.
    const auto find = [&](const wchar_t* kind)
    { return *std::find_if(effects.begin(), effects.end(), [&](const auto& e) { return e.Kind == kind; }); };
    // The text starts with a shadow and a crop. The style brings a shadow, a glow and a gradient;
    // the shadow takes the existing place, the glow is added and the gradient is dropped, which
    // makes three.
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(find(L"Shadow").Id, L"fx-t-shadow");
    EXPECT_EQ(find(L"Crop").Id, L"fx-t-crop");
    // The added glow gets an id of its own, as reusing the rectangle's would put the same id twice
    // into one document.
    EXPECT_NE(find(L"Glow").Id, L"fx-r-glow");
    // Positions run 0, 1, 2 without a gap after the merge.
    for (std::size_t index = 0; index < effects.size(); ++index)
        EXPECT_EQ(effects[index].Order, index);
    EXPECT_TRUE(Document().HasUnsavedChanges);
    // Fill, opacity and effects are undone together, as a single step.
    EXPECT_EQ(session_->DiagnosticsSnapshot().UndoDepth, 1u);

    // A rectangle accepts the gradient.
    ASSERT_FALSE(session_->AdoptReadDocument(StyledDocument(), {}).Failed());
    ASSERT_FALSE(Run(82, L"rect", Style("Red.orvextemplet")).Failed());
    std::vector<std::wstring> rectangleKinds;
    for (const auto& effect : EffectsOf(L"rect"))
        rectangleKinds.push_back(effect.Kind);
    // The rectangle already had a gradient and the style brings one too. A count of 1 shows that
    // the kinds are matched and not piled up.
    EXPECT_EQ(std::count(rectangleKinds.begin(), rectangleKinds.end(), L"Gradient"), 1);
}

TEST_F(MotionCommandElementStyle, ApplyingRefusesLockedTargetsAndFilesThatAreNoStyle)
{
    ASSERT_FALSE(Run(81, L"rect", Style("Red.orvextemplet")).Failed());
    // The lock is on the layer, so the text is refused because of its parent.
    ASSERT_FALSE(session_->ToggleDocumentNodeLock(L"layer-1").Failed());
    // Taken after locking, so that only the two refused applies could change the revision or the
    // effects.
    const M::MotionTemplateDocumentSnapshot before = Document();
    EXPECT_EQ(Run(82, L"text", Style("Red.orvextemplet")).MessageKey, L"motion.style.target");
    EXPECT_EQ(Run(82, L"layer-1", Style("Red.orvextemplet")).MessageKey, L"motion.style.target");
    EXPECT_EQ(Document().Revision, before.Revision);
    EXPECT_EQ(Document().Effects.size(), before.Effects.size());

    // A whole template (two elements) is no style.
    ASSERT_FALSE(session_->SaveDocumentPackage(Style("Whole.orvextemplet"), L"Whole").Failed());
    const M::MotionResult invalid = Run(82, L"text", Style("Whole.orvextemplet"));
    EXPECT_EQ(invalid.Code, M::MotionErrorCode::UnsupportedContent);
    EXPECT_EQ(invalid.MessageKey, L"motion.style.invalid");
    // Only the failure matters for an absent file; no particular message key is required.
    EXPECT_TRUE(Run(82, L"text", Style("Missing.orvextemplet")).Failed());
}

} // namespace
} // namespace Orvex::Tests
