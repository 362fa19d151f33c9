// The configured source validator over payloads the command model builds from the
// fixture: per origin, the accepted and refused payloads of each kind step, the
// capture targets it takes over and the settings it prepares.

#include "tests/automation/support/configured_source_fixture.h"

#include "automation/src/sources/CaptureTargets.h"
#include "automation/src/sources/ConfiguredSourceValidation.h"
#include "automation/src/sources/MediaAndWebValidation.h"

#include <deque>
#include <limits>

namespace
{

using namespace OrvexConfiguredSourceTest;

using Change = std::function<void(OrvexAutomationCoreDomainMutationPayload&)>;

// Holds the shared shape of these tests: Accepts builds a payload through the command model, hands
// it to the validator and leaves the validator's output in write. Assertions on write, and the
// helpers that read it, must follow the Accepts call they are about, because the next call starts
// from an empty write.
class ConfiguredSourceValidation : public ConfiguredSourceHarness
{
protected:
    // The validator's answer for the built (and changed) payload, with its write.
    bool Accepts(const wchar_t* command, const CommandParameters& parameters, bool desktop, const Change& change = {},
                 bool withWrite = true)
    {
        // The same id selects the payload to build and the rules to validate it against, so a test
        // cannot pair a payload with another command's rules by accident.
        const std::uint32_t id = CommandIdOf(command);
        // Stays empty if the payload callback does not run. The function then returns false, but
        // the expectation on built has failed as well, so an EXPECT_FALSE around Accepts cannot
        // pass merely because the command model refused the parameters.
        std::optional<bool> answer;
        // Clears what an earlier call in the same test left behind; without it a stale path or
        // setting could satisfy the next assertion.
        write = ConfiguredSourceWrite{};
        std::wstring refusal;
        const bool built = WithWorkspaceControlPayload(
            *registry, id, parameters,
            [&](const OrvexAutomationCommandPayload& payload)
            {
                // The change is applied to this copy, not to the payload's bytes. The copy is
                // shallow: pointer fields such as settings and text3 still point where the built
                // payload points, which is why the validator is called here in the callback and
                // not after it returns.
                OrvexAutomationCoreDomainMutationPayload record;
                std::memcpy(&record, payload.record.bytes, sizeof(record));
                // Most calls pass no change, and calling an empty std::function would throw.
                if (change)
                {
                    change(record);
                }
                // With withWrite false the validator gets a null write, and the member stays as it
                // was reset above. Tests use this to show which kinds cannot be accepted without a
                // place to put their prepared settings.
                answer = ValidateConfiguredSourceCommand(*registry, id, record, desktop, withWrite ? &write : nullptr);
            },
            refusal, pro);
        EXPECT_TRUE(built) << Narrow(command) << " " << Narrow(refusal);
        return answer.value_or(false);
    }

    // Adds the scene, layout and name a create needs. Because emplace leaves existing keys alone,
    // a value the test puts in extra wins over the default given here; a test that starts from a
    // finished Create result has to assign with operator[] instead.
    CommandParameters Create(CommandParameters extra = {}) const
    {
        extra.emplace("sceneId", JsonValue(Utf8(main)));
        extra.emplace("layoutId", JsonValue(Utf8(proLayout)));
        extra.emplace("name", Str("New source"));
        return extra;
    }

    // An update names just its source. As in Create, a sourceId already in extra would be kept.
    CommandParameters Edit(const std::wstring& source, CommandParameters extra = {}) const
    {
        extra.emplace("sourceId", JsonValue(Utf8(source)));
        return extra;
    }

    // Returns the first text setting with this key. The "<absent>" marker separates a setting that
    // was not written from one written as an empty string, a difference several tests depend on,
    // for example for localFilePath and the grid's template bindings.
    std::wstring TextOf(std::wstring_view key) const
    {
        for (const auto& [name, value] : write.textSettings)
        {
            if (name == key)
            {
                return value;
            }
        }
        return L"<absent>";
    }

    // Output of the latest Accepts call. The live chat test calls its validator directly and
    // therefore resets and fills this member itself.
    ConfiguredSourceWrite write;
};

// Checks the refusals shared by the kinds: record size, collection, source kind, operation, name
// length and scene. The displayCapture and video commands used here also pass unchanged in this
// test, so each refusal can be put down to the one thing altered.
TEST_F(ConfiguredSourceValidation, FrameRulesComeBeforeTheKindStep)
{
    // Size first: no snapshot is needed to refuse it.
    EXPECT_FALSE(Accepts(L"source.displayCapture.settings.set", Edit(display, {{"captureCursor", Bool(true)}}), true,
                         [](auto& record) { record.size = 1263; }));
    EXPECT_TRUE(Accepts(L"source.displayCapture.settings.set", Edit(display, {{"captureCursor", Bool(true)}}), false));
    // Another collection, an unknown source, a source of another kind.
    EXPECT_FALSE(Accepts(L"source.displayCapture.settings.set", Edit(display, {{"captureCursor", Bool(true)}}), true,
                         [](auto& record) { record.text2 = u"col_other"; }));
    EXPECT_FALSE(Accepts(L"source.displayCapture.settings.set", Edit(deskCamera, {{"captureCursor", Bool(true)}}), true));
    // Operation mismatch, except the desktop's content create.
    const CommandParameters clipCreate = Create({{"videoSourceId", JsonValue(Utf8(clip))}});
    EXPECT_TRUE(Accepts(L"source.video.create", clipCreate, false));
    // The command names a saved source, not a file. The validator looks that source up and hands
    // back its path, together with the setting key the path has to be stored under.
    EXPECT_EQ(write.assetPath, clipPath);
    EXPECT_EQ(write.assetKey, L"filePath");
    EXPECT_STREQ(write.failureMessageKey, L"automation.sourcePlaybackFile.saveFailed");
    const Change asScene = [](auto& record)
    {
        record.operation = 37;
        record.text7 = nullptr;
        const std::uint32_t size = 48;
        // The transform is a raw byte block that starts with a 32-bit size, hence the copy of 4
        // bytes. The doubles follow from byte 8 on, as PlacementNumber shows for the prepared
        // placement.
        std::memcpy(record.transform, &size, 4);
    };
    EXPECT_FALSE(Accepts(L"source.video.create", clipCreate, false, asScene));
    // Names of 1 to 512 characters; no provider address from other origins.
    EXPECT_FALSE(Accepts(L"source.video.create", clipCreate, false, [](auto& record) { record.text3 = u""; }));
    // One character past the limit of 512. The string is a named local because the record stores
    // just a pointer, which has to stay valid until the validator has read it.
    const std::u16string longName(513, u'n');
    EXPECT_FALSE(Accepts(L"source.video.create", clipCreate, false,
                         [&](auto& record) { record.text3 = longName.c_str(); }));
    EXPECT_FALSE(Accepts(L"source.video.create", clipCreate, false, [](auto& record) { record.text6 = u"srt://x"; }));
    // A file source named as reference must carry a file; the hidden scene is no target.
    EXPECT_FALSE(Accepts(L"source.video.create", Create({{"videoSourceId", JsonValue(Utf8(deskCamera))}}), false));
    // clipCreate is const and used again below, so the scene is replaced in a copy.
    CommandParameters hiddenScene = clipCreate;
    hiddenScene["sceneId"] = JsonValue(Utf8(replayScene));
    EXPECT_FALSE(Accepts(L"source.video.create", hiddenScene, false));
    // Without a write, kinds that reuse a file refuse.
    EXPECT_FALSE(Accepts(L"source.video.create", clipCreate, false, {}, false));
}

// Runs the capture kinds for both origins. The desktop may configure more than other origins, but
// it is still held to value kinds, to choices such as the capture method and to upper bounds such
// as the latency's.
TEST_F(ConfiguredSourceValidation, CaptureSettingsAreAnAllowListPerOrigin)
{
    const CommandParameters bareCamera = Create({{"width", Int(0)}, {"height", Int(0)}});
    // A remote camera create must name a saved camera; the desktop may configure one.
    EXPECT_FALSE(Accepts(L"source.camera.create", Create({{"flipVertically", Bool(true)}}), false));
    EXPECT_TRUE(Accepts(L"source.camera.create", Create({{"flipVertically", Bool(true)}}), true));
    // The desktop's lower bound is 0; a real is no integer for anybody.
    EXPECT_TRUE(Accepts(L"source.camera.create", bareCamera, true));
    const CommandParameters withTarget = Create({{"cameraSourceId", JsonValue(Utf8(deskCamera))}});
    // Width 0 with height 10 tells the two lower bounds apart: other origins are refused and the
    // desktop is accepted with exactly the same parameters.
    CommandParameters zeroWidth = withTarget;
    zeroWidth.emplace("width", Int(0));
    zeroWidth.emplace("height", Int(10));
    EXPECT_FALSE(Accepts(L"source.camera.create", zeroWidth, false));
    EXPECT_TRUE(Accepts(L"source.camera.create", zeroWidth, true));
    const Change realWidth = [](auto& record)
    {
        // Turns the first setting into a real while keeping a whole number, 3.0, as its value. The
        // desktop accepts the same payload unchanged just above, so in its round the value's kind
        // is what causes the refusal. The cast is needed because the record exposes its settings
        // as const; the edit does not leak into later calls, since Accepts builds the payload
        // again each time.
        auto* settings = const_cast<OrvexRuntimeCoreSourceSettingArg*>(
            static_cast<const OrvexRuntimeCoreSourceSettingArg*>(record.settings));
        settings[0].kind = 3;
        settings[0].doubleValue = 3.0;
    };
    for (const bool desktop : {false, true})
    {
        EXPECT_FALSE(Accepts(L"source.camera.create", zeroWidth, desktop, realWidth)) << desktop;
    }

    // The target is copied; the remote capture failure message is set.
    EXPECT_TRUE(Accepts(L"source.camera.create", withTarget, false));
    EXPECT_EQ(TextOf(L"deviceId"), L"cam-1");
    EXPECT_EQ(TextOf(L"deviceName"), L"Desk");
    EXPECT_STREQ(write.failureMessageKey, L"automation.sourceCapture.saveFailed");

    // The two flags are the expected answers for other origins and for the desktop. The SRT
    // latency shows how the ranges differ: 10 passes from the desktop alone, 20 passes from both,
    // and 8001 from neither. The NDI row fails for both because it points the command at the
    // camera source.
    const struct
    {
        const wchar_t* command;
        CommandParameters parameters;
        bool remote, desktop;
    } cases[] = {
        {L"source.ndiInput.settings.set", Edit(deskCamera, {{"bandwidth", Str("Medium")}}), false, false},
        {L"source.displayCapture.settings.set", Edit(display, {{"method", Str("PlatformPrimary")}}), true, true},
        {L"source.displayCapture.settings.set", Edit(display, {{"method", Str("PlatformSecondary")}}), false, false},
        {L"source.windowCapture.create", Create({{"matchPriority", Str("WindowTitleMustMatch")}}), false, true},
        {L"source.srtInput.settings.set", Edit(openSrt, {{"latencyMs", Int(10)}}), false, true},
        {L"source.srtInput.settings.set", Edit(openSrt, {{"latencyMs", Int(20)}}), true, true},
        {L"source.srtInput.settings.set", Edit(openSrt, {{"latencyMs", Int(8001)}}), false, false},
        {L"source.ptz.settings.set", Edit(openPtz, {{"ptzZoomSpeed", Int(7)}}), true, true},
        {L"source.ptz.settings.set", Edit(openPtz, {{"ptzZoomSpeed", Int(8)}}), false, false},
        // Nothing to do.
        {L"source.srtInput.settings.set", Edit(openSrt), false, false},
    };
    // Each row runs once per origin with identical parameters, so a difference between the two
    // answers comes from the desktop argument alone.
    for (const auto& c : cases)
    {
        EXPECT_EQ(Accepts(c.command, c.parameters, false), c.remote) << Narrow(c.command);
        EXPECT_EQ(Accepts(c.command, c.parameters, true), c.desktop) << Narrow(c.command);
    }
    // A full replacement (options word 0) is the desktop's alone.
    const Change replace = [](auto& record) { record.flags = 0; };
    // A latency of 100 lies between values both origins may send, so the refusal here comes from
    // the options word and not from the number.
    EXPECT_FALSE(Accepts(L"source.srtInput.settings.set", Edit(openSrt, {{"latencyMs", Int(100)}}), false, replace));
    EXPECT_TRUE(Accepts(L"source.srtInput.settings.set", Edit(openSrt, {{"latencyMs", Int(100)}}), true, replace));
    // Repeated keys and too many arguments.
    EXPECT_FALSE(Accepts(L"source.displayCapture.settings.set", Edit(display, {{"captureCursor", Bool(true)}}), true,
                         [](auto& record)
                         {
                             // Static, so that the array still exists when the validator reads it
                             // after this lambda has returned.
                             static OrvexRuntimeCoreSourceSettingArg twice[2];
                             // Both entries are copies of one argument that is valid on its own,
                             // which leaves the repetition as the reason for the refusal. The
                             // count below has to change along with the pointer.
                             twice[0] = twice[1] = *static_cast<const OrvexRuntimeCoreSourceSettingArg*>(record.settings);
                             record.settings = twice;
                             record.settingCount = 2;
                         }));
}

// A new source may copy the target of a saved one, but not when the saved one holds a secret or
// credentials. The rule holds for the desktop as well, so both origins are run; the accepted cases
// at the end show that the open counterparts of the same kinds can be copied.
TEST_F(ConfiguredSourceValidation, TargetsWithSecretsOrCredentialsAreNeverTakenOver)
{
    for (const bool desktop : {false, true})
    {
        EXPECT_FALSE(Accepts(L"source.srtInput.create", Create({{"srtInputSourceId", JsonValue(Utf8(lockedSrt))}}),
                             desktop));
        // The refusal is not enough by itself: the write must have stayed empty too, so that no
        // part of the locked target was copied before the check turned the command down.
        EXPECT_TRUE(write.textSettings.empty() && write.typedSettings.empty());
        EXPECT_FALSE(Accepts(L"source.ptz.create", Create({{"ptzSourceId", JsonValue(Utf8(credentialPtz))}}), desktop));
        EXPECT_TRUE(write.textSettings.empty() && write.typedSettings.empty());
    }
    // An editable source that holds a secret gives no other source its target either.
    EXPECT_FALSE(Accepts(L"source.srtInput.settings.set",
                         Edit(lockedSrt, {{"srtInputSourceId", JsonValue(Utf8(openSrt))}}), false));

    EXPECT_TRUE(Accepts(L"source.srtInput.create", Create({{"srtInputSourceId", JsonValue(Utf8(openSrt))}}), false));
    EXPECT_EQ(TextOf(L"host"), L"10.0.0.2");
    EXPECT_EQ(TextOf(L"mode"), L"caller");
    // Asserted, because the next line indexes the first element. Text parts of a target arrive in
    // textSettings and integers such as the port in typedSettings; std::get throws if the setting
    // holds another type.
    ASSERT_FALSE(write.typedSettings.empty());
    EXPECT_EQ(std::get<std::int64_t>(write.typedSettings[0].second), 7001);
    EXPECT_TRUE(Accepts(L"source.ptz.create", Create({{"ptzSourceId", JsonValue(Utf8(openPtz))}}), false));
    EXPECT_EQ(TextOf(L"address"), L"http://192.168.0.9:80");
    EXPECT_TRUE(Accepts(L"source.networkInput.create",
                        Create({{"networkInputSourceId", JsonValue(Utf8(openRtsp))}}), false));
    EXPECT_EQ(TextOf(L"networkInputUrl"), L"rtsp://10.0.0.5/live");
}

// Tests two independent questions on stored settings alone, without a workspace: whether a source
// has something to capture, and whether another source may take that target over. A source can
// have a target and still not be reusable, as with a stored passphrase, or be reusable while it
// has no target yet.
TEST(CaptureTargetRules, TargetsAndReuseFollowTheStoredSettings)
{
    // Owns the text that the views below point into.
    struct Stored
    {
        std::u16string key;
        std::uint32_t kind;
        std::int64_t integer;
        std::u16string text;
    };
    // Builds the runtime's view structs over the stored rows without copying text. The rows must
    // therefore outlive the result, which holds here because they live in the cases array until
    // the test ends.
    const auto views = [](const std::vector<Stored>& stored)
    {
        std::vector<OrvexRuntimeCoreSourceSettingView> out;
        // Must stay a reference. With a copy per round, the key and text pointers stored in the
        // view would dangle as soon as the round ended.
        for (const Stored& s : stored)
        {
            OrvexRuntimeCoreSourceSettingView view{};
            view.size = sizeof(view);
            // A text view is its own size, a zero, the first character and a length. The length
            // counts UTF-16 units and excludes a terminator.
            view.key = {sizeof(OrvexRuntimeTextView), 0, s.key.data(), s.key.size()};
            view.kind = s.kind;
            view.int64Value = s.integer;
            view.textValue = {sizeof(OrvexRuntimeTextView), 0, s.text.data(), s.text.size()};
            out.push_back(view);
        }
        return out;
    };
    // Rows come in near pairs that differ in one stored value. A window's nativeTargetValue of 0
    // is no target and 9 is one; an empty passphraseSecretId leaves an SRT input reusable and "s"
    // does not; authenticationMode "Basic" blocks reuse and "None" allows it. A camera deviceId
    // stored as an integer does not count as a target, while game capture without a mode does.
    const struct
    {
        SourceType type;
        std::vector<Stored> settings;
        bool target, reusable;
    } cases[] = {
        {SourceType::Camera, {{u"deviceId", 2, 5, u""}}, false, true},
        {SourceType::Camera, {{u"deviceId", 4, 0, u"cam"}}, true, true},
        {SourceType::GameCapture, {}, true, true},
        {SourceType::GameCapture, {{u"mode", 4, 0, u"Window"}}, false, true},
        {SourceType::GameCapture, {{u"mode", 4, 0, u"SpecificWindow"}, {u"windowTitle", 4, 0, u"Game"}}, true, true},
        {SourceType::WindowCapture, {{u"nativeTargetValue", 2, 0, u""}}, false, true},
        {SourceType::WindowCapture, {{u"nativeTargetValue", 2, 9, u""}}, true, true},
        {SourceType::SrtInput, {{u"host", 4, 0, u"h"}, {u"passphraseSecretId", 4, 0, u""}}, true, true},
        {SourceType::SrtInput, {{u"host", 4, 0, u"h"}, {u"passphraseSecretId", 4, 0, u"s"}}, true, false},
        {SourceType::RistInput, {{u"url", 4, 0, u"rist://h"}, {u"secretSecretId", 4, 0, u"s"}}, true, false},
        {SourceType::Ptz, {{u"address", 4, 0, u"https://"}, {u"deviceType", 4, 0, u"PtzOpticsZCam"}}, true, false},
        {SourceType::Ptz, {{u"address", 4, 0, u"10.0.0.1/cgi"}, {u"deviceType", 4, 0, u"PtzOpticsZCam"}}, true, false},
        {SourceType::Ptz, {{u"address", 4, 0, u"10.0.0.1"}, {u"deviceType", 4, 0, u"Other"}}, false, true},
        {SourceType::Ptz,
         {{u"address", 4, 0, u"10.0.0.1"}, {u"deviceType", 4, 0, u"PtzOpticsZCam"}, {u"password", 4, 0, u"p"}},
         true,
         false},
        {static_cast<SourceType>(49), {{u"networkInputUrl", 4, 0, u"rtsp://h"}, {u"authenticationMode", 4, 0, u"Basic"}},
         true, false},
        {static_cast<SourceType>(49), {{u"networkInputUrl", 4, 0, u"rtsp://h"}, {u"authenticationMode", 4, 0, u"None"}},
         true, true},
        {SourceType::SrtpInput, {{u"networkInputUrl", 4, 0, u"srtp://h"}}, true, false},
    };
    for (const auto& c : cases)
    {
        const std::vector<OrvexRuntimeCoreSourceSettingView> settings = views(c.settings);
        EXPECT_EQ(HasConfiguredCaptureTarget(c.type, settings), c.target) << Value(c.type);
        EXPECT_EQ(InputTargetCanBeReused(c.type, settings), c.reusable) << Value(c.type);
    }
}

// Covers the solid and text kinds. Three things are kept apart: which keys must be present, which
// values other origins may choose, and the numeric bounds that also bind the desktop.
TEST_F(ConfiguredSourceValidation, SimpleAndGradientSettingsKeepTheirBoundsAndCounts)
{
    // A remote solid create needs all three keys; an update may give one.
    EXPECT_FALSE(Accepts(L"source.solid.create", Create({{"color", Str("#FF0000")}, {"width", Int(100)}}), false,
                         [](auto& record) { record.settingCount = 2; }));
    // Only the colour is given here, yet the create passes. The command model has already filled
    // in width and height, which is why the case above has to cut the setting count down to 2 to
    // get an incomplete create.
    EXPECT_TRUE(Accepts(L"source.solid.create", Create({{"color", Str("#FF0000")}}), false));
    EXPECT_TRUE(Accepts(L"source.solid.settings.set", Edit(solidSource, {{"color", Str("#00FF00")}}), false));
    // Text choices: listed values remotely, anything from the desktop.
    EXPECT_FALSE(Accepts(L"source.text.settings.set", Edit(textSource, {{"textType", Str("Clock")}}), false));
    EXPECT_TRUE(Accepts(L"source.text.settings.set", Edit(textSource, {{"textType", Str("Clock")}}), true));
    EXPECT_TRUE(Accepts(L"source.text.settings.set", Edit(textSource, {{"textType", Str("Count-Up")}}), false));
    // Reals must be reals; the bounds hold for everybody.
    EXPECT_FALSE(Accepts(L"source.text.settings.set", Edit(textSource, {{"fontSize", JsonValue(0.5)}}), true));
    // The size 1.0 passes even from other origins, while 0.5 was refused even from the desktop, so
    // the lower bound lies above 0.5 and no higher than 1.
    EXPECT_TRUE(Accepts(L"source.text.settings.set", Edit(textSource, {{"fontSize", JsonValue(1.0)}}), false));
    // At 8193 characters the text is too long for other origins but still accepted from the
    // desktop, so this limit depends on the origin, unlike the font size bound.
    const std::string tooLong(8193, 'x');
    EXPECT_FALSE(Accepts(L"source.text.settings.set", Edit(textSource, {{"content", JsonValue(tooLong)}}), false));
    EXPECT_TRUE(Accepts(L"source.text.settings.set", Edit(textSource, {{"content", JsonValue(tooLong)}}), true));
    // An update with nothing to do, and an unknown key.
    EXPECT_FALSE(Accepts(L"source.text.settings.set", Edit(textSource), false));
    EXPECT_FALSE(Accepts(L"source.text.settings.set", Edit(textSource, {{"fontSize", JsonValue(10.0)}}), true,
                         [](auto& record)
                         {
                             // Starts from the valid fontSize argument and changes the key alone,
                             // so kind and value cannot be what is refused. Static, because the
                             // record keeps a pointer to it after the lambda returns.
                             static OrvexRuntimeCoreSourceSettingArg unknown{};
                             unknown = *static_cast<const OrvexRuntimeCoreSourceSettingArg*>(record.settings);
                             unknown.key = u"fontColour";
                             record.settings = &unknown;
                         }));

}

TEST_F(ConfiguredSourceValidation, GradientStopsMustBeCompleteAndInside)
{
    // Two ordered stops, written as offset and colour. They must get through the command model,
    // since Accepts also expects the payload to be built; the refusal below then comes from the
    // source being a solid. The stop rules themselves are exercised without a workspace in
    // StopsAndFixedKeys.
    JsonValue::Array two{Str("0.25:#FF000000"), Str("0.5:#FF00FF00")};
    const CommandParameters update = Edit(solidSource, {{"stops", JsonValue(two)}});
    // The solid source stands in for a gradient: the kind comes from the command, the
    // source must be of that kind.
    EXPECT_FALSE(Accepts(L"source.gradient.settings.set", update, false));
}

// A remote source needs a link. Normally the validator leaves a request for one in
// write.remoteLink; the desktop may instead bring the finished link in the settings. The test
// covers both ways, then the settings that single remote kinds do or do not take.
TEST_F(ConfiguredSourceValidation, RemoteSourcesPrepareTheirLink)
{
    EXPECT_TRUE(Accepts(L"source.remoteCamera.create", Create(), false));
    // Asserted before the lines that dereference the link request, so a missing one ends the test
    // instead of reading through nothing.
    ASSERT_TRUE(write.remoteLink);
    EXPECT_EQ(write.remoteLink->name, L"New source");
    EXPECT_FALSE(write.remoteLink->useFourK);
    EXPECT_EQ(write.remoteLink->sourceType, 37u);
    EXPECT_STREQ(write.failureMessageKey,
                 L"automation.sourceRemote.saveFailed.WorkspaceCommandModel.PrepareRemoteSourceSettings");
    EXPECT_TRUE(Accepts(L"source.remoteCamera.create", Create({{"useFourK", Bool(true)}}), false));
    // The && keeps the second half from dereferencing a link request that is not there.
    EXPECT_TRUE(write.remoteLink && write.remoteLink->useFourK);

    // Link keys come all three from the desktop, or not at all.
    const auto linkKeys = [](int count)
    {
        // The returned change fills all three keys but exposes just the first count of them:
        // linkKeys(2) sends shareUrl and streamKey without receiverUrl.
        return [count](OrvexAutomationCoreDomainMutationPayload& record)
        {
            // Static, because the record points at the array after the lambda has returned. Every
            // call shares this one array, so it is filled again from scratch each time.
            static OrvexRuntimeCoreSourceSettingArg keys[3];
            const char16_t* names[] = {u"shareUrl", u"streamKey", u"receiverUrl"};
            for (int index = 0; index < 3; ++index)
            {
                keys[index] = OrvexRuntimeCoreSourceSettingArg{};
                keys[index].size = sizeof(OrvexRuntimeCoreSourceSettingArg);
                keys[index].key = names[index];
                keys[index].kind = 4;
                keys[index].textValue = u"https://guest.example/x";
            }
            record.settings = keys;
            record.settingCount = static_cast<std::uint64_t>(count);
        };
    };
    EXPECT_FALSE(Accepts(L"source.remoteCamera.create", Create(), true, linkKeys(2)));
    EXPECT_TRUE(Accepts(L"source.remoteCamera.create", Create(), true, linkKeys(3)));
    // The desktop supplied a complete link, so no request for another one is prepared.
    EXPECT_FALSE(write.remoteLink);
    EXPECT_FALSE(Accepts(L"source.remoteCamera.create", Create(), false, linkKeys(3)));
    // Bounds and kinds.
    EXPECT_FALSE(Accepts(L"source.remoteCamera.create", Create({{"fps", Int(61)}}), false));
    EXPECT_TRUE(Accepts(L"source.remoteCamera.create", Create({{"width", Int(8192)}}), false));
    // Settings their forms do not offer, sent anyway.
    const auto one = [](const char16_t* key, std::uint32_t kind, std::int64_t value)
    {
        return [=](OrvexAutomationCoreDomainMutationPayload& record)
        {
            // A static's initializer would run once, on the first call. The setting is therefore
            // declared here and assigned on the lines below, so that each call sends its own key,
            // kind and value with nothing left over from the previous one.
            static OrvexRuntimeCoreSourceSettingArg setting;
            setting = OrvexRuntimeCoreSourceSettingArg{};
            setting.size = sizeof(setting);
            setting.key = key;
            setting.kind = kind;
            // The value goes into both the boolean and the integer field; the kind tells the
            // validator which of them counts, so one helper serves both sorts of setting.
            setting.booleanValue = static_cast<std::uint32_t>(value);
            setting.int64Value = value;
            record.settings = &setting;
            record.settingCount = 1;
        };
    };
    EXPECT_FALSE(Accepts(L"source.remoteScreen.create", Create(), false, one(u"useFourK", 1, 1)));
    EXPECT_FALSE(Accepts(L"source.remoteScreen.create", Create(), true, one(u"useFourK", 1, 1)));
    // For a remote screen the desktop may state useFourK as false but not as true. Other origins
    // were refused above for sending the key set to true.
    EXPECT_TRUE(Accepts(L"source.remoteScreen.create", Create(), true, one(u"useFourK", 1, 0)));
    EXPECT_FALSE(Accepts(L"source.remoteAudio.create", Create(), false, one(u"width", 2, 10)));
    // Being the desktop widens the list but does not remove it: a remote audio source takes a
    // width from the desktop, while bitrate is refused even there.
    EXPECT_TRUE(Accepts(L"source.remoteAudio.create", Create(), true, one(u"width", 2, 10)));
    EXPECT_FALSE(Accepts(L"source.remoteAudio.create", Create(), true, one(u"bitrate", 2, 10)));
    const std::u16string longName(513, u'n');
    EXPECT_FALSE(Accepts(L"source.remoteCamera.create", Create(), false,
                         [&](auto& record) { record.text3 = longName.c_str(); }));
    // A guest screen creates nothing but its placement.
    EXPECT_TRUE(Accepts(L"source.dynamicGuestScreen.create", Create(), false));
    EXPECT_FALSE(Accepts(L"source.dynamicGuestScreen.create", Create(), false,
                         [](auto& record)
                         {
                             // Byte 24 is the third double after the 8-byte head, 8 + 8 * 2, and
                             // holds the width. Giving the placement a width of 5 is enough to
                             // turn the accepted create above into a refusal.
                             const double width = 5;
                             std::memcpy(record.transform + 24, &width, sizeof(width));
                         }));
}

// Covers the kinds that are built from something already saved: a browser page, the slides of a
// show, or a group and transition of the collection. Several accepted cases check what was copied
// into the write, not just the answer.
TEST_F(ConfiguredSourceValidation, WebAndMediaKindsReuseSavedPagesAndSlides)
{
    // Browser: other origins reuse a saved page, at most at its permission level.
    EXPECT_FALSE(Accepts(L"source.browser.create", Create({{"width", Int(800)}}), false));
    EXPECT_TRUE(Accepts(L"source.browser.create", Create({{"width", Int(800)}}), true));
    const CommandParameters fromPage = Create({{"browserSourceId", JsonValue(Utf8(page))}});
    EXPECT_TRUE(Accepts(L"source.browser.create", fromPage, false));
    EXPECT_EQ(TextOf(L"url"), L"https://example.com/");
    // TextOf would return its marker for a missing key, so this checks that localFilePath is
    // written explicitly as empty next to the copied address.
    EXPECT_EQ(TextOf(L"localFilePath"), L"");
    ASSERT_EQ(write.typedSettings.size(), 2u);
    // The copied permission level is 3. The loop below shows it acting as a ceiling: a create may
    // ask for 0 or 3, but 4 is more than the saved page has.
    EXPECT_EQ(std::get<std::int64_t>(write.typedSettings[1].second), 3);
    EXPECT_STREQ(write.failureMessageKey, L"automation.source.settings.replace.failed");
    // Spelling out the type of the first pair lets the braced pairs after it take the same type.
    for (const auto& [level, accepted] : {std::pair{0, true}, {3, true}, {4, false}})
    {
        CommandParameters withLevel = fromPage;
        withLevel.emplace("pagePermissionLevel", Int(level));
        EXPECT_EQ(Accepts(L"source.browser.create", withLevel, false), accepted) << level;
    }
    // The same command passed above with a write. Without one the copied page would have nowhere
    // to go, so it is refused.
    EXPECT_FALSE(Accepts(L"source.browser.create", fromPage, false, {}, false));
    EXPECT_TRUE(Accepts(L"source.browser.settings.set", Edit(page, {{"pagePermissionLevel", Int(0)}}), false));
    // On an update the page's own level of 3 gives no leeway: level 2 is refused from other
    // origins although it is lower, while level 0 passes and the desktop may set 2.
    EXPECT_FALSE(Accepts(L"source.browser.settings.set", Edit(page, {{"pagePermissionLevel", Int(2)}}), false));
    EXPECT_TRUE(Accepts(L"source.browser.settings.set", Edit(page, {{"pagePermissionLevel", Int(2)}}), true));
    // The built-in browser capture is the desktop's.
    EXPECT_FALSE(Accepts(L"source.obrowserCapture.create", Create(), true));

    // Slide shows: a script update of the slide time, within its bounds.
    EXPECT_FALSE(Accepts(L"source.imageSlideShow.settings.set", Edit(show, {{"slideTimeMilliseconds", Int(49)}}), false));
    EXPECT_TRUE(Accepts(L"source.imageSlideShow.settings.set", Edit(show, {{"slideTimeMilliseconds", Int(50)}}), false));
    // Changing the slide time alone leaves items unset, which differs from setting an empty list.
    EXPECT_FALSE(write.slideShow.items);
    // A create must build its items from a saved show; the order picks and repeats.
    EXPECT_FALSE(Accepts(L"source.imageSlideShow.create", Create(), false));
    // Positions count from 1 and may repeat, so "1", "1", "3" gives slidePaths[0], slidePaths[0]
    // and slidePaths[2].
    JsonValue::Array order{Str("1"), Str("1"), Str("3")};
    EXPECT_TRUE(Accepts(L"source.imageSlideShow.create",
                        Create({{"imageSlideShowSourceId", JsonValue(Utf8(show))}, {"itemOrder", JsonValue(order)}}),
                        false));
    ASSERT_TRUE(write.slideShow.items);
    EXPECT_EQ(*write.slideShow.items,
              (std::vector<std::wstring>{slidePaths[0], slidePaths[0], slidePaths[2]}));
    EXPECT_FALSE(write.slideShow.transition.empty());
    EXPECT_STREQ(write.failureMessageKey, L"automation.sourceImageSlideShow.saveFailed");
    // 0 lies before the first position, and 4 and 4097 are too high. 00001 has the same numeric
    // value as the accepted "1", so it is refused for the way it is written.
    for (const char* bad : {"0", "4", "4097", "00001"})
    {
        JsonValue::Array wrong{Str(bad)};
        EXPECT_FALSE(Accepts(L"source.imageSlideShow.settings.set",
                             Edit(show, {{"itemOrder", JsonValue(wrong)}}), false))
            << bad;
    }
    EXPECT_TRUE(Accepts(L"source.imageSlideShow.settings.set", Edit(show, {{"playbackMode", Str("random")}}), false));
    EXPECT_FALSE(Accepts(L"source.imageSlideShow.settings.set", Edit(show, {{"playbackMode", Str("shuffle")}}), false));

    // Dynamic media: a group of the collection and a content transition.
    EXPECT_TRUE(Accepts(L"source.dynamicMedia.create", Create(), false));
    // No transition was named, so the validator chose one itself. A named one has to qualify: the
    // spare transition is refused below and the fade is accepted.
    EXPECT_FALSE(write.contentTransition.empty());
    EXPECT_STREQ(write.failureMessageKey, L"automation.sourceDynamicMedia.saveFailed");
    EXPECT_FALSE(Accepts(L"source.dynamicMedia.create", Create({{"dynamicSourceGroupId", Str("group-x")}}), false));
    EXPECT_FALSE(Accepts(L"source.dynamicMedia.create", Create({{"transitionId", JsonValue(Utf8(spareTransition))}}),
                         false));
    EXPECT_TRUE(Accepts(L"source.dynamicMedia.create", Create({{"transitionId", JsonValue(Utf8(fadeTransition))}}),
                        false));
    // The fixed point may be given in lower case with a space, whereas the stretch value on the
    // next line is refused in lower case.
    EXPECT_TRUE(Accepts(L"source.dynamicMedia.create", Create({{"fixedPoint", Str("top left")}}), false));
    EXPECT_FALSE(Accepts(L"source.dynamicMedia.create", Create({{"stretch", Str("uniform")}}), false));
}

// Calls ValidateLiveChatSettings directly with a hand-built payload, so the frame checks seen in
// the first test play no part. An empty create is valid, while an update has to bring at least one
// setting.
TEST_F(ConfiguredSourceValidation, LiveChatSettingsNeedSomethingToChangeOnAnUpdate)
{
    // Supplies the workspace view in which the validator looks up layouts; it must stay alive as
    // long as check is used.
    const Reader reader(runtime);
    // Builds a text-only payload and returns the validator's answer. The settings vector is local,
    // which is enough because the validator is called before the lambda returns.
    const auto check = [&](std::vector<std::pair<const char16_t*, const char16_t*>> texts, bool create, bool desktop,
                           std::uint64_t count = 0)
    {
        std::vector<OrvexRuntimeCoreSourceSettingArg> settings;
        for (const auto& [key, text] : texts)
        {
            OrvexRuntimeCoreSourceSettingArg setting{};
            setting.size = sizeof(setting);
            setting.key = key;
            setting.kind = 4;
            setting.textValue = text;
            settings.push_back(setting);
        }
        OrvexAutomationCoreDomainMutationPayload payload{};
        payload.size = sizeof(payload);
        payload.settings = settings.empty() ? nullptr : settings.data();
        // A nonzero count replaces the real number of settings, which lets a test claim more than
        // it supplies.
        payload.settingCount = count != 0 ? count : settings.size();
        payload.flags = create ? 0 : 1;
        // Same reset as in Accepts; without it the resetTemplateOverrides checks could see the
        // value of an earlier call.
        write = ConfiguredSourceWrite{};
        return ValidateLiveChatSettings(reader.view, pro, payload, desktop, create, write);
    };
    EXPECT_TRUE(check({}, true, false));
    EXPECT_FALSE(check({}, false, false));
    EXPECT_TRUE(check({{u"chat.platformName", u"Twitch"}}, false, false));
    EXPECT_FALSE(check({{u"chat.platformName", u"twitch"}}, false, false));
    EXPECT_TRUE(check({{u"chat.layoutId", u""}}, false, false));
    // Kept in a named local so that c_str() stays valid during the call. This layout is refused
    // and proLayout is accepted, because the layout must belong to the collection passed in, which
    // is pro.
    const std::u16string otherLayout = Units(normalLayout);
    EXPECT_FALSE(check({{u"chat.layoutId", otherLayout.c_str()}}, false, false));
    const std::u16string ownLayout = Units(proLayout);
    EXPECT_TRUE(check({{u"chat.layoutId", ownLayout.c_str()}}, false, false));
    EXPECT_TRUE(check({{u"templateId", u"orvex-built-in-live-chat-Studio"}}, false, false));
    // Choosing a template without sending overrides asks for the old ones to be dropped. In the
    // case further down the overrides arrive with the template, so no reset is requested.
    EXPECT_TRUE(write.resetTemplateOverrides);
    EXPECT_FALSE(check({{u"templateOverride.element.count", u"2"}}, false, false));
    EXPECT_TRUE(check({{u"templateId", u"t"}, {u"templateOverride.element.count", u"2"}}, false, true));
    EXPECT_FALSE(write.resetTemplateOverrides);
    // Claims 19 settings while the array holds one. The validator has to refuse on the count
    // before it walks the settings, as reading them all would run past the end.
    EXPECT_FALSE(check({{u"chat.searchText", u"x"}}, false, false, 19));
}

// Exercises the gradient rules straight on a payload. stopCount decides which stop keys must be
// present, the options word separates updates from full replacements, and a create also compares
// its size settings with the placement.
TEST(GradientSettingsRules, StopsAndFixedKeys)
{
    struct Arg
    {
        const char16_t* key;
        std::uint32_t kind;
        std::int64_t integer;
        double real;
        const char16_t* text;
    };
    // Options 1 marks an update and 0 a complete set of settings. The default placement of 1920 by
    // 1080 is the size an empty create is accepted with.
    const auto check = [](const std::vector<Arg>& args, bool create, bool desktop, std::uint32_t options,
                          double width = 1920, double height = 1080)
    {
        std::vector<OrvexRuntimeCoreSourceSettingArg> settings;
        for (const Arg& arg : args)
        {
            OrvexRuntimeCoreSourceSettingArg setting{};
            setting.size = sizeof(setting);
            setting.key = arg.key;
            setting.kind = arg.kind;
            setting.int64Value = arg.integer;
            setting.doubleValue = arg.real;
            setting.textValue = arg.text;
            settings.push_back(setting);
        }
        OrvexAutomationCoreDomainMutationPayload payload{};
        payload.size = sizeof(payload);
        payload.settings = settings.empty() ? nullptr : settings.data();
        payload.settingCount = settings.size();
        payload.flags = options;
        const std::uint32_t size = 48;
        std::memcpy(payload.transform, &size, 4);
        // The width sits at byte 24 and the height at byte 32 of the transform. The doubles before
        // them stay zero from the payload's initialization, which places the item at the origin.
        std::memcpy(payload.transform + 24, &width, 8);
        std::memcpy(payload.transform + 32, &height, 8);
        return ValidGradientSettingsMutation(payload, create, desktop);
    };
    // A count of 2 calls for a colour and an offset for stops 0 and 1, so this is the smallest
    // complete set for two stops. The cases below copy it and break one rule at a time. Colours
    // are held as 64-bit integers, so 0xFF0000FF stays positive.
    const std::vector<Arg> two{{u"stopCount", 2, 2, 0, nullptr},
                               {u"stop0Color", 2, 0xFF0000FF, 0, nullptr},
                               {u"stop0Offset", 3, 0, 0.25, nullptr},
                               {u"stop1Color", 2, 0x00FF00FF, 0, nullptr},
                               {u"stop1Offset", 3, 0, 0.5, nullptr}};
    EXPECT_TRUE(check(two, false, false, 1));
    std::vector<Arg> atEnd = two;
    // Index 4 is stop1Offset. Moving it from 0.5 to 1.0 is refused, so a stop may not sit on the
    // end of the gradient.
    atEnd[4].real = 1.0;
    EXPECT_FALSE(check(atEnd, false, false, 1));
    std::vector<Arg> extra = two;
    // stop2Color belongs to a third stop while stopCount still says 2.
    extra.push_back({u"stop2Color", 2, 0, 0, nullptr});
    EXPECT_FALSE(check(extra, false, false, 1));
    EXPECT_FALSE(check({{u"stopCount", 2, 17, 0, nullptr}}, false, false, 1));
    // Zero stops is a valid answer and needs no stop keys, while a count of 17 is refused above.
    EXPECT_TRUE(check({{u"stopCount", 2, 0, 0, nullptr}}, false, false, 1));
    EXPECT_TRUE(check({{u"opacity", 3, 0, 50, nullptr}}, false, false, 1));
    // The same 50 passed as a real on the line before; an integer is not converted.
    EXPECT_FALSE(check({{u"opacity", 2, 50, 0, nullptr}}, false, false, 1));
    // Case and surrounding spaces are ignored for the gradient type, but an unlisted word is still
    // refused.
    EXPECT_TRUE(check({{u"gradientType", 4, 0, 0, u"  radial "}}, false, false, 1));
    EXPECT_FALSE(check({{u"gradientType", 4, 0, 0, u"Spiral"}}, false, false, 1));
    // A full replacement gives every key; an update something.
    EXPECT_FALSE(check({{u"opacity", 3, 0, 50, nullptr}}, false, true, 0));
    EXPECT_FALSE(check({}, false, false, 1));
    // Creates: the placement is the gradient's size at the origin, or 0 by 0 from the desktop.
    EXPECT_TRUE(check({}, true, false, 0));
    EXPECT_FALSE(check({}, true, false, 0, 0, 0));
    EXPECT_TRUE(check({}, true, true, 0, 0, 0));
    // The size settings and the placement agree, 640 by 360, so the create passes without the
    // default size.
    EXPECT_TRUE(check({{u"width", 2, 640, 0, nullptr}, {u"height", 2, 360, 0, nullptr}}, true, false, 0, 640, 360));
    // With the height setting left out, nothing in the settings backs the placement's height of
    // 360, so the two no longer match.
    EXPECT_FALSE(check({{u"width", 2, 640, 0, nullptr}}, true, false, 0, 640, 360));
}

} // namespace

namespace
{

// A setting argument a test puts in place of the built ones.
struct Arg
{
    const char16_t* key;
    std::uint32_t kind;
    // The defaults let a row end early: {u"extra", 1, 1} leaves the real at 0 and the text null.
    // The key and text are plain pointers and have to outlive the validation.
    std::int64_t integer = 0;
    double real = 0;
    const char16_t* text = nullptr;
};

// Owns the replacement arguments for as long as the test runs. The object must outlive each Change
// it hands out, so tests declare it before the calls that use it.
class TemplateSourceArguments
{
public:
    // Replaces the payload's settings with the arguments (kept alive by this object).
    Change With(std::vector<Arg> args, std::uint32_t options)
    {
        auto& settings = stored.emplace_back();
        for (const Arg& arg : args)
        {
            OrvexRuntimeCoreSourceSettingArg setting{};
            setting.size = sizeof(setting);
            setting.key = arg.key;
            setting.kind = arg.kind;
            // The integer doubles as the boolean, as in the remote source test, and the kind
            // selects the field that counts.
            setting.booleanValue = static_cast<std::uint32_t>(arg.integer);
            setting.int64Value = arg.integer;
            setting.doubleValue = arg.real;
            setting.textValue = arg.text;
            settings.push_back(setting);
        }
        // Captures a reference to the stored vector itself, so it remains valid after With
        // returns. With no arguments the record gets a null pointer and a count of 0, which
        // replaces the built settings with none.
        return [&settings, options](OrvexAutomationCoreDomainMutationPayload& record)
        {
            record.settings = settings.empty() ? nullptr : settings.data();
            record.settingCount = settings.size();
            record.flags = options;
        };
    }

private:
    // A deque, because adding an element at its end does not move the existing ones. With a
    // vector, a second call to With could relocate the first list and leave the earlier Change
    // with a dangling reference.
    std::deque<std::vector<OrvexRuntimeCoreSourceSettingArg>> stored;
};

// Sets the width and height of the item's placement and leaves its other numbers as built. Tests
// use it for a desktop that sizes its own item.
Change Sized(double width, double height)
{
    return [=](OrvexAutomationCoreDomainMutationPayload& record)
    {
        std::memcpy(record.transform + 24, &width, 8);
        std::memcpy(record.transform + 32, &height, 8);
    };
}

// Applies the changes in order, so the second wins where both touch the same field. Both are
// captured by value because the combined change outlives the arguments.
Change Both(Change first, Change second)
{
    return [=](OrvexAutomationCoreDomainMutationPayload& record)
    {
        first(record);
        second(record);
    };
}

// Finds an integer setting by key and skips one of that name that holds another type. A missing
// key gives an empty optional, which compares unequal to any expected number, so the tests can
// compare without checking first.
std::optional<std::int64_t> Typed(const ConfiguredSourceWrite& write, std::wstring_view key)
{
    for (const auto& [name, value] : write.typedSettings)
    {
        if (name == key && std::holds_alternative<std::int64_t>(value))
        {
            return std::get<std::int64_t>(value);
        }
    }
    return std::nullopt;
}

// Reads one of the doubles after the 8-byte head of the placement: index 2 starts at byte 24 and
// is the width, index 3 at byte 32 is the height. The bytes are copied out because the block is
// not typed as doubles.
double PlacementNumber(const ConfiguredSourceWrite& write, int index)
{
    double number = 0;
    std::memcpy(&number, write.placement + 8 + 8 * index, 8);
    return number;
}

// Both kinds look up their template in the runtime to learn its size, unless the desktop has
// already sized the item. Widgets add demands of their own: the template must be a widget
// template, and updates may come from the desktop but not from elsewhere.
TEST_F(ConfiguredSourceValidation, MotionTemplatesAndWidgetsNeedATemplateTheRuntimeDescribes)
{
    // A template's natural size is written and sizes the new item; a side stops at 8192.
    EXPECT_TRUE(Accepts(L"source.motionTemplate.create", Create({{"templateId", Str("wide-banner")}}), false));
    EXPECT_EQ(Typed(write, L"templateWidth"), 8192);
    EXPECT_EQ(Typed(write, L"templateHeight"), 600);
    EXPECT_TRUE(write.placementSet);
    EXPECT_EQ(PlacementNumber(write, 2), 8192);
    EXPECT_EQ(PlacementNumber(write, 3), 600);
    EXPECT_STREQ(write.failureMessageKey,
                 L"automation.sourceMotionTemplate.saveFailed.WorkspaceCommandModel.PrepareMotionTemplateSourceSettings");
    EXPECT_FALSE(Accepts(L"source.motionTemplate.create", Create({{"templateId", Str("no-such-template")}}), false));
    const std::string longId(513, 'a');
    EXPECT_FALSE(Accepts(L"source.motionTemplate.create", Create({{"templateId", JsonValue(longId)}}), false));
    EXPECT_FALSE(Accepts(L"source.motionTemplate.create", Create({{"templateId", Str("lower-third")}}), false, {},
                         false))
        << "the template's size needs a write";
    // The desktop sizes its own item: no template lookup then; a zero size needs one.
    EXPECT_TRUE(Accepts(L"source.motionTemplate.create", Create({{"templateId", Str("no-such-template")}}), true,
                        Sized(1920, 1080)));
    EXPECT_FALSE(Accepts(L"source.motionTemplate.create", Create({{"templateId", Str("no-such-template")}}), true));
    TemplateSourceArguments args;
    // The templateId on its own is valid, so the extra key is what makes this create fail.
    EXPECT_FALSE(Accepts(L"source.motionTemplate.create", Create({{"templateId", Str("lower-third")}}), false,
                         args.With({{u"templateId", 4, 0, 0, u"lower-third"}, {u"extra", 1, 1}}, 0)));

    // Widgets: a widget template only, element ids of its document, updates from the desktop.
    EXPECT_TRUE(Accepts(L"source.widget.create", Create({{"templateId", Str("chat-widget")}}), false));
    EXPECT_EQ(Typed(write, L"templateWidth"), 1920);
    EXPECT_STREQ(write.failureMessageKey, L"automation.sourceMotionTemplate.saveFailed");
    EXPECT_FALSE(Accepts(L"source.widget.create", Create({{"templateId", Str("lower-third")}}), false));
    const std::wstring widget = Saved(u"Widget", L"Chat widget", {{L"templateId", std::wstring(L"chat-widget")}});
    // Sends the same desktop-style update with a different visibility text each time. The text
    // must be a JSON object whose keys are elements of the template: "ticker" passes and "ghost"
    // does not, while an empty object is accepted as it names nothing wrong.
    const auto visibility = [&](const char16_t* text, bool desktop)
    {
        return Accepts(L"source.widget.settings.set", Edit(widget), desktop,
                       args.With({{u"templateId", 4, 0, 0, u"chat-widget"}, {u"widget.elementVisibility", 4, 0, 0, text},
                                  {u"customEvents.count", 2, 1}},
                                 1));
    };
    EXPECT_TRUE(visibility(u"{\"ticker\":true}", true));
    EXPECT_FALSE(write.placementSet) << "an update keeps the item's size";
    EXPECT_TRUE(visibility(u"{}", true));
    EXPECT_FALSE(visibility(u"{\"ghost\":true}", true));
    EXPECT_FALSE(visibility(u"not json", true));
    EXPECT_FALSE(visibility(u"{}", false)) << "other origins only create";
    EXPECT_FALSE(Accepts(L"source.widget.settings.set", Edit(widget), true,
                         args.With({{u"customEvents.count", 2, 1}}, 1)))
        << "an update names its template";
    EXPECT_FALSE(Accepts(L"source.widget.settings.set", Edit(widget), true,
                         args.With({{u"templateId", 4, 0, 0, u"chat-widget"}, {u"customEvents.speed", 3, 0, 1.5}}, 1)));
}

// A grid can show guest information through a template. Choosing one makes the validator write the
// template's identity and bindings, and a later binding change is checked against the fields of
// the template in use.
TEST_F(ConfiguredSourceValidation, CameraGridsCheckTheirLayoutAndGuestInfoTemplate)
{
    // Saved without settings, so no template is in use. The binding check further down relies on
    // that.
    const std::wstring grid = Saved(u"DynamicCameraGrid", L"Grid", {});
    // Pairs on both sides of a limit: 12 participants pass and 13 do not, and a margin of 99.5
    // percent passes while 100.0 is already too much. The text choices must match in case.
    const struct
    {
        const char* key;
        JsonValue value;
        bool accepted;
    } settings[] = {
        {"participantCount", Int(12), true},         {"participantCount", Int(13), false},
        {"slotFitMode", Str("Fit"), true},           {"slotFitMode", Str("fit"), false},
        {"infoTemplate.placement.marginLeftPercent", JsonValue(99.5), true},
        {"infoTemplate.placement.marginLeftPercent", JsonValue(100.0), false},
        {"infoTemplate.placement.anchorTarget", Str("slot"), true},
        {"infoTemplate.placement.anchorTarget", Str("Slot"), false},
    };
    for (const auto& c : settings)
    {
        EXPECT_EQ(Accepts(L"source.cameraGrid.settings.set", Edit(grid, {{c.key, c.value}}), false), c.accepted)
            << c.key;
    }
    // Choosing a template writes it with the bindings its fields offer.
    EXPECT_TRUE(Accepts(L"source.cameraGrid.settings.set", Edit(grid, {{"templateId", Str("lower-third")}}), false));
    EXPECT_EQ(TextOf(L"infoTemplate.id"), L"lower-third");
    EXPECT_EQ(TextOf(L"infoTemplate.name"), L"lower-third");
    // The id was the sole thing given, yet the package path and overrides are written as empty
    // texts, so they are set and not merely left out.
    EXPECT_EQ(TextOf(L"infoTemplate.packagePath"), L"");
    EXPECT_EQ(TextOf(L"infoTemplate.overrides"), L"");
    EXPECT_EQ(TextOf(L"infoTemplate.binding.name"), L"Name");
    EXPECT_EQ(TextOf(L"infoTemplate.binding.headline"), L"Title");
    EXPECT_TRUE(Accepts(L"source.cameraGrid.settings.set",
                        Edit(grid, {{"templateId", Str("wide-banner")}, {"headlineField", Str("")}}), false));
    // The template was chosen without a name field and offers no match, so its binding is written
    // empty. The headline binding came with the payload and is therefore left out of the prepared
    // write.
    EXPECT_EQ(TextOf(L"infoTemplate.binding.name"), L"");
    EXPECT_EQ(TextOf(L"infoTemplate.binding.headline"), L"<absent>") << "a given binding is the payload's own";
    EXPECT_FALSE(Accepts(L"source.cameraGrid.settings.set", Edit(grid, {{"templateId", Str("no-such-template")}}), false));
    // Bindings name fields of the template in use.
    EXPECT_FALSE(Accepts(L"source.cameraGrid.settings.set", Edit(grid, {{"nameField", Str("Name")}}), false))
        << "no template";
    const std::wstring guests =
        Saved(u"DynamicCameraGrid", L"Guests", {{L"infoTemplate.id", std::wstring(L"lower-third")}});
    // A binding may use any field of the template: Title is accepted for the name, whereas Surname
    // is not a field of it.
    EXPECT_TRUE(Accepts(L"source.cameraGrid.settings.set", Edit(guests, {{"nameField", Str("Title")}}), false));
    EXPECT_FALSE(Accepts(L"source.cameraGrid.settings.set", Edit(guests, {{"nameField", Str("Surname")}}), false));
    // The template in use, chosen again without settings, writes only its id.
    EXPECT_TRUE(Accepts(L"source.cameraGrid.settings.set", Edit(guests, {{"templateId", Str("lower-third")}}), false));
    // Choosing the current template again must not rewrite name, bindings or overrides, so the
    // exact count matters as much as the id.
    ASSERT_EQ(write.textSettings.size(), 1u);
    EXPECT_EQ(TextOf(L"infoTemplate.id"), L"lower-third");
    // An update with nothing to change, and the desktop's template texts from elsewhere.
    EXPECT_FALSE(Accepts(L"source.cameraGrid.settings.set", Edit(grid), false));
    TemplateSourceArguments args;
    EXPECT_TRUE(Accepts(L"source.cameraGrid.settings.set", Edit(grid), true,
                        args.With({{u"infoTemplate.packagePath", 4, 0, 0, u"/t/a.orvextemplet"}}, 0)));
    // Uses the options word of an ordinary update, so the refusal comes from the package path
    // being the desktop's to send and not from a full replacement.
    EXPECT_FALSE(Accepts(L"source.cameraGrid.settings.set", Edit(grid), false,
                         args.With({{u"infoTemplate.packagePath", 4, 0, 0, u"/t/a.orvextemplet"}}, 1)));
}

// Other origins have each key checked against its own rule and the template looked up. The desktop
// editor sends its full settings, for which the shape alone is checked.
TEST_F(ConfiguredSourceValidation, SubtitlesAndReplaysCheckEachKeyOutsideTheDesktopEditor)
{
    const CommandParameters captions = Create({{"templateId", Str("captions")}});
    EXPECT_TRUE(Accepts(L"source.subtitle.create", captions, false));
    EXPECT_EQ(TextOf(L"templateName"), L"captions");
    EXPECT_EQ(TextOf(L"templatePackagePath"), L"");
    EXPECT_EQ(Typed(write, L"templateHeight"), 1080);
    EXPECT_TRUE(write.placementSet);
    EXPECT_STREQ(write.failureMessageKey, L"automation.sourceSubtitle.saveFailed");
    EXPECT_FALSE(Accepts(L"source.subtitle.create", Create(), false)) << "a new subtitle names its template";

    const std::wstring subtitle = Saved(u"Subtitle", L"Captions", {{L"templateId", std::wstring(L"captions")}});
    // A language code may carry spaces around it but not inside, and may not be empty. "CUSTOM"
    // fails while the exact "Custom" passes below together with its code. The lower-third template
    // is refused because it exists but does not suit subtitles.
    const struct
    {
        const char* key;
        JsonValue value;
        bool accepted;
    } keys[] = {
        {"language", Str(" en-US "), true},  {"language", Str("en US"), false}, {"language", Str(""), false},
        {"language", Str("CUSTOM"), false},  {"customLanguageCode", Str(""), true},
        {"audioBus", Str("Bus A"), true},    {"audioBus", Str("bus a"), false},
        {"templateId", Str("lower-third"), false}, {"maxCharactersPerLine", Int(97), false},
    };
    for (const auto& c : keys)
    {
        EXPECT_EQ(Accepts(L"source.subtitle.settings.set", Edit(subtitle, {{c.key, c.value}}), false), c.accepted)
            << c.key;
    }
    EXPECT_TRUE(Accepts(L"source.subtitle.settings.set",
                        Edit(subtitle, {{"language", Str("Custom")}, {"customLanguageCode", Str("yue-Hant")}}), false));
    // The template in use, stored without a package path, is not written again.
    EXPECT_TRUE(Accepts(L"source.subtitle.settings.set", Edit(subtitle, {{"templateId", Str("captions")}}), false));
    // Accepted and still empty: the subtitle already uses this template, so there is nothing to
    // prepare.
    EXPECT_TRUE(write.textSettings.empty());
    EXPECT_TRUE(write.typedSettings.empty());

    // The desktop's full settings: their shape only, with a sized item.
    TemplateSourceArguments args;
    EXPECT_TRUE(Accepts(L"source.subtitle.create", captions, true,
                        Both(Sized(1280, 240), args.With({{u"templateId", 4, 0, 0, u"anything"}}, 0))));
    // Even where the desktop's values are not checked one by one, an infinite real is refused.
    EXPECT_FALSE(Accepts(L"source.subtitle.create", captions, true,
                         Both(Sized(1280, 240), args.With({{u"ratio", 3, 0, std::numeric_limits<double>::infinity()}}, 0))));
    std::vector<Arg> many(13, Arg{u"language", 4, 0, 0, u"en"});
    for (std::size_t index = 0; index < many.size(); ++index)
    {
        // Gives the thirteen arguments different keys, so that repetition is not why they are
        // refused. The strings are static because the stored arguments keep pointers to them
        // beyond this loop.
        static const std::u16string names[13] = {u"k0", u"k1", u"k2", u"k3", u"k4", u"k5", u"k6",
                                                 u"k7", u"k8", u"k9", u"k10", u"k11", u"k12"};
        many[index].key = names[index].c_str();
    }
    EXPECT_FALSE(Accepts(L"source.subtitle.settings.set", Edit(subtitle), false, args.With(many, 1)));

    // Instant replays: exact choices, integers and reals of their own kind.
    EXPECT_TRUE(Accepts(L"source.instantReplay.create", Create({{"stretch", Str("Uniform")}}), false));
    EXPECT_STREQ(write.failureMessageKey, L"automation.sourceInstantReplay.saveFailed");
    EXPECT_FALSE(Accepts(L"source.instantReplay.create", Create({{"stretch", Str("uniform")}}), false));
    EXPECT_TRUE(Accepts(L"source.instantReplay.create", Create({{"boxWidth", Int(640)}}), false));
    // The number 640 passed just above as a command parameter, which the model turned into the
    // kind this key wants. Sent directly as an integer argument it is refused, and the next line
    // shows the reverse for width, which does not take a real.
    EXPECT_FALSE(Accepts(L"source.instantReplay.create", Create(), false, args.With({{u"boxWidth", 2, 640}}, 0)));
    EXPECT_FALSE(Accepts(L"source.instantReplay.create", Create(), false, args.With({{u"width", 3, 0, 640}}, 0)));
}

// The desktop editor may save a subtitle through its placed item instead of through the source.
// The payload is first built as a normal settings command and then rewritten into that form.
TEST_F(ConfiguredSourceValidation, DesktopItemEditsOfSubtitlesCarryFullSettingsOnly)
{
    const std::wstring subtitle = Saved(u"Subtitle", L"Captions", {{L"templateId", std::wstring(L"captions")}});
    // Found by searching the snapshot for the item that shows the new subtitle. It is copied into
    // its own string because the reader, and the view with it, ends with the block.
    std::wstring item;
    {
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.sceneItemCount; ++index)
        {
            if (OrvexWorkspaceFixture::Wide(reader.view.sceneItems[index].sourceId) == subtitle)
            {
                item = OrvexWorkspaceFixture::Wide(reader.view.sceneItems[index].id);
            }
        }
    }
    // Without an item the accepted case would fail for an unrelated reason and the refused ones
    // would prove nothing, so the test stops here.
    ASSERT_FALSE(item.empty());
    // Named locals, because the edit stores their c_str() pointers in the record.
    const std::u16string collection = Units(pro), layout = Units(proLayout), scene = Units(main), itemUnits = Units(item);
    TemplateSourceArguments args;
    // The item edit names its collection, layout, scene and item; its settings are the
    // editor's full set, so only their shape is checked.
    const auto edit = [&](std::uint32_t options)
    {
        return Both(args.With({{u"templateId", 4, 0, 0, u"captions"}}, options),
                    [&](OrvexAutomationCoreDomainMutationPayload& record)
                    {
                        // The text fields change meaning with the operation. In a plain settings
                        // update text2 is the collection, as the first test shows by altering it;
                        // here text2 is the item and the collection moves to text6.
                        record.operation = 40;
                        record.text2 = itemUnits.c_str();
                        record.text4 = scene.c_str();
                        record.text5 = layout.c_str();
                        record.text6 = collection.c_str();
                        const std::uint32_t size = 48;
                        std::memcpy(record.transform, &size, 4);
                    });
    };
    EXPECT_TRUE(Accepts(L"source.subtitle.settings.set", Edit(subtitle), true, edit(0)));
    // The payload differs from the accepted one in the options word alone: an item edit carries
    // the complete settings, so a partial update is refused.
    EXPECT_FALSE(Accepts(L"source.subtitle.settings.set", Edit(subtitle), true, edit(1)));
    EXPECT_FALSE(Accepts(L"source.subtitle.settings.set", Edit(subtitle), false, edit(0))) << "the desktop's only";
}

// A complete set of settings, whether a create or a replacement, has to name its template. A
// partial update may leave it out, since the saved source already has one.
TEST_F(ConfiguredSourceValidation, PlatformChatCommandsNameTheirTemplateWhenComplete)
{
    // Passes without a write, unlike a motion template: nothing has to be prepared for this kind
    // here.
    EXPECT_TRUE(Accepts(L"source.platformChat.create", Create({{"templateId", Str("lower-third")}}), false, {}, false));
    EXPECT_FALSE(Accepts(L"source.platformChat.create",
                         Create({{"bindingFieldKey", Str("Name")}, {"bindingFormat", Str("{0}")}}), false));
    const std::wstring chat = Saved(u"PlatformChat", L"Chat", {{L"templateId", std::wstring(L"lower-third")}});
    TemplateSourceArguments args;
    EXPECT_TRUE(Accepts(L"source.platformChat.settings.set", Edit(chat), true, args.With({{u"templateWidth", 2, 640}}, 1)));
    // Same single setting as the accepted update above. With options 0 it claims to be complete,
    // and then the missing template is an error.
    EXPECT_FALSE(Accepts(L"source.platformChat.settings.set", Edit(chat), true, args.With({{u"templateWidth", 2, 640}}, 0)));
    // 0 and 8193 lie on either side of the allowed widths; 640 passed above with the same options
    // word.
    for (const std::int64_t width : {0, 8193})
    {
        EXPECT_FALSE(Accepts(L"source.platformChat.settings.set", Edit(chat), true,
                             args.With({{u"templateWidth", 2, width}}, 1)))
            << width;
    }
    EXPECT_TRUE(Accepts(L"source.platformChat.settings.set", Edit(chat, {{"bindingFieldKey", Str("Name")},
                                                                           {"bindingProperty", Str("MessageText")}}),
                        false));
    EXPECT_FALSE(Accepts(L"source.platformChat.settings.set", Edit(chat), false,
                         args.With({{u"templateOverride.element.count", 2, 1}}, 1)))
        << "template overrides come from the desktop only";
}

} // namespace
