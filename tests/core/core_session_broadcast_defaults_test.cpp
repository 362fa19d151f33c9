/*
 * Checks how details for a new broadcast are stored per output and read back to prefill the next
 * form. SetUp links four outputs to accounts of three platforms, and the cases save details either
 * for a single output or as a whole form with shared details. Stored values are adjusted to what
 * the platform offers, so reading back can differ from what was sent. Refused input must leave
 * nothing behind, which the cases confirm by reading the defaults again.
 */
#include "tests/core/broadcast_account_session_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace Orvex::Native::Core::Testing
{
namespace
{

using Security::BroadcastEventRequest;

// A request that is valid as it stands, so a case that changes one field is refused for that field
// alone.
BroadcastEventRequest Request(const wchar_t* title)
{
    BroadcastEventRequest request;
    request.title = title;
    request.privacyStatus = L"public";
    request.latency = L"low";
    return request;
}

class BroadcastDefaultsTest : public BroadcastAccountSessionTest
{
protected:
    // The base SetUp has to run first because it prepares the session the accounts are added to.
    // Names and platform ids differ, so the two Twitch accounts stay separate.
    void SetUp() override
    {
        BroadcastAccountSessionTest::SetUp();
        AccountSeed youTube;
        youTube.subtype = L"YouTubeAccount";
        youTube.name = L"Channel";
        youTube.platformId = L"UC1";
        youTube.scope.clear();
        AddAccountOutput(L"out_yt", AddAccount(youTube).id);
        AddAccountOutput(L"out_tw", AddAccount(AccountSeed{}).id);
        AccountSeed facebook;
        facebook.subtype = L"FacebookAccount";
        facebook.name = L"Page";
        facebook.platformId = L"fb-1";
        AddAccountOutput(L"out_fb", AddAccount(facebook).id);
        AccountSeed second;
        second.name = L"Second";
        second.platformId = L"tw-2";
        // This output already has an event selected, which is why a form that creates broadcasts
        // must refuse it.
        AddAccountOutput(L"out_chosen", AddAccount(second).id, L"event-1");
    }

    BroadcastCreateDefaultsRecord Defaults(const wchar_t* profileId)
    {
        BroadcastCreateDefaultsRecord record;
        // The title set beforehand shows that the call overwrites the record and does not just
        // fill gaps. The check is an EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        record.title = L"scribbled";
        EXPECT_TRUE(Succeeds(core_->BroadcastCreateDefaults(profileId, record)));
        return record;
    }
};

TEST_F(BroadcastDefaultsTest, SavedDetailsAreTrimmedAndFilledWithDefaults)
{
    BroadcastEventRequest request = Request(L"  Morning show ");
    // A blank privacy and an empty latency are not errors: they become "unlisted" and "normal".
    // The output id is trimmed as well, so the details are found under "out_tw".
    request.privacyStatus = L" ";
    request.latency.clear();
    request.categoryId = L" 509658\t";
    request.rememberForNext = true;
    ASSERT_TRUE(Succeeds(core_->SaveBroadcastCreateDefaults(L" out_tw ", request)));
    const BroadcastCreateDefaultsRecord saved = Defaults(L"out_tw");
    EXPECT_TRUE(saved.hasSavedDetails);
    EXPECT_FALSE(saved.hasPendingForm);
    EXPECT_TRUE(saved.rememberForNext);
    EXPECT_EQ(saved.title, L"Morning show");
    EXPECT_EQ(saved.privacyStatus, L"unlisted");
    EXPECT_EQ(saved.latency, L"normal");
    EXPECT_EQ(saved.categoryId, L"509658");

    // Facebook has no unlisted broadcasts: the privacy is stored as the platform takes it.
    request.privacyStatus = L"Unlisted";
    ASSERT_TRUE(Succeeds(core_->SaveBroadcastCreateDefaults(L"out_fb", request)));
    EXPECT_EQ(Defaults(L"out_fb").privacyStatus, L"public");
    // YouTube does offer unlisted broadcasts, so the value is kept, in the caller's casing.
    request.privacyStatus = L"Unlisted";
    request.latency = L"low";
    ASSERT_TRUE(Succeeds(core_->SaveBroadcastCreateDefaults(L"out_yt", request)));
    EXPECT_EQ(Defaults(L"out_yt").privacyStatus, L"Unlisted");

    // Selecting or editing an existing event saves nothing.
    for (std::int32_t mode : {2, 3})
    {
        BroadcastEventRequest select = Request(L"Other");
        select.mode = mode;
        select.existingEventId = L"ev-9";
        ASSERT_TRUE(Succeeds(core_->SaveBroadcastCreateDefaults(L"out_yt", select)));
    }
    // Both calls above reported success, yet the title from the earlier save is still there.
    EXPECT_EQ(Defaults(L"out_yt").title, L"Morning show");
}

TEST_F(BroadcastDefaultsTest, RefusedDetailsStoreNothing)
{
    struct Case
    {
        const wchar_t* profile;
        std::function<void(BroadcastEventRequest&)> change;
        const wchar_t* key;
    };
    // The same latency "fast" is refused with a different key for Twitch and for YouTube, so the
    // two take different checks. An empty liveAds is refused, unlike an empty latency, and so is
    // "NONE" in capitals. A title is required for YouTube, and a blank one counts as none.
    const Case cases[] = {
        {L"out_tw", [](BroadcastEventRequest& r) { r.latency = L"fast"; }, L"native.38e90eed5762503a"},
        {L"out_tw", [](BroadcastEventRequest& r) { r.liveAds.clear(); }, L"native.38e90eed5762503a"},
        {L"out_tw", [](BroadcastEventRequest& r) { r.liveAds = L"NONE"; }, L"native.38e90eed5762503a"},
        {L"out_tw", [](BroadcastEventRequest& r) { r.scheduledStartUtc = std::wstring(129, L'1'); },
         L"native.38e90eed5762503a"},
        {L"out_yt", [](BroadcastEventRequest& r) { r.latency = L"fast"; }, L"native.5acd05618d80e800"},
        {L"out_yt", [](BroadcastEventRequest& r) { r.title = L" "; }, L"native.8b16dacfd82eb3ce"},
        {L"out_missing", [](BroadcastEventRequest&) {}, L"native.CoreSession.e08af079f57b"},
        {L"", [](BroadcastEventRequest&) {}, L"native.CoreSession.e08af079f57b"},
    };
    for (const Case& c : cases)
    {
        BroadcastEventRequest request = Request(L"Show");
        c.change(request);
        const CoreResult refused = core_->SaveBroadcastCreateDefaults(c.profile, request);
        EXPECT_EQ(refused.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(refused.messageKey, c.key) << BrokerRig::Narrow(c.profile);
    }
    for (const wchar_t* profile : {L"out_tw", L"out_yt"})
    {
        EXPECT_FALSE(Defaults(profile).hasSavedDetails);
    }
    // A failed read resets the record, so the earlier title must not survive and pass for a stored
    // default.
    BroadcastCreateDefaultsRecord record;
    record.title = L"scribbled";
    const CoreResult missing = core_->BroadcastCreateDefaults(L"out_missing", record);
    EXPECT_EQ(missing.messageKey, L"native.8d294f6b684730a5");
    EXPECT_EQ(record, BroadcastCreateDefaultsRecord{});
}

TEST_F(BroadcastDefaultsTest, AFormStoresPerOutputDetailsAndPendingMarks)
{
    // The shared details may have a blank title, while a YouTube output's own details may not.
    BroadcastEventRequest shared = Request(L"   ");
    shared.rememberForNext = true;
    BroadcastEventRequest twitch = Request(L"Twitch show");
    // Set on the output's own details and expected to be false afterwards: in a form, remembering
    // is decided by the shared details.
    twitch.rememberForNext = true;
    twitch.scheduledStartUtc = L"2030-01-01T00:00:00Z";
    twitch.madeForKids = true;
    BroadcastEventRequest youTube = Request(L"YouTube show");
    ASSERT_TRUE(Succeeds(core_->SaveBroadcastForm({{L"out_tw", twitch}, {L"out_yt", youTube}}, shared)));

    const BroadcastCreateDefaultsRecord stored = Defaults(L"out_tw");
    EXPECT_TRUE(stored.hasSavedDetails);
    EXPECT_TRUE(stored.hasPendingForm);
    EXPECT_FALSE(stored.rememberForNext);
    // The start time belongs to one broadcast, so it is not carried over as a default.
    EXPECT_EQ(stored.scheduledStartUtc, L"");
    // Outputs of platforms without these options get the fixed values.
    EXPECT_EQ(stored.privacyStatus, L"unlisted");
    EXPECT_EQ(stored.latency, L"normal");
    EXPECT_FALSE(stored.madeForKids);
    // YouTube offers a choice of latency and keeps "low", where the Twitch output was set to
    // "normal".
    EXPECT_EQ(Defaults(L"out_yt").latency, L"low");

    BroadcastCreateDefaultsRecord form;
    form.title = L"caller";
    // An empty output id reads the shared details. They were saved with a blank title, so the
    // caller's title is replaced by an empty one.
    ASSERT_TRUE(Succeeds(core_->BroadcastFormDefaults(L"", form)));
    EXPECT_TRUE(form.hasSavedDetails);
    EXPECT_EQ(form.title, L"");
    ASSERT_TRUE(Succeeds(core_->BroadcastFormDefaults(L"out_tw", form)));
    EXPECT_EQ(form.title, L"Twitch show");

    // With true the pending mark stays. With false the output's pending mark and saved details
    // both go.
    ASSERT_TRUE(Succeeds(core_->CompleteBroadcastCreateDefaults(L"out_tw", true)));
    EXPECT_TRUE(Defaults(L"out_tw").hasPendingForm);
    ASSERT_TRUE(Succeeds(core_->CompleteBroadcastCreateDefaults(L" out_tw ", false)));
    const BroadcastCreateDefaultsRecord completed = Defaults(L"out_tw");
    EXPECT_FALSE(completed.hasSavedDetails);
    EXPECT_FALSE(completed.hasPendingForm);
    EXPECT_EQ(core_->CompleteBroadcastCreateDefaults(L"out_missing", false).messageKey,
              L"native.CoreSession.2efae6267c88");

    // A form that is not remembered forgets the remembered defaults.
    shared.rememberForNext = false;
    shared.title = L"Plain";
    ASSERT_TRUE(Succeeds(core_->SaveBroadcastForm({{L"out_tw", twitch}}, shared)));
    // With nothing remembered the call succeeds and leaves the record as it was, so the caller's
    // title survives. BroadcastCreateDefaults differs: it clears the record when the output is
    // missing.
    BroadcastCreateDefaultsRecord untouched;
    untouched.title = L"caller";
    ASSERT_TRUE(Succeeds(core_->BroadcastFormDefaults(L"", untouched)));
    EXPECT_FALSE(untouched.hasSavedDetails);
    EXPECT_EQ(untouched.title, L"caller");
}

TEST_F(BroadcastDefaultsTest, AFormIsCheckedWholeBeforeAnythingIsStored)
{
    // None of these outputs exists, yet the result is the key of the empty form, so the number of
    // outputs is checked before they are looked up.
    std::map<std::wstring, BroadcastEventRequest> tooMany;
    for (int n = 0; n < 129; ++n)
    {
        tooMany.emplace(L"out_" + std::to_wstring(n), Request(L"x"));
    }
    BroadcastEventRequest selecting = Request(L"Show");
    selecting.mode = 2;
    BroadcastEventRequest badShared = Request(L"Show");
    badShared.latency = L"fast";
    struct Case
    {
        std::map<std::wstring, BroadcastEventRequest> outputs;
        BroadcastEventRequest shared;
        const wchar_t* key;
    };
    // In the last two rows the good output comes first, because a std::map is walked in key order
    // and "out_tw" sorts before "out_yt". Code that stored each output as it went would already
    // have saved out_tw when it reached the bad one.
    const Case cases[] = {
        {{}, Request(L"Show"), L"native.af41e38d65f700ce"},
        {tooMany, Request(L"Show"), L"native.af41e38d65f700ce"},
        {{{L"out_tw", Request(L"Show")}}, badShared, L"native.5acd05618d80e800"},
        {{{L"out_tw", Request(L"Show")}, {L"out_chosen", Request(L"Show")}}, Request(L"Show"),
         L"native.60057e9a0e336356"},
        {{{L"out_tw", Request(L"Show")}, {L"out_nothing", Request(L"Show")}}, Request(L"Show"),
         L"native.60057e9a0e336356"},
        {{{L"out_tw", Request(L"Show")}, {L"out_yt", selecting}}, Request(L"Show"), L"native.212de7d840dd52ca"},
        {{{L"out_tw", Request(L"Show")}, {L"out_yt", Request(L"")}}, Request(L"Show"), L"native.8b16dacfd82eb3ce"},
    };
    for (const Case& c : cases)
    {
        const CoreResult refused = core_->SaveBroadcastForm(c.outputs, c.shared);
        EXPECT_EQ(refused.messageKey, c.key);
    }
    // One check after the loop is enough: if any of the refused forms had stored its out_tw entry,
    // the details would still be there.
    EXPECT_FALSE(Defaults(L"out_tw").hasSavedDetails);
}

} // namespace
} // namespace Orvex::Native::Core::Testing
