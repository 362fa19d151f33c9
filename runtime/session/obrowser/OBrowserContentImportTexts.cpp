/*
 * Turns content import values into the forms their users expect: a menu command number for a kind,
 * a JSON object for an action and a failed result for a message key. The functions keep no state
 * and do not depend on each other.
 */
#include "browser-common/OBrowserText.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/session/obrowser/OBrowserContentImport.h"

namespace Orvex::Native::Runtime::OBrowserContent
{

std::uint32_t ContextCommandId(Core::ContentImportKind kind) noexcept
{
    switch (kind)
    {
    case Core::ContentImportKind::Text:
        return 27062;
    case Core::ContentImportKind::Image:
        return 27060;
    case Core::ContentImportKind::Video:
        return 27061;
    case Core::ContentImportKind::Audio:
        return 27063;
    }
    // Reached when the value is none of the four kinds above; 0 matches none of their ids.
    return 0;
}

std::string ActionJson(const Core::ContentImportAction& action)
{
    using Core::OBrowser::Quote;
    std::string json = "{\"sceneId\":" + Quote(action.sceneId);
    json += ",\"sourceId\":" + Quote(action.sourceId);
    json += ",\"providerKey\":" + Quote(action.providerKey);
    json += ",\"name\":" + Quote(action.name);
    json += ",\"fieldKey\":" + Quote(action.fieldKey);
    json += ",\"fieldName\":" + Quote(action.fieldName);
    // This piece also closes the object, so a new field has to be added before it.
    json += action.append ? ",\"append\":true}" : ",\"append\":false}";
    return json;
}

Core::CoreResult ImportError(std::wstring_view key)
{
    return Core::Localization::Failure(Core::CoreErrorCode::InvalidArgument, key);
}

} // namespace Orvex::Native::Runtime::OBrowserContent
