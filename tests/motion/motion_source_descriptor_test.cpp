/*
 * Checks the descriptor a session builds for a source type and a template id: sizes, template
 * list, fields, events and fixed option lists. The fixture points the data home at a temporary
 * folder, writes real packages into the template library there and lets the session refresh its
 * catalog. A test then asks for a descriptor, which draws on the catalog and, for a chosen
 * template of most source types, on the package itself. The order of writing, refreshing and
 * asking matters, because the catalog learns of new packages through the refresh.
 */
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Orvex::Native::Motion
{

// Readable failure output for the descriptor records.
inline std::string Narrow(const std::wstring& text)
{
    // Cuts each wide character down to one char, which keeps plain ASCII text and garbles the
    // rest. That is enough for failure messages, so don't use it for data.
    return std::string(text.begin(), text.end());
}
// GoogleTest finds PrintTo through the namespace of the record, so these overloads have to stay in
// this namespace. Elsewhere a failed comparison would fall back to its generic output.
inline void PrintTo(const MotionSourceOptionDescriptorRecord& option, std::ostream* out)
{
    *out << "(" << Narrow(option.Value) << ", " << Narrow(option.Label) << ")";
}
inline void PrintTo(const MotionSourceEventDescriptorRecord& event, std::ostream* out)
{
    *out << "(" << Narrow(event.Id) << ", " << Narrow(event.Name) << ")";
}
inline void PrintTo(const MotionSourceFieldDescriptorRecord& field, std::ostream* out)
{
    *out << "(" << Narrow(field.Key) << ", " << Narrow(field.Label) << ", " << Narrow(field.Kind) << ", "
         << Narrow(field.DefaultValue) << ")";
}

} // namespace Orvex::Native::Motion

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;
using M::Narrow;
using Option = M::MotionSourceOptionDescriptorRecord;
using Event = M::MotionSourceEventDescriptorRecord;
using Field = M::MotionSourceFieldDescriptorRecord;

// SourceDescriptor takes the source type as a plain number, so the tests pass these values
// directly. The lists and limits it returns differ between them.
constexpr std::uint32_t kMotionTemplate = 20;
constexpr std::uint32_t kCameraGrid = 25;
constexpr std::uint32_t kSubtitle = 34;
constexpr std::uint32_t kWidget = 87;

M::MotionTemplateDocumentDataFieldRecord DataField(std::wstring id, std::wstring key, std::wstring name,
                                                   std::wstring kind, std::uint32_t order, bool exposed,
                                                   bool visible = true)
{
    M::MotionTemplateDocumentDataFieldRecord field;
    field.Id = std::move(id);
    field.Key = std::move(key);
    field.Name = std::move(name);
    field.Kind = std::move(kind);
    // The default is derived from the id, so an expected row shows which input field it came from
    // even when key and label were rewritten.
    field.DefaultValue = L"default of " + field.Id;
    field.Order = order;
    field.Exposed = exposed;
    field.RuntimeVisible = visible;
    return field;
}

M::MotionTemplateDocumentAnimationRecord CustomEvent(std::wstring id, std::wstring target, std::uint32_t order,
                                                     std::wstring storyboard = L"Custom Event", bool enabled = true)
{
    M::MotionTemplateDocumentAnimationRecord animation;
    animation.Id = std::move(id);
    animation.TargetNodeId = std::move(target);
    animation.Storyboard = std::move(storyboard);
    animation.PresetId = L"fade";
    animation.Direction = L"None";
    animation.Easing = L"Linear";
    animation.Order = order;
    animation.Enabled = enabled;
    return animation;
}

M::MotionTemplateDocumentNodeRecord NamedElement(std::wstring id, std::wstring name)
{
    // Starts from the image element for the common node values, then replaces kind, size and
    // properties together. The properties are built for the same 100 by 50, so the three agree.
    M::MotionTemplateDocumentNodeRecord node = ImageElement(std::move(id), L"");
    node.Name = std::move(name);
    node.ElementKind = L"Rectangle";
    node.Width = 100;
    node.Height = 50;
    node.Properties = M::DefaultElementProperties(L"Rectangle", 100, 50);
    return node;
}

// A library with motion graphics, widgets and subtitles, some sharing an id.
class MotionLibrarySourceDescriptor : public testing::Test
{
protected:
    MotionLibrarySourceDescriptor()
    {
        // The variable has to be set before the session is created and before the library root is
        // asked for, so that both end up in the temporary folder. The members are declared in that
        // order too: on the way out the session goes first and the folder last.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_unique<M::MotionSession>(M::MotionSessionConfig{}, nullptr, nullptr);
        // The library is still empty here, and refreshing it is no failure. EXPECT is used because
        // ASSERT can't be used in a constructor.
        EXPECT_FALSE(session_->RefreshTemplateCatalog().Failed());
    }

    std::filesystem::path Write(const std::filesystem::path& folder, const std::wstring& name, const std::wstring& id,
                                M::MotionTemplateDocumentSnapshot document = LayerDocument())
    {
        // The folder is relative to the library root and places the package in the motion graphic,
        // widget or subtitle library. The document is taken by value because its title is
        // overwritten below, so that file name, package name and title agree.
        const std::filesystem::path directory = *M::MotionTemplateLibraryRoot() / folder;
        std::filesystem::create_directories(directory);
        const std::filesystem::path path = directory / (name + L".orvextemplet");
        document.Title = name;
        EXPECT_FALSE(M::Packages::WriteDocumentPackage(path, document, name, id, FakePreview()).Failed()) << path;
        return path;
    }

    // Alpha carries data fields and custom events; the rest are plain.
    void WriteLibrary()
    {
        M::MotionTemplateDocumentSnapshot alpha = LayerDocument();
        // The size differs from the 1920 by 1080 a descriptor starts with, so a test can tell
        // whether the template's size was taken over.
        alpha.Width = 1280;
        alpha.Height = 720;
        alpha.Nodes.push_back(NamedElement(L"title", L"  Title  "));
        alpha.Nodes.push_back(NamedElement(L"badge", L"Badge"));
        // Each field tests one rule: one is invisible, one isn't exposed, one has no name, one has
        // no key, and the picture comes after the colour here but before it by order. The padded
        // and oddly cased kinds test the tidying.
        alpha.DataFields = {
            DataField(L"f-hidden", L"hidden", L"Hidden", L"text", 0, true, false),
            DataField(L"f-plain", L"plain", L"Plain", L"text", 1, false),
            DataField(L"f-colour", L" tint ", L"", L" Colour ", 3, true),
            DataField(L"f-image", L"", L" Picture ", L"IMAGEPATH", 2, true),
            DataField(L"f-count", L"count", L"Count", L"int", 4, true),
            DataField(L"f-flag", L"flag", L"Flag", L"bool", 5, true),
            DataField(L"f-ticker", L"news", L"News", L"Ticker", 6, true),
            DataField(L"f-other", L"other", L"Other", L"rich", 7, true),
        };
        // Two tracks aim at the title, one is disabled and one belongs to another storyboard, so
        // only the badge and the title should be offered as events.
        alpha.Animations = {
            CustomEvent(L"a-badge", L"badge", 2),
            CustomEvent(L"a-title", L"title", 1),
            CustomEvent(L"a-title-again", L"title", 3),
            CustomEvent(L"a-disabled", L"layer-1", 0, L"Custom Event", false),
            CustomEvent(L"a-in", L"layer-1", 0, L"Transition In"),
        };
        Write(L"Motion Graphic", L"Alpha", L"alpha", alpha);
        Write(L"Motion Graphic/Lower Third", L"Beta", L"beta");
        Write(L"Motion Graphic", L"Shared", L"DUP");
        M::MotionTemplateDocumentSnapshot widget = LayerDocument();
        widget.WidgetTemplate = true;
        Write(L"Widgets", L"Gamma", L"gamma", widget);
        // Differs from the motion graphic's "DUP" only in case. Ids are compared without case, so
        // the two packages clash on purpose.
        Write(L"Widgets", L"Shared Widget", L"dup", widget);
        M::MotionTemplateDocumentSnapshot subtitle = LayerDocument();
        subtitle.Width = 1280;
        subtitle.Height = 200;
        Write(L"Subtitle", L"Captions", L"captions", subtitle);
        // A failed ASSERT leaves just this helper, not the test that called it, so the test would
        // go on with an old catalog.
        ASSERT_FALSE(session_->RefreshTemplateCatalog().Failed());
    }

    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    std::unique_ptr<M::MotionSession> session_;
};

TEST_F(MotionLibrarySourceDescriptor, AnUnsupportedSourceTypeGivesOnlyItsNumberAndTheStatus)
{
    WriteLibrary();
    // The template "alpha" exists, so the refusal can only come from the type. Apart from type and
    // status the descriptor keeps its defaults, including the 1920 by 1080 size.
    for (const std::uint32_t type : {0u, 21u, 26u})
    {
        const M::MotionSourceDescriptorSnapshot descriptor = session_->SourceDescriptor(type, L"alpha", L"");
        EXPECT_EQ(descriptor.SourceType, type);
        EXPECT_EQ(descriptor.Status.Code, M::MotionErrorCode::InvalidArgument);
        EXPECT_EQ(descriptor.Status.Message, L"Motion source descriptor requested an unsupported source type.");
        EXPECT_TRUE(descriptor.SourceKind.empty());
        EXPECT_TRUE(descriptor.DisplayName.empty());
        EXPECT_TRUE(descriptor.Templates.empty());
        EXPECT_TRUE(descriptor.Events.empty());
        EXPECT_EQ(descriptor.TemplateWidth, 1920u);
        EXPECT_EQ(descriptor.TemplateHeight, 1080u);
        EXPECT_FALSE(descriptor.HasDocument);
    }
}

TEST_F(MotionLibrarySourceDescriptor, ABlankTemplateIdListsTheKindsTemplatesWithoutADocument)
{
    WriteLibrary();
    const struct
    {
        std::uint32_t Type;
        const wchar_t* Kind;
        const wchar_t* Display;
        std::uint32_t Height;
        std::uint32_t ItemLimit;
        std::vector<Option> Templates;
        std::size_t Events;
    } cases[] = {
        // The id shared by a motion graphic and a widget belongs to the motion graphic,
        // which the catalog lists first.
        {kMotionTemplate,
         L"MotionTemplate",
         L"Motion Template",
         1080,
         16,
         {{L"alpha", L"Alpha"}, {L"DUP", L"Shared"}, {L"beta", L"Beta"}},
         1},
        {kCameraGrid,
         L"DynamicCameraGrid",
         L"Dynamic Camera Grid",
         1080,
         12,
         {{L"alpha", L"Alpha"}, {L"DUP", L"Shared"}, {L"beta", L"Beta"}},
         0},
        {kWidget, L"Widget", L"Widget", 1080, 16, {{L"gamma", L"Gamma"}}, 1},
        {kSubtitle, L"Subtitle", L"Subtitle", 240, 16, {{L"captions", L"Captions"}}, 0},
    };
    for (const auto& item : cases)
    {
        // A text of nothing but blanks counts as no choice, just like an empty one. Both succeed
        // and list the templates, whereas an unknown id is refused for these types apart from the
        // subtitle.
        for (const wchar_t* blank : {L"", L" \t\r\n"})
        {
            const M::MotionSourceDescriptorSnapshot descriptor = session_->SourceDescriptor(item.Type, blank, L"x");
            EXPECT_FALSE(descriptor.Status.Failed()) << item.Type;
            EXPECT_EQ(descriptor.SourceKind, item.Kind);
            EXPECT_EQ(descriptor.DisplayName, item.Display);
            EXPECT_EQ(descriptor.TemplateWidth, 1920u);
            EXPECT_EQ(descriptor.TemplateHeight, item.Height);
            EXPECT_EQ(descriptor.ItemLimit, item.ItemLimit);
            // The order is part of the result: packages directly in the library folder come before
            // "beta", which lies in a subfolder. The widget list lacks the shared id and holds
            // only "gamma".
            EXPECT_EQ(descriptor.Templates, item.Templates) << item.Type;
            EXPECT_FALSE(descriptor.HasDocument);
            EXPECT_TRUE(descriptor.Fields.empty());
            ASSERT_EQ(descriptor.Events.size(), item.Events);
            if (item.Events == 1)
            {
                // Types that offer events start the list with an entry of empty id, so "no event"
                // can be chosen. The camera grid and the subtitle have no list at all, not even
                // this entry.
                EXPECT_EQ(descriptor.Events.front(), (Event{L"", L"None"}));
            }
            EXPECT_EQ(descriptor.TemplateName, item.Type == kSubtitle ? L"Default" : L"");
        }
    }
}

TEST_F(MotionLibrarySourceDescriptor, AChosenTemplateGivesItsSizeDocumentFieldsAndCustomEvents)
{
    WriteLibrary();
    // Blanks around the id and its letter case are ignored, so this finds "alpha".
    const M::MotionSourceDescriptorSnapshot descriptor = session_->SourceDescriptor(kMotionTemplate, L" ALPHA ", L"");
    ASSERT_FALSE(descriptor.Status.Failed())
        << Narrow(descriptor.Status.Message) << " " << Narrow(descriptor.Status.MessageKey);
    EXPECT_EQ(descriptor.TemplateName, L"Alpha");
    EXPECT_EQ(descriptor.TemplateWidth, 1280u);
    EXPECT_EQ(descriptor.TemplateHeight, 720u);
    ASSERT_TRUE(descriptor.HasDocument);
    EXPECT_EQ(descriptor.Document.Title, L"Alpha");
    // Only the exposed visible fields, in field order (the reader names a field without
    // a key "Field").
    const std::vector<Field> fields{
        {L"Field", L"Picture", L"Image", L"default of f-image", 0},
        {L"tint", L"tint", L"Color", L"default of f-colour", 0},
        {L"count", L"Count", L"Number", L"default of f-count", 0},
        {L"flag", L"Flag", L"Boolean", L"default of f-flag", 0},
        {L"news", L"News", L"Ticker", L"default of f-ticker", 0},
        {L"other", L"Other", L"Text", L"default of f-other", 0},
    };
    // Orders 0 and 1 drop out as invisible and unexposed, which leaves 2 to 7. The picture, order
    // 2, comes first with its name trimmed and its kind turned into "Image". The colour has no
    // name, so its key "tint" serves as the label. A kind that isn't known, such as "rich",
    // becomes "Text".
    EXPECT_EQ(descriptor.Fields, fields);
    // Enabled custom events by order (the reader numbers each node's tracks from 0),
    // ties by target, each target once, named after its node.
    const std::vector<Event> events{{L"", L"None"}, {L"badge", L"Badge"}, {L"title", L"Title"}};
    // The written orders are badge 2 and title 1 and 3. After reading, the badge's only track has
    // order 0 and the title's two have 0 and 1. The tie at 0 is settled by target, "badge" before
    // "title", and the second title track is dropped because its target is already listed.
    EXPECT_EQ(descriptor.Events, events);
    EXPECT_TRUE(descriptor.DataBindings.empty());
    EXPECT_TRUE(descriptor.Models.empty());

    // The camera grid reads the document too, but neither takes the template's size nor
    // offers events.
    const M::MotionSourceDescriptorSnapshot grid = session_->SourceDescriptor(kCameraGrid, L"alpha", L"");
    ASSERT_FALSE(grid.Status.Failed());
    EXPECT_EQ(grid.TemplateName, L"Alpha");
    EXPECT_EQ(grid.TemplateWidth, 1920u);
    EXPECT_EQ(grid.ItemLimit, 12u);
    EXPECT_TRUE(grid.HasDocument);
    EXPECT_EQ(grid.Fields, fields);
    EXPECT_TRUE(grid.Events.empty());
}

TEST_F(MotionLibrarySourceDescriptor, WithoutExposedFieldsEveryVisibleFieldIsOffered)
{
    // No field here is exposed, which switches the rule from "exposed and visible" to "visible".
    // The hidden field stays out in either case.
    M::MotionTemplateDocumentSnapshot document = LayerDocument();
    document.DataFields = {
        DataField(L"f-b", L"b", L"B", L"text", 1, false),
        DataField(L"f-hidden", L"hidden", L"Hidden", L"text", 0, false, false),
        DataField(L"f-a", L"a", L"A", L"number", 0, false),
    };
    Write(L"Motion Graphic", L"Plain", L"plain", document);
    ASSERT_FALSE(session_->RefreshTemplateCatalog().Failed());
    const M::MotionSourceDescriptorSnapshot descriptor = session_->SourceDescriptor(kMotionTemplate, L"plain", L"");
    ASSERT_FALSE(descriptor.Status.Failed());
    const std::vector<Field> fields{{L"a", L"A", L"Number", L"default of f-a", 0},
                                    {L"b", L"B", L"Text", L"default of f-b", 0}};
    // Sorted by order, not by position in the document: "f-a" has order 0 and leads, although it
    // was added last.
    EXPECT_EQ(descriptor.Fields, fields);
}

TEST_F(MotionLibrarySourceDescriptor, ATemplateOfTheWrongLibraryOrAnAmbiguousIdIsNotAvailable)
{
    WriteLibrary();
    // An id carried by two packages is refused for all three types, even where only one of the two
    // would fit. The motion template type accepts a widget or a subtitle by id, although its own
    // list doesn't offer them; the camera grid and the widget type stay within their library.
    const struct
    {
        std::uint32_t Type;
        const wchar_t* Id;
        bool Available;
    } cases[] = {
        {kMotionTemplate, L"dup", false},  {kCameraGrid, L"Dup", false},         {kWidget, L"DUP", false},
        {kCameraGrid, L"gamma", false},    {kWidget, L"alpha", false},           {kMotionTemplate, L"missing", false},
        {kMotionTemplate, L"gamma", true}, {kMotionTemplate, L"captions", true}, {kWidget, L"gamma", true},
    };
    for (const auto& item : cases)
    {
        const M::MotionSourceDescriptorSnapshot descriptor = session_->SourceDescriptor(item.Type, item.Id, L"");
        if (item.Available)
        {
            EXPECT_FALSE(descriptor.Status.Failed()) << item.Type;
            EXPECT_TRUE(descriptor.HasDocument);
            continue;
        }
        EXPECT_EQ(descriptor.Status.Code, M::MotionErrorCode::InvalidArgument) << item.Type;
        EXPECT_EQ(descriptor.Status.MessageKey, L"native.ef6f3d868cafea6f");
        EXPECT_EQ(descriptor.Status.Message, L"Selected Motion Template is not available.");
        // A refusal leaves even the template list empty. To offer a new choice, a caller has to
        // ask again with a blank id.
        EXPECT_TRUE(descriptor.Templates.empty());
        EXPECT_TRUE(descriptor.Events.empty());
        EXPECT_TRUE(descriptor.TemplateName.empty());
        EXPECT_FALSE(descriptor.HasDocument);
    }
}

TEST_F(MotionLibrarySourceDescriptor, AWidgetOffersItsDataBindingsOfChatStatisticsAndEvents)
{
    WriteLibrary();
    const M::MotionSourceDescriptorSnapshot descriptor = session_->SourceDescriptor(kWidget, L"gamma", L"");
    ASSERT_FALSE(descriptor.Status.Failed());
    // 52 chat entries at 0 to 51, 25 statistics entries at 52 to 76 and 52 event entries at 77 to
    // 128 make 129. The checks below pin both ends of each block, so inserting an entry shifts
    // them.
    ASSERT_EQ(descriptor.DataBindings.size(), 129u);
    EXPECT_EQ(descriptor.DataBindings[0], (Option{L"chat.record.id", L"chat.record.id"}));
    EXPECT_EQ(descriptor.DataBindings[51], (Option{L"chat.gift.assetUrl", L"chat.gift.assetUrl"}));
    EXPECT_EQ(descriptor.DataBindings[52], (Option{L"stats.record.id", L"stats.record.id"}));
    EXPECT_EQ(descriptor.DataBindings[76],
              (Option{L"stats.broadcast.liveIndicator", L"stats.broadcast.liveIndicator"}));
    EXPECT_EQ(descriptor.DataBindings[77], (Option{L"events.record.id", L"events.record.id"}));
    EXPECT_EQ(descriptor.DataBindings.back(), (Option{L"events.gift.assetUrl", L"events.gift.assetUrl"}));
    // Cuts off "chat." with 5 characters and "events." with 7, then compares the rest pair by
    // pair: both blocks have to list the same names in the same order.
    for (std::size_t i = 0; i < 52; ++i)
        EXPECT_EQ(descriptor.DataBindings[i].Value.substr(5), descriptor.DataBindings[77 + i].Value.substr(7));
    // The same widget asked for as a motion template has no bindings, so the source type decides
    // and not the template.
    EXPECT_TRUE(session_->SourceDescriptor(kMotionTemplate, L"gamma", L"").DataBindings.empty());
}

TEST_F(MotionLibrarySourceDescriptor, ASubtitleSourceTakesTheFirstMatchingSubtitleAndItsFixedLists)
{
    WriteLibrary();
    // A second subtitle package under the same id is neither offered nor chosen.
    Write(L"Subtitle", L"Later", L"CAPTIONS");
    // Both packages share the id apart from case, and the catalog has to see the second one before
    // the test means anything. Where other types refuse such a clash, the subtitle takes the first
    // match.
    ASSERT_FALSE(session_->RefreshTemplateCatalog().Failed());
    const M::MotionSourceDescriptorSnapshot descriptor = session_->SourceDescriptor(kSubtitle, L"Captions ", L"");
    ASSERT_FALSE(descriptor.Status.Failed());
    EXPECT_EQ(descriptor.TemplateName, L"Captions");
    EXPECT_EQ(descriptor.TemplateWidth, 1280u);
    EXPECT_EQ(descriptor.TemplateHeight, 200u);
    EXPECT_EQ(descriptor.Templates, (std::vector<Option>{{L"captions", L"Captions"}}));
    // The size and name come without the document being offered, which is why fields and events
    // stay empty as well.
    EXPECT_FALSE(descriptor.HasDocument);
    EXPECT_TRUE(descriptor.Fields.empty());
    EXPECT_TRUE(descriptor.Events.empty());
    EXPECT_EQ(descriptor.Models, (std::vector<Option>{{L"Default", L"Default"}, {L"Whisper", L"Whisper"}}));
    // "Master" comes first, followed by the buses A to H, which makes nine.
    ASSERT_EQ(descriptor.AudioBuses.size(), 9u);
    EXPECT_EQ(descriptor.AudioBuses.front(), (Option{L"Master", L"Master"}));
    EXPECT_EQ(descriptor.AudioBuses[1], (Option{L"Bus A", L"Bus A"}));
    EXPECT_EQ(descriptor.AudioBuses.back(), (Option{L"Bus H", L"Bus H"}));
    EXPECT_EQ(
        descriptor.Languages,
        (std::vector<Option>{{L"en", L"English"}, {L"hi", L"Hindi"}, {L"es", L"Spanish"}, {L"custom", L"Custom"}}));

    // A missing subtitle template is no failure: the defaults stay.
    const M::MotionSourceDescriptorSnapshot missing = session_->SourceDescriptor(kSubtitle, L"alpha", L"");
    EXPECT_FALSE(missing.Status.Failed());
    EXPECT_EQ(missing.TemplateName, L"Default");
    EXPECT_EQ(missing.TemplateHeight, 240u);
}

TEST_F(MotionLibrarySourceDescriptor, AnUnreadableChosenPackageReportsTheReadersFailure)
{
    WriteLibrary();
    const std::filesystem::path beta =
        *M::MotionTemplateLibraryRoot() / "Motion Graphic" / "Lower Third" / "Beta.orvextemplet";
    // The package is overwritten after the refresh, so the catalog still lists Beta as a valid
    // template. The id is therefore found and the failure comes only when the package is read.
    WriteBytes(beta, Bytes("no longer a package"));
    const M::MotionSourceDescriptorSnapshot descriptor = session_->SourceDescriptor(kMotionTemplate, L"beta", L"");
    EXPECT_TRUE(descriptor.Status.Failed());
    EXPECT_FALSE(descriptor.HasDocument);
    // What was filled before the read stays; what follows keeps its defaults.
    EXPECT_EQ(descriptor.TemplateName, L"Beta");
    // The name and the list of three come from the catalog, so they survive the failed read.
    // Fields and events need the document and stay empty, without even the "None" entry.
    EXPECT_EQ(descriptor.Templates.size(), 3u);
    EXPECT_TRUE(descriptor.Fields.empty());
    EXPECT_TRUE(descriptor.Events.empty());
}

} // namespace
} // namespace Orvex::Tests
