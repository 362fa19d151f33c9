// Links dragged out of a tab of the dedicated browser. The engine runs no drag of its
// own off-screen: with drags intercepted it hands each one over as it starts, and the
// host keeps the link while the button is held; releasing the button with the runtime's
// new-tab flag opens it in a new current tab. The page's drag is then cancelled.

#include "browser-common/OBrowserState.h"
#include "browser-common/OBrowserText.h"
#include "browser-host/BrowserHostAddress.h"
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"

namespace Orvex::BrowserHost
{
using namespace Detail;
namespace OBrowser = ::Orvex::Native::Core::OBrowser;

namespace
{

constexpr std::int32_t kDragCopy = 1;
constexpr std::int32_t kDragLink = 2;

// The first address of a "text/uri-list" item (comment lines start with "#").
std::string FirstListedUri(std::string_view list)
{
    while (!list.empty())
    {
        const std::size_t end = list.find_first_of("\r\n");
        const std::string_view line = list.substr(0, end);
        if (!line.empty() && line.front() != '#')
        {
            return std::string(line);
        }
        if (end == std::string_view::npos)
        {
            break;
        }
        list.remove_prefix(end + 1);
    }
    return {};
}

} // namespace

void OrvexBrowserHostClient::OnDragIntercepted(std::int32_t tabId, const Json::JsonValue& params)
{
    const Json::JsonValue* data = Json::JsonFind(&params, "data");
    const std::int64_t allowed = IntegerMember(data, "dragOperationsMask", 0);
    const auto* items = Json::JsonArrayValue(Json::JsonFind(data, "items"));
    if (!Dedicated() || shuttingDown_ || tabId != currentTabId_ || OpenTab(tabId) == nullptr || items == nullptr ||
        (pressedButtons_ & ::Orvex::Native::Browser::kBrowserPointerLeftButton) == 0 || !dragAddress_.empty() ||
        (allowed & (kDragLink | kDragCopy)) == 0)
    {
        return;
    }
    std::string link;
    for (const Json::JsonValue& item : *items)
    {
        const std::string* type = StringMember(&item, "mimeType");
        const std::string* value = StringMember(&item, "data");
        if (type != nullptr && value != nullptr && *type == "text/uri-list")
        {
            link = FirstListedUri(*value);
            break;
        }
    }
    const std::wstring address = CleanUrl(OBrowser::Wide(link));
    if (address.empty() || !OBrowser::IsWebUrl(address))
    {
        return;
    }
    dragAddress_ = address;
    dragOperation_ = (allowed & kDragLink) != 0 ? kDragLink : kDragCopy;
    dragData_ = ObjectJson(
        [&](Json::JsonWriter& w)
        {
            w.Key("items").BeginArray();
            w.BeginObject().Key("mimeType").String("text/uri-list").Key("data").String(link).EndObject();
            w.EndArray();
            w.Key("dragOperationsMask").Integer(allowed);
        });
    PublishCursor();
}

bool OrvexBrowserHostClient::FinishTabDrag(std::int32_t x, std::int32_t y, bool openTab)
{
    if (dragAddress_.empty())
    {
        return false;
    }
    const std::wstring address = std::move(dragAddress_);
    const std::string data = std::move(dragData_);
    dragAddress_.clear();
    dragData_.clear();
    dragOperation_ = 0;
    PublishCursor();
    Tab* current = OpenTab(currentTabId_);
    if (current == nullptr)
    {
        return true;
    }
    // The page's drag ends either way; the link opens in the new tab.
    app_.Engine().Send("Input.dispatchDragEvent",
                       "{\"type\":\"dragCancel\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                           ",\"data\":" + data + "}",
                       current->engineSession, {});
    if (openTab && CreateTab(address, 0, false, false))
    {
        PublishNavigationState(false);
    }
    return true;
}

} // namespace Orvex::BrowserHost
