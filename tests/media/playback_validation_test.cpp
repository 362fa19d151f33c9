/*
 * Checks which playback settings the video, audio and dynamic media validators accept, and which
 * message, code and key they give on refusal. Nearly every check is a row in a table: a function
 * spoils one thing in otherwise acceptable settings, and Expect compares the result with the row's
 * message. The fixture supplies a file and a folder on disk, because the file checks look at the
 * real file system. The audio and dynamic validators lean on the video file checks, so a change to
 * those shows up in several tables. Message texts are compared in full.
 */
#include "runtime/media/sources/playback/PlaybackSourceTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <unistd.h>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;

// Each comparison with NaN is false, so a range check written as "below 1 or above 200" would let
// it through. The NaN rows guard against that.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Converts character by character, which is right for ASCII only. It serves just to print an
// unexpected message when a test fails.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// A real media file and a folder, in a folder of this test's own.
class PlaybackValidation : public ::testing::Test
{
protected:
    // The process id and test name keep tests that run in parallel out of each other's folders.
    // Removing the folder first clears what a crashed run with the same id may have left. The file
    // holds plain text on purpose: the validators accept it, which shows that they do not look at
    // the content.
    void SetUp() override
    {
        folder_ =
            std::filesystem::temp_directory_path() / ("orvex-playback-validation-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "folder");
        std::ofstream(folder_ / "clip.mp4") << "not really media";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Sets only the path and leaves the rest at its defaults, so a refusal can come only from what
    // the case changes.
    FilePlaybackSourceSettings Valid() const
    {
        FilePlaybackSourceSettings settings;
        settings.filePath = (folder_ / "clip.mp4").wstring();
        return settings;
    }

    std::filesystem::path folder_;
};

// One row of a table: how to spoil the settings, and the exact message that must follow.
struct Case
{
    const char* name;
    std::function<void(FilePlaybackSourceSettings&)> spoil;
    // Null: accepted.
    const wchar_t* message;
};

// The expected message is compared by content, not by pointer, since the result holds a wide
// string. When a case should pass, the refusal text is printed to show which check got in the way.
void Expect(const MediaResult& result, const Case& c)
{
    if (c.message == nullptr)
    {
        EXPECT_TRUE(result.Succeeded()) << Narrow(result.message);
    }
    else
    {
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(result.message, c.message);
    }
}

// Sets flags and values separately, so a case can build pairs that make no sense, such as a
// mark-in without a mark-out.
void Marks(FilePlaybackSourceSettings& s, bool hasIn, double in, bool hasOut, double out)
{
    s.hasMarkIn = hasIn;
    s.markInSeconds = in;
    s.hasMarkOut = hasOut;
    s.markOutSeconds = out;
}

// Limits are tested on both sides: 1 and 200 pass, 0.999 and 200.001 do not. Marks must both be
// present, start at 0 or later and have the out mark after the in mark, so 10 to 10 is refused.
// Names such as Asset or Partial are case-sensitive.
TEST_F(PlaybackValidation, FileChecksRunInOrderAndNameTheFirstProblem)
{
    // These paths are captured by reference in the rows below, so they must live as long as the
    // table.
    const std::filesystem::path folder = folder_ / "folder";
    const std::filesystem::path missing = folder_ / "missing.mp4";
    const std::vector<Case> cases = {
        {"defaults with a file", [](auto&) {}, nullptr},
        {"network input", [](auto& s) { s.isLocalFile = false; },
         L"Video Source accepts local media only. Choose the dedicated network input source for the stream protocol."},
        {"no path", [](auto& s) { s.filePath.clear(); }, L"Video source requires a local media file path."},
        {"missing file", [&](auto& s) { s.filePath = missing.wstring(); }, L"Video source media file was not found."},
        {"a folder", [&](auto& s) { s.filePath = folder.wstring(); }, L"Video source path is not a file."},
        {"speed 1", [](auto& s) { s.speedPercent = 1; }, nullptr},
        {"speed 200", [](auto& s) { s.speedPercent = 200; }, nullptr},
        {"speed 0.999", [](auto& s) { s.speedPercent = 0.999; },
         L"Video source playback speed is outside the 1-200 percent range."},
        {"speed 200.001", [](auto& s) { s.speedPercent = 200.001; },
         L"Video source playback speed is outside the 1-200 percent range."},
        {"speed infinite", [](auto& s) { s.speedPercent = kInfinity; },
         L"Video source playback speed is outside the 1-200 percent range."},
        {"speed NaN", [](auto& s) { s.speedPercent = kNaN; },
         L"Video source playback speed is outside the 1-200 percent range."},
        {"use as Asset", [](auto& s) { s.useAs = L"Asset"; }, nullptr},
        {"use as lower case", [](auto& s) { s.useAs = L"content"; }, L"Video source use-as setting is not recognized."},
        {"range Partial", [](auto& s) { s.yuvColorRange = L"Partial"; }, nullptr},
        {"range lower case", [](auto& s) { s.yuvColorRange = L"full"; },
         L"Video source YUV color-range override is not recognized."},
        {"blank input format", [](auto& s) { s.inputFormat = L"  \t"; }, nullptr},
        {"input format", [](auto& s) { s.inputFormat = L"mpegts"; },
         L"Video source manual input format is available only for network inputs."},
        {"option text", [](auto& s) { s.ffmpegOptions = L"-i x"; },
         L"Video source advanced input option is reserved and cannot be set here."},
        {"good option text", [](auto& s) { s.ffmpegOptions = L"-probesize 32"; }, nullptr},
        {"marks 0 to 10", [](auto& s) { Marks(s, true, 0, true, 10); }, nullptr},
        {"marks 10 to 10", [](auto& s) { Marks(s, true, 10, true, 10); },
         L"Video source mark-in/out values are invalid."},
        {"marks -1 to 5", [](auto& s) { Marks(s, true, -1, true, 5); },
         L"Video source mark-in/out values are invalid."},
        {"mark-in alone", [](auto& s) { Marks(s, true, 5, false, 0); },
         L"Video source mark-in/out values are invalid."},
        {"mark NaN", [](auto& s) { Marks(s, true, kNaN, true, 5); }, L"Video source mark-in/out values are invalid."},
        {"marked area with marks",
         [](auto& s)
         {
             // The marks must be set as well as the flag: the next row sets the flag alone and is
             // refused.
             Marks(s, true, 1, true, 2);
             s.isPlayOnlyMarkedArea = true;
         },
         nullptr},
        {"marked area without marks", [](auto& s) { s.isPlayOnlyMarkedArea = true; },
         L"Video source play-only-marked-area requires valid mark-in and mark-out values."},
        {"first failure wins",
         [](auto& s)
         {
             // Both values are wrong, but only the speed is reported, because it is checked before
             // use-as. Swapping the two checks would change the message users see.
             s.speedPercent = 0;
             s.useAs = L"x";
         },
         L"Video source playback speed is outside the 1-200 percent range."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh settings, so what one row spoils cannot leak into the next.
        FilePlaybackSourceSettings settings = Valid();
        c.spoil(settings);
        Expect(ValidateFilePlaybackSourceSettings(settings), c);
    }
}

// The code tells a wrong kind of path from an absent one: a folder gives InvalidArgument, a
// missing file NotFound. Callers can act on that without reading the text.
TEST_F(PlaybackValidation, FileFailuresCarryTheirCodesAndKeys)
{
    FilePlaybackSourceSettings settings = Valid();
    settings.filePath = (folder_ / "folder").wstring();
    const MediaResult folder = ValidateFilePlaybackSourceSettings(settings);
    EXPECT_EQ(folder.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(folder.messageKey, L"native.98561dfeed07bbb5");

    // Here the parent folder is missing too, and the answer is still NotFound rather than some
    // general file-system error.
    settings.filePath = (folder_ / "nothing" / "here.mp4").wstring();
    const MediaResult missing = ValidateFilePlaybackSourceSettings(settings);
    EXPECT_EQ(missing.code, MediaErrorCode::NotFound);
    EXPECT_EQ(missing.messageKey, L"native.75ffe5daa17e0417");

    // A link is followed to what it names.
    std::filesystem::create_symlink(folder_ / "clip.mp4", folder_ / "link.mp4");
    settings.filePath = (folder_ / "link.mp4").wstring();
    EXPECT_TRUE(ValidateFilePlaybackSourceSettings(settings).Succeeded());
    // The link itself exists but its target does not, so it counts as a missing file.
    std::filesystem::create_symlink(folder_ / "gone.mp4", folder_ / "dangling.mp4");
    settings.filePath = (folder_ / "dangling.mp4").wstring();
    EXPECT_EQ(ValidateFilePlaybackSourceSettings(settings).code, MediaErrorCode::NotFound);
}

// Controls that only make sense for pictures are refused even when their values would suit video,
// such as marks from 0 to 10 or the range Full. What remains goes to the file checks, whose
// messages are changed to speak of an audio source.
TEST_F(PlaybackValidation, AudioChecksRefuseVideoControlsThenRewordTheFileChecks)
{
    const std::filesystem::path missing = folder_ / "missing.wav";
    const std::vector<Case> cases = {
        {"defaults with a file", [](auto&) {}, nullptr},
        {"speed", [](auto& s) { s.speedPercent = 201; },
         L"Audio source playback speed is outside the 1-200 percent range."},
        {"reverse", [](auto& s) { s.playReverse = true; }, L"Audio source reverse playback is not supported."},
        {"flip", [](auto& s) { s.flipVertically = true; },
         L"Audio source playback does not support video flip controls."},
        {"alpha", [](auto& s) { s.applyAlphaInLinearSpace = true; },
         L"Audio source playback does not support video alpha controls."},
        {"range Full", [](auto& s) { s.yuvColorRange = L"Full"; },
         L"Audio source playback does not support video color-range controls."},
        {"marks", [](auto& s) { Marks(s, true, 0, true, 10); },
         L"Audio source playback does not support mark-in/out controls."},
        {"missing file", [&](auto& s) { s.filePath = missing.wstring(); }, L"Audio source media file was not found."},
        {"use as", [](auto& s) { s.useAs = L"x"; }, L"Audio source use-as setting is not recognized."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FilePlaybackSourceSettings settings = Valid();
        c.spoil(settings);
        Expect(ValidateAudioPlaybackSourceSettings(settings), c);
    }
    // Rewording touches the text alone. The code and the key stay those of the video check, so the
    // key here equals the one for a missing video file.
    FilePlaybackSourceSettings settings = Valid();
    settings.filePath = missing.wstring();
    const MediaResult result = ValidateAudioPlaybackSourceSettings(settings);
    EXPECT_EQ(result.code, MediaErrorCode::NotFound);
    EXPECT_EQ(result.messageKey, L"native.75ffe5daa17e0417");
    // Only the exact prefix is reworded.
    EXPECT_EQ(RewordAudioSourceValidation(MakeMediaResult(MediaErrorCode::InvalidArgument, L"Video Source x")).message,
              L"Video Source x");
}

// Settings with neither a path nor a network input mean that the content arrives at run time, and
// the dynamic rules apply. Giving a path or switching isLocalFile off hands the settings to the
// file checks, as the last two rows show by their messages.
TEST_F(PlaybackValidation, DynamicMediaChecksRuntimeContentOrFallsBackToTheFileChecks)
{
    // The table holds plain pointers, so this text has to end with a null character for the
    // comparison to work.
    const wchar_t* kGeneric = GenericMediaFailureMessage.data();
    // The option text is the odd one out: its message begins with "Video source" even for dynamic
    // media, because it is not reworded.
    const std::vector<Case> runtimeCases = {
        {"runtime content defaults", [](auto&) {}, nullptr},
        {"use as Asset", [](auto& s) { s.useAs = L"Asset"; }, L"Dynamic Video source use-as setting must be Content."},
        // Both plain texts name the runtime, so the media rule puts its generic sentence in.
        {"static URL", [](auto& s) { s.networkInputUrl = L"http://host/a"; }, kGeneric},
        {"speed", [](auto& s) { s.speedPercent = 0; },
         L"Dynamic Video source playback speed is outside the 1-200 percent range."},
        {"range", [](auto& s) { s.yuvColorRange = L"Limited"; },
         L"Dynamic Video source YUV color-range override is not recognized."},
        {"input format", [](auto& s) { s.inputFormat = L"mp4"; }, kGeneric},
        {"option text", [](auto& s) { s.ffmpegOptions = L"x 1"; },
         L"Video source advanced input options must use single-dash option/value pairs."},
        {"marks", [](auto& s) { Marks(s, true, 3, true, 1); }, L"Dynamic Video source mark-in/out values are invalid."},
        {"marked area", [](auto& s) { s.isPlayOnlyMarkedArea = true; },
         L"Dynamic Video source play-only-marked-area requires valid mark-in and mark-out values."},
        {"no transition",
         [](auto& s)
         {
             // Text and flag are cleared together, which is the state ParseSettings produces for a
             // blank transition.
             s.contentTransition.clear();
             s.hasContentTransition = false;
         },
         L"Dynamic Video source content transition is not selected."},
        {"fixed media uses the file checks", [](auto& s) { s.filePath = L"/nonexistent/orvex/clip.mp4"; },
         L"Video source media file was not found."},
        {"network input uses the file checks", [](auto& s) { s.isLocalFile = false; },
         L"Video Source accepts local media only. Choose the dedicated network input source for the stream protocol."},
    };
    for (const Case& c : runtimeCases)
    {
        SCOPED_TRACE(c.name);
        // Built from plain defaults instead of Valid(), since a file path would lead to the file
        // checks and skip the dynamic rules.
        FilePlaybackSourceSettings settings;
        c.spoil(settings);
        Expect(ValidateDynamicMediaPlaybackSourceSettings(settings), c);
    }
    // When the generic sentence replaces the text, its own key must come with it, so that the two
    // keep saying the same thing.
    FilePlaybackSourceSettings settings;
    settings.networkInputUrl = L"http://host/a";
    EXPECT_EQ(ValidateDynamicMediaPlaybackSourceSettings(settings).messageKey, GenericMediaFailureKey);
}

} // namespace
