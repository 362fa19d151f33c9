// The automation library keeps the settings vocabulary of the source kinds itself; the
// runtime's own records must agree with it, member by member, so neither can drift.

#include "automation/src/sources/SourceVocabulary.h"

#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/media/capture/camera/CameraSourceSettings.h"
#include "runtime/media/ndi/NdiInputSourceSettings.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"
#include "runtime/media/sources/rist/RistInputSourceTypes.h"
#include "runtime/media/sources/srt/SrtInputSourceTypes.h"
#include "runtime/media/sources/BasicSourceSettings.h"
#include "runtime/graphics/composition/DynamicCameraGridLayout.h"
#include "runtime/motionsources/LiveChatSourceSettings.h"
#include "runtime/motionsources/SubtitleAndCameraGridSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;
namespace Sources = Orvex::Native::Media::Sources;

using Initials = std::map<std::string, double>;

// Turns the tabled members of one kind into a map from key to initial value and compares it with
// the record in a single step. As whole maps are compared, a key present on only one side fails
// just as a differing value does, while the order of the members plays no part. Flags and integers
// arrive as doubles, so a flag that is on must be tabled as 1.
void ExpectInitials(SourceType type, const Initials& record)
{
    const SourceVocabulary* vocabulary = FindSourceVocabulary(type);
    // A fatal assertion leaves only this helper, not the test that called it, so a kind without a
    // vocabulary is reported and the test goes on to its next record.
    ASSERT_NE(vocabulary, nullptr) << Value(type);
    Initials tabled;
    for (const SettingMember& member : vocabulary->members)
    {
        // emplace keeps the first entry when a key comes again, so a duplicate would vanish from
        // the map without a trace; the size comparison below is what reveals it.
        tabled.emplace(member.key, member.initial);
    }
    EXPECT_EQ(tabled.size(), vocabulary->members.size()) << "a key is tabled twice for " << Value(type);
    // The doubles are compared exactly, with no tolerance. A runtime field held as a float is
    // widened first, so 0.1f would not equal a tabled 0.1.
    EXPECT_EQ(tabled, record) << Value(type);
}

// Each record is default-constructed, so its values are the runtime's own defaults. The keys are
// written out by hand beside the fields: a field added to a runtime record has to be added here
// too, while a member added to the vocabulary fails the comparison by itself.
TEST(SourceVocabularyDrift, GeneratedAndImageRecordsMatchTheRuntime)
{
    // A const object declared without an initializer compiles only if its class gives its members
    // default values or has its own default constructor, so no indeterminate number can be read
    // from it.
    const Sources::SolidSourceSettings solid;
    ExpectInitials(SourceType::Solid, {{"color", solid.color}, {"width", solid.width}, {"height", solid.height}});

    const Sources::GradientSourceSettings g;
    ExpectInitials(SourceType::Gradient,
                   {{"startColor", g.startColor}, {"endColor", g.endColor}, {"width", g.width}, {"height", g.height},
                    {"opacity", g.opacity}, {"angleDegrees", g.angleDegrees}, {"startOffset", g.startOffset},
                    {"endOffset", g.endOffset}, {"centerX", g.centerX}, {"centerY", g.centerY},
                    {"radiusX", g.radiusX}, {"radiusY", g.radiusY}, {"smoothness", g.smoothness}});

    const Sources::NoiseSourceSettings n;
    ExpectInitials(SourceType::Noise,
                   {{"preset", n.preset}, {"width", n.width}, {"height", n.height}, {"noiseType", n.noiseType},
                    {"channels", n.channels}, {"billow", n.billow}, {"ridged", n.ridged}, {"contour", n.contour},
                    {"contourCount", n.contourCount}, {"brightness", n.brightness}, {"contrast", n.contrast},
                    {"colorOne", n.colorOne}, {"colorTwo", n.colorTwo}, {"baseOffsetX", n.baseOffsetX},
                    {"baseOffsetY", n.baseOffsetY}, {"baseRotation", n.baseRotation}, {"pixelWidth", n.pixelWidth},
                    {"pixelHeight", n.pixelHeight}, {"layers", n.layers}, {"layerCombination", n.layerCombination},
                    {"exponent", n.exponent}, {"subScaleX", n.subScaleX}, {"subScaleY", n.subScaleY},
                    {"subInfluence", n.subInfluence}, {"subRotation", n.subRotation},
                    {"subDisplaceX", n.subDisplaceX}, {"subDisplaceY", n.subDisplaceY},
                    {"domainWarpIterations", n.domainWarpIterations},
                    {"domainWarpStrengthX", n.domainWarpStrengthX},
                    {"domainWarpStrengthY", n.domainWarpStrengthY}, {"speed", n.speed}});

    const Sources::DrawSourceSettings d;
    ExpectInitials(SourceType::Draw,
                   {{"width", d.width}, {"height", d.height}, {"drawingEnabled", d.drawingEnabled},
                    {"temporaryDrawing", d.temporaryDrawing}, {"tool", d.tool}, {"toolColor", d.toolColor},
                    {"toolAlpha", d.toolAlpha}, {"toolSize", d.toolSize}, {"showCursor", d.showCursor},
                    {"cursorColor", d.cursorColor}, {"cursorCustomSize", d.cursorCustomSize},
                    {"cursorSize", d.cursorSize}, {"cursorHide", d.cursorHide},
                    {"cursorHideSeconds", d.cursorHideSeconds}, {"maximumUndoSteps", d.maximumUndoSteps},
                    {"clearOnSceneTransition", d.clearOnSceneTransition}});

    const Sources::SceneZoomSourceSettings z;
    // The anchor is left out of this map because it is tabled as a choice and not as a number; it
    // is checked through its option text below.
    ExpectInitials(SourceType::SceneZoom,
                   {{"zoomEnabled", z.zoomEnabled}, {"zoomFactor", z.zoomFactor},
                    {"wheelZoomInStep", z.wheelZoomInStep}, {"wheelZoomOutStep", z.wheelZoomOutStep},
                    {"wheelZoomMinimum", z.wheelZoomMinimum}, {"wheelZoomMaximum", z.wheelZoomMaximum},
                    {"animationInMilliseconds", z.animationInMilliseconds},
                    {"animationOutMilliseconds", z.animationOutMilliseconds}, {"followSpeed", z.followSpeed},
                    {"centerCursorUntilEdge", z.centerCursorUntilEdge},
                    {"mouseIdleTimeoutMilliseconds", z.mouseIdleTimeoutMilliseconds},
                    {"showCursorMarker", z.showCursorMarker}, {"showMarkerWhenNotZoomed", z.showMarkerWhenNotZoomed},
                    {"markerColor", z.markerColor}, {"markerSize", z.markerSize},
                    {"markerThickness", z.markerThickness}});
    // The runtime's anchor 2 is the tabled third anchor, "Cursor Follow".
    EXPECT_EQ(SceneZoomAnchorChoice().options[z.anchor].value, L"Cursor Follow");

    const Sources::ImageSourceSettings image;
    // The map must be complete for the kind, so these two flags are also a statement that an image
    // has no other numeric member.
    ExpectInitials(SourceType::Image, {{"unloadWhenNotShowing", image.unloadWhenNotShowing},
                                       {"applyAlphaInLinearSpace", image.applyAlphaInLinearSpace}});
}

// Follows the same pattern as the generated records, except for the browser, whose members are
// checked by position.
TEST(SourceVocabularyDrift, CaptureTextAndPlaybackRecordsMatchTheRuntime)
{
    const Orvex::Native::Media::Capture::Camera::CameraSourceSettings c;
    ExpectInitials(SourceType::Camera,
                   {{"deactivateWhenNotShowing", c.deactivateWhenNotShowing},
                    {"manuallyDeactivated", c.manuallyDeactivated}, {"width", c.width}, {"height", c.height},
                    {"fpsNumerator", c.fpsNumerator}, {"fpsDenominator", c.fpsDenominator},
                    {"preferHighestFrameRate", c.preferHighestFrameRate}, {"flipVertically", c.flipVertically},
                    {"autorotation", c.autorotation}, {"useCustomAudioDevice", c.useCustomAudioDevice}});

    const Sources::Ndi::NdiInputSourceSettings ndi;
    ExpectInitials(SourceType::NdiInput,
                   {{"allowVideoFields", ndi.allowVideoFields}, {"fixAlphaBlending", ndi.fixAlphaBlending},
                    {"audioEnabled", ndi.audioEnabled}, {"overrideFrameSize", ndi.overrideFrameSize},
                    {"preserveAspectRatio", ndi.preserveAspectRatio}, {"width", ndi.width}, {"height", ndi.height},
                    {"overrideFrameRate", ndi.overrideFrameRate}, {"fps", ndi.fps},
                    {"discoveryTimeoutMs", ndi.discoveryTimeoutMs}});

    const Sources::Srt::SrtInputSourceSettings srt;
    ExpectInitials(SourceType::SrtInput, {{"latencyMs", srt.latencyMs}, {"peerLatencyMs", srt.peerLatencyMs}});
    const Sources::Rist::RistInputSourceSettings rist;
    ExpectInitials(SourceType::RistInput,
                   {{"profile", rist.profile}, {"bufferSizeMs", rist.bufferSizeMs},
                    {"fifoPacketCount", rist.fifoPacketCount}, {"packetSizeBytes", rist.packetSizeBytes}});

    const Sources::Playback::FilePlaybackSourceSettings p;
    // The record also serves the HTTP input, so it has fields, such as the timeout and the socket
    // buffer size, that are not members of the video kind. Listing them here would make the maps
    // differ.
    ExpectInitials(SourceType::Video,
                   {{"loop", p.loop}, {"restartPlaybackWhenActive", p.restartPlaybackWhenActive},
                    {"closeFileWhenInactive", p.closeFileWhenInactive},
                    {"showNothingWhenPlaybackEnds", p.showNothingWhenPlaybackEnds}, {"speedPercent", p.speedPercent},
                    {"applyAlphaInLinearSpace", p.applyAlphaInLinearSpace}, {"flipHorizontally", p.flipHorizontally},
                    {"flipVertically", p.flipVertically}, {"playReverse", p.playReverse},
                    {"isPlayOnlyMarkedArea", p.isPlayOnlyMarkedArea}, {"markInSeconds", p.markInSeconds},
                    {"markOutSeconds", p.markOutSeconds}});

    const Sources::TextGdiSourceSettings t;
    // Only the numbers and flags of the text record belong here; its font and timer format strings
    // are compared in the next test through TextSourceMembers.
    ExpectInitials(
        SourceType::TextGdi,
        {{"fontSize", t.fontSize}, {"fontUnderline", t.fontUnderline}, {"fontStrikeout", t.fontStrikeout},
         {"antialiasing", t.antialiasing}, {"verticalText", t.verticalText}, {"textColor", t.textColor},
         {"opacity", t.opacity}, {"gradientEnabled", t.gradientEnabled}, {"gradientColor", t.gradientColor},
         {"gradientOpacity", t.gradientOpacity}, {"gradientDirection", t.gradientDirection},
         {"backgroundColor", t.backgroundColor}, {"backgroundOpacity", t.backgroundOpacity},
         {"outlineEnabled", t.outlineEnabled}, {"outlineColor", t.outlineColor}, {"outlineSize", t.outlineSize},
         {"outlineOpacity", t.outlineOpacity}, {"chatlog", t.chatlog}, {"chatlogLines", t.chatlogLines},
         {"customTextExtentsEnabled", t.customTextExtentsEnabled}, {"customWidth", t.customWidth},
         {"customHeight", t.customHeight}, {"customTextExtentsWrap", t.customTextExtentsWrap},
         {"autoShrink", t.autoShrink}, {"wrap", t.wrap}, {"width", t.width}, {"height", t.height},
         {"timerStartSeconds", t.timerStartSeconds}, {"timerDurationSeconds", t.timerDurationSeconds}});

    const Orvex::Native::Browser::BrowserSourceSettings b;
    const SourceVocabulary* browser = FindSourceVocabulary(SourceType::Browser);
    // The checks below dereference the pointer, so the test has to stop here if the kind has no
    // vocabulary.
    ASSERT_NE(browser, nullptr);
    // The browser members are picked by position: width first, height second and frame rate
    // fourth. Moving or inserting a member ahead of them in the vocabulary means changing these
    // indexes as well, and the list must hold at least four members.
    EXPECT_EQ(browser->members[0].initial, b.width);
    EXPECT_EQ(browser->members[1].initial, b.height);
    EXPECT_EQ(browser->members[3].initial, b.fps);
}

TEST(SourceVocabularyDrift, NetworkInputLiveChatAndTextDefaultsMatchTheRuntime)
{
    // A network input keeps the file playback record's stream members and starts with
    // restart and close switched off; its no-delay flag is tabled per kind.
    const Sources::Playback::FilePlaybackSourceSettings file;
    // Restart and close are literal zeros, not fields of the record, because this kind departs
    // from the playback defaults there. The other stream values still follow the record, so a new
    // runtime timeout has to be tabled here too.
    ExpectInitials(SourceType::HttpInput, {{"loop", file.loop},
                                           {"restartPlaybackWhenActive", 0},
                                           {"closeFileWhenInactive", 0},
                                           {"timeoutMilliseconds", file.timeoutMilliseconds},
                                           {"socketBufferBytes", file.socketBufferBytes},
                                           {"tcpNoDelay", 0}});
    // Must agree with the zero tabled for tcpNoDelay just above, as the same default is kept in
    // both places.
    EXPECT_FALSE(NetworkInputNoDelayByDefault(SourceType::HttpInput));
    // Kinds 55 and 60 start with the flag on while 56, which lies between them, starts with it
    // off, so the default cannot be reduced to a range of kind numbers.
    EXPECT_TRUE(NetworkInputNoDelayByDefault(static_cast<SourceType>(55)));
    EXPECT_TRUE(NetworkInputNoDelayByDefault(static_cast<SourceType>(60)));
    EXPECT_FALSE(NetworkInputNoDelayByDefault(static_cast<SourceType>(56)));

    const Orvex::Native::Motion::Sources::LiveChatSourceSettings chat;
    // Width and height have plain keys, and the chat's own members carry the "chat." prefix. The
    // flags of the nested filter record are flattened to the same level, so filter.uniqueOnly is
    // tabled as "chat.uniqueOnly" with no trace of the filter in its key.
    ExpectInitials(SourceType::LiveChatSource,
                   {{"width", chat.width}, {"height", chat.height}, {"chat.cardWidth", chat.cardWidth},
                    {"chat.cardGap", chat.cardGap}, {"chat.maximumMessages", chat.maximumMessages},
                    {"chat.lifetimeSeconds", chat.lifetimeSeconds},
                    {"chat.showFreeMessages", chat.filter.showFreeMessages},
                    {"chat.showPaidMessages", chat.filter.showPaidMessages},
                    {"chat.uniqueOnly", chat.filter.uniqueOnly}, {"chat.unshownOnly", chat.filter.unshownOnly},
                    {"chat.pauseUpdates", chat.pauseUpdates}, {"chat.demoMessages", chat.demoMessages}});
    // The template and the direction are not in the map of numbers but in a list of their own,
    // where they are found by position: template first, direction second.
    EXPECT_EQ(LiveChatTextFields()[0].initial, chat.templateId);
    EXPECT_EQ(LiveChatTextFields()[1].initial, chat.direction);

    const Sources::TextGdiSourceSettings t;
    std::map<std::string, std::wstring> texts;
    // Gathers the tabled texts by key, so the comparison below does not depend on their order in
    // the vocabulary.
    for (const TextMember& member : TextSourceMembers(SourceType::TextGdi))
    {
        texts.emplace(member.key, std::wstring(member.initial));
    }
    // Walks the runtime's values and not the tabled ones, so a text member outside these eight
    // keys is not compared. The temporary map lives until the loop ends, which keeps the
    // references to its entries valid.
    for (const auto& [key, value] : std::map<std::string, std::wstring>{
             {"fontFamily", t.fontFamily}, {"fontStyle", t.fontStyle}, {"fontWeight", t.fontWeight},
             {"textTimerFormat", t.textTimerFormat}, {"textTimerCustomFormat", t.textTimerCustomFormat},
             {"textDateTimeFormat", t.textDateTimeFormat}, {"textDateTimeCustomFormat", t.textDateTimeCustomFormat},
             {"textDateTimeTimeZoneId", t.textDateTimeTimeZoneId}})
    {
        // operator[] adds an empty string for a key that is absent, so an untabled key is compared
        // as empty text. It also means that the map cannot be const.
        EXPECT_EQ(texts[key], value) << key;
    }
}

TEST(SourceVocabularyDrift, SubtitleAndCameraGridDefaultsMatchTheRuntime)
{
    const Orvex::Native::Motion::Sources::SubtitleSettings subtitle;
    ExpectInitials(SourceType::Subtitle,
                   {{"liveCaptionsEnabled", subtitle.liveCaptionsEnabled},
                    {"wordHighlightEnabled", subtitle.wordHighlightEnabled},
                    {"showPartialResults", subtitle.showPartialResults},
                    {"maxCharactersPerLine", subtitle.maxCharactersPerLine},
                    {"maxSubtitleLines", subtitle.maxSubtitleLines},
                    {"confidenceThreshold", subtitle.confidenceThreshold},
                    {"autoPunctuation", subtitle.autoPunctuation}, {"profanityFilter", subtitle.profanityFilter}});
    // The audio bus is matched against the unlisted value of the second choice, not against one of
    // the options on offer.
    EXPECT_EQ(SubtitleSourceChoices()[1].unlisted, subtitle.audioBus);

    // The layout record holds the grid's own members; the guest info placement is the
    // grid source's and keeps its tabled values.
    const Orvex::Native::Core::DynamicCameraGridSettings grid;
    const SourceVocabulary* vocabulary = FindSourceVocabulary(SourceType::DynamicCameraGrid);
    ASSERT_NE(vocabulary, nullptr);
    // Guards the fixed index 8 used further down, and halts the test when a member is added or
    // removed, so that the positions get looked at again.
    ASSERT_EQ(vocabulary->members.size(), 14u);
    // Holds seven entries against fourteen tabled members. ExpectInitials demands equal maps and
    // so cannot be used for this kind; the loop below compares the keys that both sides have.
    const Initials record{{"width", grid.Width},
                          {"height", grid.Height},
                          {"participantCount", grid.ParticipantCount},
                          {"containerCornerRadiusPercent", grid.ContainerCornerRadiusPercent},
                          {"gap", grid.Gap},
                          {"containerMargin", grid.ContainerMargin},
                          {"containerPadding", grid.ContainerPadding}};
    for (const SettingMember& member : vocabulary->members)
    {
        // A member without an entry in the record skips only the equality check; its bounds are
        // still tested below.
        if (const auto found = record.find(member.key); found != record.end())
        {
            EXPECT_EQ(member.initial, found->second) << member.key;
        }
        // Both bounds are inclusive: an initial value equal to the minimum or the maximum passes.
        EXPECT_LE(member.minimum, member.initial) << member.key;
        EXPECT_GE(member.maximum, member.initial) << member.key;
    }
    // nextafter gives the largest double below 100, about 1.4e-14 less. With an inclusive maximum
    // this is how a limit of "less than 100" is expressed: 99.9 is within bounds and 100 itself is
    // not.
    EXPECT_EQ(vocabulary->members[8].maximum, std::nextafter(100.0, 0.0));
    // The layout record's choice indices are the tabled defaults.
    EXPECT_EQ(DefaultChoiceOption(vocabulary->choices[1]).value, L"Center");
    // The record stores alignment and shape as indexes into the option lists, so reordering the
    // options of these choices changes their meaning even when the numbers still match. The text
    // check on "Center" above ties one index to its option.
    EXPECT_EQ(grid.HorizontalAlignment, vocabulary->choices[1].defaultIndex);
    EXPECT_EQ(grid.VerticalAlignment, vocabulary->choices[2].defaultIndex);
    EXPECT_EQ(grid.ContainerShape, vocabulary->choices[3].defaultIndex);
    // This default has no counterpart in the layout record, so it is pinned as a literal,
    // including its lower case.
    EXPECT_EQ(DefaultChoiceOption(vocabulary->choices[7]).value, L"bottom");
}

TEST(SourceVocabularyDrift, BrowserDefaultPageIsTheRuntimes)
{
    // The unqualified name is the automation library's constant, reached through the using
    // directive; the qualified one is the runtime's.
    EXPECT_EQ(kBrowserDefaultUrl, Orvex::Native::Browser::kBrowserDefaultUrl);
    // Checks the record as well as the constant, since the record's url could be given another
    // default while both constants stayed equal.
    EXPECT_EQ(Orvex::Native::Browser::BrowserSourceSettings{}.url, kBrowserDefaultUrl);
}

TEST(SourceVocabularyDrift, InitialValuesLieInsideTheirBounds)
{
    // Goes through raw numbers instead of named kinds, so kinds without a name in this test are
    // covered too. The upper limit is fixed by hand: a kind numbered above 90 is not reached until
    // it is raised.
    for (std::uint32_t value = 0; value <= 90; ++value)
    {
        const SourceVocabulary* vocabulary = FindSourceVocabulary(static_cast<SourceType>(value));
        // A null result is normal here, as not every number has a vocabulary. A kind is checked
        // only if both lookups know it.
        if (vocabulary == nullptr || GeneratedSourceVocabulary(static_cast<SourceType>(value)) == nullptr)
        {
            continue;
        }
        for (const SettingMember& member : vocabulary->members)
        {
            // The message gives the kind as its number followed by the key, because one failing
            // line has to identify a member among all the kinds in the loop.
            EXPECT_LE(member.minimum, member.initial) << value << " " << member.key;
            EXPECT_GE(member.maximum, member.initial) << value << " " << member.key;
        }
    }
}

} // namespace

namespace
{

TEST(SourceVocabularyHelpers, ChoicesColoursProvidersAndFieldNames)
{
    // The lookup by field name returns null for an unknown name, whereas the lookup of an option
    // returns the end of the option list. The two results must not be tested in the same way.
    const PlaybackFileChoice* fixed = FindPlaybackFileChoice("fixedPoint");
    ASSERT_NE(fixed, nullptr);
    // One past the last option, the value that FindPlaybackOption returns when nothing matches. It
    // may be compared but not dereferenced.
    const PlaybackOption* end = fixed->options.data() + fixed->options.size();
    // Case, spaces and hyphens are ignored in the match: all three spellings lead to the option
    // "Bottom Right".
    for (const wchar_t* text : {L"bottom-right", L"Bottom Right", L"BOTTOMRIGHT"})
    {
        // Has to come before the next line, which reads through the returned pointer.
        ASSERT_NE(FindPlaybackOption(*fixed, text), end) << text;
        EXPECT_EQ(FindPlaybackOption(*fixed, text)->value, L"Bottom Right");
    }
    // Empty text matches no option and does not fall back to a default.
    EXPECT_EQ(FindPlaybackOption(*fixed, L""), end);
    const PlaybackFileChoice* stretch = FindPlaybackFileChoice("stretch");
    // Loose matching does not extend to words the list lacks: "uniform" is no option of stretch,
    // so the end of that choice's own list comes back.
    EXPECT_EQ(FindPlaybackOption(*stretch, L"uniform"), stretch->options.data() + stretch->options.size());
    EXPECT_EQ(FindPlaybackFileChoice("rotation"), nullptr);

    EXPECT_EQ(FormatSourceArgb(0), "#00000000");
    // The packed number has red in its top byte and alpha in its lowest, while the text puts alpha
    // first. 0xFF0000FF splits into red FF, green 00, blue 00 and alpha FF, which gives
    // "#FFFF0000".
    EXPECT_EQ(FormatSourceArgb(0xFF0000FFu), "#FFFF0000");
    // Three different colour bytes show that only alpha moves: 1E, 3A and 8A keep their order
    // behind the leading FF.
    EXPECT_EQ(FormatSourceArgb(0x1E3A8AFFu), "#FF1E3A8A");

    // Case does not matter, but the whole word does: "Match" in the list below is refused although
    // accepted words begin with it.
    for (const wchar_t* text : {L"matchoutput", L"MATCHING", L"MatchingOutput"})
    {
        EXPECT_TRUE(CameraFpsMatchesLayout(text)) << text;
    }
    for (const wchar_t* text : {L"Match", L"30", L""})
    {
        EXPECT_FALSE(CameraFpsMatchesLayout(text)) << text;
    }

    EXPECT_EQ(ConfiguredSourceProvider(SourceType::OBrowserCapture), L"OBrowserCapture");
    EXPECT_EQ(ConfiguredSourceProvider(static_cast<SourceType>(49)), L"RtspInput");
    // A kind without a configured provider yields empty text, so callers have to test for
    // emptiness before using the name.
    EXPECT_EQ(ConfiguredSourceProvider(static_cast<SourceType>(88)), L"");
    EXPECT_EQ(ConfiguredSourceProvider(static_cast<SourceType>(10)), L"");
    // The prefix is removed only for the live chat kind and only with its dot. "chat" alone stays
    // as it is, and the browser keeps "chat.cardWidth" whole.
    EXPECT_EQ(ConfiguredSourceScalarField(SourceType::LiveChatSource, "chat.cardWidth"), "cardWidth");
    EXPECT_EQ(ConfiguredSourceScalarField(SourceType::LiveChatSource, "chat"), "chat");
    EXPECT_EQ(ConfiguredSourceScalarField(SourceType::Browser, "chat.cardWidth"), "chat.cardWidth");
    // This key is renamed and not merely shortened, so the field name cannot be derived from the
    // key by a general rule.
    EXPECT_EQ(ConfiguredSourceScalarField(SourceType::ImageSlideShow, "hide"), "hideWhenDone");
    EXPECT_EQ(CaptureTargetSourceField(static_cast<SourceType>(74)), "networkInputSourceId");
    // Empty text marks a kind that has no field naming a target source.
    EXPECT_EQ(CaptureTargetSourceField(SourceType::Browser), "");
    EXPECT_TRUE(IsCaptureSource(static_cast<SourceType>(46)));
    EXPECT_TRUE(IsCaptureSource(static_cast<SourceType>(74)));
    EXPECT_FALSE(IsCaptureSource(SourceType::Browser));
    EXPECT_FALSE(IsCaptureSource(SourceType::Image));
    EXPECT_EQ(TextSourceChoices("textType").size(), 5u);
    // The font family is a text member without a fixed list of options, and the answer for such a
    // key is an empty list.
    EXPECT_TRUE(TextSourceChoices("fontFamily").empty());
}

// The views only point at their text, so the three strings are named locals that outlive every
// lookup in this test.
TEST(SourceVocabularyHelpers, SettingsAreFoundByExactKey)
{
    const std::u16string key = u"filePath";
    const std::u16string first = u"/a.mp4";
    const std::u16string second = u"/b.mp4";
    // The braces zero all three settings, so whatever is not assigned below is zero or null.
    OrvexRuntimeCoreSourceSettingView views[3]{};
    for (auto& view : views)
    {
        view.size = sizeof(view);
        // The length counts UTF-16 units without a terminator, 8 for "filePath". All three
        // settings get the same key on purpose, so that order and kind decide which one is found.
        view.key = {sizeof(OrvexRuntimeTextView), 0, key.data(), key.size()};
    }
    // The first setting has the right key but is not text. A path lookup that stopped at the first
    // matching key would find no path here.
    views[0].kind = 2;
    views[1].kind = 4;
    views[1].textValue = {sizeof(OrvexRuntimeTextView), 0, first.data(), first.size()};
    views[2].kind = 4;
    views[2].textValue = {sizeof(OrvexRuntimeTextView), 0, second.data(), second.size()};
    // The first setting of the key, but the first Text one for a path.
    EXPECT_EQ(FindSourceField(views, L"filePath"), &views[0]);
    // The first setting is passed over for its kind, and the second wins over the third by order,
    // so "/a.mp4" is returned and "/b.mp4" is not.
    EXPECT_EQ(ConfiguredSourceAssetPath(views, L"filePath"), L"/a.mp4");
    // Setting keys are case-sensitive, unlike the option texts matched by FindPlaybackOption, and
    // a key that is not there gives null.
    EXPECT_EQ(FindSourceField(views, L"FilePath"), nullptr);
    OrvexRuntimeCoreSourceSettingView unnamed{};
    // The zeroed setting has a null key pointer with length 0. It counts as an empty key and so
    // matches an empty name instead of being skipped.
    EXPECT_EQ(FindSourceField(SourceSettings(&unnamed, 1), L""), &unnamed);
}

} // namespace
