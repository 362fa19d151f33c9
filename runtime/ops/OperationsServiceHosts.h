#pragma once

// The outside hosts an installation names in "operations-services.json" at the payload
// root: the product web site (help routes, the update page), the release catalog host
// and the namespace host of software bills of materials. A host that is not named stays
// empty: help routes then have no address and release checks fail their request.

#include <string>
#include <string_view>

namespace Orvex::Native::Runtime::Ops
{

struct OperationsServiceHosts
{
    // "https://host[:port]" each, without a trailing slash; empty when not configured.
    std::wstring productWebsiteOrigin;
    std::wstring releaseCatalogOrigin;
    std::wstring spdxNamespaceOrigin;

    bool operator==(const OperationsServiceHosts&) const = default;
};

// Reads {"productWebsiteOrigin": ..., "releaseCatalogOrigin": ..., "spdxNamespaceOrigin":
// ...}: an origin counts only when it is a string that starts with "https://" and names
// a host; anything else (a missing member, another kind, another scheme, a document that
// is not a JSON object) leaves that origin empty.
OperationsServiceHosts ParseOperationsServiceHosts(std::string_view utf8);

// The payload's configuration (read once per process) or the override.
OperationsServiceHosts CurrentOperationsServiceHosts();

// Replaces the configuration for the whole process (tests); null goes back to the
// payload's file.
void SetOperationsServiceHostsOverride(const OperationsServiceHosts* hosts);

// The text of the payload's "operations-services.json"; empty when it cannot be read.
std::string ReadOperationsServicesDocument();

} // namespace Orvex::Native::Runtime::Ops
