/*
 * Tests how a guest configuration is saved and loaded next to the collection it belongs to. The
 * host's name and headline live in two places, the configuration's host input and the collection
 * record: a save carries them into the collection, and a load shows the collection's name. The
 * tests look at the database rows as well as the published state and an observer count, which must
 * stay still when the host is unchanged. A save that fails has to take back both parts.
 */
#include "tests/core/core_session_fixture.h"

#include "foundation/security/MasterKeyStore.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;
namespace KeyStore = ::Orvex::Platform::SecretProtection::KeyStore;

class CoreGuestConfigurationTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        // The key store is chosen through a free function and not on the core, so the choice has
        // to stand before the database is opened and be put back in TearDown, or later tests would
        // inherit it.
        KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::FileOnly);
        OpenSeeded();
        // Set after opening, so observed_ counts from zero and leaves the opening out.
        core_->SetDomainObserver([this](const DomainSnapshot&, const DomainSnapshot&) { ++observed_; });
    }
    void TearDown() override { KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::Automatic); }

    // A room with one participant and the host input of the collection, named as the
    // collection names its host.
    GuestConfigurationSnapshot Configuration() const
    {
        GuestConfigurationSnapshot snapshot;
        snapshot.collectionId = L"col_main";
        GuestRoomConfigurationRecord room;
        room.id = L"room-1";
        room.name = L"Studio";
        room.roomCode = L"abc123";
        snapshot.rooms.push_back(room);
        GuestParticipantConfigurationRecord participant;
        participant.id = L"guest-1";
        participant.roomId = room.id;
        participant.name = L"Ann";
        snapshot.participants.push_back(participant);
        GuestHostInputConfigurationRecord host;
        // The id, made of the collection's id and "-host", marks this input as the collection's
        // own host. As the name equals the seeded host name, an unchanged configuration gives the
        // collection nothing to update.
        host.id = L"col_main-host";
        host.name = L"Host";
        host.videoFeedMode = L"camera";
        snapshot.hostInputs.push_back(host);
        return snapshot;
    }

    CollectionRecord Active() const
    {
        const DomainSnapshot state = core_->DomainState();
        const CollectionRecord* active = FindActiveCollection(state);
        // Returned by value because the found record lives in the local snapshot. With no active
        // collection the result is an empty record.
        return active != nullptr ? *active : CollectionRecord{};
    }

    std::string StoredHost() const
    {
        // A host without a headline reads "Host|". In SQLite, joining with NULL gives NULL, which
        // Value returns as empty text, so the expected "Host|" also needs an empty headline and
        // not a NULL one.
        return Value("SELECT host_name || '|' || host_headline FROM core_collections WHERE id = 'col_main';");
    }
    std::vector<std::string> StoredParticipants() const
    {
        return Rows("SELECT id, name FROM core_guest_participants ORDER BY id;");
    }

    int observed_ = 0;
};

TEST_F(CoreGuestConfigurationTest, AConfigurationOfAnotherCollectionStoresNothing)
{
    // Only the collection id differs from a configuration that can be saved, so the refusal is
    // down to that id.
    GuestConfigurationSnapshot other = Configuration();
    other.collectionId = L"col_other";
    EXPECT_TRUE(
        FailsWith(core_->SaveGuestConfiguration(other), CoreErrorCode::InvalidArgument, L"native.d2d84f2c42693c82"));
    EXPECT_TRUE(Rows("SELECT id FROM core_guest_rooms;").empty());
}

TEST_F(CoreGuestConfigurationTest, ANewHostNameIsCarriedIntoTheCollectionWithoutAnUndoStep)
{
    // Holding the old state keeps its address in use, so a different pointer later proves that a
    // new state was published.
    const std::shared_ptr<const CoreSession::PublishedDomainState> before = core_->ReadPublishedDomain();
    GuestConfigurationSnapshot configuration = Configuration();
    configuration.hostInputs[0].name = L"Dana";
    configuration.hostInputs[0].headline = L"Presenter";
    ASSERT_TRUE(Succeeds(core_->SaveGuestConfiguration(configuration)));

    EXPECT_EQ(Active().host_name, L"Dana");
    EXPECT_EQ(Active().host_headline, L"Presenter");
    EXPECT_EQ(StoredHost(), "Dana|Presenter");
    EXPECT_THAT(StoredParticipants(), testing::ElementsAre("guest-1|Ann"));
    EXPECT_NE(core_->ReadPublishedDomain(), before);
    EXPECT_EQ(observed_, 1);
    EXPECT_TRUE(core_->UndoDomainMutation().Failed());
    EXPECT_EQ(Active().host_name, L"Dana");

    GuestConfigurationSnapshot loaded;
    ASSERT_TRUE(Succeeds(core_->LoadGuestConfiguration(loaded)));
    ASSERT_EQ(loaded.hostInputs.size(), 1u);
    EXPECT_EQ(loaded.hostInputs[0].name, L"Dana");
    EXPECT_EQ(loaded.hostInputs[0].headline, L"Presenter");

    // A new headline alone is carried as well.
    configuration.hostInputs[0].headline = L"Anchor";
    ASSERT_TRUE(Succeeds(core_->SaveGuestConfiguration(configuration)));
    EXPECT_EQ(Active().host_headline, L"Anchor");
    EXPECT_EQ(StoredHost(), "Dana|Anchor");
    EXPECT_EQ(observed_, 2);
}

TEST_F(CoreGuestConfigurationTest, ChangesBesideTheHostAreStoredWithoutPublishing)
{
    const struct
    {
        const char* name;
        std::function<void(GuestConfigurationSnapshot&)> change;
    } cases[] = {
        {"a participant renamed", [](GuestConfigurationSnapshot& c) { c.participants[0].name = L"Bob"; }},
        {"no host input", [](GuestConfigurationSnapshot& c) { c.hostInputs.clear(); }},
        {"a host input of another collection",
         [](GuestConfigurationSnapshot& c)
         {
             c.hostInputs[0].id = L"col_other-host";
             c.hostInputs[0].name = L"Other";
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<const CoreSession::PublishedDomainState> before = core_->ReadPublishedDomain();
        // Each case starts from a fresh configuration on the same core, so a save also has to
        // replace what the case before it stored: after "Bob" the next one loads "Ann" again.
        GuestConfigurationSnapshot configuration = Configuration();
        c.change(configuration);
        ASSERT_TRUE(Succeeds(core_->SaveGuestConfiguration(configuration)));
        // The same pointer, and not just equal content, shows that nothing was published.
        EXPECT_EQ(core_->ReadPublishedDomain(), before);
        EXPECT_EQ(observed_, 0);
        EXPECT_EQ(StoredHost(), "Host|");
        GuestConfigurationSnapshot loaded;
        ASSERT_TRUE(Succeeds(core_->LoadGuestConfiguration(loaded)));
        ASSERT_EQ(loaded.participants.size(), 1u);
        EXPECT_EQ(loaded.participants[0].name, configuration.participants[0].name);
        EXPECT_EQ(loaded.hostInputs.size(), configuration.hostInputs.size());
    }
}

TEST_F(CoreGuestConfigurationTest, TwoHostInputsOfTheCollectionAreRefusedWithTheNameTakenBack)
{
    GuestConfigurationSnapshot configuration = Configuration();
    configuration.hostInputs[0].name = L"First";
    GuestHostInputConfigurationRecord second = configuration.hostInputs[0];
    second.name = L"Second";
    configuration.hostInputs.push_back(second);
    // The store refuses two inputs of one id; the name is taken back with it.
    EXPECT_TRUE(core_->SaveGuestConfiguration(configuration).Failed());
    EXPECT_EQ(Active().host_name, L"Host");
    EXPECT_EQ(StoredHost(), "Host|");

    // With distinct ids the save goes through, and the name comes from the input with the
    // collection's host id: "First", not "Second".
    configuration.hostInputs[1].id = L"camera-2";
    ASSERT_TRUE(Succeeds(core_->SaveGuestConfiguration(configuration)));
    EXPECT_EQ(Active().host_name, L"First");
}

TEST_F(CoreGuestConfigurationTest, AFailedGuestStoreTakesTheHostNameBack)
{
    // Only the participants are refused, yet the rooms table must stay empty and the host name
    // unchanged, because the save counts as one unit.
    RefuseWritesTo("core_guest_participants");
    GuestConfigurationSnapshot configuration = Configuration();
    configuration.hostInputs[0].name = L"Dana";
    EXPECT_TRUE(core_->SaveGuestConfiguration(configuration).Failed());
    EXPECT_EQ(Active().host_name, L"Host");
    EXPECT_EQ(StoredHost(), "Host|");
    EXPECT_TRUE(Rows("SELECT id FROM core_guest_rooms;").empty());
    EXPECT_EQ(observed_, 0);
}

TEST_F(CoreGuestConfigurationTest, LoadingShowsTheCollectionsHostNameChangedElsewhere)
{
    ASSERT_TRUE(Succeeds(core_->SaveGuestConfiguration(Configuration())));
    // This edit changes only the collection, so the guest configuration saved above still says
    // "Host". The load has to put the collection's name first, and "Renamed" comes out.
    ASSERT_TRUE(Succeeds(core_->RunDomainEdit(
        L"closed",
        [](WorkspaceSession& workspace)
        {
            const DomainSnapshot state = workspace.Snapshot();
            CollectionRecord collection = *FindActiveCollection(state);
            collection.host_name = L"Renamed";
            return workspace.UpdateCollection(collection.id, collection.name, collection.brand_primary_color,
                                              collection.brand_secondary_color, collection.brand_primary_text_color,
                                              collection.brand_secondary_text_color, collection, 0);
        })));
    GuestConfigurationSnapshot loaded;
    ASSERT_TRUE(Succeeds(core_->LoadGuestConfiguration(loaded)));
    EXPECT_EQ(loaded.collectionId, L"col_main");
    ASSERT_EQ(loaded.hostInputs.size(), 1u);
    EXPECT_EQ(loaded.hostInputs[0].name, L"Renamed");
}

TEST_F(CoreGuestConfigurationTest, BeforeOpeningBothAreRefused)
{
    // The configuration used below is one that saves on an open core, so the refusal can only come
    // from the core being closed.
    ASSERT_TRUE(Succeeds(core_->Close()));
    GuestConfigurationSnapshot loaded;
    EXPECT_TRUE(
        FailsWith(core_->LoadGuestConfiguration(loaded), CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    EXPECT_TRUE(FailsWith(core_->SaveGuestConfiguration(Configuration()), CoreErrorCode::NotOpen,
                          Generic(CoreErrorCode::NotOpen)));
}

} // namespace
} // namespace Orvex::Native::Core
