// Sends a fixed series of requests so that a test can count the transport timing lines
// this process writes to standard error: one refused before any transfer, then one GET
// to each URL given on the command line.
#include "foundation/network/HttpClient.h"

#include <string>

int main(int argc, char** argv)
{
    using namespace Orvex::Platform::Network;
    HttpResponse response;

    HttpRequest refused;
    refused.url = L"http://127.0.0.1:9/";
    refused.timeoutMilliseconds = 0;
    if (SendHttpRequest(refused, response).code != HttpResultCode::InvalidRequest)
    {
        return 2;
    }

    for (int index = 1; index < argc; ++index)
    {
        const std::string url = argv[index];
        const std::wstring wideUrl(url.begin(), url.end());
        HttpRequest request;
        request.url = wideUrl;
        request.allowLoopbackHttp = true;
        request.timeoutMilliseconds = 10000;
        SendHttpRequest(request, response);
    }
    return 0;
}
