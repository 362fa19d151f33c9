/*
 * Reads the guest service settings from a JSON deployment file and builds the signalling address
 * from them. Nothing is cached and no error is reported: an empty field is the only sign that
 * something was missing or unreadable.
 */
#include "runtime/guest/GuestServices.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Orvex::Native::Guest
{

namespace
{

namespace Security = Core::Security;

// A missing name, a value that is not a string and text that cannot be converted all give the same
// empty result, so one bad field leaves the others usable.
std::wstring Field(const Security::JsonValue* object, std::string_view name)
{
    const std::string* text = Security::JsonString(Security::JsonFind(object, name));
    std::wstring wide;
    if (text == nullptr || !Core::Text::TryUtf8ToWide(*text, wide))
    {
        return {};
    }
    return wide;
}

} // namespace

GuestServices ReadGuestServices()
{
    GuestServices services;
    const char* path = std::getenv("ORVEX_GUEST_SERVICES");
    if (path == nullptr || *path == 0)
    {
        return services;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    Security::JsonValue root;
    std::wstring error;
    // The stream is tested after the read, so a file that did not open also ends here with every
    // field empty.
    if (!file || !Security::ParseJson(content.str(), root, error, 1u << 20) || root.ObjectValue() == nullptr)
    {
        return services;
    }
    services.stunUrl = Field(&root, "stunUrl");
    services.signalingHost = Field(&root, "signalingHost");
    services.linkServiceHost = Field(&root, "linkServiceHost");
    const Security::JsonValue* hosts = Security::JsonFind(&root, "remoteLinkHosts");
    services.remoteCameraHost = Field(hosts, "camera");
    services.remoteAudioHost = Field(hosts, "audio");
    services.remoteScreenHost = Field(hosts, "screen");
    services.roomPasswordDefault = Field(&root, "roomPasswordDefault");
    services.roomPasswordSalt = Field(&root, "roomPasswordSalt");
    return services;
}

std::wstring SignalingEndpoint(const GuestServices& services)
{
    return services.signalingHost.empty() ? std::wstring() : L"wss://" + services.signalingHost + L"/";
}

} // namespace Orvex::Native::Guest
