/*
 * Turns a saved luma wipe into a pattern value and an image file that exists. A custom path is
 * tried first and decides the result alone; without one, the normalised wipe name is looked up
 * among the built-in wipes and joined to the payload folder. Each way of failing returns an
 * InvalidArgument result with a localised message, and exceptions from path handling end as such a
 * result too.
 */
#include "runtime/session/RenderStateLumaWipes.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/core/transitions/LumaWipes.h"
#include "runtime/session/UiLocalization.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

namespace fs = std::filesystem;

RuntimeResult LumaFailure(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// Follows links; an error counts as missing.
bool IsRegularFile(const fs::path& path) noexcept
{
    // The error-code overload reports a failed lookup here instead of throwing, which this
    // noexcept function could not let out.
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error)) && !error;
}

} // namespace

RuntimeResult ResolveLumaWipePattern(const Core::SavedSceneTransitionRecord& record, std::int32_t& pattern,
                                     std::wstring& imagePath)
{
    imagePath.clear();
    try
    {
        if (!record.luma_custom_image_path.empty())
        {
            // A custom path that names no regular file fails at once; the wipe name is not used as
            // a fallback.
            if (!IsRegularFile(Core::Paths::FromWideText(record.luma_custom_image_path)))
            {
                return LumaFailure(L"native.a5e64230d83b15ec");
            }
            pattern = kLumaWipeImagePattern;
            imagePath = record.luma_custom_image_path;
            return RuntimeOk();
        }
        if (record.luma_wipe_name.empty())
        {
            return LumaFailure(L"native.b5347bf01828615a");
        }
        const std::wstring key = Core::NormalizeLumaWipeNameKey(record.luma_wipe_name);
        // Reached only with an empty custom path, so this name asks for an image that was never
        // chosen. It gets its own message instead of the one for an unknown name.
        if (key == Core::kCustomImageLumaWipeKey)
        {
            return LumaFailure(L"native.1ebd2942dcf0c9a2");
        }
        const Core::BuiltInLumaWipe* wipe = Core::FindBuiltInLumaWipe(key);
        if (wipe == nullptr)
        {
            return LumaFailure(L"native.8313ee54793ef3dd");
        }
        const fs::path image = Platform::Foundation::ResolveRuntimePayloadRoot() / "Resources" / "Transitions" /
                               "LumaWipes" / fs::path(wipe->imageFile);
        // A known name is not enough: the image must also be present in the payload.
        if (!IsRegularFile(image))
        {
            return LumaFailure(L"native.9f73b44c20ebd8a7");
        }
        pattern = kLumaWipeImagePattern;
        imagePath = Core::Paths::ToWideText(image);
        return RuntimeOk();
    }
    catch (const std::exception&)
    {
        // A path that is not valid text, or a payload root that cannot be found.
        imagePath.clear();
        // Shares the message of a built-in image that is not there.
        return LumaFailure(L"native.9f73b44c20ebd8a7");
    }
}

} // namespace Orvex::Native::Runtime
