/*
 * Checks which secret ids a session reports for its output profiles: sorted, without duplicates
 * and without empty ones. With the flag set, the profiles held in the undo and redo history count
 * as well.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

class OutputProfileSecrets : public Testing::SessionTest
{
protected:
    // Fills in no more than the listing needs, so these profiles are not complete ones.
    void AddProfile(DomainSnapshot& snapshot, const wchar_t* id, const wchar_t* secret)
    {
        OutputProfileRecord profile;
        profile.id = id;
        profile.collection_id = L"col_main";
        profile.secret_id = secret;
        snapshot.output_profiles.push_back(profile);
    }
};

TEST_F(OutputProfileSecrets, ListsEachNamedSecretOnceInOrder)
{
    AddProfile(snapshot_, L"outp_b", L"sec_b");
    AddProfile(snapshot_, L"outp_none", L"");
    AddProfile(snapshot_, L"outp_a", L"sec_a");
    AddProfile(snapshot_, L"outp_b2", L"sec_b");
    Load();
    EXPECT_EQ(session_.OutputProfileSecretIds(false), (std::vector<std::wstring>{L"sec_a", L"sec_b"}));
}

TEST_F(OutputProfileSecrets, TheHistoryCountsOnlyWhenAsked)
{
    // An undo step and a redo step whose profiles name secrets the state no longer does.
    DomainSnapshot undone = snapshot_;
    AddProfile(undone, L"outp_old", L"sec_old");
    DomainSnapshot redone = snapshot_;
    AddProfile(redone, L"outp_next", L"sec_next");
    AddProfile(snapshot_, L"outp_now", L"sec_now");
    // Two steps are recorded and one is undone, which leaves undone on the undo side and moves the
    // state with sec_next to the redo side. Restoring snapshot_ afterwards replaces the current
    // state but keeps both histories, as the last expectation shows.
    session_.RestoreSnapshot(redone);
    session_.RecordDomainMutation(undone);
    session_.RecordDomainMutation(session_.Snapshot());
    // The step is taken whatever the check of the profiles says.
    (void)session_.UndoDomainMutation();
    session_.RestoreSnapshot(snapshot_);

    EXPECT_EQ(session_.OutputProfileSecretIds(false), std::vector<std::wstring>{L"sec_now"});
    EXPECT_EQ(session_.OutputProfileSecretIds(true), (std::vector<std::wstring>{L"sec_next", L"sec_now", L"sec_old"}));
}

} // namespace
} // namespace Orvex::Native::Core
