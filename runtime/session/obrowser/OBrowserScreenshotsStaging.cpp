#include "runtime/session/obrowser/OBrowserScreenshotsStaging.h"

#include "browser-common/OBrowserText.h"
#include "foundation/platform/SecureRandom.h"
#include "foundation/text/Paths.h"

#include <array>
#include <cstdint>
#include <string>
#include <system_error>

namespace Orvex::Native::Runtime
{

namespace fs = std::filesystem;

fs::path BrowserImagesFolder()
{
    try
    {
        fs::path folder = Core::Paths::ResolveApplicationDataPath({L"Temp", L"BrowserImages"});
        std::error_code error;
        fs::create_directories(folder, error);
        return error ? fs::path{} : folder;
    }
    catch (...)
    {
        return {};
    }
}

fs::path ClaimDirectory(const fs::path& parent)
{
    constexpr char kHex[] = "0123456789abcdef";
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        std::array<std::uint8_t, 16> bytes{};
        if (!Platform::Foundation::FillSecureRandom(bytes).succeeded)
        {
            return {};
        }
        std::string name = ".orvex-image-";
        for (const std::uint8_t byte : bytes)
        {
            name.push_back(kHex[byte >> 4]);
            name.push_back(kHex[byte & 0x0F]);
        }
        const fs::path candidate = parent / name;
        std::error_code error;
        if (fs::create_directory(candidate, error))
        {
            return candidate;
        }
        if (error && error != std::errc::file_exists)
        {
            return {};
        }
    }
    return {};
}

std::string ScreenshotCommandText(const fs::path& path, const std::wstring& mode, bool stageTiles,
                                  const Core::Security::JsonValue& request)
{
    return "{\"path\":" + Core::OBrowser::Quote(Core::Paths::ToWideText(path)) +
           ",\"mode\":" + Core::OBrowser::Quote(mode) + ",\"stageTiles\":" + (stageTiles ? "true" : "false") +
           ",\"x\":" + std::to_string(Core::OBrowser::Integer(&request, "x", 0)) +
           ",\"y\":" + std::to_string(Core::OBrowser::Integer(&request, "y", 0)) +
           ",\"width\":" + std::to_string(Core::OBrowser::Integer(&request, "width", 10000)) +
           ",\"height\":" + std::to_string(Core::OBrowser::Integer(&request, "height", 10000)) + "}";
}

} // namespace Orvex::Native::Runtime
