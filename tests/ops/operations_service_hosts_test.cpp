// The outside hosts an installation names in "operations-services.json".

#include "runtime/ops/OperationsServiceHosts.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Runtime::Ops
{
namespace
{

TEST(OperationsServiceHosts, OnlyHttpsOriginsWithAHostAreTaken)
{
    const OperationsServiceHosts all = ParseOperationsServiceHosts(
        R"({"productWebsiteOrigin": "https://www.orvex.example/", "releaseCatalogOrigin": "https://127.0.0.1:8443",
            "spdxNamespaceOrigin": "https://spdx.orvex.example", "analyticsOrigin": "https://ingest.example"})");
    EXPECT_EQ(all.productWebsiteOrigin, L"https://www.orvex.example");
    EXPECT_EQ(all.releaseCatalogOrigin, L"https://127.0.0.1:8443");
    EXPECT_EQ(all.spdxNamespaceOrigin, L"https://spdx.orvex.example");

    struct Case
    {
        const char* document;
        const wchar_t* website;
    };
    const Case cases[] = {
        {R"({"productWebsiteOrigin": "http://www.orvex.example"})", L""},
        {R"({"productWebsiteOrigin": "https://"})", L""},
        {R"({"productWebsiteOrigin": "https://host/path"})", L""},
        {R"({"productWebsiteOrigin": "https://host name"})", L""},
        {R"({"productWebsiteOrigin": 5})", L""},
        {R"({"releaseCatalogOrigin": "https://catalog"})", L""},
        {R"(["https://www.orvex.example"])", L""},
        {"not json", L""},
        {"", L""},
        {R"({"productWebsiteOrigin": "https://a.example//"})", L"https://a.example"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ParseOperationsServiceHosts(c.document).productWebsiteOrigin, c.website) << c.document;
    }
}

TEST(OperationsServiceHosts, TheOverrideReplacesThePayloadConfigurationUntilCleared)
{
    const OperationsServiceHosts payload = CurrentOperationsServiceHosts();
    OperationsServiceHosts configured;
    configured.releaseCatalogOrigin = L"https://127.0.0.1:9";
    SetOperationsServiceHostsOverride(&configured);
    EXPECT_EQ(CurrentOperationsServiceHosts(), configured);
    SetOperationsServiceHostsOverride(nullptr);
    EXPECT_EQ(CurrentOperationsServiceHosts(), payload);
}

} // namespace
} // namespace Orvex::Native::Runtime::Ops
