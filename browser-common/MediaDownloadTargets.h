#pragma once

#include "browser-common/ContentImportKind.h"

#include <string>
#include <string_view>

// Which route a media download takes, decided from addresses alone: a direct media
// file is fetched as it is, while a video page of the video service or a status page
// of the social service goes to the outside video extractor with its canonical address.
namespace Orvex::Native::Core::OBrowser
{

bool IsYouTubeMediaOrigin(std::wstring_view address);
// "https://www.youtube.com/watch?v=" and the 11-character id, or empty.
std::wstring CanonicalYouTubeVideoUrl(std::wstring_view address);
// The address to hand to the video extractor for a target chosen on a page, or empty.
std::wstring ResolveVideoDownloadTarget(std::wstring_view pageAddress, std::wstring_view targetAddress);
// Video or Audio by the file extension of the path; 0 for anything else.
ContentImportKind DirectMediaKind(std::wstring_view address);
// False for video service media and stream playlists, which never go as plain files.
bool CanDownloadBrowserMedia(std::wstring_view pageAddress, std::wstring_view mediaAddress);

} // namespace Orvex::Native::Core::OBrowser
