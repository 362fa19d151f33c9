/*
 * Loads a collection's replay settings by reading its rows, laying them over the values the caller
 * passes in and checking the resulting input list, turning a core failure at any step into a
 * runtime result.
 */
#include "runtime/session/ApplicationSessionReplayStoredSettings.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/settings/ReplayInputSettings.h"
#include "runtime/session/CoreSettingReaders.h"

#include <cstdint>
#include <vector>

namespace Orvex::Native::Runtime
{

RuntimeResult ReadCheckedReplaySettings(Core::CoreSession& core, std::wstring_view collectionId,
                                        ReplaySettingsState& settings)
{
    std::vector<Core::PersistedSettingRow> rows;
    if (const Core::CoreResult read = core.GetReplaySettings(collectionId, rows); read.Failed())
    {
        return CoreResultToRuntimeStatus(read);
    }
    if (const Core::CoreResult applied = ApplyReplayStoredSettings(rows, settings); applied.Failed())
    {
        return CoreResultToRuntimeStatus(applied);
    }
    // Runs on the merged values, since only they show the final list. By now `settings` may have
    // changed, so a caller must not use it after a failure.
    if (const Core::CoreResult valid =
            Core::ValidateReplayInputs(settings.inputs, static_cast<std::uint64_t>(settings.next_slot));
        valid.Failed())
    {
        return CoreResultToRuntimeStatus(valid);
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
