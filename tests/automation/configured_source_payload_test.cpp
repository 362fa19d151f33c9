// The payloads of the configured source commands: the frame texts, one setting record
// per given value in the kind's order, the create transform, the tails.

#include "tests/automation/support/configured_source_fixture.h"

#include "automation/src/sources/DynamicMediaPlacement.h"

namespace
{

using namespace OrvexConfiguredSourceTest;

// Supplies the parameter sets that the tests hand to the harness's Build. A build ends in one of
// three ways, and the tests keep them apart: a Captured frame to inspect, an empty optional with
// the reason in error, or an exception when a required frame value is absent or a text is not
// valid UTF-8.
class ConfiguredSourcePayload : public ConfiguredSourceHarness
{
protected:
    // Takes extra by value, so the caller's map, often a row of a const table, is not changed. The
    // frame values go in after the test's own. Emplace does not replace a key that is already
    // present, so a test that needs another scene or layout can pass it in extra or overwrite it
    // in the result.
    CommandParameters Create(CommandParameters extra = {}) const
    {
        extra.emplace("sceneId", JsonValue(Utf8(main)));
        extra.emplace("layoutId", JsonValue(Utf8(proLayout)));
        extra.emplace("name", Str("New source"));
        return extra;
    }

    // An edit names its source and nothing else of the frame; scene, layout and name belong to
    // creates. The collection in the frame therefore has to be found from the source.
    CommandParameters Edit(const std::wstring& source, CommandParameters extra = {}) const
    {
        extra.emplace("sourceId", JsonValue(Utf8(source)));
        return extra;
    }

    // Keeps the order of the records, so comparing the result with a vector checks presence,
    // absence, count and order in one step.
    static std::vector<std::wstring> Names(const Captured& captured)
    {
        std::vector<std::wstring> names;
        for (const Setting& setting : captured.settings)
        {
            names.push_back(setting.name);
        }
        return names;
    }
};

TEST_F(ConfiguredSourcePayload, ReadsCarryTheSourceAndCollectionOnly)
{
    // The width and camera id are surplus on purpose: a read must drop them, which the absent text
    // 7 and the empty settings below confirm.
    const std::optional<Captured> read =
        Build(L"source.camera.settings.get", Edit(deskCamera, {{"width", Int(640)}, {"cameraSourceId", Str("x")}}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->record.operation, 181u);
    EXPECT_EQ(read->texts[1], deskCamera);
    // The parameters never mention a collection, so this value was derived from the source id.
    EXPECT_EQ(read->texts[2], pro);
    // Tests for an absent text, which differs from a present but empty one. An id given as an
    // empty string leaves text 7 present, as the video case further down shows.
    EXPECT_FALSE(read->texts[7]);
    EXPECT_TRUE(read->settings.empty());
    EXPECT_EQ(read->transformSize, 0u);
    EXPECT_EQ(read->ListAction(), 0u);
}

TEST_F(ConfiguredSourcePayload, CreatesGetTheTailAndTheKindsTransform)
{
    const std::optional<Captured> display = Build(L"source.displayCapture.create", Create());
    ASSERT_TRUE(display);
    EXPECT_EQ(display->texts[1], main);
    EXPECT_EQ(display->texts[2], pro);
    EXPECT_EQ(display->texts[3], L"New source");
    EXPECT_EQ(display->texts[4], L"DisplayCapture");
    EXPECT_EQ(display->texts[5], proLayout);
    // No visible parameter was given, so the flag defaults to 1; the explicit false further down
    // turns it to 0.
    EXPECT_EQ(display->Flag(), 1u);
    EXPECT_EQ(display->transformSize, 48u);
    // A display capture has a transform in its frame although every number in it is zero. The
    // size, not the numbers, tells a sent transform from one left out.
    for (const double number : display->transform)
    {
        EXPECT_EQ(number, 0);
    }
    EXPECT_EQ(Build(L"source.displayCapture.create", Create({{"visible", Bool(false)}}))->Flag(), 0u);

    // Each row is a create with its expected transform. For NDI the two sides default separately:
    // with the override on, width 640 alone gives 640 by 720, and no width gives 1280 by 720. With
    // the override off, the given 640 is ignored and both stay 0.
    const struct
    {
        const wchar_t* command;
        CommandParameters extra;
        std::uint32_t size;
        double width, height;
    } transforms[] = {
        {L"source.ndiInput.create", {{"overrideFrameSize", Bool(true)}}, 48, 1280, 720},
        {L"source.ndiInput.create", {{"overrideFrameSize", Bool(true)}, {"width", Int(640)}}, 48, 640, 720},
        {L"source.ndiInput.create", {{"overrideFrameSize", Bool(false)}, {"width", Int(640)}}, 48, 0, 0},
        {L"source.remoteCamera.create", {}, 48, 1920, 1080},
        {L"source.remoteAudio.create", {}, 48, 1, 1},
        {L"source.ptz.create", {{"width", Int(1280)}, {"height", Int(720)}}, 48, 1280, 720},
        {L"source.instantReplay.create", {}, 48, 1920, 1080},
        {L"source.dynamicGuestScreen.create", {}, 48, 0, 0},
        // Operation 35 creates place no transform.
        {L"source.applicationAudioCapture.create", {}, 0, 0, 0},
        {L"source.audioInput.create", {}, 0, 0, 0},
    };
    for (const auto& c : transforms)
    {
        const std::optional<Captured> built = Build(c.command, Create(c.extra));
        ASSERT_TRUE(built) << Narrow(c.command);
        EXPECT_EQ(built->transformSize, c.size) << Narrow(c.command);
        // Elements 2 and 3 hold width and height. They are compared even for rows of size 0, where
        // they must still be zero.
        EXPECT_EQ(built->transform[2], c.width) << Narrow(c.command);
        EXPECT_EQ(built->transform[3], c.height) << Narrow(c.command);
    }
    // The width that the transform ignored while the override was off must still travel as a
    // setting record, so the two uses of one parameter are independent.
    const std::optional<Captured> ndi =
        Build(L"source.ndiInput.create", Create({{"overrideFrameSize", Bool(false)}, {"width", Int(640)}}));
    ASSERT_EQ(ndi->settings.size(), 2u);
    EXPECT_EQ(ndi->settings[1].name, L"width");
    EXPECT_EQ(ndi->settings[1].integer, 640);
}

TEST_F(ConfiguredSourcePayload, SettingsFollowTheKindsOrderWithChoicesLast)
{
    // Ten parameters give nine records, because the window id goes to text 7. The expected order
    // matches neither the order written here nor the alphabet, so it can come only from the kind's
    // own list.
    const std::optional<Captured> window = Build(
        L"source.windowCapture.settings.set",
        Edit(display, {{"matchPriority", Str("WindowTitleMustMatch")},
                       {"method", Str("Automatic")},
                       {"allowTransparency", Bool(true)},
                       {"compatibility", Bool(false)},
                       {"clientArea", Bool(true)},
                       {"crossAdapterCapture", Bool(true)},
                       {"captureAudio", Bool(true)},
                       {"forceSdr", Bool(false)},
                       {"captureCursor", Bool(true)},
                       {"windowCaptureSourceId", Str("window-1")}}));
    ASSERT_TRUE(window);
    EXPECT_EQ(Names(*window), (std::vector<std::wstring>{L"captureCursor", L"forceSdr", L"captureAudio",
                                                         L"crossAdapterCapture", L"clientArea", L"compatibility",
                                                         L"allowTransparency", L"method", L"matchPriority"}));
    // Kind 1 is a boolean record. The given false must be written as 0 and not skipped, since
    // leaving the record out would mean that the caller did not mention the setting.
    EXPECT_EQ(window->settings[1].kind, 1u);
    EXPECT_EQ(window->settings[1].boolean, 0u);
    // Kind 4 is a text record, used here for the last choice. Elsewhere in these tests kind 2
    // carries integers and kind 3 reals.
    EXPECT_EQ(window->settings[8].kind, 4u);
    EXPECT_EQ(window->texts[7], L"window-1");
    // Settings edits carry list action 1, where the read above carries 0.
    EXPECT_EQ(window->ListAction(), 1u);
    EXPECT_EQ(window->transformSize, 0u);

    // A choice is passed on as written: a text outside any familiar list still builds, so this
    // layer checks the type of the value and not its membership.
    const std::optional<Captured> priority =
        Build(L"source.windowCapture.settings.set", Edit(display, {{"matchPriority", Str("Anything")}}));
    ASSERT_TRUE(priority);
    ASSERT_EQ(priority->settings.size(), 1u);
    EXPECT_EQ(priority->settings[0].text, L"Anything");
    EXPECT_EQ(priority->ListAction(), 1u);

    // Instant replay: sizes and boxes before its choices, reals as kind 3.
    const std::optional<Captured> replay =
        Build(L"source.instantReplay.settings.set",
              Edit(display, {{"stretch", Str("Fill")}, {"boxWidth", Int(400)}, {"width", Int(20000)}}));
    ASSERT_TRUE(replay);
    EXPECT_EQ(Names(*replay), (std::vector<std::wstring>{L"width", L"boxWidth", L"stretch"}));
    EXPECT_EQ(replay->settings[0].integer, 20000);
    // The box width was given as the integer 400, yet its record is a real. The kind of record
    // follows the setting, not the JSON number that was supplied.
    EXPECT_EQ(replay->settings[1].kind, 3u);

    // The camera's audio input reference, its own text; ignored for a device screen.
    const std::optional<Captured> camera = Build(
        L"source.camera.create", Create({{"audioInputSourceId", JsonValue(Utf8(microphone))},
                                         {"cameraSourceId", JsonValue(Utf8(deskCamera))},
                                         {"fpsNumerator", Int(0)},
                                         {"colourSpace", Str("709")}}));
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->texts[7], deskCamera);
    EXPECT_EQ(camera->texts[8], microphone);
    // A numerator of 0 is still a given value and gets its record; zero is not treated as missing.
    // Neither reference id appears among the names, as both have their own texts.
    EXPECT_EQ(Names(*camera), (std::vector<std::wstring>{L"fpsNumerator", L"colourSpace"}));
    const std::optional<Captured> screen = Build(
        L"source.appleDeviceScreen.create", Create({{"audioInputSourceId", JsonValue(Utf8(microphone))}}));
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->texts[8]);

    // Remote kinds: the link renewal is integer 1, never a setting.
    const std::optional<Captured> remote = Build(
        L"source.remoteAudio.settings.set", Edit(display, {{"regenerateLink", Bool(true)}, {"connectionEnabled", Bool(false)}}));
    ASSERT_TRUE(remote);
    // What integer 1 means depends on the kind: link renewal here, a supplied item order for slide
    // shows, and a supplied template for camera grids. A change to its handling has to be checked
    // against all three.
    EXPECT_EQ(remote->Integer(1), 1u);
    EXPECT_EQ(Names(*remote), std::vector<std::wstring>{L"connectionEnabled"});
    EXPECT_EQ(Build(L"source.remoteCamera.create", Create({{"regenerateLink", Bool(true)}}))->Integer(1), 1u);

    // A create without any optional parameter is valid and yields an empty record list, not a
    // refusal.
    const std::optional<Captured> empty = Build(L"source.dynamicGuestScreen.create", Create());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->settings.empty());
}

TEST_F(ConfiguredSourcePayload, NetworkInputsTakeTheTypeOfTheSavedInput)
{
    // The command name is the same for every network type, so the RtspInput in text 4 has to be
    // looked up through the saved input's id. The transport choice is given early but must come
    // out last.
    const std::optional<Captured> create = Build(
        L"source.networkInput.create",
        Create({{"networkInputSourceId", JsonValue(Utf8(openRtsp))}, {"rtspTransport", Str("UDP Multicast")},
                {"tcpNoDelay", Bool(true)}, {"timeoutMilliseconds", Int(5000)}, {"loop", Bool(true)}}));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->record.operation, 37u);
    EXPECT_EQ(create->texts[4], L"RtspInput");
    EXPECT_EQ(create->texts[7], openRtsp);
    EXPECT_EQ(Names(*create), (std::vector<std::wstring>{L"loop", L"timeoutMilliseconds", L"tcpNoDelay",
                                                         L"rtspTransport"}));
    EXPECT_EQ(create->settings[3].text, L"UDP Multicast");
    EXPECT_EQ(create->transformSize, 48u);

    // An edit may omit the saved input and still build with no records, whereas a create without
    // it is refused, as the last entry of the loop below shows.
    const std::optional<Captured> edit = Build(L"source.networkInput.settings.set", Edit(openHttp));
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->settings.empty());
    EXPECT_EQ(edit->ListAction(), 1u);

    // No saved network input of that id, or not a text: refused before building.
    for (const CommandParameters& parameters :
         {Create({{"networkInputSourceId", JsonValue(Utf8(deskCamera))}}),
          Create({{"networkInputSourceId", Int(4)}}), Create()})
    {
        EXPECT_FALSE(Build(L"source.networkInput.create", parameters));
        // The message is read straight after the build that it belongs to, because error is shared
        // by all builds of the test.
        EXPECT_EQ(error, L"Choose an available workspace item and review the requested change.");
    }
}

TEST_F(ConfiguredSourcePayload, MissingFrameValuesThrowAndMistypedValuesRefuse)
{
    // Absent frame values raise an exception instead of setting error. Callers must therefore
    // supply the ids and the name before building, as a refusal will not report them.
    EXPECT_THROW(Build(L"source.camera.settings.get", {}), std::out_of_range);
    CommandParameters noName = Create();
    noName.erase("name");
    EXPECT_THROW(Build(L"source.displayCapture.create", noName), std::out_of_range);
    CommandParameters badText = Create();
    // The bytes FF and FE never occur in valid UTF-8, so converting the scene id has to fail. This
    // value has the right JSON type, which is why it ends in invalid_argument and not in a
    // refusal.
    badText["sceneId"] = Str("\xff\xfe");
    EXPECT_THROW(Build(L"source.displayCapture.create", badText), std::invalid_argument);

    // One wrong type for each sort of value: a boolean setting, the visible flag, a choice and an
    // item reference. No conversion is attempted, so even the text "true" is not taken as a
    // boolean.
    const CommandParameters mistyped[] = {
        Create({{"captureCursor", Str("true")}}),
        Create({{"visible", Str("yes")}}),
        Create({{"method", Int(1)}}),
        Create({{"displayCaptureSourceId", Bool(true)}}),
    };
    for (const CommandParameters& parameters : mistyped)
    {
        EXPECT_FALSE(Build(L"source.displayCapture.create", parameters));
        EXPECT_EQ(error, L"Choose an available workspace item and review the requested change.");
    }
    // A fractional width is refused and not rounded, since this setting takes whole numbers.
    EXPECT_FALSE(Build(L"source.gameCapture.create", Create({{"width", JsonValue(12.5)}})));
}

TEST_F(ConfiguredSourcePayload, SolidColoursAndSizesComeFromTheTextAndTheLayout)
{
    // The text has alpha first and the record has it last. "#80FF8000" splits into alpha 80 and
    // colour FF8000, giving FF800080; a six-digit text gets alpha FF, so "#FF8000" gives FF8000FF.
    // Digits may be in either case. These values exceed a signed 32-bit integer, hence the 64-bit
    // field.
    const struct
    {
        const char* text;
        std::int64_t color;
    } colours[] = {{"#FF8000", 0xFF8000FF}, {"#80FF8000", 0xFF800080}, {"#ff8000", 0xFF8000FF}};
    for (const auto& c : colours)
    {
        const std::optional<Captured> solid = Build(L"source.solid.create", Create({{"color", Str(c.text)}}));
        ASSERT_TRUE(solid) << c.text;
        EXPECT_EQ(solid->record.operation, 35u);
        // Width and height were not given, yet they get records, filled from the chosen layout.
        // This is an assertion because the checks below index all three records.
        ASSERT_EQ(Names(*solid), (std::vector<std::wstring>{L"color", L"width", L"height"}));
        EXPECT_EQ(solid->settings[0].kind, 2u);
        EXPECT_EQ(solid->settings[0].integer, c.color) << c.text;
        // The fixture's layouts are 1280 by 720; operation 35 places no transform.
        EXPECT_EQ(solid->settings[1].integer, 1280);
        EXPECT_EQ(solid->settings[2].integer, 720);
        EXPECT_EQ(solid->transformSize, 0u);
    }
    // A colour name, a wrong digit count, digits that are not hexadecimal and a missing hash sign
    // are each refused.
    for (const char* text : {"red", "#FF80", "#GG0000", "FF8000"})
    {
        EXPECT_FALSE(Build(L"source.solid.create", Create({{"color", Str(text)}}))) << text;
        EXPECT_EQ(error, L"Choose an available workspace item and review the requested change.");
    }
    // The sides are filled in separately: 640 is kept and the height comes from the layout. No
    // colour record appears, so a missing colour is not given a default here.
    const std::optional<Captured> wide = Build(L"source.solid.create", Create({{"width", Int(640)}}));
    ASSERT_TRUE(wide);
    EXPECT_EQ(Names(*wide), (std::vector<std::wstring>{L"width", L"height"}));
    EXPECT_EQ(wide->settings[1].integer, 720);
    // An edit does not fill in the size. Otherwise changing the colour would also reset the width
    // and height of an existing source.
    const std::optional<Captured> edit = Build(L"source.solid.settings.set", Edit(solidSource, {{"color", Str("#000000")}}));
    ASSERT_TRUE(edit);
    EXPECT_EQ(Names(*edit), std::vector<std::wstring>{L"color"});
    // A layout of another collection gives no size.
    CommandParameters elsewhere = Create();
    elsewhere["layoutId"] = JsonValue(Utf8(normalLayout));
    EXPECT_FALSE(Build(L"source.solid.create", elsewhere));
}

TEST_F(ConfiguredSourcePayload, GradientStopsBecomeCountColourAndOffsetRecords)
{
    // Stops use the same reordering as solid colours: "#FF00FF00" becomes 00FF00FF and "#80FFFFFF"
    // becomes FFFFFF80. Each text gives two records, colour then offset, numbered from zero.
    JsonValue::Array two{Str("0.25:#FF00FF00"), Str("0.75:#80FFFFFF")};
    const std::optional<Captured> gradient = Build(
        L"source.gradient.settings.set",
        Edit(solidSource, {{"stops", JsonValue(two)}, {"gradientType", Str("Radial")}, {"opacity", Int(50)}}));
    ASSERT_TRUE(gradient);
    // The count precedes the stops it describes, and the whole group follows the scalar and the
    // choice.
    EXPECT_EQ(Names(*gradient), (std::vector<std::wstring>{L"opacity", L"gradientType", L"stopCount", L"stop0Color",
                                                           L"stop0Offset", L"stop1Color", L"stop1Offset"}));
    EXPECT_EQ(gradient->settings[0].kind, 3u);
    EXPECT_EQ(gradient->settings[2].integer, 2);
    EXPECT_EQ(gradient->settings[3].integer, 0x00FF00FF);
    EXPECT_EQ(gradient->settings[5].integer, 0xFFFFFF80);

    // Both ends of the range, 0 and 1, are refused, so an offset lies strictly between them.
    // Signs, spaces, a decimal comma and nan are refused too. "0.5:FF0000000" has nine characters
    // after the colon, the same as a correct colour, so a length check alone would let it through.
    for (const char* stop : {"0:#FF000000", "1:#FF000000", ".5 :#FF000000", "0.5:#FF0000", "+0.5:#FF000000",
                             "0.5:FF0000000", "nan:#FF000000", "0,5:#FF000000", ""})
    {
        // The first stop is valid in each case, which shows that one bad entry refuses the whole
        // list and is not merely skipped.
        EXPECT_FALSE(Build(L"source.gradient.settings.set",
                           Edit(solidSource, {{"stops", JsonValue(JsonValue::Array{Str("0.5:#FF000000"), Str(stop)})}})))
            << stop;
        EXPECT_EQ(error, L"Enter each gradient stop as offset:#AARRGGBB, with an offset between 0 and 1.") << stop;
    }
    // An empty list is different from no list: it still writes the count record, but no stop
    // records.
    const std::optional<Captured> none =
        Build(L"source.gradient.settings.set", Edit(solidSource, {{"stops", JsonValue(JsonValue::Array{})}}));
    ASSERT_TRUE(none);
    EXPECT_EQ(Names(*none), std::vector<std::wstring>{L"stopCount"});

    // A scene zoom starts at 1 by 1, and the gradient below at 1920 by 1080 although the layout is
    // 1280 by 720. These starting sizes belong to the kind, unlike the solid colour's.
    const std::optional<Captured> zoom = Build(L"source.sceneZoom.create", Create({{"anchor", Str("Cursor Static")}}));
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->transform[2], 1);
    EXPECT_EQ(zoom->transform[3], 1);
    EXPECT_EQ(Names(*zoom), std::vector<std::wstring>{L"anchor"});
    const std::optional<Captured> created = Build(L"source.gradient.create", Create());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->transform[2], 1920);
    EXPECT_EQ(created->transform[3], 1080);
    // A given width does not bring a transform with it; a draw source is created without one.
    const std::optional<Captured> draw = Build(L"source.draw.create", Create({{"width", Int(800)}}));
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->transformSize, 0u);
}

TEST_F(ConfiguredSourcePayload, MediaKindsMapTheirParametersToTheirRecords)
{
    const std::optional<Captured> video = Build(
        L"source.video.settings.set",
        Edit(clip, {{"speedPercent", Int(150)}, {"useAs", Str("Background")}, {"videoSourceId", Str("")}}));
    ASSERT_TRUE(video);
    EXPECT_EQ(Names(*video), (std::vector<std::wstring>{L"speedPercent", L"useAs"}));
    EXPECT_EQ(video->settings[0].kind, 3u);
    // The empty id is kept as a present, empty text. It must not turn into an absent one, which
    // would read as though the caller had not given the parameter.
    EXPECT_EQ(video->texts[7], L"");

    // The order is deliberately unsorted, so the identifiers must keep the caller's sequence.
    // Integer 1 then marks that an order was supplied; the plain edit below leaves it 0.
    JsonValue::Array order{Str("3"), Str("1"), Str("2")};
    const std::optional<Captured> show = Build(
        L"source.imageSlideShow.settings.set",
        Edit(clip, {{"itemOrder", JsonValue(order)}, {"slideTimeMilliseconds", Int(2000)}, {"slide_time", Int(9)},
                    {"transitionSoundId", Str("")}, {"playbackMode", Str("random")}, {"hideWhenDone", Bool(true)}}));
    ASSERT_TRUE(show);
    EXPECT_EQ(show->identifiers, (std::vector<std::wstring>{L"3", L"1", L"2"}));
    EXPECT_EQ(show->Integer(1), 1u);
    // Several parameters get another name in their record: slideTimeMilliseconds becomes
    // slide_time and hideWhenDone becomes hide. The record's own name is not accepted as a
    // parameter, so slide_time's 9 is ignored and the 2000 is written. The empty sound id still
    // gets a record.
    EXPECT_EQ(Names(*show),
              (std::vector<std::wstring>{L"slide_time", L"hide", L"playback_mode", L"contentTransitionSound"}));
    EXPECT_EQ(show->settings[0].integer, 2000);
    EXPECT_EQ(show->settings[3].text, L"");
    const std::optional<Captured> plain = Build(L"source.imageSlideShow.settings.set", Edit(clip));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Integer(1), 0u);

    const std::optional<Captured> media = Build(
        L"source.dynamicMedia.create",
        Create({{"dynamicSourceGroupId", Str("group-1")}, {"transitionId", JsonValue(Utf8(fadeTransition))},
                {"boxWidth", Int(400)}, {"aspectRatio", Str("4:3")}, {"loop", Bool(true)}}));
    ASSERT_TRUE(media);
    EXPECT_EQ(media->texts[7], L"group-1");
    // The box width has no record because it goes into the transform, where 4:3 at 400 wide gives
    // 300 high. The transition id is written as contentTransition, and a fixedPoint of Center is
    // added although it was not given.
    EXPECT_EQ(Names(*media),
              (std::vector<std::wstring>{L"loop", L"aspectRatio", L"contentTransition", L"fixedPoint"}));
    EXPECT_EQ(media->settings[3].text, L"Center");
    EXPECT_EQ(media->transformSize, 48u);
    EXPECT_EQ(media->transform[2], 400);
    EXPECT_EQ(media->transform[3], 300);
    // An edit drops the box width altogether: there is no record, because box sizes count only
    // when the item is placed by a create.
    const std::optional<Captured> update =
        Build(L"source.dynamicMedia.settings.set", Edit(clip, {{"boxWidth", Int(400)}}));
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->settings.empty());

    // The fixture's layouts are 1280 by 720: 16:9 at 1280 wide is 720 high, 1281 no longer fits.
    EXPECT_TRUE(Build(L"source.dynamicMedia.create", Create({{"boxWidth", Int(1280)}})));
    // With no ratio given, 16:9 applies. The refusals are a box one unit too wide, a height of 300
    // where 640 wide requires 360, and a ratio that is not supported.
    for (const CommandParameters& refused :
         {Create({{"boxWidth", Int(1281)}}), Create({{"boxWidth", Int(640)}, {"boxHeight", Int(300)}}),
          Create({{"aspectRatio", Str("2:1")}})})
    {
        EXPECT_FALSE(Build(L"source.dynamicMedia.create", refused));
        EXPECT_EQ(error, L"Choose a box size that fits the selected layout and aspect ratio.");
    }
}

TEST_F(ConfiguredSourcePayload, TextChatAndBrowserKindsWriteScalarsBeforeTexts)
{
    const std::optional<Captured> text = Build(
        L"source.text.settings.set",
        Edit(textSource, {{"content", Str("")}, {"text", Str("ignored")}, {"textColor", Int(4294967295)},
                          {"textType", Str("Clock")}, {"fontSize", Int(40)}}));
    ASSERT_TRUE(text);
    // The text record is filled from content, and the parameter called text is ignored. The empty
    // content must still be written, as it is how a caller clears the text.
    EXPECT_EQ(Names(*text), (std::vector<std::wstring>{L"fontSize", L"textColor", L"text", L"textType"}));
    EXPECT_EQ(text->settings[0].kind, 3u);
    // This is the largest unsigned 32-bit number, so the value must pass through 64 bits without
    // turning negative.
    EXPECT_EQ(text->settings[1].integer, 4294967295);
    EXPECT_EQ(text->settings[2].text, L"");
    EXPECT_EQ(text->settings[3].text, L"Clock");
    // Text colours are plain integers; the hash notation of the solid and gradient kinds is
    // refused here.
    EXPECT_FALSE(Build(L"source.text.settings.set", Edit(textSource, {{"textColor", Str("#FFFFFF")}})));

    const std::optional<Captured> chat = Build(
        L"source.liveChat.settings.set",
        Edit(textSource, {{"platform", Str("Kick")}, {"cardWidth", Int(320)}, {"feedLayoutId", Str("")},
                          {"chat.cardGap", Int(4)}}));
    ASSERT_TRUE(chat);
    // Parameters get the chat prefix in their records, and some change further, such as platform
    // to chat.platformName. A parameter that already has the prefix, like chat.cardGap, is
    // ignored.
    EXPECT_EQ(Names(*chat), (std::vector<std::wstring>{L"chat.cardWidth", L"chat.layoutId", L"chat.platformName"}));
    EXPECT_EQ(chat->settings[0].integer, 320);
    EXPECT_EQ(chat->settings[1].text, L"");
    EXPECT_EQ(Build(L"source.liveChat.create", Create())->transformSize, 0u);

    const std::optional<Captured> browser = Build(
        L"source.browser.create", Create({{"browserSourceId", Str("page-1")}, {"width", Int(800)}, {"fps", Int(30)}}));
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->texts[7], L"page-1");
    EXPECT_EQ(browser->transformSize, 48u);
    // The width of 800 does not reach the transform: a browser source is placed with zeros, unlike
    // the capture below with its fixed 1920 by 1080.
    for (const double number : browser->transform)
    {
        EXPECT_EQ(number, 0);
    }
    const std::optional<Captured> capture = Build(L"source.obrowserCapture.create", Create());
    ASSERT_TRUE(capture);
    EXPECT_TRUE(capture->settings.empty());
    EXPECT_EQ(capture->transform[2], 1920);
    EXPECT_EQ(capture->transform[3], 1080);
}

TEST(DynamicMediaPlacement, BoxesFollowTheRatioAndFitTheCanvas)
{
    using Edge = std::optional<std::int64_t>;
    using Ratio = std::optional<std::wstring_view>;
    // Without edges the box is 320 wide: 16:9 gives 180, and 9:16 gives 568.9, rounded to 569.
    // Free with no height also gives 180. A lone height sets the width, so 900 at 16:9 gives 1600.
    // On the 100 by 50 canvas the height limits the box, and 88.9 becomes 88, not 89. An empty box
    // means a refusal.
    const struct
    {
        std::uint32_t canvasWidth, canvasHeight;
        Edge width, height;
        Ratio ratio;
        std::optional<std::pair<double, double>> box;
    } cases[] = {
        {1920, 1080, {}, {}, {}, {{320, 180}}},
        {1920, 1080, {}, {}, L"9:16", {{320, 569}}},
        {1920, 1080, {}, {}, L"Free", {{320, 180}}},
        {1920, 1080, 400, {}, L"4:3", {{400, 300}}},
        {1920, 1080, 640, 360, L"16:9", {{640, 360}}},
        {1920, 1080, 640, 361, L"16:9", std::nullopt},
        {1920, 1080, {}, 900, L"16:9", {{1600, 900}}},
        {1920, 1080, {}, 1200, L"16:9", std::nullopt},
        {1920, 1080, 2000, {}, L"Free", std::nullopt},
        // A given width whose ratio height leaves the canvas.
        {1920, 1080, 1000, {}, L"9:16", std::nullopt},
        {1920, 1080, {}, {}, L"21:9", std::nullopt},
        {1920, 1080, 0, {}, L"Free", std::nullopt},
        {0, 1080, {}, {}, {}, std::nullopt},
        // A canvas edge above 8192 counts as 8192.
        {10000, 5000, 8192, 100, L"Free", {{8192, 100}}},
        {10000, 5000, 8193, 100, L"Free", std::nullopt},
        // A tiny canvas keeps the box inside it.
        {100, 50, {}, {}, {}, {{88, 50}}},
    };
    for (const auto& c : cases)
    {
        const std::optional<DynamicMediaBox> box =
            DynamicMediaBoxFor(c.canvasWidth, c.canvasHeight, c.width, c.height, c.ratio);
        // Stops at a mismatch, so that the comparisons below never read an expected box that is
        // not there. The printed -1 stands for an edge that was not given.
        ASSERT_EQ(box.has_value(), c.box.has_value()) << c.canvasWidth << " " << c.width.value_or(-1) << " "
                                                      << c.height.value_or(-1);
        if (box)
        {
            EXPECT_EQ(box->width, c.box->first) << c.width.value_or(-1);
            EXPECT_EQ(box->height, c.box->second) << c.width.value_or(-1);
        }
    }
}

} // namespace

namespace
{

TEST_F(ConfiguredSourcePayload, PlatformChatTakesItsSizeFromTheTemplateAndBindsOneField)
{
    // The template's size, each side within 1 to 8192, sizes the new item.
    const std::optional<Captured> wide = Build(L"source.platformChat.create", Create({{"templateId", Str("wide-banner")}}));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->record.operation, 37u);
    EXPECT_EQ(Names(*wide), (std::vector<std::wstring>{L"templateId", L"templateWidth", L"templateHeight"}));
    EXPECT_EQ(wide->settings[1].integer, 8192);
    EXPECT_EQ(wide->settings[2].integer, 600);
    EXPECT_EQ(wide->transformSize, 48u);
    EXPECT_EQ(wide->transform[2], 8192);
    EXPECT_EQ(wide->transform[3], 600);
    // An unknown template id is refused with its own message, whereas giving no template at all is
    // allowed, as the bare create below shows.
    EXPECT_FALSE(Build(L"source.platformChat.create", Create({{"templateId", Str("no-such-template")}})));
    EXPECT_EQ(error, L"Please select a template.");

    // A settings edit reloads the template but never moves the item; without a template
    // no template records and no transform.
    const std::optional<Captured> edit =
        Build(L"source.platformChat.settings.set", Edit(lockedSrt, {{"templateId", Str("lower-third")}}));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->settings[1].integer, 1280);
    EXPECT_EQ(edit->transformSize, 0u);
    EXPECT_EQ(edit->ListAction(), 1u);
    const std::optional<Captured> bare =
        Build(L"source.platformChat.create", Create({{"bindingFieldKey", Str("Name")}, {"bindingFormat", Str("@{0}")}}));
    ASSERT_TRUE(bare);
    // The field key has no record of its own; it becomes part of the record's name, so Name turns
    // into dataBinding.field.Name.format.
    EXPECT_EQ(Names(*bare), std::vector<std::wstring>{L"dataBinding.field.Name.format"});
    EXPECT_EQ(bare->transformSize, 0u);

    // A binding needs a template field and a chat field or a format.
    using Present = std::vector<const char*>;
    // A missing list means that the build is refused; an empty list means that it succeeds without
    // records. The field key alone is not enough, nor are the property and format without it. When
    // both are given, the property record comes first.
    const struct
    {
        Present given;
        std::optional<std::vector<std::wstring>> records;
    } bindings[] = {
        {{"bindingProperty"}, std::nullopt},
        {{"bindingFieldKey"}, std::nullopt},
        {{"bindingFormat"}, std::nullopt},
        {{"bindingProperty", "bindingFormat"}, std::nullopt},
        {{}, std::vector<std::wstring>{}},
        {{"bindingFieldKey", "bindingProperty"}, std::vector<std::wstring>{L"dataBinding.field.Title.property"}},
        {{"bindingFieldKey", "bindingProperty", "bindingFormat"},
         std::vector<std::wstring>{L"dataBinding.field.Title.property", L"dataBinding.field.Title.format"}},
    };
    for (const auto& c : bindings)
    {
        CommandParameters parameters = Edit(lockedSrt);
        for (const char* key : c.given)
        {
            // Title is needed for the key because it appears in the expected record names. The
            // property and the format share one value, as only their names are compared.
            parameters.emplace(key, Str(std::string_view(key) == "bindingFieldKey" ? "Title" : "MessageText"));
        }
        const std::optional<Captured> built = Build(L"source.platformChat.settings.set", parameters);
        ASSERT_EQ(built.has_value(), c.records.has_value()) << c.given.size();
        if (built)
        {
            EXPECT_EQ(Names(*built), *c.records);
        }
        else
        {
            EXPECT_EQ(error, L"Choose a template field and supply its chat field or format.");
        }
    }
}

TEST_F(ConfiguredSourcePayload, MotionSubtitleAndGridKindsMapTheirParameters)
{
    const std::optional<Captured> motion = Build(L"source.motionTemplate.create", Create({{"templateId", Str("lower-third")}}));
    ASSERT_TRUE(motion);
    EXPECT_EQ(Names(*motion), std::vector<std::wstring>{L"templateId"});
    EXPECT_EQ(motion->transformSize, 48u);
    EXPECT_EQ(motion->transform[2], 0) << "the numbers stay as the caller set them";
    // The frame values alone do not satisfy a widget create, which throws. The edit below accepts
    // a template id but writes no record for it.
    EXPECT_THROW(Build(L"source.widget.create", Create()), std::out_of_range);
    const std::optional<Captured> widgetEdit = Build(L"source.widget.settings.set", Edit(lockedSrt, {{"templateId", Str("x")}}));
    ASSERT_TRUE(widgetEdit);
    EXPECT_TRUE(widgetEdit->settings.empty());
    EXPECT_EQ(widgetEdit->ListAction(), 1u);

    // Subtitles: scalars, the listed choices, then the trimmed language and code.
    const std::optional<Captured> subtitle = Build(
        L"source.subtitle.create",
        Create({{"language", Str("  CUSTOM ")}, {"customLanguageCode", Str(" yue-Hant ")}, {"audioBus", Str("Bus A")},
                {"templateId", Str("captions")}, {"maxSubtitleLines", Int(3)}, {"confidenceThreshold", Int(1)}}));
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(Names(*subtitle), (std::vector<std::wstring>{L"maxSubtitleLines", L"confidenceThreshold", L"templateId",
                                                            L"audioBus", L"language", L"customLanguageCode"}));
    EXPECT_EQ(subtitle->settings[1].kind, 3u);
    // The word CUSTOM is trimmed and put in lower case, while the code beside it is only trimmed
    // and keeps its capital H. The en-US edit below also keeps its case, so lower case must not be
    // applied to every language value.
    EXPECT_EQ(subtitle->settings[4].text, L"custom");
    EXPECT_EQ(subtitle->settings[5].text, L"yue-Hant");
    EXPECT_EQ(subtitle->transformSize, 48u);
    EXPECT_EQ(Build(L"source.subtitle.settings.set", Edit(lockedSrt, {{"language", Str(" en-US ")}}))->settings[0].text,
              L"en-US");

    // Camera grid: the guest info template rides on integer 1 and the seventh text.
    const std::optional<Captured> gridCreate = Build(L"source.cameraGrid.create", Create({{"slotFitMode", Str("fill")}}));
    ASSERT_TRUE(gridCreate);
    EXPECT_EQ(gridCreate->transform[2], 1920);
    EXPECT_EQ(gridCreate->transform[3], 1080);
    EXPECT_EQ(Names(*gridCreate), std::vector<std::wstring>{L"slotFitMode"}) << "no membership check, no size records";
    EXPECT_EQ(gridCreate->Integer(1), 0u);
    const std::optional<Captured> grid = Build(
        L"source.cameraGrid.settings.set",
        Edit(lockedSrt, {{"templateId", Str("")}, {"headlineField", Str("Title")}, {"gap", Int(8)},
                         {"infoTemplate.placement.verticalAnchor", Str("top")}}));
    ASSERT_TRUE(grid);
    // The template id is empty but present, and that is enough to set integer 1; the create above,
    // without the parameter, leaves it 0. Testing for an empty text instead of a missing one would
    // lose this difference.
    EXPECT_EQ(grid->Integer(1), 1u);
    EXPECT_EQ(grid->texts[7], L"");
    // headlineField is renamed to the template's headline binding, while the placement parameter
    // already has its record's name and passes unchanged. The template id is absent because it
    // travels in text 7.
    EXPECT_EQ(Names(*grid), (std::vector<std::wstring>{L"gap", L"infoTemplate.placement.verticalAnchor",
                                                        L"infoTemplate.binding.headline"}));
}

} // namespace
