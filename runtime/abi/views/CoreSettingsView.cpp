/*
 * Hands the application settings to the host as an array of views kept alive by one owner.
 * PrepareCoreSettingsView copies the session's state, turns each setting into a view, and gives up
 * the owner last.
 */
#include "runtime/abi/views/CoreSettingsView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

OrvexRuntimeCoreSettingView MakeCoreSettingView(const Core::SettingSnapshot& setting)
{
    OrvexRuntimeCoreSettingView view{};
    view.size = sizeof(view);
    view.key = MakeTextView(setting.key);
    const auto kind = static_cast<std::uint32_t>(setting.value.kind);
    // Stored kinds 0 and 6 both come out as 4, while 5 stays 5; the value fields are copied
    // unchanged either way.
    view.kind = kind >= 1 && kind <= 5 ? kind : 4;
    view.booleanValue = setting.value.booleanValue ? 1 : 0;
    view.int64Value = setting.value.int64Value;
    view.doubleValue = setting.value.doubleValue;
    view.textValue = MakeTextView(setting.value.textValue);
    view.equalsDefault = setting.isDefault ? 1 : 0;
    view.requiresRestart = setting.requiresRestart ? 1 : 0;
    return view;
}

OrvexRuntimeStatus PrepareCoreSettingsView(const ApplicationSession& session, OrvexRuntimeCoreSettingsSnapshot& record)
{
    auto owner = std::make_unique<OwnedCoreSettingsSnapshot>();
    if (RuntimeResult copied = session.CopyCoreSettingsState(owner->settings, owner->pendingRestart); copied.Failed())
    {
        return ToStatus(std::move(copied));
    }
    {
        const RuntimeAbiTextScope scope(owner->texts);
        // Without a settings list the call still succeeds, with a null array and a count of 0.
        if (owner->settings)
        {
            owner->views.reserve(owner->settings->size());
            for (const Core::SettingSnapshot& setting : *owner->settings)
            {
                owner->views.push_back(MakeCoreSettingView(setting));
            }
        }
    }
    record.hasPendingRestart = owner->pendingRestart ? 1 : 0;
    // Taken after the loop, when the views no longer move.
    record.settings = owner->views.empty() ? nullptr : owner->views.data();
    record.settingCount = owner->views.size();
    record.owner = owner.release();
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
