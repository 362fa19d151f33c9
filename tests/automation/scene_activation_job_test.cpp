// The scene activation job record built from a core domain mutation.

#include "automation/src/handlers/WorkspaceCommandAdmission.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using namespace Orvex::Native::Automation;

// Checks the job record that TryBuildSceneActivationJob writes from a mutation payload. Both tests
// start from one accepted payload and a record filled with 0x5A. A refused payload has to leave
// that filling untouched, while the accepted one has to put its values at fixed byte offsets.
// Fields are copied out with memcpy, so a read does not depend on the alignment of the record's
// bytes.
template <typename Value> Value Get(const WorkspaceJobRecord& record, std::size_t offset)
{
    Value value{};
    std::memcpy(&value, record.data() + offset, sizeof(Value));
    return value;
}

OrvexAutomationCoreDomainMutationPayload Activation()
{
    OrvexAutomationCoreDomainMutationPayload payload{};
    payload.size = sizeof(payload);
    payload.operation = 142;
    payload.text1 = u"scene-1";
    payload.text2 = u"collection-1";
    payload.text4 = u"layout-1";
    payload.text5 = u"transition-1";
    // The refusal table raises this to 11 and expects a refusal, so 10 sits right at the accepted
    // edge.
    payload.value2 = 10;
    payload.value3 = 0xFFFFFFFFu;
    return payload;
}

TEST(SceneActivationJob, RefusesAnythingButAnActivationLeavingTheRecordAlone)
{
    struct Case
    {
        const char* name;
        void (*shape)(OrvexAutomationCoreDomainMutationPayload&);
        std::uint32_t mode;
    };
    // Each row spoils the accepted payload or passes a mode outside the accepted ones. The value2
    // and flags rows use mode 4, which the fill test accepts, so the field alone must cause their
    // refusal.
    const Case cases[] = {
        {"mode 0", [](auto&) {}, 0},
        {"mode 5", [](auto&) {}, 5},
        {"value2 of 11", [](auto& p) { p.value2 = 11; }, 4},
        {"flags", [](auto& p) { p.flags = 1; }, 4},
        {"another operation", [](auto& p) { p.operation = 141; }, 1},
        {"an empty scene id", [](auto& p) { p.text1 = u""; }, 1},
        {"no collection id", [](auto& p) { p.text2 = nullptr; }, 1},
        {"a size of 1263", [](auto& p) { p.size = 1263; }, 1},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        OrvexAutomationCoreDomainMutationPayload payload = Activation();
        entry.shape(payload);
        WorkspaceJobRecord job;
        job.fill(0x5A);
        EXPECT_FALSE(TryBuildSceneActivationJob(payload, entry.mode, job));
        for (const std::uint8_t byte : job)
        {
            ASSERT_EQ(byte, 0x5A);
        }
    }
}

TEST(SceneActivationJob, FillsKindThirtyOneFromThePayload)
{
    const OrvexAutomationCoreDomainMutationPayload payload = Activation();
    WorkspaceJobRecord job;
    job.fill(0x5A);
    ASSERT_TRUE(TryBuildSceneActivationJob(payload, 4, job));
    EXPECT_EQ(Get<std::uint32_t>(job, 0), 312u);
    EXPECT_EQ(Get<std::uint32_t>(job, 4), 31u);
    // Pointers are compared, not characters: the record borrows the payload's strings, which must
    // therefore outlive it.
    EXPECT_EQ(Get<const char16_t*>(job, 8), payload.text2);
    EXPECT_EQ(Get<const char16_t*>(job, 16), payload.text1);
    EXPECT_EQ(Get<const char16_t*>(job, 24), payload.text4);
    EXPECT_EQ(Get<const char16_t*>(job, 32), nullptr);
    EXPECT_EQ(Get<const char16_t*>(job, 40), payload.text5);
    EXPECT_EQ(Get<std::uint32_t>(job, 56), 4u);
    EXPECT_EQ(Get<std::uint64_t>(job, 64), 10u);
    // Widened without a sign.
    EXPECT_EQ(Get<std::uint64_t>(job, 72), 0xFFFFFFFFull);
    // The 0x5A filling must be gone here, so the builder has to clear the tail itself.
    for (std::size_t offset = 80; offset < job.size(); ++offset)
    {
        ASSERT_EQ(job[offset], 0u) << offset;
    }
}

} // namespace
