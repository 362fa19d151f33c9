/*
 * Checks that a path names a regular file, opens it and copies the numbers from its header into a
 * probe; the wide-text entry converts its path first and then goes through the same check.
 */
#include "runtime/media/sources/ImageMetadataProbe.h"

#include "foundation/image/ImageHeaderProbe.h"
#include "foundation/text/Paths.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Media::Sources
{

MediaResult ProbeImageMetadataFile(const std::filesystem::path& path, ImageSourceFileProbe& probe)
{
    probe = {};
    std::error_code error;
    // A directory resolves without an error, so it is reported as NotFound with native code 0; a
    // failing status call passes its own code on.
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, error)) || error)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::NotFound, L"native.ImageMetadataProbe.eef0f65d652f",
                                        path.wstring(), static_cast<std::uint32_t>(error.value()));
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, L"native.8f710a6740dc525a", path.wstring());
    }
    Core::Image::ImageHeaderInfo header;
    std::wstring reason;
    if (!Core::Image::ProbeImageHeader(stream, path, header, reason))
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, reason, path.wstring());
    }
    // Copied only after the header was accepted, so each failure above leaves the probe at the
    // zeros set on entry.
    probe.width = header.width;
    probe.height = header.height;
    probe.frameCount = header.frameCount;
    probe.loopCount = header.loopCount;
    probe.decodedBytes = header.decodedBytes;
    probe.animated = header.animated;
    return OkMediaResult();
}

MediaResult ProbeImageSourceFile(const std::wstring& path, ImageSourceFileProbe& probe)
{
    probe = {};
    std::filesystem::path converted;
    try
    {
        // Only a conversion failure becomes a result; other exceptions leave the function.
        converted = Core::Paths::FromWideText(path);
    }
    catch (const std::invalid_argument&)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::NotFound, L"native.ImageMetadataProbe.eef0f65d652f");
    }
    return ProbeImageMetadataFile(converted, probe);
}

} // namespace Orvex::Native::Media::Sources
