/*
 * Holds the fixed tables that describe the settings of playback sources: which members a source
 * type has, what kind each value is, its bounds and its start value, and which named options a
 * choice offers. A caller asks MediaSourceVocabulary for the row of a source type and reads its
 * choices and members from there. Slide shows and dynamic media have their choices outside that
 * row, so a full listing for those two also needs SlideShowChoices or DynamicMediaChoices. Nothing
 * here changes at run time, and callers get pointers and spans into static data that they neither
 * own nor free.
 */
#include "automation/src/sources/SourceVocabulary.h"

#include <array>

namespace Orvex::Native::Automation
{

namespace
{

constexpr MemberKind B = MemberKind::Boolean;
constexpr MemberKind S = MemberKind::Signed;
constexpr MemberKind R = MemberKind::Real;
// The longest signed 64-bit count of nanoseconds, in seconds.
constexpr double kLongestMark = 9223372036.854776;

// The named rows from here to kReverse are shared by the tables below, so a new range or start
// value reaches each source type that lists the row. The two numbers after the kind are the
// inclusive bounds and a third is the start value; a row without the third takes the default of
// the struct.
constexpr SettingMember kLoop{"loop", L"automation.sourcePlaybackFile.loop", B, 0, 1};
constexpr SettingMember kRestart{"restartPlaybackWhenActive", L"automation.sourcePlaybackFile.restartOnActivation", B,
                                 0, 1, 1};
constexpr SettingMember kClose{"closeFileWhenInactive", L"automation.sourcePlaybackFile.closeWhenInactive", B, 0, 1, 1};
// An audio file is kept open while its source is inactive.
constexpr SettingMember kAudioClose{"closeFileWhenInactive", L"automation.sourcePlaybackFile.closeWhenInactive", B, 0,
                                    1, 0};
constexpr SettingMember kHide{"showNothingWhenPlaybackEnds", L"automation.sourcePlaybackFile.hideAtEnd", B, 0, 1, 1};
// The range starts at 1, so a speed of zero or below cannot be expressed here. Backward play is
// the separate kReverse switch, and 100 is the start value.
constexpr SettingMember kSpeed{"speedPercent", L"automation.sourcePlaybackFile.speed", R, 1, 200, 100};
constexpr SettingMember kLinearAlpha{
    "applyAlphaInLinearSpace",
    L"automation.sourcePlaybackFile.linearAlpha.WorkspaceCommandModel.VisitConfiguredSourceSettings", B, 0, 1};
constexpr SettingMember kFlipH{"flipHorizontally", L"automation.sourcePlaybackFile.flipHorizontal", B, 0, 1};
constexpr SettingMember kFlipV{"flipVertically", L"automation.sourcePlaybackFile.flipVertical", B, 0, 1};
constexpr SettingMember kReverse{"playReverse", L"automation.sourcePlaybackFile.playReverse", B, 0, 1};

// Nine shared rows and three for the marked area make the 12. The size has to follow the rows: one
// row too many does not compile, but one too few compiles and leaves an empty entry at the end.
constexpr std::array<SettingMember, 12> kVideo{{
    kLoop, kRestart, kClose, kHide, kSpeed, kLinearAlpha, kFlipH, kFlipV, kReverse,
    {"isPlayOnlyMarkedArea", L"automation.sourcePlaybackFile.markedAreaOnly", B, 0, 1},
    {"markInSeconds", L"automation.sourcePlaybackFile.markIn", R, 0, kLongestMark},
    {"markOutSeconds", L"automation.sourcePlaybackFile.markOut", R, 0, kLongestMark},
}};
// Takes kAudioClose instead of kClose. Both have the same key, so listing the two together would
// describe one setting twice with different start values. The picture rows, such as the flips, are
// left out.
constexpr std::array<SettingMember, 5> kAudio{{kLoop, kRestart, kAudioClose, kHide, kSpeed}};
// Has the same nine leading rows as kVideo, but no marked area. The alpha switch occurs twice
// under different keys, applyAlphaInLinearSpace from the shared row and
// imageApplyAlphaInLinearSpace for images, so the two can be set apart from each other.
constexpr std::array<SettingMember, 11> kDynamicMedia{{
    kLoop, kRestart, kClose, kHide, kSpeed, kLinearAlpha, kFlipH, kFlipV, kReverse,
    {"unloadWhenNotShowing", L"automation.sourceDynamicMedia.imageUnload", B, 0, 1},
    {"imageApplyAlphaInLinearSpace", L"automation.sourceDynamicMedia.imageAlpha", B, 0, 1},
}};
// Writes out its own rows although some keys match the shared ones, because the start values
// differ: loop starts at 1 here, while kLoop gives no start value, and showNothingWhenPlaybackEnds
// gives none here, while kHide starts at 1. Putting the shared rows in would change how a new
// sequence starts.
constexpr std::array<SettingMember, 5> kImageSequence{{
    {"frameRate", L"automation.sourceImageSequence.frameRate", R, 1, 120, 30},
    {"loop", L"automation.sourceImageSequence.loop", B, 0, 1, 1},
    {"restartPlaybackWhenActive",
     L"automation.sourceImageSequence.restartPlaybackWhenActive.WorkspaceCommandModel.VisitConfiguredSourceSettings", B,
     0, 1, 1},
    {"playWhenNotVisible", L"automation.sourceImageSequence.playWhenNotVisible", B, 0, 1, 1},
    {"showNothingWhenPlaybackEnds", L"automation.sourceImageSequence.showNothingWhenPlaybackEnds", B, 0, 1},
}};
// The slide number counts from 1, so 0 is out of range. The third pair of braces is needed because
// the array holds a single aggregate: the outer two open the array and its inner storage, the
// third opens the row.
constexpr std::array<SettingMember, 1> kPresentation{{{"slideIndex", L"presentation.slides", S, 1, 1000, 1}}};
// These keys are written with underscores, unlike the camel case of the other tables, and have to
// stay that way to name the same settings. A slide time goes no lower than 50, while a transition
// may be 0.
constexpr std::array<SettingMember, 3> kSlideShow{{
    {"slide_time", L"automation.sourceImageSlideShow.slideTime", S, 50, 3600000, 2000},
    {"transition_speed", L"automation.sourceImageSlideShow.transitionDuration", S, 0, 3600000, 700},
    {"hide", L"automation.sourceImageSlideShow.hideWhenDone", B, 0, 1},
}};

constexpr std::array<ChoiceOption, 2> kUseAs{{{L"Content", L"automation.sourcePlaybackFile.option.content"},
                                              {L"Asset", L"automation.sourcePlaybackFile.option.asset"}}};
constexpr std::array<ChoiceOption, 3> kColorRange{{{L"Auto", L"automation.sourcePlaybackFile.option.autoRange"},
                                                   {L"Partial", L"automation.sourcePlaybackFile.option.partialRange"},
                                                   {L"Full", L"automation.sourcePlaybackFile.option.fullRange"}}};
constexpr std::array<ChoiceOption, 4> kStretch{{{L"Uniform", L"automation.sourceDynamicMedia.option.uniform"},
                                                {L"None", L"automation.sourceDynamicMedia.option.noStretch"},
                                                {L"UniformToFill", L"automation.sourceDynamicMedia.option.uniformFill"},
                                                {L"Fill", L"automation.sourceDynamicMedia.option.fill"}}};
// These values contain a space, as in "Top Left", whereas the text sources write the start value
// of their own fixedPoint as "TopLeft". The spellings cannot be swapped between the two.
constexpr std::array<ChoiceOption, 9> kFixedPoint{{{L"Top Left", L"automation.sourceDynamicMedia.option.topLeft"},
                                                   {L"Top", L"automation.sourceDynamicMedia.option.top"},
                                                   {L"Top Right", L"automation.sourceDynamicMedia.option.topRight"},
                                                   {L"Left", L"automation.sourceDynamicMedia.option.left"},
                                                   {L"Center", L"automation.sourceDynamicMedia.option.center"},
                                                   {L"Right", L"automation.sourceDynamicMedia.option.right"},
                                                   {L"Bottom Left", L"automation.sourceDynamicMedia.option.bottomLeft"},
                                                   {L"Bottom", L"automation.sourceDynamicMedia.option.bottom"},
                                                   {L"Bottom Right", L"automation.sourceDynamicMedia.option.bottomRight"}}};
constexpr std::array<ChoiceOption, 5> kAspect{{{L"16:9", L"automation.sourceDynamicMedia.option.ratioWide"},
                                               {L"4:3", L"automation.sourceDynamicMedia.option.ratioClassic"},
                                               {L"1:1", L"automation.sourceDynamicMedia.option.ratioSquare"},
                                               {L"9:16", L"automation.sourceDynamicMedia.option.ratioPortrait"},
                                               {L"Free", L"automation.sourceDynamicMedia.option.ratioFree"}}};

// Declared by name because both the video and the audio choices use it; kColorRangeChoice is
// likewise shared by video and dynamic media. An option added to either list appears in both
// places.
constexpr ChoiceSetting kUseAsChoice{"useAs", L"automation.sourcePlaybackFile.useAs", kUseAs, false};
constexpr ChoiceSetting kColorRangeChoice{"yuvColorRange", L"automation.sourcePlaybackFile.colorRange", kColorRange,
                                          false};
constexpr std::array<ChoiceSetting, 2> kVideoChoices{{kUseAsChoice, kColorRangeChoice}};
constexpr std::array<ChoiceSetting, 1> kAudioChoices{{kUseAsChoice}};
constexpr std::array<ChoiceSetting, 4> kDynamicMediaChoices{{
    kColorRangeChoice,
    {"stretch", L"automation.sourceDynamicMedia.stretch", kStretch, false},
    {"fixedPoint", L"automation.sourceDynamicMedia.fixedPoint", kFixedPoint, false},
    {"aspectRatio", L"automation.sourceDynamicMedia.aspectRatio", kAspect, false},
}};

constexpr std::array<ChoiceOption, 3> kVisibility{
    {{L"always_play", L"automation.sourceImageSlideShow.option.alwaysPlay"},
     {L"stop_restart", L"automation.sourceImageSlideShow.option.stopRestart"},
     {L"pause_unpause", L"automation.sourceImageSlideShow.option.pauseUnpause"}}};
constexpr std::array<ChoiceOption, 2> kSlideModes{{{L"mode_auto", L"automation.sourceImageSlideShow.option.automatic"},
                                                   {L"mode_manual", L"automation.sourceImageSlideShow.option.manual"}}};
constexpr std::array<ChoiceOption, 3> kPlayback{{{L"once", L"automation.sourceImageSlideShow.option.once"},
                                                 {L"loop", L"automation.sourceImageSlideShow.option.loop"},
                                                 {L"random", L"automation.sourceImageSlideShow.option.random"}}};
// Each row carries two names for one setting, and they do not always match: visibilityBehavior
// goes with playback_behavior, while playbackMode goes with playback_mode. Start values are given
// as text instead of a position, so "loop" stays the start value of playbackMode though it is
// second in kPlayback. The two transition rows have no fixed options, so their permitted values
// cannot be read from this table.
constexpr std::array<SlideShowChoice, 5> kSlideShowChoices{{
    {"visibilityBehavior", L"playback_behavior", L"automation.sourceImageSlideShow.visibilityBehavior", kVisibility,
     L"always_play"},
    {"slideMode", L"slide_mode", L"automation.sourceImageSlideShow.slideMode", kSlideModes, L"mode_auto"},
    {"playbackMode", L"playback_mode", L"automation.sourceImageSlideShow.playbackMode", kPlayback, L"loop"},
    {"transitionId", L"transition", L"automation.sourceImageSlideShow.transition", {}, L"trn_fade"},
    {"transitionSoundId", L"contentTransitionSound", L"automation.sourceImageSlideShow.sound", {}, L""},
}};

// One row per source type; the lookup stops at the first match, so a second row for the same type
// would never be found. The empty choices of ImageSlideShow and DynamicMedia do not mean that
// these types have none, as theirs come from the two functions at the end.
const std::array<SourceVocabulary, 6> kMedia{{
    {SourceType::Video, kVideoChoices, kVideo, false, false, true},
    {SourceType::Audio, kAudioChoices, kAudio, false, false, true},
    {SourceType::ImageSequence, {}, kImageSequence, false, false},
    {SourceType::Presentation, {}, kPresentation, false, false},
    {SourceType::ImageSlideShow, {}, kSlideShow, false, false},
    {SourceType::DynamicMedia, {}, kDynamicMedia, false, false},
}};

} // namespace

// Walks the six rows in order and returns the address of the matching one, which stays valid for
// the whole run because the table is static. Any other type gives null, so the result has to be
// tested before use.
const SourceVocabulary* MediaSourceVocabulary(SourceType type) noexcept
{
    for (const SourceVocabulary& vocabulary : kMedia)
    {
        if (vocabulary.type == type)
        {
            return &vocabulary;
        }
    }
    return nullptr;
}

// Kept apart from the vocabulary row because a slide show choice has a second name and a textual
// start value. The span views static data and can be kept.
std::span<const SlideShowChoice> SlideShowChoices() noexcept
{
    return kSlideShowChoices;
}

// The DynamicMedia row returned by MediaSourceVocabulary has an empty choice list, so these four
// choices are reached through this call.
std::span<const ChoiceSetting> DynamicMediaChoices() noexcept
{
    return kDynamicMediaChoices;
}

} // namespace Orvex::Native::Automation
