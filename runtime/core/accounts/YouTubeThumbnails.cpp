/*
 * Turns an image path into a checked block of bytes with a content type, and posts that block to
 * YouTube as a video's thumbnail. Preparation and upload are separate, so a bad file can be
 * refused before anything is sent. The text variant trims and converts the path, then hands over
 * to the path variant, which does the checks. Validation runs the same preparation and throws the
 * bytes away.
 */
#include "runtime/core/accounts/YouTubeThumbnails.h"

#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/core/accounts/DesktopOAuthRequests.h"
#include "runtime/core/accounts/YouTubeClientTransport.h"

#include <array>
#include <fstream>
#include <system_error>
#include <utility>

namespace Orvex::Native::Core::Security
{
namespace YouTube
{
namespace
{

// The limit itself is allowed: 2 * 1024 * 1024 = 2,097,152 bytes pass and 2,097,153 do not.
constexpr std::uintmax_t kMaxThumbnailBytes = 2097152;
constexpr std::uint32_t kUploadTimeoutMs = 60000;
constexpr std::array<unsigned char, 3> kJpegSignature{0xFF, 0xD8, 0xFF};
constexpr std::array<unsigned char, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The length test comes first so that a two-byte file is refused without reading past its end. The
// cast matters where char is signed: a byte of 0xFF would compare as -1 and never equal 255.
template <std::size_t N> bool StartsWith(const std::string& bytes, const std::array<unsigned char, N>& signature)
{
    if (bytes.size() < N)
    {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i)
    {
        if (static_cast<unsigned char>(bytes[i]) != signature[i])
        {
            return false;
        }
    }
    return true;
}

// clear() alone keeps the capacity, so shrink_to_fit asks for the image buffer, up to 2 MB, to be
// given back.
void Reset(ThumbnailUpload& upload)
{
    upload.bytes.clear();
    upload.bytes.shrink_to_fit();
    upload.contentType.clear();
}

// "PHOTO.JPG" gives ".jpg". If the conversion throws, the empty result matches no accepted
// extension, so the file is refused with the usual message.
std::wstring LoweredExtension(const std::filesystem::path& path)
{
    try
    {
        return Text::AsciiLowered(Paths::ToWideText(path.extension()));
    }
    catch (const std::exception&)
    {
        return {};
    }
}

} // namespace

// A moved-from std::string has unspecified contents, so exchange is used to leave the source truly
// empty, which means nothing to upload. Assignment works the same way and also keeps its value
// when an object is moved to itself.
ThumbnailUpload::ThumbnailUpload(ThumbnailUpload&& other) noexcept
    : bytes(std::exchange(other.bytes, {})), contentType(std::exchange(other.contentType, {}))
{
}

ThumbnailUpload& ThumbnailUpload::operator=(ThumbnailUpload&& other) noexcept
{
    bytes = std::exchange(other.bytes, {});
    contentType = std::exchange(other.contentType, {});
    return *this;
}

bool PrepareThumbnailUpload(const std::filesystem::path& path, ThumbnailUpload& upload, std::wstring& error)
{
    Reset(upload);
    if (path.empty())
    {
        return true;
    }
    std::error_code failure;
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, failure)) || failure)
    {
        Fail(L"The selected thumbnail is no longer available. Choose another image.", error);
        return false;
    }
    const std::wstring extension = LoweredExtension(path);
    const bool jpegName = extension == L".jpg" || extension == L".jpeg";
    const bool pngName = extension == L".png";
    if (!jpegName && !pngName)
    {
        Fail(L"Choose a JPEG or PNG thumbnail image.", error);
        return false;
    }
    // With an error code, file_size reports failure by returning the largest possible value, so
    // `failure` has to be tested before the limit or an unreadable file would be called too big.
    const std::uintmax_t size = std::filesystem::file_size(path, failure);
    if (failure || size == 0)
    {
        Fail(L"The selected thumbnail could not be read. Choose another image.", error);
        return false;
    }
    if (size > kMaxThumbnailBytes)
    {
        Fail(L"The selected thumbnail must be 2 MB or smaller.", error);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = L"Thumbnail image could not be read.";
        return false;
    }
    // One byte more than the size asks for, so a file that grew since is noticed.
    upload.bytes.resize(static_cast<std::size_t>(size) + 1);
    // Asking for one byte too many makes the stream hit the end in the normal case, so gcount() is
    // judged and not the stream state. For a size of 1000, 1000 bytes read is right, 1001 means
    // the file grew and 900 that it shrank.
    file.read(upload.bytes.data(), static_cast<std::streamsize>(upload.bytes.size()));
    upload.bytes.resize(static_cast<std::size_t>(file.gcount()));
    if (upload.bytes.size() != size)
    {
        Reset(upload);
        Fail(L"The selected thumbnail could not be read completely. Choose another image.", error);
        return false;
    }
    // Name and content must agree: PNG bytes in a file named .jpg match neither branch and fall
    // through to the error.
    if (jpegName && StartsWith(upload.bytes, kJpegSignature))
    {
        upload.contentType = L"image/jpeg";
        return true;
    }
    if (pngName && StartsWith(upload.bytes, kPngSignature))
    {
        upload.contentType = L"image/png";
        return true;
    }
    Reset(upload);
    Fail(L"The selected thumbnail is not a valid JPEG or PNG image.", error);
    return false;
}

// True means the thumbnail was applied or there was none to apply. The token is a copy, wiped on
// both routes.
bool UploadThumbnail(std::wstring accessToken, std::wstring_view videoId, const ThumbnailUpload& upload,
                     std::wstring& error)
{
    if (upload.bytes.empty())
    {
        SecureClear(accessToken);
        return true;
    }
    const std::wstring url = CurrentBroadcastServicesConfig().youTubeUploadBase + L"/thumbnails/set?videoId=" +
                             UrlEncode(videoId) + L"&uploadType=media";
    std::string response;
    std::uint32_t status = 0;
    const bool sent = SendJsonRequest(L"POST", url, upload.bytes, accessToken, response, status, error,
                                      upload.contentType, kUploadTimeoutMs, {});
    SecureClear(accessToken);
    bool applied = sent;
    if (sent && (status < 200 || status > 299))
    {
        error = SafeServiceError(response, L"The broadcast was saved, but its thumbnail could not be applied. Edit "
                                           L"the broadcast to try the thumbnail again.");
        applied = false;
    }
    // Wiped only now, because the error message above is drawn from the response.
    SecureClear(response);
    return applied;
}

// A conversion that throws becomes an ordinary error message. Text of only white space becomes an
// empty path, which succeeds with an empty upload.
bool PrepareThumbnailUploadFromText(std::wstring_view path, ThumbnailUpload& upload, std::wstring& error)
{
    Reset(upload);
    std::filesystem::path file;
    try
    {
        file = Paths::FromWideText(Text::TrimWideSpace(path));
    }
    catch (const std::exception&)
    {
        Fail(L"The selected thumbnail is no longer available. Choose another image.", error);
        return false;
    }
    return PrepareThumbnailUpload(file, upload, error);
}

} // namespace YouTube

// Reads the whole file, so it costs as much as a real preparation.
bool ValidateBroadcastThumbnailFile(const std::wstring& path, std::wstring& error)
{
    YouTube::ThumbnailUpload scratch;
    return YouTube::PrepareThumbnailUploadFromText(path, scratch, error);
}

} // namespace Orvex::Native::Core::Security
