#pragma once

// The broadcast account session with what the event tests read of the broker's traffic,
// and the stateful loopback YouTube API in place of the scripted one when a test wants it.

#include "tests/support/YouTubeMockApi.h"
#include "tests/core/broadcast_account_session_fixture.h"

#include <string>

namespace Orvex::Native::Core::Testing
{

class BroadcastEventSessionTest : public BroadcastAccountSessionTest
{
protected:
    // Broker account operations named `operation` sent so far.
    std::size_t OperationsSent(const std::string& operation) const
    {
        std::size_t count = 0;
        for (const TestNet::RecordedRequest& request : BrokerRequests())
        {
            count += request.body.find("\"operation\":\"" + operation + "\"") != std::string::npos ? 1 : 0;
        }
        return count;
    }
    // The body of the last such operation, empty when none was sent.
    std::string LastOperationBody(const std::string& operation) const
    {
        std::string body;
        for (const TestNet::RecordedRequest& request : BrokerRequests())
        {
            if (request.body.find("\"operation\":\"" + operation + "\"") != std::string::npos)
            {
                body = request.body;
            }
        }
        return body;
    }

    // Sends YouTube requests to `api`, which accepts only `token`; the broker stays.
    void UseYouTubeApi(Security::Testing::MockYouTubeApi& api, const std::string& token)
    {
        api.SetToken(token);
        Security::BroadcastServicesConfig services = Services();
        const Security::BroadcastServicesConfig youTube = api.Services();
        services.youTubeApiBase = youTube.youTubeApiBase;
        services.youTubeUploadBase = youTube.youTubeUploadBase;
        services.youTubeStudioBase = youTube.youTubeStudioBase;
        services.youTubeImageBase = youTube.youTubeImageBase;
        services.primaryRtmpIngestUrl = youTube.primaryRtmpIngestUrl;
        Security::SetBroadcastServicesConfigOverride(services);
    }
};

} // namespace Orvex::Native::Core::Testing
