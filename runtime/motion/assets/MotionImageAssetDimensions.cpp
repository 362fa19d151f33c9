/*
 * Finds the pixel size of an image a template refers to. A package reference is first resolved to
 * a file on disk, any other reference must already be an absolute path, and both then go through
 * the same file check and header probe. Every failure is built afresh, so it carries a size of 0
 * by 0.
 */
#include "runtime/motion/assets/MotionImageAssetDimensions.h"

#include "runtime/motion/assets/MotionGpuImageAssets.h"
#include "runtime/motion/assets/MotionSourceAssets.h"

#include <system_error>

namespace Orvex::Native::Motion::Sources
{
namespace
{

bool ReadImageDimensionsFromFile(const std::filesystem::path& path, const MotionImageHeaderProbe& probe,
                                 std::uint32_t& width, std::uint32_t& height, std::wstring& error)
{
    width = 0;
    height = 0;
    std::error_code ec;
    if (path.empty() || !path.is_absolute() || !std::filesystem::is_regular_file(path, ec))
    {
        error = L"Motion template image asset could not be read.";
        return false;
    }
    std::uint32_t probedWidth = 0;
    std::uint32_t probedHeight = 0;
    // Probing into locals keeps a refused size out of the caller's values: 8192 passes, 0 and 8193
    // fail. An empty probe function is caught here too, as calling it would throw.
    if (!probe || !probe(path, probedWidth, probedHeight) || probedWidth < 1 || probedWidth > 8192 ||
        probedHeight < 1 || probedHeight > 8192)
    {
        error = L"Motion template image dimensions are invalid.";
        return false;
    }
    width = probedWidth;
    height = probedHeight;
    return true;
}

MotionImageAssetDimensionsResult Failure(std::wstring_view key, std::wstring diagnostic)
{
    MotionImageAssetDimensionsResult result;
    result.Result = MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
    result.Diagnostic = std::move(diagnostic);
    return result;
}

} // namespace

MotionImageAssetDimensionsResult ResolveMotionImageAssetDimensions(const MotionTemplateDocumentSnapshot& document,
                                                                   std::wstring_view reference,
                                                                   const MotionImageHeaderProbe& probe)
{
    const std::wstring normalized = NormalizeAssetReference(reference);
    if (normalized.empty())
        return Failure(L"native.e2e298267c0a6ae8", {});
    MotionImageAssetDimensionsResult result;
    std::wstring error;
    if (IsPackageAssetReference(normalized))
    {
        // This comes before the resolver, so a document without a package path fails here even if
        // it carries a prepared table.
        if (document.PackagePath.empty())
            return Failure(L"native.b0fffd6350b37aa7", normalized);
        // The resolver's own error text is dropped; the diagnostic names the normalized reference
        // instead.
        const std::wstring file = ResolveMotionDesignerGpuImageAssetPath(document, normalized, error);
        if (file.empty())
            return Failure(L"native.d0e1079b99a3b29f", normalized);
        if (!ReadImageDimensionsFromFile(file, probe, result.Width, result.Height, error))
            return Failure(L"native.1f4fc4e8cc851eac", error);
        return result;
    }
    const std::filesystem::path file{std::wstring(reference)};
    // A relative path is refused rather than resolved against the process's working directory.
    if (!file.is_absolute())
        return Failure(L"native.9d50bc6031018e66", std::wstring(reference));
    if (!ReadImageDimensionsFromFile(file, probe, result.Width, result.Height, error))
        return Failure(L"native.4eb86c63d7b5745b", error);
    return result;
}

} // namespace Orvex::Native::Motion::Sources
