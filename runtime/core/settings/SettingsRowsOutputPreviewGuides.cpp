/*
 * Holds a constant table of setting rows for the confirmation countdown, the start and stop
 * behaviour of outputs and the preview guides, and hands it out as a read-only view. The 71 rows
 * are 3 output families with 8 countdown rows each, 15 rows for prompts, waits and reconnect, and
 * 16 guides with 2 rows each: 24 + 15 + 32. Nothing is computed when the view is requested.
 * MakeDescriptor is the step that turns such a row into a descriptor with strings of its own. A
 * row here carries its key, label, category and default, and where needed its range or options.
 */
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <array>
#include <string_view>

namespace Orvex::Native::Core::SettingsRows
{
namespace
{

// The choices shared by the three fontStyle rows, whose default "Normal" has to stay in this list.
// It is declared ahead of the table because the rows name it in their initializers, and at
// namespace scope so that it lasts as long as they do. The fontWeight rows pass no such list, so
// "Bold" is simply their default text. Integer rows give default, minimum and maximum in that
// order: 256, 24, 500 is a font size of 256 between 24 and 500. Waits start at 5 seconds and
// retries at 1, so the "enabled" rows, not a zero, turn those features off.
constexpr std::wstring_view FontStyleOptions[] = {L"Normal", L"Italic", L"Oblique"};

// clang-format off
constinit const std::array<StaticSettingRow, 71> Rows{{
    // Confirmation countdown per output family: whether it is used, and how its text looks.
    BooleanRow(L"output.confirmation.broadcast.enabled", L"Use confirmation time for Broadcast", L"Output/Confirmation Timer", true),
    TextRow(L"output.confirmation.broadcast.fontFamily", L"Broadcast confirmation fontFamily", L"Output/Confirmation Timer", L"Arial"),
    TextRow(L"output.confirmation.broadcast.fontStyle", L"Broadcast confirmation fontStyle", L"Output/Confirmation Timer", L"Normal", FontStyleOptions),
    TextRow(L"output.confirmation.broadcast.fontWeight", L"Broadcast confirmation fontWeight", L"Output/Confirmation Timer", L"Bold"),
    TextRow(L"output.confirmation.broadcast.color", L"Broadcast confirmation color", L"Output/Confirmation Timer", L"#FFC084FC"),
    IntegerRow(L"output.confirmation.broadcast.fontSize", L"Broadcast confirmation fontSize", L"Output/Confirmation Timer", 256, 24, 500),
    BooleanRow(L"output.confirmation.broadcast.underline", L"Broadcast confirmation underline", L"Output/Confirmation Timer", false),
    BooleanRow(L"output.confirmation.broadcast.strikeout", L"Broadcast confirmation strikeout", L"Output/Confirmation Timer", false),
    BooleanRow(L"output.confirmation.recording.enabled", L"Use confirmation time for Recording", L"Output/Confirmation Timer", true),
    TextRow(L"output.confirmation.recording.fontFamily", L"Recording confirmation fontFamily", L"Output/Confirmation Timer", L"Arial"),
    TextRow(L"output.confirmation.recording.fontStyle", L"Recording confirmation fontStyle", L"Output/Confirmation Timer", L"Normal", FontStyleOptions),
    TextRow(L"output.confirmation.recording.fontWeight", L"Recording confirmation fontWeight", L"Output/Confirmation Timer", L"Bold"),
    TextRow(L"output.confirmation.recording.color", L"Recording confirmation color", L"Output/Confirmation Timer", L"#FF34D399"),
    IntegerRow(L"output.confirmation.recording.fontSize", L"Recording confirmation fontSize", L"Output/Confirmation Timer", 256, 24, 500),
    BooleanRow(L"output.confirmation.recording.underline", L"Recording confirmation underline", L"Output/Confirmation Timer", false),
    BooleanRow(L"output.confirmation.recording.strikeout", L"Recording confirmation strikeout", L"Output/Confirmation Timer", false),
    BooleanRow(L"output.confirmation.external.enabled", L"Use confirmation time for External Output", L"Output/Confirmation Timer", false),
    TextRow(L"output.confirmation.external.fontFamily", L"External Output confirmation fontFamily", L"Output/Confirmation Timer", L"Arial"),
    TextRow(L"output.confirmation.external.fontStyle", L"External Output confirmation fontStyle", L"Output/Confirmation Timer", L"Normal", FontStyleOptions),
    TextRow(L"output.confirmation.external.fontWeight", L"External Output confirmation fontWeight", L"Output/Confirmation Timer", L"Bold"),
    TextRow(L"output.confirmation.external.color", L"External Output confirmation color", L"Output/Confirmation Timer", L"#FF60A5FA"),
    IntegerRow(L"output.confirmation.external.fontSize", L"External Output confirmation fontSize", L"Output/Confirmation Timer", 256, 24, 500),
    BooleanRow(L"output.confirmation.external.underline", L"External Output confirmation underline", L"Output/Confirmation Timer", false),
    BooleanRow(L"output.confirmation.external.strikeout", L"External Output confirmation strikeout", L"Output/Confirmation Timer", false),

    // Start and stop prompts, the wait before a start, and reconnect after a failure.
    BooleanRow(L"output.confirm.startBroadcast", L"Confirm before starting Broadcast", L"Output/Behavior", false),
    BooleanRow(L"output.confirm.stopBroadcast", L"Confirm before stopping Broadcast", L"Output/Behavior", false),
    BooleanRow(L"output.confirm.startRecording", L"Confirm before starting Recording", L"Output/Behavior", false),
    BooleanRow(L"output.confirm.stopRecording", L"Confirm before stopping recording", L"Output/Behavior", false),
    BooleanRow(L"output.confirm.startExternalOutput", L"Confirm before starting External Output", L"Output/Behavior", false),
    BooleanRow(L"output.confirm.stopExternalOutput", L"Confirm before stopping External Output", L"Output/Behavior", false),
    BooleanRow(L"output.wait.broadcast.enabled", L"Use wait time before starting Broadcast", L"Output/Wait Time", false),
    IntegerRow(L"output.wait.broadcast.seconds", L"Broadcast wait time seconds", L"Output/Wait Time", 10, 5, 3600),
    BooleanRow(L"output.wait.recording.enabled", L"Use wait time before starting Recording", L"Output/Wait Time", false),
    IntegerRow(L"output.wait.recording.seconds", L"Recording wait time seconds", L"Output/Wait Time", 10, 5, 3600),
    BooleanRow(L"output.wait.external.enabled", L"Use wait time before starting External Output", L"Output/Wait Time", false),
    IntegerRow(L"output.wait.external.seconds", L"External Output wait time seconds", L"Output/Wait Time", 10, 5, 3600),
    BooleanRow(L"output.reconnect.enabled", L"Enable output reconnect", L"Output/Reconnect", true),
    IntegerRow(L"output.reconnect.retryDelaySeconds", L"Reconnect retry delay seconds", L"Output/Reconnect", 2, 1, 120),
    IntegerRow(L"output.reconnect.maximumRetries", L"Reconnect maximum retries", L"Output/Reconnect", 25, 1, 1000),

    // Preview guides, each with its on/off row and its "#AARRGGBB" colour.
    BooleanRow(L"preview.guides.action-safe.enabled", L"Action safe area guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.action-safe.color", L"Action safe area guide color", L"Graphics/Preview Guides", L"#99F59E0B"),
    BooleanRow(L"preview.guides.title-safe.enabled", L"Title safe area guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.title-safe.color", L"Title safe area guide color", L"Graphics/Preview Guides", L"#9922C55E"),
    BooleanRow(L"preview.guides.smpte-ebu.enabled", L"SMPTE/EBU guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.smpte-ebu.color", L"SMPTE/EBU guide color", L"Graphics/Preview Guides", L"#9906B6D4"),
    BooleanRow(L"preview.guides.smpte-ebu-4-3.enabled", L"SMPTE/EBU with 4:3 guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.smpte-ebu-4-3.color", L"SMPTE/EBU with 4:3 guide color", L"Graphics/Preview Guides", L"#99A855F7"),
    BooleanRow(L"preview.guides.ninety-eighty.enabled", L"90% / 80% guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.ninety-eighty.color", L"90% / 80% guide color", L"Graphics/Preview Guides", L"#99F97316"),
    BooleanRow(L"preview.guides.ninety-eighty-4-3.enabled", L"90% / 80% with 4:3 guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.ninety-eighty-4-3.color", L"90% / 80% with 4:3 guide color", L"Graphics/Preview Guides", L"#99EC4899"),
    BooleanRow(L"preview.guides.horizontal-center.enabled", L"Horizontal center line guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.horizontal-center.color", L"Horizontal center line guide color", L"Graphics/Preview Guides", L"#99EF4444"),
    BooleanRow(L"preview.guides.vertical-center.enabled", L"Vertical center line guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.vertical-center.color", L"Vertical center line guide color", L"Graphics/Preview Guides", L"#993B82F6"),
    BooleanRow(L"preview.guides.square-1-1.enabled", L"Square 1:1 guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.square-1-1.color", L"Square 1:1 guide color", L"Graphics/Preview Guides", L"#9984CC16"),
    BooleanRow(L"preview.guides.vertical-9-16.enabled", L"Vertical 9:16 guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.vertical-9-16.color", L"Vertical 9:16 guide color", L"Graphics/Preview Guides", L"#99F43F5E"),
    BooleanRow(L"preview.guides.grid-10.enabled", L"Grid 10 guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.grid-10.color", L"Grid 10 guide color", L"Graphics/Preview Guides", L"#66818CF8"),
    BooleanRow(L"preview.guides.grid-3.enabled", L"GRID 3 guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.grid-3.color", L"GRID 3 guide color", L"Graphics/Preview Guides", L"#66FACC15"),
    BooleanRow(L"preview.guides.grid-4.enabled", L"GRID 4 guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.grid-4.color", L"GRID 4 guide color", L"Graphics/Preview Guides", L"#662DD4BF"),
    BooleanRow(L"preview.guides.grid-16.enabled", L"GRID 16 guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.grid-16.color", L"GRID 16 guide color", L"Graphics/Preview Guides", L"#66C084FC"),
    BooleanRow(L"preview.guides.grid-32.enabled", L"GRID 32 guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.grid-32.color", L"GRID 32 guide color", L"Graphics/Preview Guides", L"#66FB923C"),
    BooleanRow(L"preview.guides.grid-64.enabled", L"GRID 64 guide enabled", L"Graphics/Preview Guides", false),
    TextRow(L"preview.guides.grid-64.color", L"GRID 64 guide color", L"Graphics/Preview Guides", L"#6694A3B8"),
}};
// clang-format on

} // namespace

// The view covers static storage, so it stays valid for the whole run and the caller has nothing
// to free. Because the table is constinit, it is filled before any dynamic initialization, and
// even another file's static initializer can call this. To add a row, raise the array size of 71
// as well, since more rows than the size do not compile. A new guide needs two rows, one to switch
// it on and one for its colour. In the colours the first two digits are alpha: 99 is 153 of 255,
// or 60 percent, and the grids use 66, which is 102 of 255, or 40 percent.
std::span<const StaticSettingRow> OutputAndPreviewGuideRows() noexcept
{
    // The array converts to a span of 71 constant rows without copying any of them, which fits the
    // noexcept promise. The name refers to the table in this file's unnamed namespace; the replay
    // rows use the same name for a separate table, and internal linkage keeps the two apart. Order
    // in the view is order in the table, so moving a row changes what a caller sees when it walks
    // the span.
    return Rows;
}

} // namespace Orvex::Native::Core::SettingsRows
