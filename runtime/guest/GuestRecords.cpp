#include "runtime/guest/GuestRecords.h"

#include "foundation/core/RandomIdentifier.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Guest
{

namespace
{

bool StageWithin(GuestParticipantStage stage, std::uint32_t first, std::uint32_t last) noexcept
{
    const auto value = static_cast<std::uint32_t>(stage);
    return value >= first && value <= last;
}

void TrimInPlace(std::wstring& text) { text = TrimGuestText(text); }

} // namespace

std::wstring TrimGuestText(std::wstring_view text) { return std::wstring(Core::Text::TrimWideSpace(text)); }

GuestParticipantStage NormalizeParticipantStage(GuestParticipantStage stage) noexcept
{
    return StageWithin(stage, 1, 6) ? stage : GuestParticipantStage::Backstage;
}

GuestParticipantStage NormalizeParticipantPreviousStage(GuestParticipantStage stage) noexcept
{
    return StageWithin(stage, 1, 4) ? stage : GuestParticipantStage::Backstage;
}

GuestParticipantStage NormalizeHostInputStage(GuestParticipantStage stage) noexcept
{
    return StageWithin(stage, 3, 5) ? stage : GuestParticipantStage::OnScreen;
}

GuestResult NormalizeHostInputRecord(GuestHostInputRecord& input)
{
    for (std::wstring* text : {&input.id, &input.name, &input.image, &input.videoFeedMode, &input.cameraId,
                               &input.returnSceneId, &input.audioInputId})
    {
        TrimInPlace(*text);
    }
    input.headline = NormalizeGuestHeadline(input.headline);
    input.stage = NormalizeHostInputStage(input.stage);
    if (input.videoFeedMode.empty())
    {
        input.videoFeedMode = L"camera";
    }
    if (input.name.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.22266df50c775d22");
    }
    static constexpr std::array<std::wstring_view, 5> kFeedModes{L"none", L"program", L"preview", L"camera",
                                                                  L"return_scene"};
    if (std::find(kFeedModes.begin(), kFeedModes.end(), input.videoFeedMode) == kFeedModes.end())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.87c70fc62ee6276d");
    }
    if (input.id.empty() && !Core::Platform::TryCreateRandomIdentifier(L"guest-host", input.id))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.c00105494e3d415a");
    }
    return GuestOk();
}

bool ParticipantOrderLess(const GuestParticipantRecord& a, const GuestParticipantRecord& b) noexcept
{
    const auto stageA = static_cast<std::uint32_t>(a.stage);
    const auto stageB = static_cast<std::uint32_t>(b.stage);
    if (stageA != stageB)
    {
        return stageA < stageB;
    }
    if (a.displayOrder != b.displayOrder)
    {
        return a.displayOrder < b.displayOrder;
    }
    if (const int byName = a.name.compare(b.name); byName != 0)
    {
        return byName < 0;
    }
    if (const int byRoom = a.roomId.compare(b.roomId); byRoom != 0)
    {
        return byRoom < 0;
    }
    return a.id < b.id;
}

bool HostInputOrderLess(const GuestHostInputRecord& a, const GuestHostInputRecord& b) noexcept
{
    if (a.displayOrder != b.displayOrder)
    {
        return a.displayOrder < b.displayOrder;
    }
    if (const int byName = a.name.compare(b.name); byName != 0)
    {
        return byName < 0;
    }
    return a.id < b.id;
}

void SortParticipantsForSnapshot(std::vector<GuestParticipantRecord>& participants)
{
    std::stable_sort(participants.begin(), participants.end(), ParticipantOrderLess);
}

void SortHostInputsForSnapshot(std::vector<GuestHostInputRecord>& inputs)
{
    std::stable_sort(inputs.begin(), inputs.end(), HostInputOrderLess);
}

std::vector<GuestCardIndex> BuildGuestCardOrder(const std::vector<GuestHostInputRecord>& hostInputs,
                                                const std::vector<GuestParticipantRecord>& participants,
                                                GuestParticipantStage stage)
{
    std::vector<GuestCardIndex> order;
    order.reserve(hostInputs.size() + participants.size());
    for (std::size_t i = 0; i < hostInputs.size(); ++i)
    {
        if (hostInputs[i].stage == stage)
        {
            order.push_back(GuestCardIndex{2, i});
        }
    }
    for (std::size_t i = 0; i < participants.size(); ++i)
    {
        if (participants[i].stage == stage && (participants[i].connected || participants[i].present))
        {
            order.push_back(GuestCardIndex{1, i});
        }
    }
    const auto displayOrder = [&](const GuestCardIndex& card) {
        return card.kind == 2 ? hostInputs[card.index].displayOrder : participants[card.index].displayOrder;
    };
    std::stable_sort(order.begin(), order.end(), [&](const GuestCardIndex& a, const GuestCardIndex& b) {
        if (displayOrder(a) != displayOrder(b))
        {
            return displayOrder(a) < displayOrder(b);
        }
        if (a.kind != b.kind)
        {
            return a.kind == 2;
        }
        if (a.kind == 2)
        {
            const GuestHostInputRecord& x = hostInputs[a.index];
            const GuestHostInputRecord& y = hostInputs[b.index];
            return x.name != y.name ? x.name < y.name : x.id < y.id;
        }
        const GuestParticipantRecord& x = participants[a.index];
        const GuestParticipantRecord& y = participants[b.index];
        if (x.name != y.name)
        {
            return x.name < y.name;
        }
        return x.roomId != y.roomId ? x.roomId < y.roomId : x.id < y.id;
    });
    return order;
}

} // namespace Orvex::Native::Guest
