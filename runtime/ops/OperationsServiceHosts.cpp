#include "runtime/ops/OperationsServiceHosts.h"

#include "foundation/json/Json.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/TextEncoding.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

std::mutex& HostsMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::optional<OperationsServiceHosts>& HostsOverride()
{
    static auto* value = new std::optional<OperationsServiceHosts>();
    return *value;
}

std::wstring OriginMember(const Core::Security::JsonValue& root, const char* name)
{
    const Core::Security::JsonValue* member = root.Find(name);
    const std::string* text = member != nullptr ? member->String() : nullptr;
    std::wstring origin;
    if (text == nullptr || !Core::Text::TryUtf8ToWide(*text, origin))
    {
        return {};
    }
    while (!origin.empty() && origin.back() == L'/')
    {
        origin.pop_back();
    }
    constexpr std::wstring_view kScheme = L"https://";
    if (!origin.starts_with(kScheme) || origin.size() == kScheme.size() ||
        origin.find_first_of(L" \t\r\n/?#", kScheme.size()) != std::wstring::npos)
    {
        return {};
    }
    return origin;
}

} // namespace

OperationsServiceHosts ParseOperationsServiceHosts(std::string_view utf8)
{
    Core::Security::JsonValue root;
    std::wstring error;
    if (!Core::Security::ParseJson(utf8, root, error, 262144) || root.ObjectValue() == nullptr)
    {
        return {};
    }
    OperationsServiceHosts hosts;
    hosts.productWebsiteOrigin = OriginMember(root, "productWebsiteOrigin");
    hosts.releaseCatalogOrigin = OriginMember(root, "releaseCatalogOrigin");
    hosts.spdxNamespaceOrigin = OriginMember(root, "spdxNamespaceOrigin");
    return hosts;
}

std::string ReadOperationsServicesDocument()
{
    try
    {
        const auto path = Platform::Foundation::ResolveRuntimePayloadRoot() / "operations-services.json";
        std::ifstream stream(path, std::ios::binary);
        if (!stream)
        {
            return {};
        }
        return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    }
    catch (...)
    {
        return {};
    }
}

OperationsServiceHosts CurrentOperationsServiceHosts()
{
    std::lock_guard lock(HostsMutex());
    if (HostsOverride())
    {
        return *HostsOverride();
    }
    static const OperationsServiceHosts payload = ParseOperationsServiceHosts(ReadOperationsServicesDocument());
    return payload;
}

void SetOperationsServiceHostsOverride(const OperationsServiceHosts* hosts)
{
    std::lock_guard lock(HostsMutex());
    if (hosts != nullptr)
    {
        HostsOverride() = *hosts;
    }
    else
    {
        HostsOverride().reset();
    }
}

} // namespace Orvex::Native::Runtime::Ops
