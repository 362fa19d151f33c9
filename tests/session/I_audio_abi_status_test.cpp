// An audio failure at the exported boundary: which codes are the caller's and which
// are failures, and what the status carries.

#include "runtime/abi/AudioExports.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Audio = Orvex::Native::Audio;

// A null data pointer is read as an empty string, since building a u16string from null is not
// allowed. The length is passed explicitly, so no terminator is relied on.
std::u16string Text(const OrvexRuntimeOwnedString& value)
{
    return value.data == nullptr ? std::u16string() : std::u16string(value.data, value.length);
}

TEST(AudioControlAbiStatus, ArgumentAndFormatFailuresAreTheCallersAndEveryOtherFailureFailed)
{
    struct Case
    {
        Audio::AudioErrorCode code;
        std::uint32_t status;
    };
    // Two rows expect the invalid-argument status and the other four expect failed, so a code
    // moved from one group to the other breaks its own row.
    const Case cases[] = {
        {Audio::AudioErrorCode::InvalidArgument, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {Audio::AudioErrorCode::UnsupportedFormat, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {Audio::AudioErrorCode::InvalidState, ORVEX_RUNTIME_STATUS_FAILED},
        {Audio::AudioErrorCode::InternalFailure, ORVEX_RUNTIME_STATUS_FAILED},
        {Audio::AudioErrorCode::QueueFull, ORVEX_RUNTIME_STATUS_FAILED},
        {Audio::AudioErrorCode::Unavailable, ORVEX_RUNTIME_STATUS_FAILED},
    };
    for (const Case& item : cases)
    {
        // The enum's number is put in the trace, so a failed check names the row it came from.
        SCOPED_TRACE(static_cast<std::uint32_t>(item.code));
        const Audio::AudioException failure("VST3 editor failed in the native VST3 bridge.", item.code, 6);
        OrvexRuntimeStatus status = AudioAbiExceptionToRuntimeStatus(failure, L"Audio plug-in editor failed.");
        EXPECT_EQ(status.code, item.status);
        // The message is the text passed beside the exception, not the exception's own "VST3
        // editor failed" wording.
        EXPECT_EQ(Text(status.message), u"Audio plug-in editor failed.");
        EXPECT_EQ(status.severity, ORVEX_RUNTIME_SEVERITY_ERROR);
        EXPECT_EQ(status.recoverability, ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION);
        // Disposal comes last because the message is still read above.
        DisposeRuntimeStatus(status);
    }
}

} // namespace
