/*
 * Checks the complete built-in template catalog in two ways. The first test has a session write
 * every definition as a package into a temporary library, opens each package again and compares
 * the document read with the one built in memory, then runs a second session that must leave
 * everything untouched. The second test writes nothing and checks the numbering, nesting, bounds
 * and naming rules that hold across all families. The fixture redirects the data folder and clears
 * the catalog override before and after each test. SameValue and SamePicture define which
 * differences between a built and a read value are acceptable; most other values are compared
 * exactly.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/BuiltInMotionTemplates.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;

// Casts character by character, so it suits ASCII only. Besides labelling failures it feeds the
// number parser in SameValue, where digits, signs and points are plain ASCII.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Builds the definitions in memory without a session. Passing the same settings as the
// synchronisation gives the expected side of the comparison.
BuiltInCatalog BuiltFamilies(const M::MotionTemplateAuthoringRenderSettings& settings)
{
    return M::Templates::BuildBuiltInMotionTemplateCatalog(settings);
}

// The program's own built-in catalog over a temporary library.
class BuiltInTemplateStructure : public ::testing::Test
{
protected:
    BuiltInTemplateStructure()
    {
        // Has to happen before a test creates its session or asks for the library root, so that
        // the packages land in the temporary folder and not in the user's data folder.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        M::Templates::SetBuiltInMotionTemplateCatalogForTesting({});
    }
    // Clears the override again so that tests running later in the same process do not inherit one
    // from here.
    ~BuiltInTemplateStructure() override { M::Templates::SetBuiltInMotionTemplateCatalogForTesting({}); }

    // Declared before environment_ on purpose of lifetime: members are destroyed in reverse, so
    // the environment scope ends while the folder still exists.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
};

// Equal texts, the same option spelt with or without blanks ("BottomLeft" reads back as
// the vocabulary's "Bottom Left"), or texts of the same finite number.
bool SameValue(const std::wstring& read, const std::wstring& built)
{
    // Takes its argument by value, so removing the blanks changes a copy and the strings under
    // comparison stay as they are.
    const auto unspaced = [](std::wstring text)
    {
        std::erase(text, L' ');
        return text;
    };
    if (read == built || unspaced(read) == unspaced(built))
    {
        return true;
    }
    const auto number = [](const std::wstring& text, double& value)
    {
        const std::string narrow = Narrow(text);
        const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
        // The parse must use up the whole text: 22.000000 and 22 both give 22, whereas 22px stops
        // early and is rejected. Empty text is never a number.
        return !narrow.empty() && error == std::errc() && end == narrow.data() + narrow.size();
    };
    double a = 0;
    double b = 0;
    // Compares the parsed values exactly, with no tolerance. The second text is parsed only if the
    // first was a number.
    return number(read, a) && number(built, b) && a == b;
}

// The package carries the pictures a template shows: a path to a file the program ships
// (a platform icon, the avatar placeholder) reads back as the package's own asset.
bool SamePicture(const std::wstring& read, const std::wstring& built)
{
    if (read == built)
    {
        return true;
    }
    const std::filesystem::path file(built);
    // The built path must name an existing file, and the read path must lie under assets/ with the
    // same extension. A built icon.png thus matches assets/x.png but not assets/x.jpg. The
    // picture's name and bytes are not compared.
    return !built.empty() && std::filesystem::is_regular_file(file) && read.starts_with(L"assets/") &&
           read.ends_with(file.extension().wstring());
}

// Searches by any wide string member, such as an id. The pointer refers into the vector, so it
// holds only while that vector lives and is unchanged; null means no record matched.
template <typename Record, typename Key>
const Record* FindBy(const std::vector<Record>& records, const Key& key, std::wstring Record::*member)
{
    const auto found = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.*member == key; });
    return found == records.end() ? nullptr : &*found;
}

TEST_F(BuiltInTemplateStructure, EveryDefinitionIsWrittenAndReadsBackWhole)
{
    // One settings value serves both the sessions and BuiltFamilies. Different values could give
    // different documents, and the comparison below would then fail for reasons unrelated to the
    // package format.
    const M::MotionTemplateAuthoringRenderSettings settings = Orvex::Tests::ConfiguredAuthoring();
    // The preview picture is the render tests' concern: a flat one stands in here.
    M::MotionSessionConfig config;
    // Shared by both sessions, since the config with this renderer is passed to each. It should
    // equal the number of definitions after the first run and not move in the second.
    std::size_t previews = 0;
    config.PreviewRenderer = [&previews](const M::MotionTemplateDocumentSnapshot&, std::uint32_t width,
                                         std::uint32_t height, std::vector<std::uint8_t>& png)
    {
        ++previews;
        // Four bytes per pixel with rows of width * 4 and no padding, matching the stride handed
        // to the encoder. Starting with std::size_t keeps the product from wrapping in 32 bits.
        std::vector<std::byte> pixels(std::size_t{width} * height * 4, std::byte{0x40});
        std::vector<std::byte> encoded;
        Orvex::Native::Core::Image::EncodeBgra8(pixels, width, height, width * 4, encoded);
        png.assign(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                   reinterpret_cast<const std::uint8_t*>(encoded.data()) + encoded.size());
        return M::OkMotionResult();
    };
    M::MotionSession session(config, nullptr, nullptr);
    const M::MotionResult synchronized = session.SynchronizeBuiltInTemplateCatalog(settings);
    ASSERT_FALSE(synchronized.Failed()) << Narrow(synchronized.Message) << " " << Narrow(synchronized.MessageKey) << " "
                                        << Narrow(synchronized.Detail);
    const auto catalog = session.Snapshot();

    const BuiltInCatalog definitions = BuiltFamilies(settings);
    // The exact size of the catalog. Adding or removing a template in any family has to be matched
    // here.
    ASSERT_EQ(definitions.size(), 394u);
    EXPECT_EQ(catalog.Packages.size(), definitions.size());
    // One preview for each definition, none skipped and none drawn twice.
    EXPECT_EQ(previews, definitions.size());
    std::vector<std::filesystem::file_time_type> written;
    // Remembers which designer is active, starting with the motion one. The designer is switched
    // only when a definition's kind differs from the previous one, not for every package.
    bool widgetDesigner = false;
    for (const M::Templates::BuiltInMotionTemplateDefinition& d : definitions)
    {
        SCOPED_TRACE(Narrow(d.TemplateId));
        // Each library kind's folder, its category below it, then the built-in folder.
        const std::filesystem::path package = *M::MotionTemplateLibraryRoot() / d.LibraryKind / d.Folder /
                                              ".orvex-built-in-v3" / (d.FileStem + L".orvextemplet");
        ASSERT_TRUE(std::filesystem::is_regular_file(package)) << package;
        // Kept in definition order, so written[i] belongs to definitions[i] when the second run is
        // checked at the end.
        written.push_back(std::filesystem::last_write_time(package));
        const auto listed = std::find_if(catalog.Packages.begin(), catalog.Packages.end(),
                                         [&](const auto& p) { return p.TemplateId == d.TemplateId; });
        ASSERT_NE(listed, catalog.Packages.end());
        EXPECT_EQ(listed->Name, d.Name);
        EXPECT_EQ(listed->Width, d.Document.Width);
        EXPECT_EQ(listed->Height, d.Document.Height);

        // A widget opens in the widget designer, every other template in the motion one.
        if (d.Document.WidgetTemplate != widgetDesigner)
        {
            // Updated before the activation because the call below picks its arguments from the
            // new value.
            widgetDesigner = d.Document.WidgetTemplate;
            ASSERT_FALSE(session
                             .ActivateDesignerDocument(widgetDesigner ? L"widget" : L"motion",
                                                       widgetDesigner ? L"WidgetTemplate" : L"MotionTemplate", L"T", 0, 0)
                             .Failed());
        }
        const M::MotionResult opened = session.OpenDocumentPackage(package);
        ASSERT_FALSE(opened.Failed()) << Narrow(opened.Message) << " " << Narrow(opened.MessageKey);
        const M::MotionTemplateDocumentSnapshot read = session.DocumentSnapshot();
        const M::MotionTemplateDocumentSnapshot& built = d.Document;
        // Equal counts together with finding every built id mean that the package neither lost nor
        // gained nodes. Effects, fields and animations below follow the same pattern.
        ASSERT_EQ(read.Nodes.size(), built.Nodes.size());
        for (const M::MotionTemplateDocumentNodeRecord& node : built.Nodes)
        {
            const M::MotionTemplateDocumentNodeRecord* back =
                FindBy(read.Nodes, node.Id, &M::MotionTemplateDocumentNodeRecord::Id);
            ASSERT_NE(back, nullptr) << Narrow(node.Id);
            EXPECT_EQ(back->Name, node.Name);
            EXPECT_EQ(back->ParentId, node.ParentId);
            EXPECT_EQ(back->Kind, node.Kind);
            EXPECT_EQ(back->ElementKind, node.ElementKind);
            EXPECT_EQ(back->Visible, node.Visible);
            EXPECT_DOUBLE_EQ(back->X, node.X);
            // The document keeps an element at least a pixel wide (a compacted one-pixel
            // rule is 0.75 wide); its stored property keeps the exact width.
            EXPECT_DOUBLE_EQ(back->Width,
                             node.Kind == M::MotionTemplateDocumentNodeKind::Element ? std::max(node.Width, 1.0)
                                                                                     : node.Width);
            EXPECT_EQ(back->DataFieldId, node.DataFieldId);
            // Walks the built properties only, so the document read back may hold further ones
            // without failing.
            for (const M::MotionTemplateElementPropertyRecord& property : node.Properties)
            {
                const auto same = std::find_if(back->Properties.begin(), back->Properties.end(),
                                               [&](const auto& p) { return p.Key == property.Key; });
                ASSERT_NE(same, back->Properties.end()) << Narrow(node.Id) << " " << static_cast<int>(property.Key);
                // A picture's path is expected to change when the file moves into the package, so
                // it gets the looser comparison and skips the exact one below.
                if (property.Key == M::MotionTemplateElementPropertyKey::ImagePath)
                {
                    EXPECT_TRUE(SamePicture(same->Text, property.Text))
                        << Narrow(node.Id) << ": " << Narrow(same->Text) << " for " << Narrow(property.Text);
                    continue;
                }
                // Compares the complete property record, not just the member that its type uses.
                EXPECT_EQ(*same, property) << Narrow(node.Id) << " " << static_cast<int>(property.Key);
            }
        }
        ASSERT_EQ(read.Effects.size(), built.Effects.size());
        for (const M::MotionTemplateDocumentEffectRecord& effect : built.Effects)
        {
            const M::MotionTemplateDocumentEffectRecord* back =
                FindBy(read.Effects, effect.Id, &M::MotionTemplateDocumentEffectRecord::Id);
            ASSERT_NE(back, nullptr) << Narrow(effect.Id);
            EXPECT_EQ(back->NodeId, effect.NodeId);
            EXPECT_EQ(back->Kind, effect.Kind);
            // The reader may add default properties, and the package stores numbers as
            // numbers: "22.000000" may read back as "22".
            for (const M::MotionTemplateEffectPropertyRecord& property : effect.Properties)
            {
                const auto same = std::find_if(back->Properties.begin(), back->Properties.end(),
                                               [&](const auto& p) { return p.Key == property.Key; });
                ASSERT_NE(same, back->Properties.end()) << Narrow(effect.Id) << " " << static_cast<int>(property.Key);
                EXPECT_TRUE(SameValue(same->Text, property.Text))
                    << Narrow(effect.Id) << ": " << Narrow(same->Text) << " for " << Narrow(property.Text);
            }
        }
        ASSERT_EQ(read.DataFields.size(), built.DataFields.size());
        for (const M::MotionTemplateDocumentDataFieldRecord& field : built.DataFields)
        {
            const M::MotionTemplateDocumentDataFieldRecord* back =
                FindBy(read.DataFields, field.Id, &M::MotionTemplateDocumentDataFieldRecord::Id);
            ASSERT_NE(back, nullptr) << Narrow(field.Id);
            EXPECT_EQ(back->Key, field.Key);
            // A field's default may itself be a picture path, so it gets the same allowance as an
            // image property; ordinary text still has to be identical.
            EXPECT_TRUE(SamePicture(back->DefaultValue, field.DefaultValue))
                << Narrow(field.Key) << ": " << Narrow(back->DefaultValue) << " for " << Narrow(field.DefaultValue);
        }
        ASSERT_EQ(read.Animations.size(), built.Animations.size());
        for (const M::MotionTemplateDocumentAnimationRecord& animation : built.Animations)
        {
            const M::MotionTemplateDocumentAnimationRecord* back =
                FindBy(read.Animations, animation.Id, &M::MotionTemplateDocumentAnimationRecord::Id);
            ASSERT_NE(back, nullptr) << Narrow(animation.Id);
            M::MotionTemplateDocumentAnimationRecord expected = animation;
            // Copying the value from the record read back takes the order out of the comparison
            // below, while every other member of the animation is still compared.
            expected.Order = back->Order;
            // The package keeps each parameter by its preset's descriptor: compare what
            // each parameter of the preset reads, and that none the builder set is lost.
            for (const M::MotionAnimationParameterOverride& parameter : animation.Parameters)
            {
                const auto [descriptors, count] = M::MotionAnimationParameters(animation.PresetId);
                // The descriptors come as a pointer and a count. A key the preset does not
                // describe would not survive in the package, so a builder may only set parameters
                // its preset lists.
                EXPECT_TRUE(std::any_of(descriptors, descriptors + count,
                                        [&](const auto& descriptor) { return descriptor.Key == parameter.Key; }))
                    << Narrow(animation.Id) << " drops parameter " << static_cast<std::uint32_t>(parameter.Key);
                EXPECT_EQ(M::MotionAnimationParameterValue(*back, parameter.Key), parameter.Value)
                    << Narrow(animation.Id) << " parameter " << static_cast<std::uint32_t>(parameter.Key);
            }
            // The parameter lists can differ in form, and their values were compared one by one
            // above, so the list read back is taken over before the records are compared as a
            // whole.
            expected.Parameters = back->Parameters;
            EXPECT_EQ(*back, expected) << Narrow(animation.Id);
        }
    }

    // A second run with equal settings finds every package current: it draws and writes
    // nothing.
    M::MotionSession second(config, nullptr, nullptr);
    // A new session over the same library, so whatever it knows about the packages comes from the
    // files and not from the first session's memory.
    ASSERT_FALSE(second.SynchronizeBuiltInTemplateCatalog(settings).Failed());
    EXPECT_EQ(previews, definitions.size());
    // The second session lists the packages from the library itself, and the count shows that the
    // repeated run created no additional ones.
    ASSERT_FALSE(second.RefreshTemplateCatalog().Failed());
    EXPECT_EQ(second.Snapshot().Packages.size(), definitions.size());
    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        const auto& d = definitions[i];
        // An unchanged modification time shows that the file was not rewritten, which the preview
        // counter alone would not reveal.
        EXPECT_EQ(std::filesystem::last_write_time(*M::MotionTemplateLibraryRoot() / d.LibraryKind / d.Folder /
                                                   ".orvex-built-in-v3" / (d.FileStem + L".orvextemplet")),
                  written[i])
            << Narrow(d.TemplateId);
    }
}

// The id prefixes each category's families use.
const std::pair<std::wstring_view, std::vector<std::wstring_view>> kFamilyPrefixes[] = {
    {L"Headlines", {L"orvex-built-in-v1-headline-", L"orvex-built-in-headline-"}},
    {L"Lower Thirds", {L"orvex-built-in-v1-lower-"}},
    {L"Guest Information", {L"orvex-built-in-guest-"}},
    {L"Platform Chat", {L"orvex-built-in-chat-"}},
    {L"Live Chat", {L"orvex-built-in-live-chat-"}},
    {L"Social Handel", {L"orvex-built-in-social-handle-"}},
    {L"Scoreboards", {L"orvex-built-in-score-"}},
    {L"Stingers", {L"orvex-built-in-v1-stinger-"}},
    {L"Tickers", {L"orvex-built-in-ticker-"}},
    {L"Timers", {L"orvex-built-in-v1-timer-", L"orvex-built-in-professional-timer-"}},
    {L"Utilities", {L"orvex-built-in-v1-utility-"}},
    {L"Subtitles", {L"orvex-built-in-subtitle-", L"orvex-built-in-professional-caption-"}},
    {L"Typography", {L"orvex-built-in-professional-type-"}},
    {L"Scale Titles", {L"orvex-built-in-professional-scale-"}},
    {L"", {L"orvex-built-in-professional-widget-"}},
};

// Pinned typefaces, clock modes and subtitle highlights are set whatever the kind.
bool UpsertedPastTheKindCheck(M::MotionTemplateElementPropertyKey key)
{
    using EK = M::MotionTemplateElementPropertyKey;
    // A key not listed here has to be allowed for its element's kind. When a builder starts to set
    // a property regardless of kind, its key belongs in this list, or the invariant test below
    // fails.
    switch (key)
    {
    case EK::Font:
    case EK::Style:
    case EK::ReplaceWithBrandFont:
    case EK::TextType:
    case EK::TextTimerFormat:
    case EK::SubtitleHighlightEnabled:
    case EK::SubtitleHighlightMode:
    case EK::SubtitleActiveWordIndex:
    case EK::SubtitleProgress:
    case EK::SubtitleHighlightCornerRadius:
        return true;
    default:
        return false;
    }
}

// Holds every family to the rules that the shared building steps rely on. The first loop looks
// inside each document; the second compares definitions with one another and with the prefix
// table.
TEST_F(BuiltInTemplateStructure, DefinitionsKeepTheBuildersInvariants)
{
    const BuiltInCatalog definitions = BuiltFamilies({});
    std::vector<std::wstring> ids;
    for (const M::Templates::BuiltInMotionTemplateDefinition& d : definitions)
    {
        SCOPED_TRACE(Narrow(d.TemplateId));
        ids.push_back(d.TemplateId);
        // An id once retired must not be used again for a current template.
        EXPECT_FALSE(M::Templates::IsRetiredBuiltInMotionTemplateId(d.TemplateId));
        EXPECT_FALSE(d.Name.empty());
        EXPECT_FALSE(d.FileStem.empty());
        const M::MotionTemplateDocumentSnapshot& doc = d.Document;
        // Two layers and at least one element. It stops the test early because Nodes[0] and
        // Nodes[1] are read directly below.
        ASSERT_GE(doc.Nodes.size(), 3u);
        EXPECT_EQ(doc.Nodes[0].Name, L"Main Layer");
        EXPECT_EQ(doc.Nodes[1].Name, L"Content");
        // A family that resizes its canvas resizes its output and both layers with it.
        for (std::size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(doc.Nodes[i].Kind, M::MotionTemplateDocumentNodeKind::Layer);
        }
        EXPECT_EQ(doc.Nodes[0].Width, doc.Width);
        EXPECT_EQ(doc.Nodes[0].Height, doc.Height);
        // Only a family with a canvas of its own is checked; for a 1920 by 1080 document the
        // output size is left to the settings passed in.
        if (doc.Width != 1920 || doc.Height != 1080)
        {
            EXPECT_EQ(doc.AuthoringRenderSettings.OutputWidth, doc.Width);
            EXPECT_EQ(doc.AuthoringRenderSettings.OutputHeight, doc.Height);
        }
        // Seeds an empty box: the minima start at the far edge and the maxima at zero, so the
        // first element inside the canvas replaces all four.
        double minX = doc.Width, minY = doc.Height, maxX = 0, maxY = 0;
        for (std::size_t i = 2; i < doc.Nodes.size(); ++i)
        {
            const M::MotionTemplateDocumentNodeRecord& node = doc.Nodes[i];
            EXPECT_EQ(node.ParentId, doc.Nodes[1].Id);
            // Elements start at index 2, after the layers, so the first has z index 1 and they
            // stack in node order.
            EXPECT_EQ(node.ZIndex, i - 1);
            // Ids count from 1 with the layers included, so the first element ends in -node-3.
            // Reordering nodes changes their ids.
            EXPECT_EQ(node.Id, d.TemplateId + L"-node-" + std::to_wstring(i + 1));
            minX = std::min(minX, node.X);
            minY = std::min(minY, node.Y);
            maxX = std::max(maxX, node.X + node.Width);
            maxY = std::max(maxY, node.Y + node.Height);
            // Normalising must leave the kind as it is, so builders have to use the vocabulary's
            // own spelling and not an alias.
            EXPECT_EQ(M::NormalizeMotionTemplateElementKind(node.ElementKind), node.ElementKind);
            // Decorations may have no field, but a binding that is set must lead to a field of the
            // same document.
            if (!node.DataFieldId.empty())
            {
                EXPECT_NE(FindBy(doc.DataFields, node.DataFieldId, &M::MotionTemplateDocumentDataFieldRecord::Id),
                          nullptr)
                    << Narrow(node.DataFieldId);
            }
            for (const M::MotionTemplateElementPropertyRecord& p : node.Properties)
            {
                EXPECT_TRUE(UpsertedPastTheKindCheck(p.Key) ||
                            M::MotionTemplateElementPropertyIsAllowedForElementKind(node.ElementKind, p.Key))
                    << Narrow(node.Name) << " (" << Narrow(node.ElementKind) << ") property "
                    << static_cast<std::uint32_t>(p.Key);
                if (p.Key == M::MotionTemplateElementPropertyKey::Fill ||
                    p.Key == M::MotionTemplateElementPropertyKey::Stroke)
                {
                    // A colour is a hash sign and eight digits, nine characters in all, so the
                    // short form with six digits fails.
                    EXPECT_EQ(p.Text.size(), 9u) << Narrow(p.Text);
                    EXPECT_EQ(p.Text[0], L'#');
                }
            }
        }
        EXPECT_EQ(doc.Nodes[1].X, minX);
        EXPECT_EQ(doc.Nodes[1].Y, minY);
        // The content layer is the tight box around its elements: one from 120 to 400 and another
        // from 300 to 1050 give x 120 and width 930. Moving or resizing an element has to be
        // followed by fitting the layer again.
        EXPECT_EQ(doc.Nodes[1].Width, maxX - minX);
        EXPECT_EQ(doc.Nodes[1].Height, maxY - minY);
        for (std::size_t i = 0; i < doc.Effects.size(); ++i)
        {
            // Numbered from 1 over the whole document, and each effect must hang on an existing
            // node; animations and fields follow the same numbering.
            EXPECT_EQ(doc.Effects[i].Id, d.TemplateId + L"-effect-" + std::to_wstring(i + 1));
            EXPECT_NE(FindBy(doc.Nodes, doc.Effects[i].NodeId, &M::MotionTemplateDocumentNodeRecord::Id), nullptr);
        }
        for (std::size_t i = 0; i < doc.Animations.size(); ++i)
        {
            EXPECT_EQ(doc.Animations[i].Id, d.TemplateId + L"-animation-" + std::to_wstring(i + 1));
            EXPECT_NE(FindBy(doc.Nodes, doc.Animations[i].TargetNodeId, &M::MotionTemplateDocumentNodeRecord::Id),
                      nullptr);
        }
        for (std::size_t i = 0; i < doc.DataFields.size(); ++i)
        {
            EXPECT_EQ(doc.DataFields[i].Id, d.TemplateId + L"-field-" + std::to_wstring(i + 1));
        }
        EXPECT_FALSE(doc.SelectedNodeId.empty());
    }
    std::set<std::pair<std::wstring, std::wstring>> packages;
    for (const M::Templates::BuiltInMotionTemplateDefinition& d : definitions)
    {
        // The package path is made from the folder and the file stem, so two definitions sharing
        // both could meet in one file. The library kind is left out of the key, which makes the
        // rule stricter than the path requires.
        EXPECT_TRUE(packages.insert({d.Folder, d.FileStem}).second) << Narrow(d.Folder) << "/" << Narrow(d.FileStem);
        const auto prefix = std::find_if(std::begin(kFamilyPrefixes), std::end(kFamilyPrefixes),
                                         [&](const auto& f) { return d.Folder == f.first; });
        // The folder must match a row of the prefix table exactly, so a new category needs a row
        // there before its templates can pass.
        ASSERT_NE(prefix, std::end(kFamilyPrefixes)) << Narrow(d.Folder);
        // One matching prefix is enough, since a category such as Timers is filled by more than
        // one family.
        EXPECT_TRUE(std::any_of(prefix->second.begin(), prefix->second.end(),
                                [&](std::wstring_view p) { return d.TemplateId.starts_with(p); }))
            << Narrow(d.TemplateId);
    }
    std::vector<std::wstring> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal ids side by side, so finding no equal neighbours proves that every id is
    // unique across all families.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

} // namespace
