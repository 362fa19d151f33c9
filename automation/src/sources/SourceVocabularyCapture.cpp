/*
 * Holds the fixed tables of choices and bounds for capture, device, network, remote, replay and
 * PTZ sources, with the lookups that hand them out. Option arrays feed choice settings, and these
 * and the member arrays feed the rows, which only view them, so an array must be defined before
 * the row that uses it. The lookups return pointers, references or spans into this static data,
 * which callers never free. CaptureSourceVocabulary gives network inputs one shared row and scans
 * the others by type. FindSourceVocabulary starts there, then asks the other families in turn and
 * stops at the first match.
 */
#include "automation/src/sources/SourceVocabulary.h"

#include <array>
#include <limits>

namespace Orvex::Native::Automation
{

namespace
{

// One-letter names keep the member rows below narrow. They live in the unnamed namespace, so
// another source file can define the same letters without a clash.
constexpr MemberKind B = MemberKind::Boolean;
constexpr MemberKind U = MemberKind::Unsigned;
constexpr MemberKind S = MemberKind::Signed;
constexpr MemberKind R = MemberKind::Real;
// Bounds are stored as double, which holds 2147483647 exactly, so a check against this limit loses
// no precision.
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();

// Screen, window, game and audio capture. The platform method of this build is X11.
constexpr std::array<ChoiceOption, 2> kDisplayMethods{{{L"Automatic", L"Automatic"}, {L"PlatformPrimary", L"X11"}}};
// The X11 entry is stored as PlatformNative here but as PlatformPrimary for displays. The labels
// match while the values differ, so the two arrays cannot be merged.
constexpr std::array<ChoiceOption, 2> kWindowMethods{{{L"Automatic", L"Automatic"}, {L"PlatformNative", L"X11"}}};
// These labels are finished texts, so a choice that uses this array must set plainLabels to true.
// Otherwise the sentences would be taken for localization keys.
constexpr std::array<ChoiceOption, 3> kMatchPriorities{
    {{L"WindowTitleMustMatch", L"Window title must match exactly"},
     {L"MatchTitleOtherwiseWindowClass", L"Match title, otherwise find window of same class"},
     {L"MatchTitleOtherwiseExecutable", L"Match title, otherwise find window of same executable"}}};
// Here the labels are localization keys, so the choice below passes false for plainLabels.
constexpr std::array<ChoiceOption, 2> kGameColourSpaces{
    {{L"SRgb", L"option.481174ff75e28687"}, {L"Rec2100Pq", L"option.e2bb87c3197057bb"}}};

// Defined once and copied into the window and application audio choices. The copies still view the
// same option array, so a change to the options reaches both kinds. With no default index given,
// index 0 applies: the title must match exactly.
constexpr ChoiceSetting kMatchPriority{"matchPriority", L"automation.sourceCapture.matchPriority", kMatchPriorities,
                                       true};
constexpr std::array<ChoiceSetting, 1> kDisplayChoices{
    {{"method", L"automation.sourceCapture.method", kDisplayMethods, true}}};
// The capture method comes before the match priority, and this array order is the order in which a
// reader of the span meets them.
constexpr std::array<ChoiceSetting, 2> kWindowChoices{
    {{"method", L"automation.sourceCapture.method", kWindowMethods, true}, kMatchPriority}};
// Application audio has this choice alone. Its row below passes an empty span for the scalar
// members.
constexpr std::array<ChoiceSetting, 1> kApplicationAudioChoices{{kMatchPriority}};
constexpr std::array<ChoiceSetting, 1> kGameChoices{
    {{"rgb10A2ColorSpace", L"automation.sourceGameCapture.colourSpace", kGameColourSpaces, false}}};

// A row reads key, label, kind, minimum, maximum, initial value. For captureCursor, B, 0, 1, 1
// means a Boolean that starts on. The array size must follow the rows: one row too many does not
// compile, but one too few leaves a zeroed last entry with a null key.
constexpr std::array<SettingMember, 2> kDisplayMembers{{
    {"captureCursor", L"automation.sourceCapture.cursor.WorkspaceCommandModel.VisitConfiguredSourceSettings", B, 0, 1, 1},
    {"forceSdr", L"automation.sourceCapture.forceSdr", B, 0, 1, 0},
}};
// A row that ends after the maximum takes the initial value 0, so forceSdr starts off. The cursor,
// the client area and transparency start on because they give a sixth value of 1.
constexpr std::array<SettingMember, 7> kWindowMembers{{
    {"captureCursor", L"automation.sourceCapture.cursor.WorkspaceCommandModel.VisitConfiguredSourceSettings2", B, 0,
     1, 1},
    {"forceSdr", L"automation.sourceCapture.forceSdr.WorkspaceCommandModel.VisitConfiguredSourceSettings", B, 0, 1},
    {"captureAudio", L"automation.sourceCapture.audio", B, 0, 1},
    {"crossAdapterCapture", L"automation.sourceCapture.crossAdapter", B, 0, 1},
    {"clientArea", L"automation.sourceCapture.clientArea", B, 0, 1, 1},
    {"compatibility", L"automation.sourceCapture.compatibility", B, 0, 1},
    {"allowTransparency", L"automation.sourceCapture.transparency", B, 0, 1, 1},
}};
// Transparency starts off here, unlike in window capture, although the key is the same. Width and
// height are signed, but the minimum of 1 rules out zero and negative sizes.
constexpr std::array<SettingMember, 7> kGameMembers{{
    {"captureAudio", L"automation.sourceGameCapture.audio", B, 0, 1},
    {"allowTransparency", L"automation.sourceGameCapture.alpha", B, 0, 1},
    {"premultipliedAlpha", L"automation.sourceGameCapture.premultipliedAlpha", B, 0, 1},
    {"limitCaptureFramerate", L"automation.sourceGameCapture.limitRate", B, 0, 1},
    {"captureCursor", L"automation.sourceCapture.cursor", B, 0, 1, 1},
    {"width", L"automation.sourceGameCapture.width", S, 1, 16384, 1920},
    {"height", L"automation.sourceGameCapture.height", S, 1, 16384, 1080},
}};
// Audio inputs and audio outputs both view this array, so a row added here appears for both kinds.
constexpr std::array<SettingMember, 1> kAudioDeviceMembers{{
    {"useDeviceTimestamps", L"automation.sourceCapture.useDeviceTimestamps", B, 0, 1, 1},
}};

// Cameras and device screens.
constexpr std::array<ChoiceOption, 3> kResolutionModes{{{L"DeviceDefault", L"option.7a996a6a8a1d37b2"},
                                                        {L"MatchLayout", L"automation.sourceCamera.matchLayout"},
                                                        {L"Custom", L"option.494ca78f7374e46f"}}};
// An empty label means that the value itself is shown, so NV12 is offered as NV12. Only Any has a
// text to translate.
constexpr std::array<ChoiceOption, 7> kVideoFormats{{{L"Any", L"option.2b505597daa736f1"},
                                                     {L"BGRA", L""},
                                                     {L"RGB32", L""},
                                                     {L"RGB24", L""},
                                                     {L"NV12", L""},
                                                     {L"YUY2", L""},
                                                     {L"MJPEG", L""}}};
constexpr std::array<ChoiceOption, 3> kBuffering{{{L"Auto", L"option.0286249762f7c943"},
                                                  {L"Enable", L"option.5342e09f2729fbc6"},
                                                  {L"Disable", L"option.b7e3e4aa4257b9a1"}}};
// The values 601 and 709 are texts, not numbers, and show as they stand because their labels are
// empty. Default comes first and so applies when a source holds none of these values.
constexpr std::array<ChoiceOption, 5> kCameraColourSpaces{{{L"Default", L"option.21b111cbfe6e8fca"},
                                                           {L"601", L""},
                                                           {L"709", L""},
                                                           {L"2100PQ", L"option.51d1d882c55b5d2c"},
                                                           {L"2100HLG", L"option.bc8de9a064014274"}}};
constexpr std::array<ChoiceOption, 3> kCameraRanges{{{L"Default", L"option.21b111cbfe6e8fca"},
                                                     {L"Partial", L"option.a4d50fb854036548"},
                                                     {L"Full", L"option.008dacb6d1e85bd8"}}};
// CaptureAudioOnly stands first and is therefore the fallback. Putting None first would change
// what a source with an unknown stored value reports.
constexpr std::array<ChoiceOption, 3> kAudioOutputModes{{{L"CaptureAudioOnly", L"option.bfac9295c2c95d0b"},
                                                         {L"OutputDesktopAudio", L"option.4ce937de6e2eba60"},
                                                         {L"None", L"option.38288059081cbf0d"}}};
// Kept apart from the camera choices because device screens offer the same setting. Both arrays
// below take a copy of it.
constexpr ChoiceSetting kAudioOutputMode{"audioOutputMode", L"ui.fc9b2fa756b38b71", kAudioOutputModes, false};
// The keys are the names used for the settings and need not resemble the labels: resolutionFpsType
// is labelled as the resolution mode. Renaming a key changes the vocabulary that readers of this
// table rely on.
constexpr std::array<ChoiceSetting, 6> kCameraChoices{{
    {"resolutionFpsType", L"automation.sourceCamera.resolutionMode", kResolutionModes, false},
    {"videoFormat", L"ui.e1673982025981c0", kVideoFormats, false},
    {"buffering", L"ui.3a9cf1588a060c83", kBuffering, false},
    {"colourSpace", L"ui.1b9e81118e078c57", kCameraColourSpaces, false},
    {"colourRange", L"ui.01a536a42aff2336", kCameraRanges, false},
    kAudioOutputMode,
}};
constexpr std::array<ChoiceSetting, 1> kDeviceScreenChoices{{kAudioOutputMode}};
// The first two rows must stay first and in this order, because the device screen row below takes
// exactly those two with first(2). A row inserted at the top would give device screens the wrong
// settings. The frame rate is a fraction, such as 30000 over 1001, so the denominator starts at 1
// and cannot go below it, while the numerator may be 0.
constexpr std::array<SettingMember, 10> kCameraMembers{{
    {"deactivateWhenNotShowing", L"ui.8159589ef98907c0", B, 0, 1},
    {"manuallyDeactivated", L"automation.sourceCamera.manuallyDeactivated", B, 0, 1},
    {"width", L"automation.sourceCamera.width", S, 1, kInt32Max},
    {"height", L"automation.sourceCamera.height", S, 1, kInt32Max},
    {"fpsNumerator", L"automation.sourceCamera.fpsNumerator", S, 0, kInt32Max},
    {"fpsDenominator", L"automation.sourceCamera.fpsDenominator", S, 1, kInt32Max, 1},
    {"preferHighestFrameRate", L"option.95cd2c82778d5c2e", B, 0, 1},
    {"flipVertically", L"ui.2066842093963829", B, 0, 1},
    {"autorotation", L"ui.b24b82ddd36f123a", B, 0, 1, 1},
    {"useCustomAudioDevice", L"ui.49e26562d5aceda2", B, 0, 1},
}};

// LAN receivers.
constexpr std::array<ChoiceOption, 3> kNdiBehaviors{{{L"PauseThrottleWhenHidden", L"option.e6ed632184984a19"},
                                                     {L"KeepActive", L"option.82fbeefac5dd1275"},
                                                     {L"StopWhenHidden", L"option.ba40dd1d7fc713dc"}}};
// KeepContent comes first, so an unknown stored value falls back to keeping the content rather
// than clearing it.
constexpr std::array<ChoiceOption, 2> kNdiTimeouts{
    {{L"KeepContent", L"option.624e440510932f2d"}, {L"ClearContent", L"option.28a874e07282da61"}}};
// The Lowest option shares its label key with the Lowest latency below, so changing that
// translation changes both lists.
constexpr std::array<ChoiceOption, 3> kNdiBandwidths{{{L"Highest", L"option.d402ef10d054eac2"},
                                                      {L"Lowest", L"option.5c590931c7cc2ade"},
                                                      {L"AudioOnly", L"option.08edb5cc4e88e219"}}};
constexpr std::array<ChoiceOption, 2> kNdiSyncModes{
    {{L"SourceTiming", L"option.f3ac59d0d87b8377"}, {L"Network", L"option.1744b96470b51bf3"}}};
// Unlike the camera ranges, this list has no Default entry. Partial is first and applies when the
// source holds neither value.
constexpr std::array<ChoiceOption, 2> kNdiRanges{
    {{L"Partial", L"option.a4d50fb854036548"}, {L"Full", L"option.008dacb6d1e85bd8"}}};
// These values contain a dot, as in BT.709, while the OMT list below writes BT709. Values are
// compared exactly, so neither spelling is found in the other list.
constexpr std::array<ChoiceOption, 3> kNdiColourSpaces{{{L"BT.709", L"option.582b8e0a22000c4b"},
                                                        {L"BT.601", L"option.bb6ec10d70b3430d"},
                                                        {L"BT.2100", L"option.89c576f561faf084"}}};
constexpr std::array<ChoiceOption, 3> kNdiLatencies{{{L"Normal", L"option.a7248eeb45eb1ce2"},
                                                     {L"Low", L"option.f793de205ead5ac3"},
                                                     {L"Lowest", L"option.5c590931c7cc2ade"}}};
// All seven choices use localization keys, hence false throughout, and each falls back to the
// first option of its list.
constexpr std::array<ChoiceSetting, 7> kNdiChoices{{
    {"behavior", L"automation.sourceLanInput.behavior", kNdiBehaviors, false},
    {"timeoutBehavior", L"automation.sourceLanInput.timeoutBehavior", kNdiTimeouts, false},
    {"bandwidth", L"automation.sourceLanInput.bandwidth", kNdiBandwidths, false},
    {"syncMode", L"automation.sourceLanInput.syncMode", kNdiSyncModes, false},
    {"yuvRange", L"automation.sourceLanInput.yuvRange", kNdiRanges, false},
    {"yuvColorSpace", L"automation.sourceLanInput.colorSpace", kNdiColourSpaces, false},
    {"latency", L"automation.sourceLanInput.latency", kNdiLatencies, false},
}};
// The frame size and rate have their own override switches, which start off, yet a new record
// already holds 1280 by 720 at 30. Discovery waits are in milliseconds: the initial 5000 is five
// seconds and the limit of 30000 is half a minute.
constexpr std::array<SettingMember, 10> kNdiMembers{{
    {"allowVideoFields", L"automation.sourceLanInput.videoFields", B, 0, 1},
    {"fixAlphaBlending", L"automation.sourceLanInput.alpha", B, 0, 1},
    {"audioEnabled", L"automation.sourceLanInput.audio", B, 0, 1, 1},
    {"overrideFrameSize", L"automation.sourceLanInput.overrideSize", B, 0, 1},
    {"preserveAspectRatio", L"automation.sourceLanInput.preserveAspect", B, 0, 1, 1},
    {"width", L"automation.sourceLanInput.width", S, 1, 16384, 1280},
    {"height", L"automation.sourceLanInput.height", S, 1, 16384, 720},
    {"overrideFrameRate", L"automation.sourceLanInput.overrideRate", B, 0, 1},
    {"fps", L"automation.sourceLanInput.fps", S, 1, 120, 30},
    {"discoveryTimeoutMs", L"automation.sourceLanInput.discoveryTimeout", S, 0, 30000, 5000},
}};
constexpr std::array<ChoiceOption, 4> kOmtQualities{{{L"Default", L"option.21b111cbfe6e8fca"},
                                                     {L"Low", L"option.f793de205ead5ac3"},
                                                     {L"Medium", L"option.8e588cd187741f1c"},
                                                     {L"High", L"option.c4ebc6d4a5832cd9"}}};
// Default stands first, so a source without a known colour space falls back to it and not to a
// particular standard. The suffixes are part of the value: BT709 and BT709_P010 are separate
// options.
constexpr std::array<ChoiceOption, 6> kOmtColourSpaces{{{L"Default", L"option.21b111cbfe6e8fca"},
                                                        {L"BT601", L"option.0f5ffea670d091f4"},
                                                        {L"BT709", L"option.a556aa6294209b42"},
                                                        {L"BT709_P010", L"option.6ea83d8852bbfe09"},
                                                        {L"BT2100_PQ_P010", L"option.763645dd63f88b3c"},
                                                        {L"BT2100_HLG_P010", L"option.45c80911d011041a"}}};
// The key is spelled colorSpace here but colourSpace for cameras. Keys are plain text, so the two
// spellings name different settings and must be kept.
constexpr std::array<ChoiceSetting, 2> kOmtChoices{{
    {"quality", L"automation.sourceLanInput.quality", kOmtQualities, false},
    {"colorSpace", L"automation.sourceLanInput.colorSpace.WorkspaceCommandModel.VisitLanInputChoices",
     kOmtColourSpaces, false},
}};
constexpr std::array<SettingMember, 1> kOmtMembers{{
    {"previewMode", L"automation.sourceLanInput.previewMode", B, 0, 1},
}};

// Transport receivers.
constexpr std::array<SettingMember, 2> kSrtMembers{{
    {"latencyMs", L"automation.sourceTransportInput.latency", S, 20, 8000, 120},
    {"peerLatencyMs", L"automation.sourceTransportInput.peerLatency", S, 20, 8000, 120},
}};
// The profile is a bounded whole number, not a choice, so this table offers no option labels for
// 0, 1 and 2. A new record starts with profile 1 and a buffer of 1000 milliseconds. The queue
// counts packets and the packet size counts bytes, so their limits cannot be compared.
constexpr std::array<SettingMember, 4> kRistMembers{{
    {"profile", L"automation.sourceTransportInput.profile", S, 0, 2, 1},
    {"bufferSizeMs", L"automation.sourceTransportInput.buffer", S, 0, 30000, 1000},
    {"fifoPacketCount", L"automation.sourceTransportInput.queue", S, 32, 262144, 8192},
    {"packetSizeBytes", L"automation.sourceTransportInput.packetSize", S, 1, 9972, 1316},
}};
// Serves both the untyped network form and the shared network row, so an edit reaches both. The
// timeout runs from 100 milliseconds to two minutes and starts at 15 seconds. The socket buffer
// may be 0 and ends at 67108864 bytes, which is 64 MiB. The tcpNoDelay flag starts at 0 here for
// every kind; NetworkInputNoDelayByDefault names the kinds for which a new input turns it on.
constexpr std::array<SettingMember, 6> kNetworkMembers{{
    {"loop", L"network.preview.loop", B, 0, 1},
    {"restartPlaybackWhenActive", L"automation.sourceImageSequence.restartPlaybackWhenActive", B, 0, 1},
    {"closeFileWhenInactive", L"ui.network.close.hidden", B, 0, 1},
    {"timeoutMilliseconds", L"automation.sourceNetworkInput.timeout", S, 100, 120000, 15000},
    {"socketBufferBytes", L"automation.sourceNetworkInput.socketBuffer", S, 0, 67108864},
    {"tcpNoDelay", L"ui.bbd961244a28d9b8", B, 0, 1},
}};
// Values and labels are the same words, including the space in UDP Multicast, which a stored value
// must also contain.
constexpr std::array<ChoiceOption, 6> kRtspTransports{
    {{L"Auto", L"Auto"}, {L"TCP", L"TCP"}, {L"UDP", L"UDP"}, {L"UDP Multicast", L"UDP Multicast"},
     {L"HTTP", L"HTTP"}, {L"HTTPS", L"HTTPS"}}};
// No row of the vocabulary table refers to this choice. Code that needs it has to ask
// RtspTransportChoice.
constexpr ChoiceSetting kRtspTransport{"rtspTransport", L"ui.96fa96d42fedf447", kRtspTransports, true};

// Remote guests, instant replay, PTZ cameras.
constexpr std::array<SettingMember, 5> kRemoteCameraMembers{{
    {"width", L"automation.sourceRemote.width", S, 1, 8192, 1920},
    {"height", L"automation.sourceRemote.height", S, 1, 8192, 1080},
    {"fps", L"automation.sourceRemote.frameRate", S, 1, 60, 30},
    {"useFourK", L"automation.sourceRemote.useFourK", B, 0, 1},
    {"connectionEnabled", L"automation.sourceRemote.connection", B, 0, 1, 1},
}};
// The same as the remote camera settings without useFourK. The rows are written out again, so a
// new limit for width, height or rate has to be entered in both arrays.
constexpr std::array<SettingMember, 4> kRemoteScreenMembers{{
    {"width", L"automation.sourceRemote.width", S, 1, 8192, 1920},
    {"height", L"automation.sourceRemote.height", S, 1, 8192, 1080},
    {"fps", L"automation.sourceRemote.frameRate", S, 1, 60, 30},
    {"connectionEnabled", L"automation.sourceRemote.connection", B, 0, 1, 1},
}};
// Remote audio has no picture, so only the connection switch remains, and it starts on.
constexpr std::array<SettingMember, 1> kRemoteAudioMembers{{
    {"connectionEnabled", L"automation.sourceRemote.connection", B, 0, 1, 1},
}};
constexpr std::array<ChoiceOption, 3> kReplayStretch{{{L"Uniform", L"automation.sourceDynamicMedia.option.uniform"},
                                                      {L"UniformToFill", L"automation.sourceDynamicMedia.option.uniformFill"},
                                                      {L"Fill", L"automation.sourceDynamicMedia.option.fill"}}};
// The order runs row by row from the top, so the fallback is Top Left, not Center. The values
// contain spaces and capitals that must match exactly.
constexpr std::array<ChoiceOption, 9> kReplayFixedPoints{
    {{L"Top Left", L"automation.sourceDynamicMedia.option.topLeft"},
     {L"Top", L"automation.sourceDynamicMedia.option.top"},
     {L"Top Right", L"automation.sourceDynamicMedia.option.topRight"},
     {L"Left", L"automation.sourceDynamicMedia.option.left"},
     {L"Center", L"automation.sourceDynamicMedia.option.center"},
     {L"Right", L"automation.sourceDynamicMedia.option.right"},
     {L"Bottom Left", L"automation.sourceDynamicMedia.option.bottomLeft"},
     {L"Bottom", L"automation.sourceDynamicMedia.option.bottom"},
     {L"Bottom Right", L"automation.sourceDynamicMedia.option.bottomRight"}}};
// The ratios are texts and are not calculated from. With 16:9 first, an unknown value falls back
// to the wide format.
constexpr std::array<ChoiceOption, 4> kReplayAspects{{{L"16:9", L"automation.sourceDynamicMedia.option.ratioWide"},
                                                      {L"1:1", L"automation.sourceDynamicMedia.option.ratioSquare"},
                                                      {L"9:16", L"automation.sourceDynamicMedia.option.ratioPortrait"},
                                                      {L"Free", L"automation.sourceDynamicMedia.option.ratioFree"}}};
constexpr std::array<ChoiceOption, 3> kReplayRanges{{{L"Auto", L"automation.sourcePlaybackFile.option.autoRange"},
                                                     {L"Partial", L"automation.sourcePlaybackFile.option.partialRange"},
                                                     {L"Full", L"automation.sourcePlaybackFile.option.fullRange"}}};
// Each entry pairs its own label key with a list whose first option is the fallback: Uniform, Top
// Left, 16:9 and Auto.
constexpr std::array<ChoiceSetting, 4> kReplayChoices{{
    {"stretch", L"automation.sourceDynamicMedia.stretch.WorkspaceCommandModel.VisitInstantReplayChoices",
     kReplayStretch, false},
    {"fixedPoint", L"automation.sourceDynamicMedia.fixedPoint.WorkspaceCommandModel.VisitInstantReplayChoices",
     kReplayFixedPoints, false},
    {"aspectRatio", L"automation.sourceDynamicMedia.aspectRatio.WorkspaceCommandModel.VisitInstantReplayChoices",
     kReplayAspects, false},
    {"yuvColorRange", L"automation.sourcePlaybackFile.colorRange.WorkspaceCommandModel.VisitInstantReplayChoices",
     kReplayRanges, false},
}};
// The picture size is in whole numbers, while the box size is real and can hold a fraction such as
// 960.5. Both use the range 1 to 8192 and start at 1920 by 1080.
constexpr std::array<SettingMember, 5> kReplayMembers{{
    {"width", L"automation.sourceCameraGrid.width", U, 1, 8192, 1920},
    {"height", L"automation.sourceCameraGrid.height", U, 1, 8192, 1080},
    {"boxWidth", L"automation.sourceDynamicMedia.boxWidth", R, 1, 8192, 1920},
    {"boxHeight", L"automation.sourceDynamicMedia.boxHeight", R, 1, 8192, 1080},
    {"applyAlphaInLinearSpace", L"automation.sourcePlaybackFile.linearAlpha", B, 0, 1},
}};
// The two speeds have different scales: movement runs from 1 to 24 and starts at 12, zoom from 0
// to 7 and starts at 3. Zoom may therefore be 0, but movement may not.
constexpr std::array<SettingMember, 8> kPtzMembers{{
    {"width", L"automation.sourcePtz.width", U, 1, 8192, 1920},
    {"height", L"automation.sourcePtz.height", U, 1, 8192, 1080},
    {"fps", L"automation.transition.savedEditor.browserFrameRate", U, 1, 120, 30},
    {"useCustomFrameRate", L"automation.sourcePtz.useCustomFrameRate", B, 0, 1},
    {"shutdownWhenNotVisible", L"ui.PtzSourcePropertiesDialog.19b8c180d3be", B, 0, 1},
    {"refreshWhenSceneBecomesActive", L"automation.transition.savedEditor.browserRefreshWhenSceneBecomesActive", B, 0,
     1},
    {"ptzSpeed", L"automation.sourcePtz.movementSpeed", U, 1, 24, 12},
    {"ptzZoomSpeed", L"automation.sourcePtz.zoomSpeed", U, 0, 7, 3},
}};

// The position of the last row matters: CaptureSourceVocabulary reaches it by index 18 and scans
// only indexes 0 to 17. A new kind goes before it, and then the array size and both uses of 18
// must grow by one. The first flag is true for the camera alone, the second for the three remote
// guest kinds. Empty braces give an empty span, so readers can loop over it without a special
// case.
const std::array<SourceVocabulary, 19> kCaptureVocabularies{{
    {SourceType::DisplayCapture, kDisplayChoices, kDisplayMembers, false, false},
    {SourceType::WindowCapture, kWindowChoices, kWindowMembers, false, false},
    {SourceType::ApplicationAudioCapture, kApplicationAudioChoices, {}, false, false},
    {SourceType::GameCapture, kGameChoices, kGameMembers, false, false},
    {SourceType::AudioInput, {}, kAudioDeviceMembers, false, false},
    {SourceType::AudioOutput, {}, kAudioDeviceMembers, false, false},
    {SourceType::Camera, kCameraChoices, kCameraMembers, true, false},
    {SourceType::AppleDeviceScreen, kDeviceScreenChoices, std::span(kCameraMembers).first(2), false, false},
    {SourceType::NdiInput, kNdiChoices, kNdiMembers, false, false},
    {SourceType::OmtInput, kOmtChoices, kOmtMembers, false, false},
    {SourceType::SrtInput, {}, kSrtMembers, false, false},
    {SourceType::RistInput, {}, kRistMembers, false, false},
    {SourceType::RemoteCamera, {}, kRemoteCameraMembers, false, true},
    {SourceType::RemoteScreen, {}, kRemoteScreenMembers, false, true},
    {SourceType::RemoteAudio, {}, kRemoteAudioMembers, false, true},
    {SourceType::DynamicGuestScreen, {}, {}, false, false},
    {SourceType::InstantReplay, kReplayChoices, kReplayMembers, false, false},
    {SourceType::Ptz, {}, kPtzMembers, false, false},
    // A network input of one protocol: the untyped form's members without its choice.
    {SourceType::HttpInput, {}, kNetworkMembers, false, false},
}};

} // namespace

// The result points into the static table and stays valid for the life of the program. For a
// network input the row's own type field reads HttpInput whatever kind was asked for, so a caller
// must keep the type it passed in.
const SourceVocabulary* CaptureSourceVocabulary(SourceType type) noexcept
{
    if (IsNetworkInput(type))
    {
        // Index 18 is the last of the 19 rows, the one shared by all network protocols.
        return &kCaptureVocabularies[18];
    }
    // Stops before the shared network row, which is reached only through the test above.
    for (std::size_t index = 0; index < 18; ++index)
    {
        if (kCaptureVocabularies[index].type == type)
        {
            return &kCaptureVocabularies[index];
        }
    }
    // A null result is normal here: FindSourceVocabulary takes it as the sign to ask the next
    // family.
    return nullptr;
}

// Returns the same array that the shared network row views, so the untyped form and the typed
// inputs cannot drift apart.
std::span<const SettingMember> NetworkInputMembers() noexcept
{
    return kNetworkMembers;
}

// Works on the numeric values of the enumeration, with both ends of the range included: 50, 55 and
// 60 give true, 49, 56 and 59 give false. Renumbering SourceType would change the answer without a
// compile error.
bool NetworkInputNoDelayByDefault(SourceType type) noexcept
{
    // The RTMP family and plain TCP streams send small packets at once.
    return (Value(type) >= 50 && Value(type) <= 55) || Value(type) == 60;
}

const ChoiceSetting& RtspTransportChoice() noexcept
{
    return kRtspTransport;
}

// Asks one family after another and returns the first match, so a kind listed in two families
// would get the earlier one. The result is null only when all six lookups fail.
const SourceVocabulary* FindSourceVocabulary(SourceType type) noexcept
{
    const SourceVocabulary* capture = CaptureSourceVocabulary(type);
    if (capture != nullptr)
    {
        return capture;
    }
    const SourceVocabulary* generated = GeneratedSourceVocabulary(type);
    if (generated != nullptr)
    {
        return generated;
    }
    const SourceVocabulary* media = MediaSourceVocabulary(type);
    if (media != nullptr)
    {
        return media;
    }
    const SourceVocabulary* text = TextSourceVocabulary(type);
    if (text != nullptr)
    {
        return text;
    }
    const SourceVocabulary* web = WebSourceVocabulary(type);
    // The motion lookup comes last, and its null is passed on as the final answer.
    return web != nullptr ? web : MotionSourceVocabulary(type);
}

// Compares the whole text, including case and spaces: Top Left is found among the replay anchor
// points, top left is not. An empty option list gives null. The returned pointer refers to the
// viewed option array, so it remains valid as long as that array does, even if the ChoiceSetting
// was a temporary copy.
const ChoiceOption* FindChoiceOption(const ChoiceSetting& choice, std::wstring_view value) noexcept
{
    for (const ChoiceOption& option : choice.options)
    {
        if (option.value == value)
        {
            return &option;
        }
    }
    return nullptr;
}

} // namespace Orvex::Native::Automation
