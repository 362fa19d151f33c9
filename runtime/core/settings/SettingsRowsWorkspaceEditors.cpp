/*
 * Supplies the catalogue rows for the designer format, the workspace, the image and PDF editors,
 * chat viewing, multiview, appearance and studio mode. All of them sit in one constant-initialized
 * table with static storage, which the exported function returns as a read-only view. The panel
 * view lists ahead of the table differ by panel type, and a row accepts the texts of the list it
 * names. Two rows take their keys from named constants instead of literals, so a search for the
 * key text will miss them here.
 */
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <array>
#include <string_view>

namespace Orvex::Native::Core::SettingsRows
{
namespace
{

// Progressive is both the single choice and the default, so the frame type row has one possible
// value for now while still being stored as a text like other choices. The neighbouring designer
// rows work differently: they hold preset, profile and policy identifiers such as
// "video-designer-hd30" and name no choice list. This table therefore does not show whether such
// an identifier exists, and renaming a preset elsewhere means updating the default here as well.
constexpr std::wstring_view FrameTypeOptions[] = {L"Progressive"};
// Views offered for the scenes panel. The row starts at List, not at the entry called Default, so
// the two must not be treated as the same thing when a panel is reset. Compared with the sources
// list, this one leaves out QuickAction, CompactAction and CompactActionPreview. A view copied
// from a sources panel therefore has to be checked against this list first: GridNormal carries
// over, while QuickAction does not.
constexpr std::wstring_view ScenePanelViewOptions[] = {L"Default", L"ListNormal",  L"List",       L"Details",
                                                       L"Grid",    L"PreviewCard", L"ActionCard", L"GridNormal"};
// The widest of the four panel lists, with eleven entries that include every view named in the
// other three. It is used by the sources row, which starts at List. Because the lists are written
// out separately, a new view reaches a panel type only when it is added to that panel's own list,
// and adding it here does not offer it for scenes, content, backgrounds or layers. Entries are
// matched by text, so the spelling has to be the same in each list that contains the view.
constexpr std::wstring_view SourcePanelViewOptions[] = {
    L"Default",       L"ListNormal",           L"List",       L"Details",
    L"Grid",          L"PreviewCard",          L"ActionCard", L"QuickAction",
    L"CompactAction", L"CompactActionPreview", L"GridNormal"};
// Shared by the content and background rows, which both start at QuickAction. It has the entries
// of the sources list except GridNormal, so ten in all. Removing QuickAction from this list would
// leave both defaults without a matching entry, and the two default texts in the table would have
// to change in the same edit. A view meant for content panels alone would need a list of its own,
// because an entry added here appears for backgrounds too.
constexpr std::wstring_view ContentPanelViewOptions[] = {
    L"Default",     L"ListNormal", L"List",        L"Details",       L"Grid",
    L"PreviewCard", L"ActionCard", L"QuickAction", L"CompactAction", L"CompactActionPreview"};
// Shared by the overlay and underlay rows, which both start at Details. This is the one panel list
// without a Default entry, so code that handles all panels cannot fall back to the text Default
// here: it would not be among the choices. The card and action views are absent as well, which
// leaves the two list forms, Details and Grid. The list is declared before the table because the
// row initializers refer to it, as they do to the other lists above.
constexpr std::wstring_view LayerPanelViewOptions[] = {L"ListNormal", L"List", L"Details", L"Grid"};

// clang-format off
constinit const std::array<StaticSettingRow, 125> Rows{{
    // Designer output format, studio mode layout, source snapping and preview drawing.
    TextRow(L"designer.videoPresetId", L"Designer video preset", L"Graphics/Designer", L"video-designer-hd30"),
    TextRow(L"designer.audioPresetId", L"Designer audio preset", L"Graphics/Designer", L"audio-default-aac-48khz-stereo-160k"),
    TextRow(L"designer.codecProfileId", L"Designer codec profile", L"Graphics/Designer", L"codec-h264-aac-live"),
    TextRow(L"designer.videoColorProfileId", L"Designer video color profile", L"Graphics/Designer", L"video-color-sdr-rec709-limited"),
    TextRow(L"designer.resizePolicyId", L"Designer resize policy", L"Graphics/Designer", L"resize-policy-stretch"),
    TextRow(L"designer.frameType", L"Designer frame type", L"Graphics/Designer", L"Progressive", FrameTypeOptions),
    BooleanRow(L"workspace.enablePortraitVerticalLayout", L"Enable portrait vertical layout", L"Workspace/Studio Mode", false),
    BooleanRow(L"workspace.showPreviewProgramLabels", L"Show Preview and Program labels", L"Workspace/Studio Mode", true),
    BooleanRow(L"workspace.snapping.enabled", L"Enable source snapping", L"Workspace/Snapping", true),
    NumberRow(L"workspace.snapping.sensitivity", L"Snap sensitivity", L"Workspace/Snapping", 10.0, 1.0, 100.0),
    BooleanRow(L"workspace.snapping.screenEdges", L"Snap sources to screen edges", L"Workspace/Snapping", true),
    BooleanRow(L"workspace.snapping.otherSources", L"Snap sources to other sources", L"Workspace/Snapping", true),
    BooleanRow(L"workspace.snapping.centerLines", L"Snap sources to center lines", L"Workspace/Snapping", false),
    TextRow(L"workspace.preview.previewAreaColor", L"Preview area color", L"Workspace/Preview", L"#FF166534"),
    TextRow(L"workspace.preview.programAreaColor", L"Program area color", L"Workspace/Preview", L"#FF9A3412"),
    BooleanRow(L"workspace.preview.hideOverflow", L"Hide overflow", L"Workspace/Preview", false),
    BooleanRow(L"workspace.preview.overflowAlwaysVisible", L"Overflow always visible", L"Workspace/Preview", false),
    BooleanRow(L"workspace.preview.showOverflowEvenWhenSourceInvisible", L"Show overflow even when source is invisible", L"Workspace/Preview", false),
    BooleanRow(L"workspace.preview.allowOnScreenSourceSelection", L"Allow on-screen source selection", L"Workspace/Preview", true),
    BooleanRow(L"workspace.preview.drawSafeAreas", L"Draw safe areas", L"Workspace/Preview", true),
    BooleanRow(L"workspace.preview.showPixelAlignmentGuides", L"Show pixel alignment guides", L"Workspace/Preview", true),

    // Projectors, saved window and dock state, locks, and the collection-scoped studio transition, preview lock,
    // folded cards and panel views.
    BooleanRow(L"workspace.projectors.hideCursor", L"Hide cursor over projectors", L"Workspace/Projectors", false),
    BooleanRow(L"workspace.projectors.alwaysOnTop", L"Make projectors always on top", L"Workspace/Projectors", false),
    BooleanRow(L"workspace.projectors.saveOnExit", L"Save projectors on exit", L"Workspace/Projectors", false),
    BooleanRow(L"workspace.projectors.limitOneFullscreenPerScreen", L"Limit to one fullscreen projector per screen", L"Workspace/Projectors", false),
    TextRow(L"workspace.projectors.savedState", L"Saved projector window state", L"Workspace/Projectors", L""),
    TextRow(L"workspace.followMe.preferences", L"Follow Me preferences", L"Workspace/Projectors", L""),
    TextRow(L"workspace.externalPanelWindows.savedState", L"Saved external panel window state", L"Workspace/Windows", L""),
    TextRow(L"workspace.externalPanelWindows.pro.floating", L"Saved Pro floating windows", L"Workspace/Windows", L""),
    TextRow(L"workspace.externalPanelWindows.normal.docked", L"Saved Normal docked windows", L"Workspace/Windows", L""),
    TextRow(L"workspace.externalPanelWindows.normal.floating", L"Saved Normal floating windows", L"Workspace/Windows", L""),
    TextRow(L"workspace.browserDocks.savedState", L"Saved custom browser dock state", L"Workspace/Browser Docks", L""),
    BooleanRow(L"workspace.docks.locked", L"Lock docks", L"Workspace/Docks", false),
    BooleanRow(L"workspace.docks.sizeLocked", L"Lock dock size", L"Workspace/Docks", false),
    BooleanRow(L"workspace.windows.locked", L"Lock windows", L"Workspace/Windows", false),
    BooleanRow(L"workspace.windows.sizeLocked", L"Lock window size", L"Workspace/Windows", false),
    BooleanRow(L"workspace.checkMissingSourceFilesWhenLayoutOpens", L"Check missing source files when layout opens", L"Workspace/Files", true),
    BooleanRow(L"workspace.sourceWindow.showExistingSourcePreview", L"Show existing source preview", L"Workspace/Source Window", true),
    IntegerRow(L"dynamicContent.notes.fontSize", L"Dynamic content notes font size", L"Workspace/Dynamic Content", 14, 12, 72),
    BooleanRow(L"workspace.transitionToSceneWhenDoubleClicked", L"Transition to scene when double-clicked", L"Workspace/Scenes", false),
    IntegerRow(kStudioTransitionDurationSettingKey, L"Studio transition duration (ms)", L"Studio Mode", 0, 0, 600000),
    BooleanRow(L"workspace.preview.locked", L"Lock preview editing", L"Workspace/Preview", false),
    TextRow(kActionCardFoldedIdsSettingKey, L"Folded action cards", L"Workspace/Panels", L""),
    TextRow(L"workspace.panelView.scene", L"Scenes panel view", L"Workspace/Panels", L"List", ScenePanelViewOptions),
    TextRow(L"workspace.panelView.source", L"Sources panel view", L"Workspace/Panels", L"List", SourcePanelViewOptions),
    TextRow(L"workspace.panelView.content", L"Content panel view", L"Workspace/Panels", L"QuickAction", ContentPanelViewOptions),
    TextRow(L"workspace.panelView.background", L"Background panel view", L"Workspace/Panels", L"QuickAction", ContentPanelViewOptions),
    TextRow(L"workspace.panelView.overlay", L"Overlay panel view", L"Workspace/Panels", L"Details", LayerPanelViewOptions),
    TextRow(L"workspace.panelView.underlay", L"Underlay panel view", L"Workspace/Panels", L"Details", LayerPanelViewOptions),

    // Starting values of the five image editor tools. Colours are 32-bit ARGB held as non-negative numbers.
    IntegerRow(L"imageEditor.highlight.colorArgb", L"Fill color", L"Image Editor/highlight", 4294967040, 0, 4294967295),
    IntegerRow(L"imageEditor.highlight.borderColorArgb", L"Stroke color", L"Image Editor/highlight", 4294286859, 0, 4294967295),
    IntegerRow(L"imageEditor.highlight.opacityPercent", L"Fill opacity", L"Image Editor/highlight", 50, 0, 100),
    IntegerRow(L"imageEditor.highlight.thickness", L"Stroke size", L"Image Editor/highlight", 4, 0, 96),
    IntegerRow(L"imageEditor.highlight.fontSize", L"Font size", L"Image Editor/highlight", 40, 10, 240),
    IntegerRow(L"imageEditor.highlight.fontWeight", L"Font weight", L"Image Editor/highlight", 400, 100, 900),
    IntegerRow(L"imageEditor.highlight.fontFlags", L"Font effects", L"Image Editor/highlight", 0, 0, 7),
    IntegerRow(L"imageEditor.highlight.layerOpacityPercent", L"Layer opacity", L"Image Editor/highlight", 100, 0, 100),
    TextRow(L"imageEditor.highlight.fontFamily", L"Font family", L"Image Editor/highlight", L"Segoe UI"),
    IntegerRow(L"imageEditor.pencil.colorArgb", L"Fill color", L"Image Editor/pencil", 4294286859, 0, 4294967295),
    IntegerRow(L"imageEditor.pencil.borderColorArgb", L"Stroke color", L"Image Editor/pencil", 4294286859, 0, 4294967295),
    IntegerRow(L"imageEditor.pencil.opacityPercent", L"Fill opacity", L"Image Editor/pencil", 100, 0, 100),
    IntegerRow(L"imageEditor.pencil.thickness", L"Stroke size", L"Image Editor/pencil", 5, 0, 96),
    IntegerRow(L"imageEditor.pencil.fontSize", L"Font size", L"Image Editor/pencil", 40, 10, 240),
    IntegerRow(L"imageEditor.pencil.fontWeight", L"Font weight", L"Image Editor/pencil", 400, 100, 900),
    IntegerRow(L"imageEditor.pencil.fontFlags", L"Font effects", L"Image Editor/pencil", 0, 0, 7),
    IntegerRow(L"imageEditor.pencil.layerOpacityPercent", L"Layer opacity", L"Image Editor/pencil", 100, 0, 100),
    TextRow(L"imageEditor.pencil.fontFamily", L"Font family", L"Image Editor/pencil", L"Segoe UI"),
    IntegerRow(L"imageEditor.arrow.colorArgb", L"Fill color", L"Image Editor/arrow", 4294286859, 0, 4294967295),
    IntegerRow(L"imageEditor.arrow.borderColorArgb", L"Stroke color", L"Image Editor/arrow", 4294286859, 0, 4294967295),
    IntegerRow(L"imageEditor.arrow.opacityPercent", L"Fill opacity", L"Image Editor/arrow", 100, 0, 100),
    IntegerRow(L"imageEditor.arrow.thickness", L"Stroke size", L"Image Editor/arrow", 3, 0, 96),
    IntegerRow(L"imageEditor.arrow.fontSize", L"Font size", L"Image Editor/arrow", 40, 10, 240),
    IntegerRow(L"imageEditor.arrow.fontWeight", L"Font weight", L"Image Editor/arrow", 400, 100, 900),
    IntegerRow(L"imageEditor.arrow.fontFlags", L"Font effects", L"Image Editor/arrow", 0, 0, 7),
    IntegerRow(L"imageEditor.arrow.layerOpacityPercent", L"Layer opacity", L"Image Editor/arrow", 100, 0, 100),
    TextRow(L"imageEditor.arrow.fontFamily", L"Font family", L"Image Editor/arrow", L"Segoe UI"),
    IntegerRow(L"imageEditor.text.colorArgb", L"Fill color", L"Image Editor/text", 4294286859, 0, 4294967295),
    IntegerRow(L"imageEditor.text.borderColorArgb", L"Stroke color", L"Image Editor/text", 4294286859, 0, 4294967295),
    IntegerRow(L"imageEditor.text.opacityPercent", L"Fill opacity", L"Image Editor/text", 100, 0, 100),
    IntegerRow(L"imageEditor.text.thickness", L"Stroke size", L"Image Editor/text", 2, 0, 96),
    IntegerRow(L"imageEditor.text.fontSize", L"Font size", L"Image Editor/text", 40, 10, 240),
    IntegerRow(L"imageEditor.text.fontWeight", L"Font weight", L"Image Editor/text", 400, 100, 900),
    IntegerRow(L"imageEditor.text.fontFlags", L"Font effects", L"Image Editor/text", 0, 0, 7),
    IntegerRow(L"imageEditor.text.layerOpacityPercent", L"Layer opacity", L"Image Editor/text", 100, 0, 100),
    TextRow(L"imageEditor.text.fontFamily", L"Font family", L"Image Editor/text", L"Segoe UI"),
    IntegerRow(L"imageEditor.image.colorArgb", L"Fill color", L"Image Editor/image", 4294286859, 0, 4294967295),
    IntegerRow(L"imageEditor.image.borderColorArgb", L"Stroke color", L"Image Editor/image", 4294286859, 0, 4294967295),
    IntegerRow(L"imageEditor.image.opacityPercent", L"Fill opacity", L"Image Editor/image", 100, 0, 100),
    IntegerRow(L"imageEditor.image.thickness", L"Stroke size", L"Image Editor/image", 0, 0, 96),
    IntegerRow(L"imageEditor.image.fontSize", L"Font size", L"Image Editor/image", 40, 10, 240),
    IntegerRow(L"imageEditor.image.fontWeight", L"Font weight", L"Image Editor/image", 400, 100, 900),
    IntegerRow(L"imageEditor.image.fontFlags", L"Font effects", L"Image Editor/image", 0, 0, 7),
    IntegerRow(L"imageEditor.image.layerOpacityPercent", L"Layer opacity", L"Image Editor/image", 100, 0, 100),
    TextRow(L"imageEditor.image.fontFamily", L"Font family", L"Image Editor/image", L"Segoe UI"),

    // PDF editor highlights, marks monitoring, compact card panels, replay card order and the chat view.
    IntegerRow(L"pdfEditor.highlight.colorRgb", L"Highlight color", L"PDF Editor", -1, -1, 16777215),
    IntegerRow(L"pdfEditor.highlight.opacityPercent", L"Highlight opacity", L"PDF Editor", -1, -1, 100),
    IntegerRow(L"pdfEditor.highlights.width", L"Highlights panel width", L"PDF Editor", 250, 180, 650),
    TextRow(L"broadcastMarks.monitor.outputDeviceId", L"Marks preview monitoring device", L"Manage Marks", L"default"),
    BooleanRow(L"workspace.compactCards.content", L"content compact cards", L"Workspace/Compact Cards", false),
    BooleanRow(L"workspace.compactCards.assets", L"assets compact cards", L"Workspace/Compact Cards", false),
    BooleanRow(L"workspace.compactCards.underlayAssets", L"underlayAssets compact cards", L"Workspace/Compact Cards", false),
    BooleanRow(L"workspace.compactCards.videoClips", L"videoClips compact cards", L"Workspace/Compact Cards", false),
    BooleanRow(L"workspace.compactCards.sound", L"sound compact cards", L"Workspace/Compact Cards", false),
    BooleanRow(L"workspace.compactCards.music", L"music compact cards", L"Workspace/Compact Cards", false),
    BooleanRow(L"workspace.compactCards.background", L"background compact cards", L"Workspace/Compact Cards", false),
    BooleanRow(L"workspace.compactCards.dynamicContent", L"dynamicContent compact cards", L"Workspace/Compact Cards", false),
    BooleanRow(L"workspace.compactCards.replay", L"replay compact cards", L"Workspace/Compact Cards", false),
    TextRow(L"workspace.replayInputCards.order", L"Replay input card display order", L"Workspace/Replay", L""),
    NumberRow(L"platformChat.fontSize", L"Chat font size", L"Platform Chat", 13.0, 11.0, 28.0),
    BooleanRow(L"platformChat.view.uniqueOnly", L"Unique chat messages only", L"Platform Chat", false),
    BooleanRow(L"platformChat.view.unshownOnly", L"Unshown chat messages only", L"Platform Chat", false),
    BooleanRow(L"platformChat.view.allowMultipleUserWindows", L"Allow multiple user chat windows", L"Platform Chat", false),

    // Text sizes, multiview, appearance and the persisted studio mode state.
    NumberRow(L"assistant.fontSize", L"Conversation font size", L"AI Assistant", 13.0, 11.0, 28.0),
    NumberRow(L"help.fontSize", L"Help text size", L"Help & Resources", 14.0, 11.0, 28.0),
    BooleanRow(L"workspace.multiview.clickToSwitchBetweenScenes", L"Multiview click switches scenes", L"Workspace/Multiview", true),
    BooleanRow(L"workspace.multiview.showSceneNames", L"Multiview show scene names", L"Workspace/Multiview", true),
    BooleanRow(L"workspace.multiview.drawSafeAreas", L"Multiview draw safe areas", L"Workspace/Multiview", true),
    IntegerRow(L"appearance.fontScalePercent", L"Font scale", L"Core/Appearance", 100, 80, 200),
    BooleanRow(L"appearance.reduceApplicationUiAnimation", L"Reduce application UI animation", L"Core/Appearance", false),
    BooleanRow(L"studioMode.floating.enabled", L"Floating Studio Mode enabled", L"Core/Studio Mode", false),
    BooleanRow(L"studioMode.enabled", L"Studio Mode enabled", L"Core/Studio Mode", false),
    BooleanRow(L"studioMode.autoTransitionEnabled", L"Auto transition", L"Core/Studio Mode", false),
    BooleanRow(L"studioMode.duplicateScene", L"Duplicate Scene in Studio Mode", L"Core/Studio Mode", false),
    BooleanRow(L"studioMode.duplicateSources", L"Duplicate Sources in Studio Mode", L"Core/Studio Mode", false),
    BooleanRow(L"studioMode.swapPreviewProgramScenesAfterTransition", L"Swap Preview and Program scenes after transition", L"Core/Studio Mode", true),
}};
// clang-format on

} // namespace

// The image editor takes 45 of the 125 rows, nine for each of five tools, so a new property means
// five new rows and a larger array size. Colours there are numbers: 4294967040 is 0xFFFFFF00, an
// opaque yellow, and 4294286859 is 0xFFF59E0B, an opaque amber. Both exceed a signed 32-bit
// integer, so a reader needs a wider or unsigned type. Opacity is a separate row, which is how the
// highlight fill can have a full alpha byte and still start at 50 percent. The preview and program
// area colours are texts such as "#FF166534" instead.
std::span<const StaticSettingRow> WorkspaceAndEditorRows() noexcept
{
    // The span refers to the static array, so it outlives any caller and costs no copy. Readers of
    // the PDF highlight rows have to handle their default of -1 before using the number: it lies
    // outside the 24-bit colour range of 0 to 16777215 and outside 0 to 100 percent, and cast to
    // an unsigned colour it would turn into 0xFFFFFFFF. The array size has to grow with each added
    // row, since one initializer too many does not compile.
    return Rows;
}

} // namespace Orvex::Native::Core::SettingsRows
