// Which feeds a display may show: the display kind's own feed kinds, then what the feed
// names in a small hand-made workspace of two collections.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/PresetPreviewItem.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/UiLocalization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;

// Sets the kind and leaves the other fields at the descriptor's defaults, so a test fills in just
// the ids, row or flags its case is about.
Graphics::DisplayFeedDescriptor Feed(std::uint32_t kind)
{
    Graphics::DisplayFeedDescriptor feed;
    feed.kind = kind;
    return feed;
}

// Collection A: layout LA (active), scene SA, a plain source, a group placed in SA, a
// group placed nowhere, multiview MA, overlay layer OA and underlay layer UA.
// Collection B: layout LB, scene SB, multiview MB, overlay layer OB.
Core::DomainSnapshot Workspace()
{
    // The tables below name these rows by literal id, so renaming a row or moving it to the other
    // collection changes what they expect. LX, SX, MX and OX are never added and stand for unknown
    // rows.
    Core::DomainSnapshot snapshot;
    auto layout = [&](const wchar_t* id, const wchar_t* collection, bool active)
    {
        Core::LayoutRecord row;
        row.id = id;
        row.collection_id = collection;
        // LA being the active layout is what lets the "group, active layout" case pass with an
        // empty layoutId; the same group with LB is refused.
        row.is_active = active;
        snapshot.layouts.push_back(row);
    };
    layout(L"LA", L"A", true);
    layout(L"LB", L"B", false);
    auto scene = [&](const wchar_t* id, const wchar_t* collection)
    {
        Core::SceneRecord row;
        row.id = id;
        row.collection_id = collection;
        snapshot.scenes.push_back(row);
    };
    scene(L"SA", L"A");
    scene(L"SB", L"B");
    auto source = [&](const wchar_t* id, Core::SourceType type)
    {
        Core::SourceDefinitionRecord row;
        row.id = id;
        // Sources all belong to collection A, yet "plain source, other layout" passes with LB: a
        // plain source is not tied to the layout's collection, while a group is.
        row.collection_id = L"A";
        row.source_type_value = static_cast<std::uint32_t>(type);
        snapshot.source_definitions.push_back(row);
    };
    source(L"plain", Core::SourceType::Solid);
    source(L"group", Core::SourceType::Group);
    // No scene item refers to this source, so the "group placed nowhere" case gets NotFound even
    // though the definition exists. The plain source is not placed either and still passes,
    // because placement matters just for the group-like types.
    source(L"orphan", Core::SourceType::Multilayer);
    // This single item ties the group to scene SA and so to collection A. Without it the group
    // would be as unplaced as the orphan and its active-layout case would fail.
    Core::SceneItemRecord item;
    item.id = L"item";
    item.scene_id = L"SA";
    item.source_id = L"group";
    snapshot.scene_items.push_back(item);
    Core::MultiviewRecord multiview;
    multiview.id = L"MA";
    multiview.collection_id = L"A";
    snapshot.multiviews.push_back(multiview);
    // The same record is reused for the second row. push_back has already stored a copy, so
    // overwriting the id and the collection leaves the MA row as it was.
    multiview.id = L"MB";
    multiview.collection_id = L"B";
    snapshot.multiviews.push_back(multiview);
    Core::OverlayChannelLayerRecord overlay;
    overlay.id = L"OA";
    overlay.collection_id = L"A";
    snapshot.overlay_channel_layers.push_back(overlay);
    overlay.id = L"OB";
    overlay.collection_id = L"B";
    snapshot.overlay_channel_layers.push_back(overlay);
    // Underlays have a list of their own. The "overlay id as underlay" case looks for OA here and
    // must get NotFound, which shows that the two layer lists are not searched together.
    Core::UnderlayChannelLayerRecord underlay;
    underlay.id = L"UA";
    underlay.collection_id = L"A";
    snapshot.underlay_channel_layers.push_back(underlay);
    return snapshot;
}

// One pairing of a display kind with a feed kind. There is no field for the message, because the
// refused pairings in the table share one code and one text.
struct KindCase
{
    std::uint32_t display;
    std::uint32_t feed;
    // Matters for a designer display with a source feed, where the id decides the outcome; the
    // other rows leave it empty.
    const wchar_t* sourceId;
    bool accepted;
};

TEST(DisplayFeedKinds, EachDisplayKindShowsOnlyItsOwnFeedKinds)
{
    // For a designer showing a source, the accepted ids start with "vsp-" and end with ":set",
    // even with nothing in between, as in "vsp-:set". "vsp-x" has the start but not the end, and
    // "plain" has neither. The last row passes the bare number 12 as the display kind and expects
    // the same refusal as a wrong pairing.
    const std::vector<KindCase> cases{
        {kDisplayKindPreview, kFeedKindPreview, L"", true},
        {kDisplayKindPreview, kFeedKindScene, L"", true},
        {kDisplayKindPreview, kFeedKindProgram, L"", false},
        {kDisplayKindProgram, kFeedKindProgram, L"", true},
        {kDisplayKindProgram, kFeedKindPreview, L"", false},
        {kDisplayKindProjector, kFeedKindSource, L"", true},
        {kDisplayKindProjector, kFeedKindMultiview, L"", true},
        {kDisplayKindProjector, kFeedKindNone, L"", false},
        {kDisplayKindProjector, kFeedKindReplay, L"", false},
        {kDisplayKindThumbnail, kFeedKindProviderPreview, L"", true},
        {kDisplayKindThumbnail, kFeedKindPreview, L"", false},
        {kDisplayKindSourcePreview, kFeedKindSource, L"", true},
        {kDisplayKindDesigner, kFeedKindDesignerDocument, L"", true},
        {kDisplayKindDesigner, kFeedKindUnderlayChannelLayer, L"", true},
        {kDisplayKindDesigner, kFeedKindSource, L"vsp-:set", true},
        {kDisplayKindDesigner, kFeedKindSource, L"vsp-room-1:set", true},
        {kDisplayKindDesigner, kFeedKindSource, L"vsp-x", false},
        {kDisplayKindDesigner, kFeedKindSource, L"plain", false},
        {kDisplayKindTransitionPreview, kFeedKindTransitionPreview, L"", true},
        {kDisplayKindBrowser, kFeedKindBrowserFrame, L"", true},
        {kDisplayKindBrowser, kFeedKindNone, L"", false},
        {12, kFeedKindPreview, L"", false},
    };
    for (const KindCase& item : cases)
    {
        Graphics::DisplayFeedDescriptor feed = Feed(item.feed);
        feed.sourceId = item.sourceId;
        // This check gets no snapshot, so it judges the pairing alone. A projector with a source
        // feed and an empty id passes here, while the domain check further down refuses a source
        // feed without an id.
        const RuntimeResult result = ValidateDisplayFeed(item.display, feed);
        EXPECT_EQ(result.Succeeded(), item.accepted) << item.display << "/" << item.feed << " " << item.sourceId;
        if (!item.accepted)
        {
            EXPECT_EQ(result.code, RuntimeCode::InvalidArgument);
            EXPECT_EQ(result.message, UiMessage(L"native.b53c736521ce18ed"));
        }
    }
    // A display without a kind is refused with a message of its own, so the caller can tell it
    // from a feed that does not suit the display. The feed given here would be valid for a preview
    // display.
    const RuntimeResult none = ValidateDisplayFeed(kDisplayKindNone, Feed(kFeedKindPreview));
    EXPECT_EQ(none.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(none.message, UiMessage(L"native.824f4aeedf6626bc"));
}

TEST(DisplayFeedKinds, DefaultsFillTheFeedKindAndTheDesignerDocument)
{
    Graphics::DisplayFeedDescriptor feed;
    ApplyDisplayFeedDefaults(kDisplayKindPreview, feed);
    EXPECT_EQ(feed.kind, kFeedKindPreview);
    // The defaults are written into the feed that is passed in. Without this reset the preview
    // kind from the call above would still be there when the projector is checked.
    feed = {};
    ApplyDisplayFeedDefaults(kDisplayKindProjector, feed);
    // The kind table refuses a projector with kFeedKindNone, so a projector whose feed was left
    // out fails validation instead of showing some default picture.
    EXPECT_EQ(feed.kind, kFeedKindNone) << "a projector must be given its feed";
    feed = {};
    ApplyDisplayFeedDefaults(kDisplayKindDesigner, feed);
    EXPECT_EQ(feed.kind, kFeedKindDesignerDocument);
    EXPECT_EQ(feed.sourceId, kDefaultDesignerDocumentId);
    EXPECT_TRUE(IsDefaultDesignerDocumentFeed(feed));
    // The second call gets a feed whose kind is already filled in and whose document is named,
    // which shows that defaults go into empty fields and do not overwrite a caller's choice.
    feed.sourceId = L"other";
    ApplyDisplayFeedDefaults(kDisplayKindDesigner, feed);
    EXPECT_EQ(feed.sourceId, L"other") << "a named designer document is kept";
    EXPECT_FALSE(IsDefaultDesignerDocumentFeed(feed));
}

// Changes one field at a time, so a comparison that ignores a field fails on the line for that
// field. A field added to the descriptor needs a line here too, or nothing would notice that it is
// left out.
TEST(DisplayFeedKinds, EqualityComparesEveryTextRowAndFlags)
{
    Graphics::DisplayFeedDescriptor base = Feed(kFeedKindMultiview);
    base.layoutId = L"L";
    // The control for the lines below: a comparison that always answered "different" would pass
    // all of them and fail here.
    EXPECT_TRUE(DisplayFeedDescriptorsEqual(base, base));
    // Works on a fresh copy of the base for each call, so changes do not add up and each line
    // tests its own field.
    auto changed = [&](auto change)
    {
        Graphics::DisplayFeedDescriptor other = base;
        change(other);
        return !DisplayFeedDescriptorsEqual(base, other);
    };
    EXPECT_TRUE(changed([](auto& f) { f.kind = kFeedKindScene; }));
    EXPECT_TRUE(changed([](auto& f) { f.layoutId = L"M"; }));
    EXPECT_TRUE(changed([](auto& f) { f.sceneId = L"S"; }));
    EXPECT_TRUE(changed([](auto& f) { f.sourceId = L"S"; }));
    EXPECT_TRUE(changed([](auto& f) { f.multiviewId = L"S"; }));
    EXPECT_TRUE(changed([](auto& f) { f.channelLayerId = L"S"; }));
    EXPECT_TRUE(changed([](auto& f) { f.sceneRow = 1; }));
    EXPECT_TRUE(changed([](auto& f) { f.flags = 1; }));
}

// The rows fill this struct by position. Five neighbouring fields are strings, so a row with two
// ids swapped still compiles and quietly tests something else; keep the field order and the table
// in step.
struct DomainCase
{
    // Printed when a row fails, since the kind and the code alone would not tell which row it was.
    const char* name;
    std::uint32_t kind;
    std::wstring layoutId;
    std::wstring sceneId;
    std::wstring sourceId;
    std::wstring multiviewId;
    std::wstring layerId;
    std::uint32_t sceneRow;
    std::uint32_t flags;
    RuntimeCode code;
    std::wstring message; // a key, or the text itself
};

TEST(DisplayFeedDomain, FeedsMustNameRowsThatExistAndBelongTogether)
{
    // One constant snapshot serves all rows, so no row can depend on what an earlier one did.
    const Core::DomainSnapshot snapshot = Workspace();
    const RuntimeCode ok = RuntimeCode::Success;
    // Used when the feed itself is wrong: an id it needs is empty, a flag or scene row does not
    // suit its kind, or two existing rows belong to different collections, such as scene SA with
    // layout LB.
    const RuntimeCode invalid = RuntimeCode::InvalidArgument;
    // Used when a lookup finds nothing: an id without a row, or a group that no scene item places.
    const RuntimeCode missing = RuntimeCode::NotFound;
    const std::wstring flagsText = L"Graphics display feed flags are not recognized by the X0 native feed contract.";
    // Allowed flags depend on the feed kind. A scene takes 0x2 but not 0x4, a source or provider
    // preview takes 0x100 but not 0x1, and a preview feed refuses even 0x100. In the same way
    // scene row 3 is accepted for a multiview and refused for a scene. The flag rows otherwise
    // name valid rows or need none, so the flag alone decides.
    const std::vector<DomainCase> cases{
        {"scene flag 0x2", kFeedKindScene, L"", L"SA", L"", L"", L"", 0, 0x2, ok, L""},
        {"scene flag 0x4", kFeedKindScene, L"", L"SA", L"", L"", L"", 0, 0x4, invalid, flagsText},
        {"source flag 0x100", kFeedKindSource, L"", L"", L"plain", L"", L"", 0, 0x100, ok, L""},
        {"source flag 0x1", kFeedKindSource, L"", L"", L"plain", L"", L"", 0, 0x1, invalid, flagsText},
        {"preview any flag", kFeedKindPreview, L"", L"", L"", L"", L"", 0, 0x100, invalid, flagsText},
        {"provider flag 0x100", kFeedKindProviderPreview, L"", L"", L"", L"", L"", 0, 0x100, ok, L""},
        {"provider flag 0x1", kFeedKindProviderPreview, L"", L"", L"", L"", L"", 0, 0x1, invalid, flagsText},
        {"multiview row 3", kFeedKindMultiview, L"", L"", L"", L"", L"", 3, 0, ok, L""},
        {"scene row 3", kFeedKindScene, L"", L"SA", L"", L"", L"", 3, 0, invalid, L"native.900cd62c0239a12c"},
        {"kind 0", kFeedKindNone, L"", L"", L"", L"", L"", 0, 0, invalid,
         L"Graphics display feed kind is not recognized by the native domain validator."},
        {"kind 14", 14, L"", L"", L"", L"", L"", 0, 0, invalid,
         L"Graphics display feed kind is not recognized by the native domain validator."},
        {"program, no layout", kFeedKindProgram, L"", L"", L"", L"", L"", 0, 0, ok, L""},
        {"program, unknown layout", kFeedKindProgram, L"LX", L"", L"", L"", L"", 0, 0, missing,
         L"native.39d0161b03c52c22"},
        {"scene without id", kFeedKindScene, L"", L"", L"", L"", L"", 0, 0, invalid, L"native.4ca2058e8c15724a"},
        {"unknown scene", kFeedKindScene, L"LA", L"SX", L"", L"", L"", 0, 0, missing, L"native.2afe521613c01e65"},
        {"scene, unknown layout", kFeedKindScene, L"LX", L"SA", L"", L"", L"", 0, 0, missing,
         L"native.3e24bad4c21b6bb9"},
        {"scene of another collection", kFeedKindScene, L"LB", L"SA", L"", L"", L"", 0, 0, invalid,
         L"native.ac05587322fc3220"},
        {"scene in its layout", kFeedKindScene, L"LB", L"SB", L"", L"", L"", 0, 0, ok, L""},
        {"source without id", kFeedKindSource, L"", L"", L"", L"", L"", 0, 0, invalid, L"native.9deb59192767410a"},
        {"plain source, other layout", kFeedKindSource, L"LB", L"", L"plain", L"", L"", 0, 0, ok, L""},
        {"group, active layout", kFeedKindSource, L"", L"", L"group", L"", L"", 0, 0, ok, L""},
        {"group, other layout", kFeedKindSource, L"LB", L"", L"group", L"", L"", 0, 0, invalid,
         L"native.49f2d604d64d992f"},
        {"group placed nowhere", kFeedKindSource, L"", L"", L"orphan", L"", L"", 0, 0, missing,
         L"native.bee1815ca4ed97eb"},
        {"unknown source", kFeedKindSource, L"LA", L"", L"nothing", L"", L"", 0, 0, missing,
         L"native.a21284a9f0eb8d0e"},
        {"multiview, none named", kFeedKindMultiview, L"", L"", L"", L"", L"", 0, 0, ok, L""},
        {"unknown multiview", kFeedKindMultiview, L"", L"", L"", L"MX", L"", 0, 0, missing, L"native.d5f689103b55e363"},
        {"multiview, unknown layout", kFeedKindMultiview, L"LX", L"", L"", L"MA", L"", 0, 0, missing,
         L"native.babf3972d42f8d50"},
        {"multiview of another collection", kFeedKindMultiview, L"LB", L"", L"", L"MA", L"", 0, 0, invalid,
         L"native.20892974a2f30d2a"},
        {"no multiview named, known layout", kFeedKindMultiview, L"LB", L"", L"", L"", L"", 0, 0, ok, L""},
        {"replay program", kFeedKindReplay, L"", L"", L"", L"", L"", 0, 0, ok, L""},
        {"replay of no replay", kFeedKindReplay, L"", L"", L"plain", L"", L"", 0, 0, invalid,
         L"native.1078a8af59ca5c0d"},
        {"scope monitor", kFeedKindScopeMonitor, L"LX", L"", L"Vectorscope", L"", L"", 0, 0, ok, L""},
        {"provider of a definition", kFeedKindProviderPreview, L"", L"", L"plain", L"", L"", 0, 0, ok, L""},
        {"provider of nothing", kFeedKindProviderPreview, L"", L"", L"ghost", L"", L"", 0, 0, missing,
         L"native.519870f9d5f8be50"},
        {"overlay without layer", kFeedKindOverlayChannelLayer, L"", L"", L"", L"", L"", 0, 0, invalid,
         L"native.7e855547a094b97d"},
        {"unknown overlay", kFeedKindOverlayChannelLayer, L"", L"", L"", L"", L"OX", 0, 0, missing,
         L"native.1b21266bc9d25c42"},
        {"overlay, unknown layout", kFeedKindOverlayChannelLayer, L"LX", L"", L"", L"", L"OA", 0, 0, missing,
         L"native.252a608581b4353f"},
        {"overlay of another collection", kFeedKindOverlayChannelLayer, L"LA", L"", L"", L"", L"OB", 0, 0, invalid,
         L"native.6bd2f08bcedeff4b"},
        {"overlay in its layout", kFeedKindOverlayChannelLayer, L"LB", L"", L"", L"", L"OB", 0, 0, ok, L""},
        {"underlay without layer", kFeedKindUnderlayChannelLayer, L"", L"", L"", L"", L"", 0, 0, invalid,
         L"native.78da7ee6e4ac94f4"},
        {"overlay id as underlay", kFeedKindUnderlayChannelLayer, L"", L"", L"", L"", L"OA", 0, 0, missing,
         L"native.cf59b7a9f4c8bd35"},
        {"underlay, unknown layout", kFeedKindUnderlayChannelLayer, L"LX", L"", L"", L"", L"UA", 0, 0, missing,
         L"native.dc4c23bc888e1050"},
        {"underlay of another collection", kFeedKindUnderlayChannelLayer, L"LB", L"", L"", L"", L"UA", 0, 0, invalid,
         L"native.be9ecf65bc9b94fb"},
        {"browser frame", kFeedKindBrowserFrame, L"", L"", L"obrowser", L"", L"", 0, 0, ok, L""},
        {"browser frame with layout", kFeedKindBrowserFrame, L"LA", L"", L"obrowser", L"", L"", 0, 0, invalid,
         L"oBrowser.command.invalid.display"},
        {"browser frame of another id", kFeedKindBrowserFrame, L"", L"", L"OBrowser", L"", L"", 0, 0, invalid,
         L"oBrowser.command.invalid.display"},
    };
    for (const DomainCase& item : cases)
    {
        // Each text field, the row and the flags are then set from the case, including the empty
        // ones, so nothing in the feed depends on the descriptor's defaults.
        Graphics::DisplayFeedDescriptor feed = Feed(item.kind);
        feed.layoutId = item.layoutId;
        feed.sceneId = item.sceneId;
        feed.sourceId = item.sourceId;
        feed.multiviewId = item.multiviewId;
        feed.channelLayerId = item.layerId;
        feed.sceneRow = item.sceneRow;
        feed.flags = item.flags;
        // The two null arguments are the set of live previews and the map of preview layouts.
        // Without them a feed can be accepted on workspace rows alone; the tests below pass them
        // in.
        const RuntimeResult result = ValidateDisplayFeedDomain(snapshot, feed, nullptr, nullptr);
        EXPECT_EQ(result.code, item.code) << item.name;
        // Accepted rows carry an empty message as filler, so the text is compared for refusals
        // only.
        if (item.code != ok)
        {
            // A space tells the two forms apart. "native.900cd62c0239a12c" has none and is looked
            // up in the catalog, while flagsText has spaces and is used as it stands. A literal
            // message of one word would wrongly be taken for a key.
            const std::wstring expected =
                item.message.find(L' ') == std::wstring::npos ? UiMessage(item.message) : item.message;
            // The expected text goes through the same clean-up as user-visible messages, so the
            // comparison holds even where that step changes the wording.
            EXPECT_EQ(result.message, SanitizeUserVisibleRuntimeText(expected)) << item.name;
            // If a lookup gave back the key itself, both sides of the check above could match on
            // the bare key. This line catches that case, and for a literal text it demands that
            // the message is not empty.
            EXPECT_NE(result.message, item.message.find(L' ') == std::wstring::npos ? item.message : L"")
                << item.name << ": the key resolves in the catalog";
        }
    }
}

TEST(DisplayFeedDomain, AMultiviewFeedNeedsOneMultiviewInTheWorkspace)
{
    Core::DomainSnapshot snapshot = Workspace();
    // Only the multiviews are removed. The same feed without a multiview id passes in the full
    // workspace, so the empty list is the sole cause of the refusal.
    snapshot.multiviews.clear();
    const RuntimeResult result = ValidateDisplayFeedDomain(snapshot, Feed(kFeedKindMultiview), nullptr, nullptr);
    EXPECT_EQ(result.code, RuntimeCode::NotFound);
    EXPECT_EQ(result.message,
              SanitizeUserVisibleRuntimeText(
                  L"Graphics multiview display feed requires at least one native multiview definition."));
}

TEST(DisplayFeedDomain, LivePreviewsAndVirtualSetPreviewsNameNoWorkspaceRow)
{
    const Core::DomainSnapshot snapshot = Workspace();
    Graphics::DisplayFeedDescriptor provider = Feed(kFeedKindProviderPreview);
    provider.sourceId = L"live-preview";
    // Without the live set the id must be a source definition, as "plain" is in the table above,
    // and no definition has this id.
    EXPECT_EQ(ValidateDisplayFeedDomain(snapshot, provider, nullptr, nullptr).code, RuntimeCode::NotFound);
    const std::set<std::wstring> live{L"live-preview"};
    EXPECT_TRUE(ValidateDisplayFeedDomain(snapshot, provider, &live, nullptr).Succeeded());

    // Maps a preview id to the one layout it may be shown in. Source and scene previews share the
    // map, and neither id is a workspace row, so acceptance below can come from the map alone.
    const std::map<std::wstring, std::wstring> previews{{L"vsp-room:set", L"LA"}, {L"preview-scene", L"LB"}};
    Graphics::DisplayFeedDescriptor source = Feed(kFeedKindSource);
    source.sourceId = L"vsp-room:set";
    source.layoutId = L"LA";
    EXPECT_TRUE(ValidateDisplayFeedDomain(snapshot, source, nullptr, &previews).Succeeded());
    EXPECT_EQ(ValidateDisplayFeedDomain(snapshot, source, nullptr, nullptr).code, RuntimeCode::NotFound)
        << "without a map a source that is no row is unknown";
    source.layoutId = L"LB";
    EXPECT_EQ(ValidateDisplayFeedDomain(snapshot, source, nullptr, &previews).code, RuntimeCode::NotFound)
        << "the map binds the preview to exactly one layout";

    Graphics::DisplayFeedDescriptor scene = Feed(kFeedKindScene);
    scene.sceneId = L"preview-scene";
    scene.layoutId = L"LB";
    EXPECT_TRUE(ValidateDisplayFeedDomain(snapshot, scene, nullptr, &previews).Succeeded());
    // LA is a real layout, so it is the binding to LB that fails. The answer is NotFound, unlike
    // the InvalidArgument for a real scene in a layout of another collection.
    scene.layoutId = L"LA";
    EXPECT_EQ(ValidateDisplayFeedDomain(snapshot, scene, nullptr, &previews).code, RuntimeCode::NotFound);
}

} // namespace

namespace
{

// A multilayer item "layered" in scene SA (collection A) with a child item, and a
// plain item "flat".
Core::DomainSnapshot LayeredWorkspace()
{
    Core::DomainSnapshot snapshot = Workspace();
    Core::SourceDefinitionRecord layered;
    layered.id = L"layered-source";
    layered.collection_id = L"A";
    layered.source_type_value = static_cast<std::uint32_t>(Core::SourceType::Multilayer);
    snapshot.source_definitions.push_back(layered);
    Core::SceneItemRecord child;
    child.id = L"layered";
    child.scene_id = L"SA";
    child.source_id = L"plain";
    // The parent id names no item in the snapshot; being non-empty is enough to make this row a
    // child. It is stored before the top-level item, so a search that stopped at the first
    // matching id would return the wrong row.
    child.parent_group_item_id = L"someone";
    snapshot.scene_items.push_back(child); // same id, but not top-level: skipped
    // A new record rather than a reused one, so that the parent id stays empty and the item counts
    // as top-level.
    Core::SceneItemRecord item;
    item.id = L"layered";
    item.scene_id = L"SA";
    item.source_id = L"layered-source";
    snapshot.scene_items.push_back(item);
    // Reuses the record and keeps scene SA and the empty parent id, so "flat" differs from
    // "layered" in its plain source and is refused as a preset preview for that reason.
    item.id = L"flat";
    item.source_id = L"plain";
    snapshot.scene_items.push_back(item);
    return snapshot;
}

TEST(PresetPreviewItem, APreviewIdNamesATopLevelLayeredItem)
{
    const Core::DomainSnapshot snapshot = LayeredWorkspace();
    const Core::SceneItemRecord* found =
        Core::VirtualSets::FindPresetPreviewItem(snapshot, L"multilayer-preset-preview:layered");
    // Stops the test here on null, because the next line reads through the pointer.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->source_id, L"layered-source") << "the top-level item, not the child of the same id";
    // Compares pointers, not ids, so the longer form must lead to the very same row of the
    // snapshot.
    EXPECT_EQ(Core::VirtualSets::FindPresetPreviewItem(snapshot, L"multilayer-preset-preview:layered:zoom-1"), found)
        << "a zoom preset id after the item id";
    // Each id breaks one rule: the item is not layered, the item does not exist, the prefix has no
    // item id, the prefix is missing, and the prefix differs in case.
    for (const wchar_t* id : {L"multilayer-preset-preview:flat", L"multilayer-preset-preview:nothing",
                              L"multilayer-preset-preview", L"layered", L"Multilayer-preset-preview:layered"})
    {
        EXPECT_EQ(Core::VirtualSets::FindPresetPreviewItem(snapshot, id), nullptr) << id;
    }
}

TEST(DisplayFeedDomain, APresetPreviewSourceFeedNeedsALayoutOfTheItemsCollection)
{
    const Core::DomainSnapshot snapshot = LayeredWorkspace();
    // Empty on purpose: a preset preview is found through its scene item, not through an entry
    // here, but the lookup takes place only when some map is passed.
    const std::map<std::wstring, std::wstring> noPreviews;
    Graphics::DisplayFeedDescriptor feed = Feed(kFeedKindSource);
    feed.sourceId = L"multilayer-preset-preview:layered";
    feed.layoutId = L"LA";
    // The item sits in scene SA of collection A, and LA belongs to A too. With LB, which belongs
    // to B, the same feed is refused below.
    EXPECT_TRUE(ValidateDisplayFeedDomain(snapshot, feed, nullptr, &noPreviews).Succeeded());
    EXPECT_EQ(ValidateDisplayFeedDomain(snapshot, feed, nullptr, nullptr).code, RuntimeCode::NotFound)
        << "only with a map, even an empty one";
    feed.layoutId = L"LB";
    EXPECT_EQ(ValidateDisplayFeedDomain(snapshot, feed, nullptr, &noPreviews).code, RuntimeCode::NotFound);
    // Goes back to the layout that was accepted, so the refusal that follows is due to the flat
    // item alone.
    feed.layoutId = L"LA";
    feed.sourceId = L"multilayer-preset-preview:flat";
    EXPECT_EQ(ValidateDisplayFeedDomain(snapshot, feed, nullptr, &noPreviews).code, RuntimeCode::NotFound);
}

} // namespace
