// The live caption mailbox: stream ids normalized by fixed tables, the newest update
// per stream with increasing sequence numbers, lookups that leave a miss untouched.

#include "runtime/media/providers/SourceProviderLiveCaptionStore.h"

#include <gtest/gtest.h>

#include <string>

using Orvex::Native::Runtime::Providers::SourceProviderLiveCaptionSnapshot;
using Orvex::Native::Runtime::Providers::SourceProviderLiveCaptionStore;

TEST(LiveCaptionStore, StreamIdsAreTrimmedLoweredAndBlankMeansMaster)
{
    struct Case
    {
        const wchar_t* id;
        const wchar_t* normalized;
    };
    for (const Case& c : {Case{L"", L"master"}, Case{L" \t\n", L"master"}, Case{L" MASTER ", L"master"},
                          Case{L"Bus A", L"bus a"}, Case{L"\u00A0ÉCHO\u3000", L"écho"}})
    {
        EXPECT_EQ(SourceProviderLiveCaptionStore::NormalizeStreamId(c.id), c.normalized) << c.normalized;
    }
}

TEST(LiveCaptionStore, TheNewestUpdateOfAStreamWinsWithTheNextSequence)
{
    SourceProviderLiveCaptionStore store;
    SourceProviderLiveCaptionSnapshot update;
    update.streamId = L"  ";
    update.captionText = L"first";
    store.Update(update);
    update.streamId = L"Bus B";
    update.captionText = L"other";
    store.Update(update);
    update.streamId = L"MASTER";
    update.captionText = L"second";
    update.sequence = 99;
    store.Update(update);

    SourceProviderLiveCaptionSnapshot read;
    ASSERT_TRUE(store.TryGetLiveCaption(L"Master", read));
    EXPECT_EQ(read.captionText, L"second");
    EXPECT_EQ(read.streamId, L"master");
    EXPECT_EQ(read.sequence, 3u) << "the store numbers updates itself";
    ASSERT_TRUE(store.TryGetLiveCaption(L"bus b", read));
    EXPECT_EQ(read.sequence, 2u);

    // A miss leaves the caller's copy alone; a cleared stream is gone.
    store.Clear(L" BUS B");
    read.captionText = L"kept";
    EXPECT_FALSE(store.TryGetLiveCaption(L"Bus B", read));
    EXPECT_EQ(read.captionText, L"kept");
    EXPECT_FALSE(store.TryGetLiveCaption(L"unknown", read));
}
