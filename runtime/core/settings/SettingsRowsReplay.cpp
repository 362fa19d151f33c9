/*
 * Holds the constant table of replay settings and hands it out as a read-only view. Its 47 rows
 * are 25 for session, recording, events, playback, live view and quick marks, 16 for inputs A to H
 * with a scene and an audio source each, 4 for transitions and 2 for music. As with the other
 * static rows, MakeDescriptor turns an entry into a descriptor. All rows share the category
 * "Replay", so only the keys divide them into groups.
 */
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <array>
#include <string_view>

namespace Orvex::Native::Core::SettingsRows
{
namespace
{

// The ten choices for replay.playback.audioSource, whose default "Master" has to remain one of
// them. The inputs are numbered 1 to 8 here, while the input rows in the table use the letters a
// to h in their keys. The list stands before the table because a row refers to it.
constexpr std::wstring_view PlaybackAudioSourceOptions[] = {L"Input:1", L"Input:2", L"Input:3", L"Input:4", L"Input:5",
                                                            L"Input:6", L"Input:7", L"Input:8", L"Master",  L"Follow"};

// clang-format off
constinit const std::array<StaticSettingRow, 47> Rows{{
    // Instant replay session, recording format, file names, events, playback, live view and quick marks.
    TextRow(L"replay.session.name", L"Replay session name", L"Replay", L"Darara Didir Session 1"),
    TextRow(L"replay.session.folder", L"Replay session folder", L"Replay", L""),
    IntegerRow(L"replay.recording.width", L"Replay recording width", L"Replay", 1920, 320, 7680),
    IntegerRow(L"replay.recording.height", L"Replay recording height", L"Replay", 1080, 180, 4320),
    IntegerRow(L"replay.recording.fpsNumerator", L"Replay recording frame rate numerator", L"Replay", 30000, 1, 240000),
    IntegerRow(L"replay.recording.fpsDenominator", L"Replay recording frame rate denominator", L"Replay", 1001, 1, 1001),
    IntegerRow(L"replay.recording.quality", L"Replay recording quality", L"Replay", 2, 1, 2),
    BooleanRow(L"replay.recording.useLayoutSettings", L"Use layout settings for Replay recording", L"Replay", true),
    TextRow(L"replay.file.prefix", L"Replay filename prefix", L"Replay", L"Darara Didir"),
    TextRow(L"replay.file.suffix", L"Replay filename suffix", L"Replay", L""),
    IntegerRow(L"replay.event.preRollSeconds", L"Replay event pre-roll seconds", L"Replay", 2, 0, 60),
    IntegerRow(L"replay.event.postRollSeconds", L"Replay event post-roll seconds", L"Replay", 2, 0, 60),
    IntegerRow(L"replay.event.idDigits", L"Replay event ID digits", L"Replay", 4, 3, 4),
    TextRow(L"replay.playback.audioSource", L"Replay playback audio source", L"Replay", L"Master", PlaybackAudioSourceOptions),
    BooleanRow(L"replay.event.doubleClickPlays", L"Replay double-click plays event", L"Replay", true),
    BooleanRow(L"replay.event.sortNewByTime", L"Replay sort new events by time", L"Replay", true),
    BooleanRow(L"replay.playback.continueAfterEvents", L"Replay continue after events", L"Replay", true),
    BooleanRow(L"replay.playback.playAudioBelow100", L"Replay audio below normal speed", L"Replay", false),
    BooleanRow(L"replay.transitions.matchSpeed", L"Replay transition speed follows playback", L"Replay", false),
    BooleanRow(L"replay.live.showActiveAngle", L"Replay live channel preview", L"Replay", false),
    BooleanRow(L"replay.live.showAllAngles", L"Replay show all recorded angles", L"Replay", false),
    BooleanRow(L"replay.live.showChannelCards", L"Replay show channel cards", L"Replay", false),
    IntegerRow(L"replay.quick.a.seconds", L"Replay quick mark A seconds", L"Replay", 5, 1, 30),
    IntegerRow(L"replay.quick.b.seconds", L"Replay quick mark B seconds", L"Replay", 10, 1, 30),
    IntegerRow(L"replay.quick.c.seconds", L"Replay quick mark C seconds", L"Replay", 20, 1, 30),

    // Replay inputs A to H, replay transitions and replay music.
    TextRow(L"replay.input.a.sceneId", L"Replay input A scene id", L"Replay", L""),
    TextRow(L"replay.input.a.audioSourceId", L"Replay input A audio source id", L"Replay", L""),
    TextRow(L"replay.input.b.sceneId", L"Replay input B scene id", L"Replay", L""),
    TextRow(L"replay.input.b.audioSourceId", L"Replay input B audio source id", L"Replay", L""),
    TextRow(L"replay.input.c.sceneId", L"Replay input C scene id", L"Replay", L""),
    TextRow(L"replay.input.c.audioSourceId", L"Replay input C audio source id", L"Replay", L""),
    TextRow(L"replay.input.d.sceneId", L"Replay input D scene id", L"Replay", L""),
    TextRow(L"replay.input.d.audioSourceId", L"Replay input D audio source id", L"Replay", L""),
    TextRow(L"replay.input.e.sceneId", L"Replay input E scene id", L"Replay", L""),
    TextRow(L"replay.input.e.audioSourceId", L"Replay input E audio source id", L"Replay", L""),
    TextRow(L"replay.input.f.sceneId", L"Replay input F scene id", L"Replay", L""),
    TextRow(L"replay.input.f.audioSourceId", L"Replay input F audio source id", L"Replay", L""),
    TextRow(L"replay.input.g.sceneId", L"Replay input G scene id", L"Replay", L""),
    TextRow(L"replay.input.g.audioSourceId", L"Replay input G audio source id", L"Replay", L""),
    TextRow(L"replay.input.h.sceneId", L"Replay input H scene id", L"Replay", L""),
    TextRow(L"replay.input.h.audioSourceId", L"Replay input H audio source id", L"Replay", L""),
    TextRow(L"replay.transition.in", L"Replay in transition", L"Replay", L""),
    TextRow(L"replay.transition.out", L"Replay out transition", L"Replay", L""),
    TextRow(L"replay.transition.event", L"Replay event transition", L"Replay", L""),
    TextRow(L"replay.transition.playlist", L"Replay playlist transition", L"Replay", L""),
    TextRow(L"replay.music.filePath", L"Replay music file", L"Replay", L""),
    NumberRow(L"replay.music.volumePercent", L"Replay music volume", L"Replay", 75.0, 0.0, 100.0),
}};
// clang-format on

} // namespace

// The frame rate is split over two integer rows because the default is not a whole number: 30000 /
// 1001 is about 29.97 frames per second, and a single integer could not hold it. Both rows have a
// minimum of 1, which keeps zero out of the divisor's allowed range. Change the two defaults
// together. The default size of 1920 by 1080 and both ends of its range, 320 by 180 and 7680 by
// 4320, are all 16:9.
std::span<const StaticSettingRow> ReplayRows() noexcept
{
    // The span points into constant static storage, so no row is copied and the caller may keep
    // the view. The array size of 47 has to grow with each row added.
    return Rows;
}

} // namespace Orvex::Native::Core::SettingsRows
