#pragma once

#include "runtime/browser/BrowserResult.h"
#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/browser/PresentationProbe.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <filesystem>

// The page of one presentation source: the slide renderer script and the whole PPTX
// file (as Base64) in one self-contained HTML file under the application data root's
// "Cache/Presentation", shown at the slide the address fragment names.
namespace Orvex::Native::Browser
{

class PresentationDocument
{
public:
    // An empty root means the runtime payload root, which holds "Presentation/presentation.js".
    explicit PresentationDocument(std::filesystem::path payloadRoot = {});
    PresentationDocument(const PresentationDocument&) = delete;
    PresentationDocument& operator=(const PresentationDocument&) = delete;
    // Deletes the page.
    ~PresentationDocument();

    // Reads "filePath" and "slideIndex"; writes a new page only when the file or its
    // last-write time changed. On success `browser` is overwritten completely with the
    // page's settings. A missing file, a renderer script that cannot be read or a cache
    // folder that cannot be made throw; every other failure is the presentation failure
    // and keeps the previous page.
    BrowserResult Configure(const Runtime::Providers::SourceProviderSettings& settings, BrowserSourceSettings& browser);

    const std::filesystem::path& PagePath() const noexcept { return pagePath_; }
    const PresentationInfo& Info() const noexcept { return info_; }

private:
    std::filesystem::path pagePath_;
    std::filesystem::path sourcePath_;
    std::filesystem::path payloadRoot_;
    std::filesystem::file_time_type sourceWriteTime_{};
    PresentationInfo info_;
};

// "file://" and the percent-encoded UTF-8 path ("file:///" when it does not begin
// with "/"), then "#" and the slide number.
std::wstring PresentationPageAddress(const std::filesystem::path& pagePath, std::int64_t slideIndex);

// The presentation settings: the text of the last "filePath" and the integer of the
// last "slideIndex" (1 when there is none).
std::filesystem::path PresentationFilePathSetting(const Runtime::Providers::SourceProviderSettings& settings);
std::int64_t PresentationSlideIndexSetting(const Runtime::Providers::SourceProviderSettings& settings);

Runtime::Providers::SourceProviderCatalogEntry BuildPresentationProviderCatalogEntry();

} // namespace Orvex::Native::Browser
