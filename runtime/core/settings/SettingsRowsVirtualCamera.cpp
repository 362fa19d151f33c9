/*
 * Builds virtual camera rows at run time and appends them to the caller's list, because their keys
 * and labels contain the camera number. Existing rows stay in place, and a call adds 24 rows, or
 * 25 with the capture exclusion switch.
 */
#include "foundation/core/ScalarText.h"
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <array>
#include <string>

namespace Orvex::Native::Core::SettingsRows
{

// Three rows per virtual camera 1 to 8, then the capture exclusion switch where the
// platform can hide the application's windows from screen capture.
void AppendVirtualCameraRows(std::vector<SettingDescriptor>& rows, bool windowCaptureExclusion)
{
    const std::vector<std::wstring> outputTypes{L"Program", L"Preview",        L"Scene",
                                                L"Source",  L"ReplayChannelA", L"ReplayChannelB"};
    // Counting starts at 1 because the number goes unchanged into both the key and the visible
    // label.
    for (std::int64_t camera = 1; camera <= 8; ++camera)
    {
        const std::wstring number = ToWide(camera);
        // Camera 3 gives the prefix "virtualCamera.3." and so the key
        // "virtualCamera.3.outputType". Changing this form would orphan values saved under the old
        // keys.
        const std::wstring keyPrefix = L"virtualCamera." + number + L".";
        const std::wstring labelPrefix = L"Virtual Camera " + number;
        rows.push_back(CoreTextSetting(keyPrefix + L"outputType", labelPrefix + L" output type", L"Virtual Camera",
                                       L"Program", outputTypes, false));
        rows.push_back(
            CoreTextSetting(keyPrefix + L"targetId", labelPrefix + L" target", L"Virtual Camera", L"", {}, false));
        rows.push_back(CoreBooleanSetting(keyPrefix + L"requireStopConfirmation", labelPrefix + L" stop confirmation",
                                          L"Virtual Camera", false, false));
    }
    if (windowCaptureExclusion)
    {
        rows.push_back(CoreBooleanSetting(L"general.hideApplicationWindowsFromCapture",
                                          L"Hide Orvex windows from screen capture", L"Core/General", false, true));
    }
}

} // namespace Orvex::Native::Core::SettingsRows
