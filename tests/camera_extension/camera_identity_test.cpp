/*
 * Checks the camera tables, the format rules and the message encoding in process, without a daemon
 * or PipeWire. Most tests walk a list of cases that pair an input with its expected result, and
 * each case stands by itself. The identity and format tests pin values that both ends of the
 * protocol rely on, such as ids, node names and the order of formats. The protocol test encodes
 * good messages, reads them back, then damages copies of the bytes. Only the service name test
 * touches state of the process, an environment variable, and it puts that back.
 */
#include "platform-linux/camera/VirtualCameraFormats.h"
#include "platform-linux/camera/VirtualCameraIdentity.h"
#include "platform-linux/camera/VirtualCameraProtocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace Orvex::Platform::Camera;

namespace
{

// Eight cameras with three ids each. An id is the common prefix of 32 characters and four more: a
// digit for the kind, two zeros and the slot. The sink of slot 3 ends in 2003.
TEST(VirtualCameraIdentity, TheTwentyFourIdsShareOnePrefixAndEndInTheirKindAndSlot)
{
    // The offsets below build on this length: 32 + 4 gives the 36 characters of a UUID in text
    // form.
    ASSERT_EQ(kIdentityPrefix.size(), 32u);
    for (std::size_t i = 0; i < kVirtualCameraCount; ++i)
    {
        const std::string slot = std::to_string(i + 1);
        const struct
        {
            std::string_view id;
            std::string ending;
        } rows[] = {
            {kDeviceUids[i], "000" + slot}, {kSourceStreamUids[i], "100" + slot}, {kSinkStreamUids[i], "200" + slot}};
        for (const auto& row : rows)
        {
            ASSERT_EQ(row.id.size(), 36u);
            EXPECT_EQ(row.id.substr(0, kIdentityPrefix.size()), kIdentityPrefix);
            EXPECT_EQ(row.id.substr(32), row.ending);
            // The dashes of the 8-4-4-4-12 grouping.
            for (std::size_t at : {8u, 13u, 18u, 23u})
            {
                EXPECT_EQ(row.id[at], '-') << row.id;
            }
            // Upper case only. Ids are compared as text elsewhere, where a lower case digit would
            // count as a difference.
            EXPECT_EQ(std::string(row.id).find_first_not_of("0123456789ABCDEF-"), std::string::npos) << row.id;
        }
    }
}

// Slots count from 1 and rows from 0. Slots outside 1 to 8 are clamped to the nearest end and not
// refused: -3 and 0 give row 0, and 9 gives row 7. The first camera has no number in its display
// name, but its node name does carry one.
TEST(VirtualCameraIdentity, SlotsMapToRowsNamesAndNodes)
{
    const struct
    {
        std::int64_t slot;
        std::size_t row;
        std::string_view name;
        std::string node;
    } cases[] = {{-3, 0, "Orvex Virtual Camera", "orvex-virtual-camera-1"},
                 {0, 0, "Orvex Virtual Camera", "orvex-virtual-camera-1"},
                 {1, 0, "Orvex Virtual Camera", "orvex-virtual-camera-1"},
                 {2, 1, "Orvex Virtual Camera 2", "orvex-virtual-camera-2"},
                 {8, 7, "Orvex Virtual Camera 8", "orvex-virtual-camera-8"},
                 {9, 7, "Orvex Virtual Camera 8", "orvex-virtual-camera-8"}};
    for (const auto& row : cases)
    {
        EXPECT_EQ(VirtualCameraRow(row.slot), row.row) << row.slot;
        EXPECT_EQ(kVirtualCameraNamesUtf8[VirtualCameraRow(row.slot)], row.name) << row.slot;
        EXPECT_EQ(VirtualCameraNodeName(row.slot), row.node) << row.slot;
    }
}

TEST(VirtualCameraIdentity, TheServiceNameIsPerUserAndTakesOnlyAWellFormedScope)
{
    const char* saved = std::getenv(kServiceScopeVariable);
    // Copied at once, because the calls to setenv and unsetenv below may invalidate the pointer
    // that getenv returned.
    const std::string previous = saved != nullptr ? saved : "";
    // The effective user id is part of the name, so each user has a service of their own.
    const std::wstring plain = L"org.orvex.native.ipc.camera-extension." + std::to_wstring(geteuid());
    const struct
    {
        // Null stands for an unset variable, which is another state than an empty one though both
        // give the plain name. A scope that is not accepted also falls back to the plain name: one
        // with a slash or a space, or the last one, which is 33 characters long.
        const char* scope;
        std::wstring expected;
    } cases[] = {{nullptr, plain},     {"", plain},           {"test-12-3", plain + L".test-12-3"},
                 {"../escape", plain}, {"with space", plain}, {"012345678901234567890123456789012", plain}};
    for (const auto& row : cases)
    {
        if (row.scope == nullptr)
        {
            ::unsetenv(kServiceScopeVariable);
        }
        else
        {
            ::setenv(kServiceScopeVariable, row.scope, 1);
        }
        EXPECT_EQ(VirtualCameraServiceName(), row.expected) << (row.scope ? row.scope : "(unset)");
    }
    // Later tests in this process must find the variable as it was, and unset is kept apart from
    // empty.
    if (saved != nullptr)
    {
        ::setenv(kServiceScopeVariable, previous.c_str(), 1);
    }
    else
    {
        ::unsetenv(kServiceScopeVariable);
    }
}

// The position in this table is what travels in requests and replies as the format index, so rows
// must not be moved.
TEST(VirtualCameraFormats, TheTableKeepsItsOrderAndSizesFindTheirIndex)
{
    ASSERT_EQ(kSupportedDimensions.size(), 14u);
    EXPECT_EQ(kSupportedDimensions[0].width, 1920);
    EXPECT_EQ(kSupportedDimensions[0].height, 1080);
    EXPECT_EQ(kSupportedDimensions[13].width, 1440);
    EXPECT_EQ(kSupportedDimensions[13].height, 1080);
    for (std::size_t i = 0; i < kSupportedDimensions.size(); ++i)
    {
        // Each size must lead back to its own row; a size listed twice would fail for one of the
        // two.
        EXPECT_EQ(FindSupportedFormatIndex(kSupportedDimensions[i].width, kSupportedDimensions[i].height),
                  static_cast<std::int32_t>(i));
    }
    // Width and height are not interchangeable: 1440 by 1080 is row 13, turned around it is not in
    // the table.
    EXPECT_EQ(FindSupportedFormatIndex(1080, 1440), -1);
    EXPECT_EQ(FindSupportedFormatIndex(0, 0), -1);
}

TEST(VirtualCameraFormats, StreamPropertiesAcceptOnlyTableIndicesAndDurationsWithinTheRange)
{
    // The values after the call are checked for refused rows as well, because a refusal must leave
    // the part it refused as it was. Accepted durations run from 1/120 to 1/1 second and need not
    // be whole rates, as 1001/30000 shows. A zero timescale or a negative value is refused.
    const struct
    {
        std::optional<std::int64_t> index;
        std::optional<CameraTime> duration;
        bool accepted;
        std::int32_t indexAfter;
        CameraTime durationAfter;
    } cases[] = {
        {13, std::nullopt, true, 13, kInitialFrameDuration},
        {0, std::nullopt, true, 0, kInitialFrameDuration},
        {14, std::nullopt, false, 5, kInitialFrameDuration},
        {-1, std::nullopt, false, 5, kInitialFrameDuration},
        {std::nullopt, CameraTime{1, 120}, true, 5, CameraTime{1, 120}},
        {std::nullopt, CameraTime{1, 1}, true, 5, CameraTime{1, 1}},
        {std::nullopt, CameraTime{1001, 30000}, true, 5, CameraTime{1001, 30000}},
        {std::nullopt, CameraTime{1, 240}, false, 5, kInitialFrameDuration},
        {std::nullopt, CameraTime{2, 1}, false, 5, kInitialFrameDuration},
        {std::nullopt, CameraTime{1, 0}, false, 5, kInitialFrameDuration},
        {std::nullopt, CameraTime{-1, 30}, false, 5, kInitialFrameDuration},
        // The index is applied before the duration is refused.
        {7, CameraTime{1, 240}, false, 7, kInitialFrameDuration},
        {std::nullopt, std::nullopt, true, 5, kInitialFrameDuration},
    };
    for (const auto& row : cases)
    {
        StreamFormatChoice choice;
        // None of the rows asks for 5, so finding it afterwards proves that the index was left
        // alone.
        choice.activeFormatIndex = 5;
        // The 99 and the 0 only fill in for absent values in the failure message.
        EXPECT_EQ(ApplyStreamProperties(choice, row.index, row.duration), row.accepted)
            << row.index.value_or(99) << " " << (row.duration ? row.duration->value : 0);
        EXPECT_EQ(choice.activeFormatIndex, row.indexAfter);
        EXPECT_EQ(choice.frameDuration.value, row.durationAfter.value);
        EXPECT_EQ(choice.frameDuration.timescale, row.durationAfter.timescale);
    }
}

// 1/30 second is 33333333.3 ns and goes down, 2/3 is 666666666.7 and goes up. Negative values
// mirror the positive ones. A zero timescale gives 0 instead of a division by zero.
TEST(VirtualCameraFormats, DurationsRoundHalfAwayFromZeroToNanoseconds)
{
    EXPECT_EQ((CameraTime{1, 30}).Nanoseconds(), 33333333);
    EXPECT_EQ((CameraTime{2, 3}).Nanoseconds(), 666666667);
    EXPECT_EQ((CameraTime{-2, 3}).Nanoseconds(), -666666667);
    EXPECT_EQ((CameraTime{1001, 30000}).Nanoseconds(), 33366667);
    EXPECT_EQ((CameraTime{5, 0}).Nanoseconds(), 0);
}

TEST(VirtualCameraProtocol, MessagesSurviveTheWireAndMalformedOnesAreRefused)
{
    CameraRequest request;
    request.type = CameraMessageType::SetStreamProperties;
    request.slot = 3;
    request.stream = CameraStreamKind::Sink;
    // Neither this index nor the duration below would be accepted for a stream, yet both must
    // arrive unchanged: the encoding carries values and leaves the judgement to
    // ApplyStreamProperties.
    request.activeFormatIndex = -1;
    request.frameDuration = CameraTime{1, 240};
    auto bytes = EncodeCameraRequest(request);
    CameraRequest decoded;
    // The fields are only worth comparing once decoding succeeded.
    ASSERT_TRUE(DecodeCameraRequest(bytes, decoded));
    EXPECT_EQ(decoded.type, request.type);
    EXPECT_EQ(decoded.slot, 3u);
    EXPECT_EQ(decoded.stream, CameraStreamKind::Sink);
    EXPECT_EQ(decoded.activeFormatIndex, -1);
    ASSERT_TRUE(decoded.frameDuration);
    EXPECT_EQ(decoded.frameDuration->timescale, 240);

    CameraReply reply;
    reply.request = CameraMessageType::ListDevices;
    // The reply fills its code, text, device list and properties together, so a part written or
    // read at the wrong place disturbs those after it.
    reply.code = kCameraReplyInvalidFormat;
    reply.text = std::string(kInvalidFormatErrorText);
    reply.devices.push_back({"uid", "Orvex Virtual Camera", "out", "sink"});
    reply.properties.activeFormatIndex = 13;
    reply.properties.consumerAttached = true;
    const auto replyBytes = EncodeCameraReply(reply);
    CameraReply back;
    ASSERT_TRUE(DecodeCameraReply(replyBytes, back));
    EXPECT_EQ(back.code, kCameraReplyInvalidFormat);
    EXPECT_EQ(back.text, kInvalidFormatErrorText);
    ASSERT_EQ(back.devices.size(), 1u);
    EXPECT_EQ(back.devices[0].name, "Orvex Virtual Camera");
    EXPECT_EQ(back.devices[0].sinkStreamId, "sink");
    EXPECT_EQ(back.properties.activeFormatIndex, 13);
    EXPECT_TRUE(back.properties.consumerAttached);

    CameraFrame frame{2, 77, true, 9, 11, 123456789, 16666667};
    const auto frameBytes = EncodeCameraFrame(frame);
    CameraFrame frameBack;
    ASSERT_TRUE(DecodeCameraFrame(frameBytes, frameBack));
    EXPECT_EQ(frameBack.surfaceId, 77u);
    EXPECT_TRUE(frameBack.carriesDescriptor);
    EXPECT_EQ(frameBack.publicationValue, 11u);
    EXPECT_EQ(frameBack.presentationNanoseconds, 123456789);

    // Cut short, with bytes left over, or of another type: refused.
    auto shortRequest = bytes;
    shortRequest.pop_back();
    auto longRequest = bytes;
    longRequest.push_back(0);
    auto unknownType = bytes;
    // The type stands in the first byte.
    unknownType[0] = 0x77;
    auto badStream = bytes;
    // The stream kind stands at byte 8, and 2 is not one of its values.
    badStream[8] = 2;
    // The last entry is a sound message of another type, so a decoder has to look at the type and
    // not only at the length.
    for (const auto& malformed : {shortRequest, longRequest, unknownType, badStream, frameBytes})
    {
        EXPECT_FALSE(DecodeCameraRequest(malformed, decoded));
    }
    auto shortFrame = frameBytes;
    shortFrame.resize(10);
    EXPECT_FALSE(DecodeCameraFrame(shortFrame, frameBack));
    // The same check the other way round: a sound request is not a frame.
    EXPECT_FALSE(DecodeCameraFrame(bytes, frameBack));
    auto lyingText = replyBytes;
    lyingText[12] = 0xFF; // the text length now points past the end
    EXPECT_FALSE(DecodeCameraReply(lyingText, back));
}

} // namespace
