/*
 * Configures external monitor, NDI, OMT and DeckLink sessions on an output coordinator and checks
 * what it refuses, with which code, key or text, and what it stores. Tests start from a valid
 * configuration, change a field or two, and pass it in; the snapshot, looked up by session id,
 * then shows the result. The coordinator has to be started first, or even a valid configuration is
 * turned down. A refused configuration must leave no session behind, while an accepted one under a
 * known id takes the place of the earlier one.
 */
#include "runtime/output/OutputCoordinator.h"

#include "runtime/media/capture/CaptureCatalog.h"
#include "tests/output/support/MonitorXvfb.h"
#include "tests/output/support/NetworkOutputConfigFixture.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace
{

using namespace Orvex::Native::Output;

// Audio is switched off after the shared helper has run, so whatever the helper sets for it does
// not count.
ExternalMonitorSessionConfig ValidMonitor()
{
    ExternalMonitorSessionConfig config;
    config.sessionId = L"monitor1";
    config.monitorId = L"display:1";
    config.monitorName = L"Stage";
    config.monitorOriginX = 40;
    config.monitorOriginY = 60;
    TestSupport::FillValidNetworkDelivery(config);
    config.includeAudio = false;
    return config;
}

// Audio stays on here, unlike in ValidMonitor: the stored session is expected to have one audio
// route.
NdiSessionConfig ValidNdi()
{
    NdiSessionConfig config;
    config.sessionId = L"ndi1";
    config.ndiSenderName = L"Program";
    config.ndiGroups = L"studio";
    TestSupport::FillValidNetworkDelivery(config);
    return config;
}

OmtSessionConfig ValidOmt()
{
    OmtSessionConfig config;
    config.sessionId = L"omt1";
    config.omtSenderName = L"Program";
    TestSupport::FillValidNetworkDelivery(config);
    return config;
}

DeckLinkSessionConfig ValidDeckLink()
{
    DeckLinkSessionConfig config;
    config.sessionId = L"decklink1";
    config.deckLinkDeviceName = L"Port 1";
    TestSupport::FillValidNetworkDelivery(config);
    return config;
}

// Each test gets a coordinator of its own, already started, so sessions stored by one test are not
// seen by another. The fatal check in SetUp keeps a test body from running on a coordinator that
// did not start.
class SenderSessionConfiguration : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(coordinator.Start({}).Succeeded()); }

    // The stored snapshot of `id`; a default one (no id) when none is stored.
    OutputSessionSnapshot Stored(const std::wstring& id)
    {
        for (const OutputSessionSnapshot& state : coordinator.Snapshot())
        {
            if (state.sessionId == id)
            {
                // Returned by value, so the copy keeps its fields when the session is configured
                // again later.
                return state;
            }
        }
        return {};
    }

    OutputCoordinator coordinator;
};

// A plain test with a local coordinator, because the fixture would have started it. The four kinds
// answer with the same code and text but with a key of their own, which is what tells the refusals
// apart.
TEST(SenderSessionConfigurationStopped, EachConfigurationNeedsAStartedCoordinatorButTheSplitComesFirst)
{
    OutputCoordinator coordinator;
    const OutputResult monitor = coordinator.ConfigureExternalMonitorSession(ValidMonitor());
    const OutputResult ndi = coordinator.ConfigureNdiSession(ValidNdi());
    const OutputResult omt = coordinator.ConfigureOmtSession(ValidOmt());
    const OutputResult deckLink = coordinator.ConfigureDeckLinkSession(ValidDeckLink());
    EXPECT_EQ(monitor.localizationKey, L"native.OutputCoordinator.dae22a20a4de");
    EXPECT_EQ(ndi.localizationKey, L"native.OutputCoordinator.8faca577e9c7");
    EXPECT_EQ(omt.localizationKey, L"native.OutputCoordinator.dda86da79922");
    EXPECT_EQ(deckLink.localizationKey, L"native.OutputCoordinator.0ec08b8fc0bb");
    for (const OutputResult* result : {&monitor, &ndi, &omt, &deckLink})
    {
        EXPECT_EQ(result->code, OutputErrorCode::InvalidState);
        EXPECT_EQ(result->message, L"Output system is not ready.");
    }
    // The quote is not closed, so the text cannot be split into arguments. That is reported as
    // InvalidArgument although the coordinator is not running: splitting comes before the started
    // check, so a malformed text is not hidden behind the state error.
    DeckLinkSessionConfig unmatched = ValidDeckLink();
    unmatched.extraArgumentsText = L"-vf \"scale=1280:720";
    const OutputResult split = coordinator.ConfigureDeckLinkSession(unmatched);
    EXPECT_EQ(split.code, OutputErrorCode::InvalidArgument);
    EXPECT_NE(split.localizationKey, L"native.OutputCoordinator.0ec08b8fc0bb");
}

// A profile goes through both senders, so one row shows where they differ: RGBA is accepted by NDI
// and refused by OMT. Letter case does not matter for the format name, and an empty name is
// accepted by both.
TEST_F(SenderSessionConfiguration, NdiAndOmtAcceptOnlyTheirEightBitFormats)
{
    struct Case
    {
        const wchar_t* pixelFormat;
        const wchar_t* colorTransfer;
        // Empty: accepted; else the key of the refusal.
        const wchar_t* ndiKey;
        const wchar_t* omtKey;
    };
    constexpr const wchar_t* Ndi = L"native.5a712151c144ebe2";
    constexpr const wchar_t* Omt = L"native.1e89d1eccef3c6b3";
    const Case cases[] = {
        {L"nv12", L"", L"", L""},
        {L"", L"", L"", L""},
        {L"RGBA", L"", L"", Omt},
        {L"BgRx", L"", L"", L""},
        {L"yuv420p", L"", Ndi, Omt},
        // The sender's own check refuses a 10-bit HDR picture.
        {L"p010", L"smpte2084", Ndi, Omt},
    };
    for (const Case& c : cases)
    {
        NdiSessionConfig ndi = ValidNdi();
        ndi.renderProfile.pixelFormat = c.pixelFormat;
        ndi.renderProfile.colorTransfer = c.colorTransfer;
        OmtSessionConfig omt = ValidOmt();
        omt.renderProfile = ndi.renderProfile;
        // An accepted configuration has an empty key, so one comparison covers both outcomes. The
        // rows share a session id, and a later accepted row replaces the earlier session.
        EXPECT_EQ(coordinator.ConfigureNdiSession(ndi).localizationKey, c.ndiKey) << c.pixelFormat;
        EXPECT_EQ(coordinator.ConfigureOmtSession(omt).localizationKey, c.omtKey) << c.pixelFormat;
    }
    // The table compares keys only; here the code and text of one such refusal are checked as
    // well.
    OmtSessionConfig rgba = ValidOmt();
    rgba.renderProfile.pixelFormat = L"rgba";
    const OutputResult refused = coordinator.ConfigureOmtSession(rgba);
    EXPECT_EQ(refused.code, OutputErrorCode::Unsupported);
    EXPECT_EQ(refused.message, L"OMT output render profile is not supported.");

    // An 8-bit HDR picture and "rgbx" never reach the sender's check: the shared
    // render-profile check refuses them first.
    for (const auto& [format, transfer] : {std::pair{L"nv12", L"smpte2084"}, std::pair{L"rgbx", L""}})
    {
        NdiSessionConfig ndi = ValidNdi();
        ndi.renderProfile.pixelFormat = format;
        ndi.renderProfile.colorTransfer = transfer;
        const OutputResult earlier = coordinator.ConfigureNdiSession(ndi);
        EXPECT_TRUE(earlier.Failed()) << format;
        // Only the sender's key is ruled out, so the shared check may change its own key without
        // breaking this test.
        EXPECT_NE(earlier.localizationKey, Ndi) << format;
    }
}

// The alpha mode is matched exactly here: "none" and an empty text are refused, although the check
// of the pixel format ignores case.
TEST_F(SenderSessionConfiguration, NdiChecksItsNameAlphaModeAndAudioDelivery)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(NdiSessionConfig&);
        const wchar_t* key; // empty: stored
    };
    const Case cases[] = {
        {"blank name", [](NdiSessionConfig& c) { c.ndiSenderName = L" \t"; }, L"native.4a39a4a6c6119ba7"},
        {"lowercase alpha", [](NdiSessionConfig& c) { c.alphaChannelMode = L"none"; }, L"native.bf3c7ab86e7f0293"},
        {"empty alpha", [](NdiSessionConfig& c) { c.alphaChannelMode.clear(); }, L"native.bf3c7ab86e7f0293"},
        {"straight alpha", [](NdiSessionConfig& c) { c.alphaChannelMode = L"Straight"; }, L""},
        {"separate streams without audio",
         [](NdiSessionConfig& c)
         {
             // Mode 2 sends separate streams, which needs audio to be on. The next row shows that
             // mode 3 has no such need.
             c.includeAudio = false;
             c.audioDeliveryMode = 2;
         },
         L"native.62e35418d704d636"},
        {"delivery 3 without audio",
         [](NdiSessionConfig& c)
         {
             c.includeAudio = false;
             c.audioDeliveryMode = 3;
         },
         L""},
    };
    for (const Case& c : cases)
    {
        NdiSessionConfig config = ValidNdi();
        // An id per row, so a session stored by one row cannot be mistaken for another's. The name
        // is widened character by character, which works because the names are plain ASCII.
        config.sessionId = L"ndi-" + std::wstring(c.name, c.name + std::char_traits<char>::length(c.name));
        c.change(config);
        const OutputResult result = coordinator.ConfigureNdiSession(config);
        EXPECT_EQ(result.localizationKey, c.key) << c.name;
        // Both sides are true for a refused row and false for an accepted one: "straight alpha"
        // has an empty key and must be found, "blank name" has a key and must not be.
        EXPECT_EQ(Stored(config.sessionId).sessionId.empty(), *c.key != L'\0') << c.name << ": a failure stores nothing";
    }
    // The lambda is called on the spot to build a valid OMT configuration with only its name
    // removed.
    EXPECT_EQ(coordinator.ConfigureOmtSession([] {
                  OmtSessionConfig c = ValidOmt();
                  c.omtSenderName.clear();
                  return c;
              }()).message,
              L"OMT output requires a sender name.");
}

// Priority is given as a signed number and stored within 0 to 100: -5 becomes 0 for NDI and 250
// becomes 100 for OMT. Reconnect settings are present for DeckLink, while the NDI session has
// zeros.
TEST_F(SenderSessionConfiguration, TheSnapshotsCarryEachKindsFields)
{
    NdiSessionConfig ndi = ValidNdi();
    ndi.priority = -5;
    ndi.alphaChannelMode = L"Premultiplied";
    ASSERT_TRUE(coordinator.ConfigureNdiSession(ndi).Succeeded());
    const OutputSessionSnapshot storedNdi = Stored(L"ndi1");
    EXPECT_EQ(storedNdi.kind, OutputDestinationKind::Ndi);
    EXPECT_EQ(storedNdi.state, OutputSessionState::Configured);
    EXPECT_EQ(storedNdi.ndiSenderName, L"Program");
    EXPECT_EQ(storedNdi.ndiGroups, L"studio");
    EXPECT_EQ(storedNdi.alphaChannelMode, L"Premultiplied");
    EXPECT_EQ(storedNdi.priority, 0u);
    EXPECT_EQ(storedNdi.audioRoutes.size(), 1u);
    EXPECT_EQ(storedNdi.reconnectMaximumAttempts, 0u);
    EXPECT_EQ(storedNdi.reconnectRetryDelayMs, 0u);

    OmtSessionConfig omt = ValidOmt();
    omt.priority = 250;
    omt.includeAudio = false;
    ASSERT_TRUE(coordinator.ConfigureOmtSession(omt).Succeeded());
    const OutputSessionSnapshot storedOmt = Stored(L"omt1");
    EXPECT_EQ(storedOmt.kind, OutputDestinationKind::Omt);
    EXPECT_EQ(storedOmt.omtSenderName, L"Program");
    EXPECT_EQ(storedOmt.priority, 100u);
    EXPECT_TRUE(storedOmt.audioRoutes.empty()) << "routes are dropped without audio";

    DeckLinkSessionConfig deckLink = ValidDeckLink();
    deckLink.deckLinkFormatCode = L"Hp30";
    // With a separate flag for its presence, the offset needs no special value for "not given" and
    // may be negative, as here.
    deckLink.deckLinkHasTimingOffsetPixels = true;
    deckLink.deckLinkTimingOffsetPixels = -3;
    deckLink.deckLinkLevelAMode = L"true";
    deckLink.extraArgumentsText = L"-queue_size 1048576";
    ASSERT_TRUE(coordinator.ConfigureDeckLinkSession(deckLink).Succeeded());
    const OutputSessionSnapshot storedDeckLink = Stored(L"decklink1");
    EXPECT_EQ(storedDeckLink.kind, OutputDestinationKind::DeckLink);
    EXPECT_EQ(storedDeckLink.deckLinkDeviceName, L"Port 1");
    EXPECT_EQ(storedDeckLink.deckLinkFormatCode, L"Hp30");
    EXPECT_TRUE(storedDeckLink.deckLinkHasTimingOffsetPixels);
    EXPECT_EQ(storedDeckLink.deckLinkTimingOffsetPixels, -3);
    EXPECT_EQ(storedDeckLink.deckLinkLevelAMode, L"true");
    EXPECT_EQ(storedDeckLink.reconnectMaximumAttempts, 20u);
    EXPECT_EQ(storedDeckLink.reconnectRetryDelayMs, 2000u);
    EXPECT_EQ(storedDeckLink.reconnectMaximumDelayMs, 30000u);
    EXPECT_TRUE(storedDeckLink.extraArguments.empty()) << "the split arguments stay out of the snapshot";
    EXPECT_TRUE(storedDeckLink.extraArgumentList.empty());

    // A new configuration of an id replaces the stored one.
    ndi.ndiSenderName = L"Renamed";
    ASSERT_TRUE(coordinator.ConfigureNdiSession(ndi).Succeeded());
    EXPECT_EQ(Stored(L"ndi1").ndiSenderName, L"Renamed");
}

// Rows alter a valid configuration and expect a given text, since the refusals here share the code
// InvalidArgument. The text is what shows that the intended check answered and not some other one.
TEST_F(SenderSessionConfiguration, DeckLinkAndMonitorChecksRunInOrder)
{
    struct DeckLinkCase
    {
        const char* name;
        void (*change)(DeckLinkSessionConfig&);
        const wchar_t* message;
    };
    // Blank means more than empty: the device name tried here is a full-width space (U+3000), and
    // a single space is refused as a format code.
    const DeckLinkCase deckLinkCases[] = {
        {"separate streams without audio",
         [](DeckLinkSessionConfig& c)
         {
             // Audio is switched off explicitly; the monitor row further down changes only the
             // mode, as ValidMonitor has audio off already.
             c.includeAudio = false;
             c.audioDeliveryMode = 2;
         },
         L"Selected device requires one mixed audio stream."},
        {"blank id", [](DeckLinkSessionConfig& c) { c.sessionId = L" "; }, L"DeckLink output selection is required."},
        {"blank device", [](DeckLinkSessionConfig& c) { c.deckLinkDeviceName = L"\u3000"; },
         L"DeckLink output device or port name is required."},
        {"one-space format code", [](DeckLinkSessionConfig& c) { c.deckLinkFormatCode = L" "; },
         L"DeckLink output format code is required."},
    };
    for (const DeckLinkCase& c : deckLinkCases)
    {
        DeckLinkSessionConfig config = ValidDeckLink();
        c.change(config);
        const OutputResult refused = coordinator.ConfigureDeckLinkSession(config);
        EXPECT_EQ(refused.code, OutputErrorCode::InvalidArgument) << c.name;
        EXPECT_EQ(refused.message, c.message) << c.name;
    }

    struct MonitorCase
    {
        const char* name;
        void (*change)(ExternalMonitorSessionConfig&);
        const wchar_t* message;
    };
    // Zero and oversized dimensions have texts of their own; a height of 16385 is refused, so the
    // limit lies at 16384 or lower.
    const MonitorCase monitorCases[] = {
        {"separate streams without audio", [](ExternalMonitorSessionConfig& c) { c.audioDeliveryMode = 2; },
         L"External monitor requires one mixed audio stream."},
        {"blank id", [](ExternalMonitorSessionConfig& c) { c.sessionId.clear(); },
         L"Monitor output selection is required."},
        {"zero width", [](ExternalMonitorSessionConfig& c) { c.width = 0; },
         L"External monitor output dimensions are required."},
        {"too tall", [](ExternalMonitorSessionConfig& c) { c.height = 16385; },
         L"External monitor output dimensions are too large."},
        {"audio without device",
         [](ExternalMonitorSessionConfig& c)
         {
             // ValidMonitor has audio off, so the row has to turn it on before the device matters.
             // A device id made of spaces counts as none.
             c.includeAudio = true;
             c.audioOutputDeviceId = L"  ";
         },
         L"External monitor output requires an audio output device when audio is enabled."},
    };
    for (const MonitorCase& c : monitorCases)
    {
        ExternalMonitorSessionConfig config = ValidMonitor();
        c.change(config);
        const OutputResult refused = coordinator.ConfigureExternalMonitorSession(config);
        EXPECT_EQ(refused.code, OutputErrorCode::InvalidArgument) << c.name;
        EXPECT_EQ(refused.message, c.message) << c.name;
    }
    // Covers both tables, as all rows of this test share one coordinator.
    EXPECT_TRUE(coordinator.Snapshot().empty()) << "no failed configuration is stored";
}

// A window takes its place from the configuration, so an id that matches no display is still
// accepted: the origin (40, 60) and the size 1280 by 720 arrive in the snapshot. Full screen takes
// its place from the display and fails when there is none.
TEST_F(SenderSessionConfiguration, AMonitorWindowIsPlacedByItsFieldsUnlessFullScreen)
{
    ExternalMonitorSessionConfig windowed = ValidMonitor();
    windowed.monitorId = L"display:987654";
    ASSERT_TRUE(coordinator.ConfigureExternalMonitorSession(windowed).Succeeded());
    const OutputSessionSnapshot stored = Stored(L"monitor1");
    EXPECT_EQ(stored.kind, OutputDestinationKind::ExternalMonitor);
    EXPECT_EQ(stored.monitorId, L"display:987654");
    EXPECT_EQ(stored.monitorName, L"Stage");
    EXPECT_EQ(stored.monitorX, 40);
    EXPECT_EQ(stored.monitorY, 60);
    EXPECT_EQ(stored.monitorWidth, 1280u);
    EXPECT_EQ(stored.monitorHeight, 720u);
    EXPECT_FALSE(stored.monitorFullscreen);

    // No display has that id: full screen has nothing to cover.
    ExternalMonitorSessionConfig fullscreen = windowed;
    // A different id, because the windowed session is already stored as monitor1 and would be
    // found by the last check.
    fullscreen.sessionId = L"monitor2";
    fullscreen.fullscreen = true;
    const OutputResult refused = coordinator.ConfigureExternalMonitorSession(fullscreen);
    EXPECT_EQ(refused.code, OutputErrorCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"Selected external monitor is unavailable.");
    EXPECT_TRUE(Stored(L"monitor2").sessionId.empty());
}

// Two sizes are kept apart here: the window covers the whole display while the picture keeps the
// configured size.
TEST_F(SenderSessionConfiguration, AFullScreenMonitorCoversItsDisplayAndKeepsThePictureSize)
{
    // Its own display number: a number picked here could be another program's.
    const Orvex::Tests::Output::MonitorXvfb server("2560x1440x24");
    // The fixture started its coordinator before this server existed, so displays have to be
    // looked up when a session is configured and not once at start.
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    // The id of the new server's display is not known beforehand, so the lookup is made with an
    // empty one and the id it finds goes into the configuration.
    const auto display = Orvex::Native::Media::Capture::CaptureCatalog::FindDisplayById(L"");
    ASSERT_TRUE(display);

    ExternalMonitorSessionConfig config = ValidMonitor();
    config.monitorId = display->id;
    // Smaller than the 2560 by 1440 screen: with equal sizes the checks could not show which pair
    // was stored where.
    config.width = 1920;
    config.height = 1080;
    config.fullscreen = true;
    ASSERT_TRUE(coordinator.ConfigureExternalMonitorSession(config).Succeeded());
    const OutputSessionSnapshot stored = Stored(L"monitor1");
    EXPECT_TRUE(stored.monitorFullscreen);
    // The origin (40, 60) from ValidMonitor does not count in full screen; the display's own
    // corner does.
    EXPECT_EQ(stored.monitorX, 0);
    EXPECT_EQ(stored.monitorY, 0);
    EXPECT_EQ(stored.monitorWidth, 2560u);
    EXPECT_EQ(stored.monitorHeight, 1440u);
    EXPECT_EQ(stored.width, 1920u);
    EXPECT_EQ(stored.height, 1080u);
}

} // namespace
