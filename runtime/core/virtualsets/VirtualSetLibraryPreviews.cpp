/*
 * Loads and stores one image file per set, at the path LibraryPreviewFile gives. Both functions do
 * their file work in a lambda under RunSetOperation and take an empty path to mean a set without a
 * preview, which counts as success.
 */
#include "foundation/io/AtomicFileOutput.h"
#include "runtime/core/virtualsets/InvalidSet.h"
#include "runtime/core/virtualsets/VirtualSetFiles.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"

#include <system_error>

namespace Orvex::Native::Core::VirtualSets
{

CoreResult ReadLibraryPreview(const Set& set, std::vector<std::byte>& image)
{
    // Cleared before anything can fail, so an image from an earlier call never survives into this
    // result.
    image.clear();
    return RunSetOperation(
        [&]
        {
            const std::filesystem::path path = LibraryPreviewFile(set);
            std::error_code error;
            // symlink_status does not follow links, so a symbolic link here counts as no preview,
            // just as a missing file does.
            if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
            {
                return CoreOk();
            }
            image = ReadFile(path, kPreviewReadLimit);
            return CoreOk();
        });
}

CoreResult SaveLibraryPreview(const Set& set, const std::vector<std::byte>& image)
{
    return RunSetOperation(
        [&]
        {
            const std::filesystem::path path = LibraryPreviewFile(set);
            if (path.empty())
            {
                return CoreOk();
            }
            std::filesystem::create_directories(path.parent_path());
            Paths::AtomicFileOutput output;
            if (CoreResult opened = output.Open(path); opened.Failed())
            {
                return opened;
            }
            output.stream.write(reinterpret_cast<const char*>(image.data()),
                                static_cast<std::streamsize>(image.size()));
            return output.Commit();
        });
}

} // namespace Orvex::Native::Core::VirtualSets
