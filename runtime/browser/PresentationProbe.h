#pragma once

#include "runtime/browser/BrowserResult.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// The check of a presentation (PPTX) file and the facts it reads: slide size and count.
namespace Orvex::Native::Browser
{

struct PresentationInfo
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 1 to 1000 after a successful probe.
    std::uint32_t slideCount = 0;
};

// Success with `info` filled, or the presentation failure (code 1, key
// "presentation.load.failed.PresentationDocument.Failure") with `info` all zero: for
// another extension than ".pptx" (in any letter case), a file of 0 bytes or above
// 128 MiB, a package that is no ZIP or breaks its limits (10,000 entries, 64 MiB an
// entry, 256 MiB in all, encrypted entries, unsafe or repeated names), and slides that
// are missing, external or outside 1..1000. Never throws; no shared state.
BrowserResult ProbePresentation(const std::filesystem::path& path, PresentationInfo& info);

// The steps of the probe for the page generation, which reads the file again: both
// throw on every failed check (the texts are internal).
inline constexpr std::uint64_t kPresentationFileLimit = 134'217'728;
std::vector<char> ReadPresentationFile(const std::filesystem::path& path, std::uint64_t limit);
void InspectPresentationPackage(std::vector<char>& bytes, PresentationInfo& info);

// The one failure every presentation check reports.
BrowserResult PresentationFailure();

} // namespace Orvex::Native::Browser
