// The live caption exchange with the speech tools: the demand they poll and the
// captions they send back.

#include "runtime/session/ApplicationSession.h"

#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace Orvex::Native::Runtime
{

// Keeps the caption demand for the speech tools and passes the captions they send to
// liveCaptionStore. The demand is replaced and read as a whole value, and an incoming caption is
// adjusted before it is moved into the store.
void ApplicationSession::SetSpeechLiveCaptionDemand(SpeechLiveCaptionDemandSnapshot demand)
{
    speechLiveCaptionDemand.Set(std::move(demand));
}

RuntimeResult ApplicationSession::CopySpeechLiveCaptionDemand(SpeechLiveCaptionDemandSnapshot& demand) const
{
    // Without a core the reader gets a default demand and still a success, so polling does not
    // fail.
    demand = CoreSession() != nullptr ? speechLiveCaptionDemand.Get() : SpeechLiveCaptionDemandSnapshot{};
    return RuntimeOk();
}

RuntimeResult ApplicationSession::UpdateSpeechLiveCaption(Providers::SourceProviderLiveCaptionSnapshot caption)
{
    try
    {
        if (CoreSession() == nullptr)
        {
            return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
        }
        if (!liveCaptionStore)
        {
            return MakeResult(RuntimeCode::Failed, UiMessage(L"native.a4686ad22c34e946"));
        }
        // Capped at 100: 130 becomes 100, and 40 stays.
        caption.progressPercent = std::min<std::uint32_t>(caption.progressPercent, 100);
        // The sender's number is discarded before the store takes the caption.
        caption.sequence = 0;
        liveCaptionStore->Update(std::move(caption));
        return RuntimeOk();
    }
    catch (const std::exception&)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.1b5652202021a56f"));
    }
}

} // namespace Orvex::Native::Runtime
