/*
 * Builds the setting views inside a block of their own, so the text scope closes and the previous
 * owner returns before the snapshot is written.
 */
#include "runtime/abi/views/SourceSettingsView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"

namespace Orvex::Native::Runtime
{

void PopulateSourceSettingsView(OwnedSourceSettings& owner, OrvexRuntimeCoreSourceSettingsSnapshot& snapshot)
{
    {
        const RuntimeAbiTextScope scope(owner.texts);
        owner.views.clear();
        owner.views.reserve(owner.settings.size());
        for (const Core::SourceSettingRecord& setting : owner.settings)
        {
            owner.views.push_back(SourceSettingView(setting));
        }
    }
    // Written last, after the steps that can throw.
    snapshot.size = sizeof(snapshot);
    snapshot.items = owner.views.empty() ? nullptr : owner.views.data();
    snapshot.count = owner.views.size();
}

} // namespace Orvex::Native::Runtime
