// The forms of the configured source commands over the fixture's saved sources: the
// frame, the saved-source fields with the sources they offer, and the kind fields.

#include "tests/automation/support/configured_source_fixture.h"

#include "automation/src/sources/ConfiguredSourceFields.h"

#include <cmath>

namespace
{

using namespace OrvexConfiguredSourceTest;

// Checks the field lists that configured source commands present: which keys appear and in what
// order, their types, bounds and labels, and which saved items they offer as options. A test names
// a command and a collection; Fields turns the name into an id and asks the registry for the form,
// and Field then picks one entry out of that form by key. The fixture's saved sources, scenes and
// templates are the shared state behind the expected options. Most tests build a form for pro, the
// active collection, and some repeat it for normal to see which options disappear. Field returns a
// reference into the list, so that list has to be held in a named variable first.
class ConfiguredSourceFields : public ConfiguredSourceHarness
{
protected:
    // Builds one form from scratch on each call and returns it by value, so two forms can be
    // compared side by side. The collection argument decides whether workspace choices are filled
    // in: pro gives them, while normal leaves those option lists empty.
    CommandFieldList Fields(const wchar_t* command, const std::wstring& collection)
    {
        const std::uint32_t id = CommandIdOf(command);
        // An unknown command name gives id 0. The check is non-fatal because a function that
        // returns a value cannot use the ASSERT macros, so the registry is still asked with id 0
        // and the failure text carries the command name.
        EXPECT_NE(id, 0u) << Narrow(command);
        return WorkspaceControlFields(*registry, id, collection);
    }

    // Deleted so that a temporary list cannot be passed. Field(Fields(...), "width") would return
    // a reference into a list that dies at the end of the statement; with this overload it fails
    // to compile, and callers have to keep the list in a local.
    static const LocalControlCommandField& Field(const CommandFieldList&& fields, const std::string& key) = delete;
    // Searches from the front and returns the first entry whose key matches. The reference stays
    // valid only as long as the caller's list lives and is not changed.
    static const LocalControlCommandField& Field(const CommandFieldList& fields, const std::string& key)
    {
        for (const LocalControlCommandField& field : fields)
        {
            if (field.key == key)
            {
                return field;
            }
        }
        // A missing key throws instead of returning a null pointer, so a test that asks for an
        // absent field fails with the key as the message. The dynamic text check further down
        // relies on this to show that a field does not exist.
        throw std::out_of_range(key);
    }
};

// Compares whole key lists, so a field that is missing, extra or out of place fails the row. Forms
// that act on an existing source start with sourceId, while create forms start with the four frame
// keys.
TEST_F(ConfiguredSourceFields, FormsListTheFrameThenTheKindFieldsInOrder)
{
    using KeyList = std::vector<std::string>;
    // The frame shared by the create forms. Other tests read it by position: 0 is the scene, 1 the
    // layout, 2 the name and 3 the visibility.
    const KeyList create{"sceneId", "layoutId", "name", "visible"};
    // Takes the head by value, so appending the tail changes a copy and leaves create intact for
    // the next row. For example, with(create, {"color", "width", "height"}) gives seven keys, with
    // color at index 4.
    const auto with = [](KeyList head, const KeyList& tail)
    {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // One row per command, with the expected keys in form order. The create and edit rows of a
    // kind are not interchangeable: dynamicMedia lists boxWidth and boxHeight on create, but its
    // settings.set row has neither. A new field has to be added here at its exact position.
    const struct
    {
        const wchar_t* command;
        KeyList keys;
    } cases[] = {
        {L"source.camera.settings.get", {"sourceId"}},
        {L"source.networkInput.settings.get", {"sourceId"}},
        {L"source.applicationAudioCapture.create", with(create, {"applicationAudioCaptureSourceId", "matchPriority"})},
        {L"source.displayCapture.create", with(create, {"displayCaptureSourceId", "method", "captureCursor", "forceSdr"})},
        {L"source.windowCapture.settings.set",
         {"sourceId", "windowCaptureSourceId", "method", "matchPriority", "captureCursor", "forceSdr", "captureAudio",
          "crossAdapterCapture", "clientArea", "compatibility", "allowTransparency"}},
        {L"source.gameCapture.create",
         with(create, {"gameCaptureSourceId", "rgb10A2ColorSpace", "captureAudio", "allowTransparency",
                       "premultipliedAlpha", "limitCaptureFramerate", "captureCursor", "width", "height"})},
        {L"source.audioOutput.settings.set", {"sourceId", "audioOutputSourceId", "useDeviceTimestamps"}},
        {L"source.appleDeviceScreen.settings.set",
         {"sourceId", "appleDeviceScreenSourceId", "audioOutputMode", "deactivateWhenNotShowing", "manuallyDeactivated"}},
        {L"source.camera.create",
         with(create, {"cameraSourceId", "resolutionFpsType", "videoFormat", "buffering", "colourSpace", "colourRange",
                       "audioOutputMode", "audioInputSourceId", "deactivateWhenNotShowing", "manuallyDeactivated",
                       "width", "height", "fpsNumerator", "fpsDenominator", "preferHighestFrameRate",
                       "flipVertically", "autorotation", "useCustomAudioDevice"})},
        {L"source.omtInput.settings.set", {"sourceId", "omtInputSourceId", "quality", "colorSpace", "previewMode"}},
        {L"source.srtInput.settings.set", {"sourceId", "srtInputSourceId", "latencyMs", "peerLatencyMs"}},
        {L"source.ristInput.create",
         with(create, {"ristInputSourceId", "profile", "bufferSizeMs", "fifoPacketCount", "packetSizeBytes"})},
        {L"source.networkInput.create",
         with(create, {"networkInputSourceId", "loop", "restartPlaybackWhenActive", "closeFileWhenInactive",
                       "timeoutMilliseconds", "socketBufferBytes", "tcpNoDelay", "rtspTransport"})},
        {L"source.remoteAudio.settings.set", {"sourceId", "connectionEnabled", "regenerateLink"}},
        {L"source.remoteCamera.create", with(create, {"width", "height", "fps", "useFourK", "connectionEnabled"})},
        {L"source.dynamicGuestScreen.create", create},
        {L"source.instantReplay.settings.set",
         {"sourceId", "stretch", "fixedPoint", "aspectRatio", "yuvColorRange", "width", "height", "boxWidth",
          "boxHeight", "applyAlphaInLinearSpace"}},
        {L"source.ptz.create",
         with(create, {"ptzSourceId", "width", "height", "fps", "useCustomFrameRate", "shutdownWhenNotVisible",
                       "refreshWhenSceneBecomesActive", "ptzSpeed", "ptzZoomSpeed"})},
        {L"source.solid.create", with(create, {"color", "width", "height"})},
        {L"source.gradient.settings.set",
         {"sourceId", "startColor", "endColor", "width", "height", "opacity", "angleDegrees", "startOffset",
          "endOffset", "centerX", "centerY", "radiusX", "radiusY", "smoothness", "gradientType", "stops"}},
        {L"source.image.settings.set", {"sourceId", "imageSourceId", "unloadWhenNotShowing", "applyAlphaInLinearSpace"}},
        {L"source.audio.settings.set",
         {"sourceId", "audioSourceId", "loop", "restartPlaybackWhenActive", "closeFileWhenInactive",
          "showNothingWhenPlaybackEnds", "speedPercent", "useAs"}},
        {L"source.video.create",
         with(create, {"videoSourceId", "loop", "restartPlaybackWhenActive", "closeFileWhenInactive",
                       "showNothingWhenPlaybackEnds", "speedPercent", "applyAlphaInLinearSpace", "flipHorizontally",
                       "flipVertically", "playReverse", "isPlayOnlyMarkedArea", "markInSeconds", "markOutSeconds",
                       "useAs", "yuvColorRange"})},
        {L"source.presentation.settings.set", {"sourceId", "presentationSourceId", "slideIndex"}},
        {L"source.imageSequence.settings.set",
         {"sourceId", "imageSequenceSourceId", "frameRate", "loop", "restartPlaybackWhenActive", "playWhenNotVisible",
          "showNothingWhenPlaybackEnds"}},
        {L"source.imageSlideShow.settings.set",
         {"sourceId", "imageSlideShowSourceId", "imageSourceId", "itemOrder", "visibilityBehavior", "slideMode",
          "playbackMode", "transitionId", "transitionSoundId", "slideTimeMilliseconds",
          "transitionDurationMilliseconds", "hideWhenDone"}},
        {L"source.dynamicMedia.create",
         with(create, {"dynamicSourceGroupId", "transitionId", "transitionSoundId", "boxWidth", "boxHeight", "loop",
                       "restartPlaybackWhenActive", "closeFileWhenInactive", "showNothingWhenPlaybackEnds",
                       "speedPercent", "applyAlphaInLinearSpace", "flipHorizontally", "flipVertically",
                       "playReverse", "unloadWhenNotShowing", "imageApplyAlphaInLinearSpace", "yuvColorRange",
                       "stretch", "fixedPoint", "aspectRatio"})},
        {L"source.dynamicMedia.settings.set",
         {"sourceId", "dynamicSourceGroupId", "transitionId", "transitionSoundId", "loop",
          "restartPlaybackWhenActive", "closeFileWhenInactive", "showNothingWhenPlaybackEnds", "speedPercent",
          "applyAlphaInLinearSpace", "flipHorizontally", "flipVertically", "playReverse", "unloadWhenNotShowing",
          "imageApplyAlphaInLinearSpace", "yuvColorRange", "stretch", "fixedPoint", "aspectRatio"}},
        {L"source.liveChat.settings.set",
         {"sourceId", "templateId", "direction", "feedLayoutId", "outputProfileId", "platform", "searchText", "width",
          "height", "cardWidth", "cardGap", "maximumMessages", "lifetimeSeconds", "showFreeMessages",
          "showPaidMessages", "uniqueOnly", "unshownOnly", "pauseUpdates", "demoMessages"}},
        {L"source.browser.create",
         with(create, {"browserSourceId", "width", "height", "useCustomFrameRate", "fps", "shutdownWhenNotVisible",
                       "refreshWhenSceneBecomesActive", "controlAudioViaMixer", "pagePermissionLevel"})},
        {L"source.obrowserCapture.create", create},
        // The template-drawn kinds: a motion template or widget only names its template.
        {L"source.motionTemplate.create", with(create, {"templateId"})},
        {L"source.widget.settings.set", {"sourceId"}},
        {L"source.platformChat.create",
         with(create, {"templateId", "bindingFieldKey", "bindingProperty", "bindingFormat"})},
        {L"source.subtitle.settings.set",
         {"sourceId", "templateId", "audioBus", "language", "customLanguageCode", "liveCaptionsEnabled",
          "wordHighlightEnabled", "showPartialResults", "maxCharactersPerLine", "maxSubtitleLines",
          "confidenceThreshold", "autoPunctuation", "profanityFilter"}},
        {L"source.cameraGrid.create",
         with(create, {"useLocalInfoGraphics", "width", "height", "participantCount", "containerCornerRadiusPercent",
                       "gap", "containerMargin", "containerPadding", "infoTemplate.placement.marginLeftPercent",
                       "infoTemplate.placement.marginRightPercent", "infoTemplate.placement.marginTopPercent",
                       "infoTemplate.placement.marginBottomPercent", "infoTemplate.placement.minimumFontSize",
                       "infoTemplate.placement.maximumFontSize", "slotFitMode", "horizontalAlignment",
                       "verticalAlignment", "containerShape", "containerCornerStyle",
                       "infoTemplate.placement.anchorTarget", "infoTemplate.placement.horizontalAnchor",
                       "infoTemplate.placement.verticalAnchor", "templateId", "nameField", "headlineField"})},
    };
    // All rows run even after one fails, because the check inside is non-fatal; the command name
    // in the message tells which row broke.
    for (const auto& c : cases)
    {
        EXPECT_EQ(OrvexWorkspaceControlTest::Keys(Fields(c.command, pro)), c.keys) << Narrow(c.command);
    }
}

// Goes from source types to commands instead of using a written list, so a newly added kind is
// picked up by itself and then shows up in the final count. The forms' contents are not compared
// here; the check is that building them does not throw.
TEST_F(ConfiguredSourceFields, EveryFormOfEveryKindResolvesItsTexts)
{
    std::size_t forms = 0;
    // Walks raw numbers and casts them to SourceType, since an enum cannot be iterated. A kind
    // whose value is above 90 would not be visited, so the upper limit has to grow with the enum.
    for (std::uint32_t value = 0; value <= 90; ++value)
    {
        const std::wstring_view word = ConfiguredSourceWord(static_cast<SourceType>(value));
        // An empty word means the number has no configured source commands, which covers both gaps
        // in the enum and types handled elsewhere.
        if (word.empty())
        {
            continue;
        }
        for (const wchar_t* action : {L".create", L".settings.get", L".settings.set"})
        {
            // Joins the parts into a full command name: a word such as "camera" with
            // ".settings.get" becomes "source.camera.settings.get".
            const std::wstring name = L"source." + std::wstring(word) + action;
            const std::uint32_t id = CommandIdOf(name.c_str());
            // Id 0 means there is no such command. This is skipped, not failed, because a kind may
            // lack some of the three actions; the total after the loop catches a command that goes
            // missing by accident.
            if (id == 0)
            {
                continue;
            }
            // Checks the way back: the id found from the name has to map to the same source type
            // that supplied the word. Two kinds sharing a word would fail here.
            EXPECT_EQ(ConfiguredSourceType(id), std::optional<SourceType>(static_cast<SourceType>(value)))
                << Narrow(name);
            // Builds the form for the active and the inactive collection, as the inactive one
            // takes the path where workspace choices are empty.
            for (const std::wstring& collection : {pro, normal})
            {
                EXPECT_NO_THROW(Fields(name.c_str(), collection)) << Narrow(name);
            }
            // Counts commands, not collections, so a form built for both collections adds one. The
            // expected total is 39 * 3 + 1 = 118, and adding or removing a kind means changing
            // that sum.
            ++forms;
        }
    }
    // 39 kinds with three commands each and the guest screen with its create alone.
    EXPECT_EQ(forms, 39u * 3u + 1u);
    // The network input commands are tested by name because they map to no single source type:
    // ConfiguredSourceType gives an empty optional for them, so the loop above does not reach
    // them. A misspelt name would also be noticed, since Fields reports id 0.
    for (const wchar_t* name :
         {L"source.networkInput.create", L"source.networkInput.settings.get", L"source.networkInput.settings.set"})
    {
        EXPECT_FALSE(ConfiguredSourceType(CommandIdOf(name)));
        EXPECT_NO_THROW(Fields(name, pro));
    }
}

// Compares the offered options with exact lists, so order matters and an unsuitable saved source
// that slips in fails the test. It also fixes the difference between create forms, where the saved
// source is required, and edit forms, where it may be left out.
TEST_F(ConfiguredSourceFields, SavedSourceFieldsOfferOnlyReusableTargetsAndFiles)
{
    const CommandFieldList camera = Fields(L"source.camera.settings.get", pro);
    // Has to stop the test on failure, because the next lines index element 0.
    ASSERT_EQ(camera.size(), 1u);
    EXPECT_EQ(Values(camera[0]), (std::vector<std::wstring>{deskCamera, sideCamera}));
    EXPECT_EQ(camera[0].label, L"Shared source");
    EXPECT_TRUE(camera[0].required);

    const CommandFieldList cameraCreate = Fields(L"source.camera.create", pro);
    EXPECT_EQ(Values(Field(cameraCreate, "cameraSourceId")), (std::vector<std::wstring>{deskCamera, sideCamera}));
    EXPECT_TRUE(Field(cameraCreate, "cameraSourceId").required);
    EXPECT_EQ(Field(cameraCreate, "cameraSourceId").label, L"Reuse the target of a saved capture source");
    // The camera form holds two saved-source fields with different candidates: cameraSourceId
    // lists cameras, while audioInputSourceId lists the microphone.
    EXPECT_EQ(Values(Field(cameraCreate, "audioInputSourceId")), std::vector<std::wstring>{microphone});
    const CommandFieldList displayEdit = Fields(L"source.displayCapture.settings.set", pro);
    EXPECT_EQ(Values(Field(displayEdit, "displayCaptureSourceId")), std::vector<std::wstring>{display});
    // Optional on an edit, unlike the required cameraSourceId of the create form above.
    EXPECT_FALSE(Field(displayEdit, "displayCaptureSourceId").required);
    // Secrets and credentials keep a target from being offered.
    const CommandFieldList srt = Fields(L"source.srtInput.create", pro);
    EXPECT_EQ(Values(Field(srt, "srtInputSourceId")), std::vector<std::wstring>{openSrt});
    const CommandFieldList ptz = Fields(L"source.ptz.create", pro);
    EXPECT_EQ(Values(Field(ptz, "ptzSourceId")), std::vector<std::wstring>{openPtz});
    const CommandFieldList network = Fields(L"source.networkInput.create", pro);
    // One field collects candidates from more than one protocol, here an RTSP and an HTTP input,
    // in this order.
    EXPECT_EQ(Values(Field(network, "networkInputSourceId")), (std::vector<std::wstring>{openRtsp, openHttp}));

    // Every available network input of every protocol can be read.
    EXPECT_EQ(Values(Fields(L"source.networkInput.settings.get", pro)[0]),
              (std::vector<std::wstring>{openRtsp, openHttp}));
    const CommandFieldList networkEdit = Fields(L"source.networkInput.settings.set", pro);
    EXPECT_FALSE(Field(networkEdit, "networkInputSourceId").required);

    // File reuse: a keep-current first option on an edit, then sources with a file.
    const CommandFieldList videoEdit = Fields(L"source.video.settings.set", pro);
    // The reference points into videoEdit, so that list has to stay in scope for the checks below.
    const LocalControlCommandField& video = Field(videoEdit, "videoSourceId");
    EXPECT_FALSE(video.required);
    // The empty value comes first and stands for leaving the file as it is; the create form
    // further down has no such entry, because a new source has no current file to keep.
    EXPECT_EQ(Values(video), (std::vector<std::wstring>{L"", clip}));
    EXPECT_EQ(video.options[0].label, L"Keep current");
    EXPECT_EQ(video.label, L"Saved Video source");
    const CommandFieldList videoCreateFields = Fields(L"source.video.create", pro);
    const LocalControlCommandField& videoCreate = Field(videoCreateFields, "videoSourceId");
    EXPECT_TRUE(videoCreate.required);
    EXPECT_EQ(Values(videoCreate), std::vector<std::wstring>{clip});
}

// Reads the frame by position, then repeats the form for collections that are not active. The
// fields stay the same there, and only the options drawn from the workspace are gone.
TEST_F(ConfiguredSourceFields, CreateFramesOfferScenesAndLayoutsOfTheActiveCollectionOnly)
{
    const CommandFieldList active = Fields(L"source.displayCapture.create", pro);
    // Hidden scenes, replay channels and other collections' scenes are no targets.
    const std::vector<std::wstring> scenes = Values(active[0]);
    // Looks for single scenes instead of comparing the whole list, so the fixture may gain other
    // scenes without breaking this test. The loop after it checks the scenes that must be absent.
    for (const std::wstring& scene : {main, highlights})
    {
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), scene), scenes.end());
    }
    for (const std::wstring& scene : {hidden, replayScene, normalScene, managedScene})
    {
        EXPECT_EQ(std::find(scenes.begin(), scenes.end(), scene), scenes.end());
    }
    // Layouts are compared exactly, unlike scenes, so another layout in the fixture's active
    // collection would need to be added here.
    EXPECT_EQ(Values(active[1]), (std::vector<std::wstring>{proLayout, secondLayout}));
    EXPECT_EQ(active[2].type, "text");
    EXPECT_EQ(active[2].maxLength, 512u);
    EXPECT_TRUE(active[2].required);
    // Visibility may be omitted because the field carries its own default, "true"; the name next
    // to it has to be given.
    EXPECT_FALSE(active[3].required);
    EXPECT_EQ(active[3].defaultValue, L"true");
    EXPECT_EQ(Values(active[3]), (std::vector<std::wstring>{L"true", L"false"}));

    // Covers a collection that is not active and no collection at all, and both must give the same
    // result. The second item is written as std::wstring() because both items of the braced list
    // need the same type.
    for (const std::wstring& collection : {normal, std::wstring()})
    {
        const CommandFieldList fields = Fields(L"source.displayCapture.create", collection);
        // Stops the test if the keys differ, since the checks below read positions 0 to 5
        // directly.
        ASSERT_EQ(Keys(fields), (std::vector<std::string>{"sceneId", "layoutId", "name", "visible",
                                                           "displayCaptureSourceId", "method", "captureCursor",
                                                           "forceSdr"}));
        EXPECT_TRUE(fields[0].options.empty());
        EXPECT_TRUE(fields[1].options.empty());
        // The target stays required although its option list is empty: an inactive collection
        // removes the choices, not the rules of the field.
        EXPECT_TRUE(fields[4].required);
        EXPECT_TRUE(fields[4].options.empty());
        // The fixed method list stays; only the workspace's choices are empty.
        EXPECT_EQ(fields[5].options.size(), 2u);
    }
}

// Samples fields from several kinds instead of checking each one. Options are mostly read by
// index, so reordering a choice list breaks these checks even when the set of choices is
// unchanged.
TEST_F(ConfiguredSourceFields, KindFieldsCarryTheirTypesBoundsAndLabels)
{
    // This local list hides the fixture's own display, the saved source id used in an earlier
    // test, for the rest of this test.
    const CommandFieldList display = Fields(L"source.displayCapture.create", pro);
    const LocalControlCommandField& method = Field(display, "method");
    ASSERT_EQ(method.options.size(), 2u);
    // An option's value and its label are separate: this one has the value "PlatformPrimary" and
    // is shown as "X11". Changing a label touches only the display text, while changing a value
    // changes what the command receives.
    EXPECT_EQ(method.options[1].value, L"PlatformPrimary");
    EXPECT_EQ(method.options[1].label, L"X11");
    EXPECT_FALSE(method.required);
    const LocalControlCommandField& cursor = Field(display, "captureCursor");
    EXPECT_EQ(cursor.type, "boolean");
    // A boolean field also carries a numeric range, with 1 as its upper bound.
    EXPECT_EQ(cursor.maximum, 1);
    EXPECT_EQ(cursor.label, L"Capture cursor");

    const CommandFieldList window = Fields(L"source.windowCapture.create", pro);
    const LocalControlCommandField& priority = Field(window, "matchPriority");
    ASSERT_EQ(priority.options.size(), 3u);
    EXPECT_EQ(priority.options[2].label, L"Match title, otherwise find window of same executable");

    const CommandFieldList ndi = Fields(L"source.ndiInput.create", pro);
    const LocalControlCommandField& colour = Field(ndi, "yuvColorSpace");
    EXPECT_EQ(Values(colour), (std::vector<std::wstring>{L"BT.709", L"BT.601", L"BT.2100"}));
    EXPECT_EQ(Field(ndi, "bandwidth").options[2].label, L"Audio Only");
    const CommandFieldList omt = Fields(L"source.omtInput.create", pro);
    EXPECT_EQ(Values(Field(omt, "colorSpace")).size(), 6u);

    const CommandFieldList camera = Fields(L"source.camera.create", pro);
    const LocalControlCommandField& format = Field(camera, "videoFormat");
    ASSERT_EQ(format.options.size(), 7u);
    EXPECT_EQ(format.options[0].label, L"Any");
    EXPECT_EQ(format.options[4].label, L"NV12");
    EXPECT_EQ(Field(camera, "fpsNumerator").minimum, 0);
    // The denominator starts at 1 while the numerator may be 0, which keeps a zero divisor out of
    // the frame rate.
    EXPECT_EQ(Field(camera, "fpsDenominator").minimum, 1);
    // The camera width goes up to the largest signed 32-bit integer, while game capture below
    // stops at 16384. The same key has different bounds in different kinds, so they cannot share
    // one definition.
    EXPECT_EQ(Field(camera, "width").maximum, 2147483647.0);
    EXPECT_EQ(Field(camera, "width").type, "integer");

    const CommandFieldList game = Fields(L"source.gameCapture.create", pro);
    EXPECT_EQ(Field(game, "width").maximum, 16384);
    EXPECT_EQ(Field(game, "rgb10A2ColorSpace").options[1].label, L"Rec. 2100 PQ");

    const CommandFieldList network = Fields(L"source.networkInput.create", pro);
    EXPECT_EQ(Field(network, "timeoutMilliseconds").minimum, 100);
    EXPECT_EQ(Field(network, "timeoutMilliseconds").maximum, 120000);
    // Reads the fourth option without checking the size first, so a shorter list would be read out
    // of range.
    EXPECT_EQ(Values(Field(network, "rtspTransport"))[3], L"UDP Multicast");

    const CommandFieldList replay = Fields(L"source.instantReplay.create", pro);
    EXPECT_EQ(Field(replay, "boxWidth").type, "number");
    EXPECT_EQ(Field(replay, "fixedPoint").options.size(), 9u);
    EXPECT_EQ(Field(replay, "aspectRatio").options.size(), 4u);
    const CommandFieldList ptz = Fields(L"source.ptz.create", pro);
    EXPECT_EQ(Field(ptz, "ptzZoomSpeed").maximum, 7);
}

TEST_F(ConfiguredSourceFields, GeneratedKindsOfferTheirRecordsWithTheirExtras)
{
    const CommandFieldList noise = Fields(L"source.noise.create", pro);
    // Four frame fields plus 31 fields of the kind itself, 35 in all.
    EXPECT_EQ(noise.size(), 4u + 31u);
    EXPECT_EQ(Field(noise, "brightness").minimum, -1);
    EXPECT_EQ(Field(noise, "speed").maximum, 9001);
    EXPECT_EQ(Field(noise, "colorTwo").type, "integer");
    // The largest unsigned 32-bit value. It does not fit a signed 32-bit integer, so the bound has
    // to be kept in a wider type.
    EXPECT_EQ(Field(noise, "colorTwo").maximum, 4294967295.0);
    EXPECT_EQ(Field(noise, "billow").type, "boolean");

    const CommandFieldList solidCreate = Fields(L"source.solid.create", pro);
    const CommandFieldList solidEdit = Fields(L"source.solid.settings.set", pro);
    // Colours do not have one form across kinds: the solid takes text of at most nine characters,
    // while the noise fields above take an integer.
    EXPECT_EQ(Field(solidCreate, "color").type, "text");
    EXPECT_EQ(Field(solidCreate, "color").maxLength, 9u);
    EXPECT_TRUE(Field(solidCreate, "color").required);
    // The colour is needed to create a solid but may be left out of an edit; its width is optional
    // even on create.
    EXPECT_FALSE(Field(solidEdit, "color").required);
    EXPECT_EQ(Field(solidCreate, "width").type, "integer");
    EXPECT_FALSE(Field(solidCreate, "width").required);

    const CommandFieldList gradientCreate = Fields(L"source.gradient.create", pro);
    const CommandFieldList gradientEdit = Fields(L"source.gradient.settings.set", pro);
    const LocalControlCommandField& kinds = Field(gradientCreate, "gradientType");
    // Eight options are the empty "Use default" entry at index 0 plus seven gradient types at 1 to
    // 7. The check is fatal because index 7 is read below.
    ASSERT_EQ(kinds.options.size(), 8u);
    EXPECT_EQ(kinds.options[0].value, L"");
    EXPECT_EQ(kinds.options[0].label, L"Use default");
    EXPECT_EQ(kinds.options[7].label, L"Spiral (Counter Clockwise)");
    // The same first entry is worded by action: "Use default" on create, where nothing is set yet,
    // and "Keep current" on an edit.
    EXPECT_EQ(Field(gradientEdit, "gradientType").options[0].label, L"Keep current");
    const LocalControlCommandField& stops = Field(gradientCreate, "stops");
    EXPECT_EQ(stops.type, "array");
    EXPECT_EQ(stops.maxItems, 16u);
    EXPECT_EQ(stops.maxLength, 48u);
    // Repeated entries are allowed, so two equal stops in one list are accepted by the field's
    // description.
    EXPECT_FALSE(stops.uniqueItems);
    // The lowest finite double, so in practice the angle has no lower limit other than being a
    // finite number.
    EXPECT_EQ(Field(gradientCreate, "angleDegrees").minimum, -1.7976931348623157e308);

    const CommandFieldList zoom = Fields(L"source.sceneZoom.settings.set", pro);
    const LocalControlCommandField& anchor = Field(zoom, "anchor");
    EXPECT_EQ(Values(anchor), (std::vector<std::wstring>{L"", L"Canvas Center", L"Cursor Static", L"Cursor Follow"}));
    EXPECT_EQ(anchor.options[0].label, L"Keep current");
    EXPECT_EQ(anchor.options[3].label, L"Follow cursor");
    const CommandFieldList draw = Fields(L"source.draw.create", pro);
    EXPECT_EQ(Field(draw, "toolAlpha").minimum, -100);
}

// Covers choices that come from the workspace, such as transitions and groups, next to fixed ones
// such as playback modes. The inactive collection at the end tells the two apart.
TEST_F(ConfiguredSourceFields, MediaKindsOfferTheWorkspacesTransitionsGroupsAndChoices)
{
    const CommandFieldList show = Fields(L"source.imageSlideShow.create", pro);
    // Only switched-on transitions of the collection serve as content transitions.
    const std::vector<std::wstring> transitions = Values(Field(show, "transitionId"));
    EXPECT_NE(std::find(transitions.begin(), transitions.end(), fadeTransition), transitions.end());
    // The spare transition exists in the fixture but must not be offered, which shows that the
    // list is filtered and not just copied.
    EXPECT_EQ(std::find(transitions.begin(), transitions.end(), spareTransition), transitions.end());
    const LocalControlCommandField& sound = Field(show, "transitionSoundId");
    ASSERT_FALSE(sound.options.empty());
    EXPECT_EQ(sound.options[0].value, L"");
    EXPECT_EQ(sound.options[0].label, L"None");
    // The empty value here is a real choice, "None", so the field has to accept an empty string;
    // without allowEmpty the first option could not be submitted.
    EXPECT_TRUE(sound.allowEmpty);
    EXPECT_EQ(Values(Field(show, "playbackMode")), (std::vector<std::wstring>{L"once", L"loop", L"random"}));
    EXPECT_EQ(Field(show, "slideTimeMilliseconds").minimum, 50);
    const LocalControlCommandField& order = Field(show, "itemOrder");
    EXPECT_EQ(order.maxItems, 4096u);
    EXPECT_EQ(order.maxLength, 4u);
    // The order may name the same item more than once.
    EXPECT_FALSE(order.uniqueItems);

    const CommandFieldList media = Fields(L"source.dynamicMedia.create", pro);
    const LocalControlCommandField& groups = Field(media, "dynamicSourceGroupId");
    // Searches by label and accepts other groups beside it, so the group's id does not need to be
    // known here.
    EXPECT_TRUE(std::any_of(groups.options.begin(), groups.options.end(),
                            [](const LocalControlCommandOption& option) { return option.label == L"Guests"; }));
    EXPECT_EQ(Field(media, "boxWidth").maximum, 8192);
    EXPECT_EQ(Field(media, "stretch").options[1].label, L"None");
    EXPECT_EQ(Values(Field(media, "aspectRatio")),
              (std::vector<std::wstring>{L"16:9", L"4:3", L"1:1", L"9:16", L"Free"}));
    const CommandFieldList video = Fields(L"source.video.create", pro);
    EXPECT_EQ(Field(video, "markOutSeconds").maximum, 9223372036.854776);
    EXPECT_EQ(Field(video, "useAs").options[1].label, L"Asset");

    // Another collection's form lists no workspace choices.
    const CommandFieldList inactive = Fields(L"source.dynamicMedia.create", normal);
    EXPECT_TRUE(Field(inactive, "dynamicSourceGroupId").options.empty());
    EXPECT_TRUE(Field(inactive, "transitionId").options.empty());
    // One option is left because "None" does not come from the workspace; the group and transition
    // lists have no such entry and become empty.
    EXPECT_EQ(Field(inactive, "transitionSoundId").options.size(), 1u);
}

// Relies on a fixed layout: the frame, then the number, colour and boolean fields, then the text
// fields. The counts and indexes below follow from that order, so adding a field shifts the ones
// after it.
TEST_F(ConfiguredSourceFields, TextKindsListScalarsThenTextsWithTheirChoices)
{
    const CommandFieldList text = Fields(L"source.text.create", pro);
    // 4 frame fields, 29 scalars and 13 texts make 46. The check is fatal because fixed positions
    // are read next.
    ASSERT_EQ(text.size(), 4u + 29u + 13u);
    EXPECT_EQ(text[4].key, "fontSize");
    // The scalars take indexes 4 to 32, so 4 + 28 is the last of the 29.
    EXPECT_EQ(text[4 + 28].key, "timerDurationSeconds");
    const std::vector<std::string> keys = OrvexWorkspaceControlTest::Keys(text);
    // Index 33 is 4 + 29, the first text field; from there to the end are the 13 keys compared
    // below.
    const std::vector<std::string> texts(keys.begin() + 33, keys.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"content", "fontFamily", "fontStyle", "fontWeight", "textTransform",
                                               "horizontalAlignment", "verticalAlignment", "textType",
                                               "textTimerFormat", "textTimerCustomFormat", "textDateTimeFormat",
                                               "textDateTimeCustomFormat", "textDateTimeTimeZoneId"}));
    // Content may be cleared to an empty string, while the font family below may not.
    EXPECT_TRUE(Field(text, "content").allowEmpty);
    EXPECT_EQ(Field(text, "content").maxLength, 8192u);
    EXPECT_EQ(Field(text, "content").type, "text");
    EXPECT_FALSE(Field(text, "fontFamily").allowEmpty);
    const LocalControlCommandField& type = Field(text, "textType");
    EXPECT_EQ(Values(type),
              (std::vector<std::wstring>{L"", L"Text", L"Countdown", L"Count-Up", L"Date Time", L"Stopwatch"}));
    EXPECT_EQ(type.options[0].label, L"Use default");
    EXPECT_EQ(type.maxLength, 128u);
    EXPECT_EQ(Field(text, "textColor").maximum, 4294967295.0);

    const CommandFieldList edit = Fields(L"source.dynamicText.settings.set", pro);
    // An edit has one leading field, sourceId, in place of the four frame fields: 1 + 25 + 11 =
    // 37.
    ASSERT_EQ(edit.size(), 1u + 25u + 11u);
    EXPECT_EQ(Field(edit, "fixedPoint").options[0].label, L"Keep current");
    EXPECT_EQ(Field(edit, "aspectRatio").options.size(), 6u);
    // Shows that dynamic text has no textType field, using the exception that Field throws for an
    // unknown key.
    EXPECT_THROW(Field(edit, "textType"), std::out_of_range);

    const CommandFieldList chat = Fields(L"source.liveChat.create", pro);
    EXPECT_EQ(Values(Field(chat, "direction")), (std::vector<std::wstring>{L"up", L"down", L"left", L"right"}));
    // The label describes the movement, not the stored word: the value "right" at index 3 reads
    // "Left to right".
    EXPECT_EQ(Field(chat, "direction").options[3].label, L"Left to right");
    // The empty entry comes first, so the layout can be left unset; the two layouts of the active
    // collection follow.
    EXPECT_EQ(Values(Field(chat, "feedLayoutId")), (std::vector<std::wstring>{L"", proLayout, secondLayout}));
    EXPECT_EQ(Field(chat, "platform").options.size(), 5u);
    EXPECT_EQ(Field(chat, "searchText").type, "text");
    EXPECT_EQ(Field(chat, "cardWidth").minimum, 16);
    const CommandFieldList inactiveChat = Fields(L"source.liveChat.create", normal);
    EXPECT_EQ(Field(inactiveChat, "direction").options.size(), 4u);
    // Falls from three options to one, as the two layouts belong to the other collection.
    // Direction and platform keep their full lists because they are fixed.
    EXPECT_EQ(Field(inactiveChat, "feedLayoutId").options.size(), 1u);
    EXPECT_EQ(Field(inactiveChat, "platform").options.size(), 5u);
}

} // namespace

namespace
{

// Checks that each kind is offered only templates that suit it, and that fields a create form
// requires turn optional on an edit. The unnamed namespace reopened above is the same one as
// before, so the fixture class is still visible here.
TEST_F(ConfiguredSourceFields, TemplateDrawnKindsOfferWhatTheRuntimeDescribes)
{
    const CommandFieldList motion = Fields(L"source.motionTemplate.create", pro);
    EXPECT_TRUE(Field(motion, "templateId").required);
    EXPECT_EQ(Values(Field(motion, "templateId")), (std::vector<std::wstring>{L"lower-third", L"wide-banner"}));
    EXPECT_EQ(Field(motion, "templateId").label, L"Selected template");
    const CommandFieldList widget = Fields(L"source.widget.create", pro);
    EXPECT_EQ(Values(Field(widget, "templateId")), std::vector<std::wstring>{L"chat-widget"});

    // Platform chat: every template of the catalog, the chat fields a binding may name.
    const CommandFieldList chat = Fields(L"source.platformChat.create", pro);
    EXPECT_TRUE(Field(chat, "templateId").required);
    // Four matches the templates seen one kind at a time in this test: two motion templates, one
    // widget and one for subtitles. Platform chat does not filter them by kind.
    EXPECT_EQ(Field(chat, "templateId").options.size(), 4u);
    const LocalControlCommandField& property = Field(chat, "bindingProperty");
    // Fatal, because the first option is read on the next line.
    ASSERT_FALSE(property.options.empty());
    EXPECT_EQ(property.options[0].value, L"Auto");
    EXPECT_EQ(property.options.size(), 19u);
    EXPECT_EQ(Field(chat, "bindingFieldKey").maxLength, 512u);
    EXPECT_EQ(Field(chat, "bindingFormat").maxLength, 4096u);
    const CommandFieldList chatEdit = Fields(L"source.platformChat.settings.set", pro);
    EXPECT_FALSE(Field(chatEdit, "templateId").required);

    // Subtitles: the subtitle templates, the audio buses, "auto" only for a new source.
    const CommandFieldList subtitle = Fields(L"source.subtitle.create", pro);
    EXPECT_TRUE(Field(subtitle, "templateId").required);
    EXPECT_EQ(Values(Field(subtitle, "templateId")), std::vector<std::wstring>{L"captions"});
    const std::vector<std::wstring> buses = Values(Field(subtitle, "audioBus"));
    // Nine buses with "Master" at the front; the check is fatal so that front() is not called on
    // an empty list.
    ASSERT_EQ(buses.size(), 9u);
    EXPECT_EQ(buses.front(), L"Master");
    EXPECT_FALSE(Field(subtitle, "audioBus").required);
    EXPECT_EQ(Field(subtitle, "language").defaultValue, L"auto");
    EXPECT_EQ(Field(subtitle, "language").maxLength, 32u);
    EXPECT_TRUE(Field(subtitle, "customLanguageCode").allowEmpty);
    EXPECT_EQ(Field(subtitle, "maxSubtitleLines").maximum, 4);
    const CommandFieldList subtitleEdit = Fields(L"source.subtitle.settings.set", pro);
    // An edit proposes no language, so the form does not suggest replacing the saved one with
    // "auto".
    EXPECT_TRUE(Field(subtitleEdit, "language").defaultValue.empty());
    EXPECT_FALSE(Field(subtitleEdit, "templateId").required);

    // Camera grid: "None" first, then the motion graphics; margins stay below 100 %.
    const CommandFieldList grid = Fields(L"source.cameraGrid.settings.set", pro);
    const LocalControlCommandField& info = Field(grid, "templateId");
    EXPECT_EQ(Values(info), (std::vector<std::wstring>{L"", L"lower-third", L"wide-banner"}));
    EXPECT_EQ(info.options[0].label, L"None");
    // Needed for the "None" entry, whose value is the empty string.
    EXPECT_TRUE(info.allowEmpty);
    const LocalControlCommandField& margin = Field(grid, "infoTemplate.placement.marginLeftPercent");
    EXPECT_EQ(margin.type, "number");
    EXPECT_LT(margin.maximum, 100.0);
    // The largest double below 100. A maximum is itself an allowed value, so this is how the field
    // states "less than 100" without a separate flag for an exclusive bound.
    EXPECT_EQ(margin.maximum, std::nextafter(100.0, 0.0));
    EXPECT_EQ(Field(grid, "participantCount").maximum, 12);
    EXPECT_EQ(Values(Field(grid, "infoTemplate.placement.verticalAnchor")),
              (std::vector<std::wstring>{L"top", L"center", L"bottom"}));
    EXPECT_EQ(Field(grid, "slotFitMode").options[1].label, L"Fill");
    EXPECT_EQ(Field(grid, "headlineField").maxLength, 512u);

    // The live chat source draws its cards with a motion template.
    const CommandFieldList liveChat = Fields(L"source.liveChat.create", pro);
    EXPECT_EQ(Values(Field(liveChat, "templateId")), (std::vector<std::wstring>{L"lower-third", L"wide-banner"}));
}

// The templateId field has to remain in the form even when it has nothing to offer, so Field finds
// it for each command; only the number of options changes.
TEST_F(ConfiguredSourceFields, AnInactiveCollectionListsNoTemplatesButKeepsItsFields)
{
    for (const wchar_t* command : {L"source.motionTemplate.create", L"source.platformChat.create",
                                   L"source.subtitle.create", L"source.cameraGrid.create", L"source.liveChat.create"})
    {
        const CommandFieldList fields = Fields(command, normal);
        // The expected count is 1 for the camera grid and 0 for the other four. The command is
        // wrapped in a wstring_view for that choice so that the text is compared and not the
        // pointer.
        const LocalControlCommandField& choice = Field(fields, "templateId");
        // Only the camera grid's "None" remains.
        EXPECT_EQ(choice.options.size(), std::wstring_view(command) == L"source.cameraGrid.create" ? 1u : 0u)
            << Narrow(command);
    }
    const CommandFieldList subtitle = Fields(L"source.subtitle.create", normal);
    // The buses come from the workspace, unlike the fixed capture methods: nine are offered for
    // the active collection and none here.
    EXPECT_TRUE(Field(subtitle, "audioBus").options.empty());
    const CommandFieldList chat = Fields(L"source.platformChat.create", normal);
    // Even "Auto" disappears, so the whole list of 19 binding properties depends on the active
    // collection.
    EXPECT_TRUE(Field(chat, "bindingProperty").options.empty());
}

} // namespace
