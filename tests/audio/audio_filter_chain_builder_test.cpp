// The audio filter chain one owner's stored filter nodes give the graph.

#include "runtime/media/providers/AudioFilterChainBuilder.h"

#include <gtest/gtest.h>

namespace
{

namespace A = Orvex::Native::Audio;
namespace C = Orvex::Native::Core;
namespace R = Orvex::Native::Runtime;

// Puts stored filter nodes into a domain snapshot, asks BuildAudioFilterChain for the chain of one
// owner and compares what comes back. One test covers which nodes are kept and in what order, the
// other how their parameter values are converted. The helper leaves the enabled flag at its
// default, so a test that needs a disabled node changes the record before storing it.
C::FilterNodeRecord Stored(std::wstring id, C::FilterNodeOwnerKind owner, std::wstring ownerId, std::wstring kind,
                           std::int64_t order, std::vector<C::FilterParameterValueRecord> parameters = {})
{
    C::FilterNodeRecord node;
    node.id = std::move(id);
    node.owner_kind = owner;
    node.owner_id = std::move(ownerId);
    node.node_kind = std::move(kind);
    node.display_order = order;
    node.parameters = std::move(parameters);
    return node;
}

TEST(AudioFilterChainBuilderTest, KeepsTheOwnersAudioCatalogKindsByOrderThenNodeId)
{
    C::DomainSnapshot domain;
    const auto audio = C::FilterNodeOwnerKinds::AudioInput;
    // Four of the seven drop out for "mic": "visual" and "unknown" by their kind, "other-owner"
    // because owner ids are compared with case, and "bus" because its owner is of another kind.
    domain.filter_nodes = {
        Stored(L"c", audio, L"mic", L"orvex_audio_gain", 2),
        Stored(L"b", audio, L"mic", L"orvex_audio_invert_polarity", 2),
        Stored(L"z", audio, L"mic", L"orvex_audio_three_band_eq", -1),
        Stored(L"visual", audio, L"mic", L"orvex_source_scroll", 0),
        Stored(L"unknown", audio, L"mic", L"vendor_warp", 0),
        Stored(L"other-owner", audio, L"Mic", L"orvex_audio_gain", 0),
        Stored(L"bus", C::FilterNodeOwnerKinds::AudioMix, L"mic", L"orvex_audio_gain", 0),
    };
    const A::AudioFilterChain chain = R::BuildAudioFilterChain(domain, audio, L"mic");
    ASSERT_EQ(chain.size(), 3u);
    // Order -1 comes first. The other two share order 2, so the id decides, and "b" precedes "c"
    // although "c" was stored first.
    EXPECT_EQ(chain[0].id, L"z");
    EXPECT_EQ(chain[1].id, L"b");
    EXPECT_EQ(chain[2].id, L"c");
    // The same owner id under another owner kind is a separate owner with its own chain.
    const A::AudioFilterChain bus = R::BuildAudioFilterChain(domain, C::FilterNodeOwnerKinds::AudioMix, L"mic");
    ASSERT_EQ(bus.size(), 1u);
    EXPECT_EQ(bus[0].id, L"bus");
}

TEST(AudioFilterChainBuilderTest, ConvertsStoredValuesToTheGraphsThreeKinds)
{
    C::DomainSnapshot domain;
    C::FilterNodeRecord node = Stored(L"n", C::FilterNodeOwnerKinds::AudioMix, L"0", L"orvex_audio_compressor", 0,
                                      {{L"ratio", C::SettingValue::Int64(4)},
                                       {L"threshold", C::SettingValue::Double(-18.5)},
                                       {L"flag", C::SettingValue::Boolean(true)},
                                       {L"sidechain_source", C::SettingValue::Text(L"desk")},
                                       {L"secret", C::SettingValue::SecretReference(L"s1")}});
    node.is_enabled = false;
    domain.filter_nodes = {node};
    const A::AudioFilterChain chain = R::BuildAudioFilterChain(domain, C::FilterNodeOwnerKinds::AudioMix, L"0");
    ASSERT_EQ(chain.size(), 1u);
    // A disabled node stays in the chain and carries the flag; it is not left out.
    EXPECT_FALSE(chain[0].enabled);
    EXPECT_EQ(chain[0].kind, L"orvex_audio_compressor");
    const auto& p = chain[0].parameters;
    ASSERT_EQ(p.size(), 5u);
    // Integers and doubles both become Number, so the stored 4 reads back as 4.0. The parameters
    // keep their stored order, which is why they can be checked by index.
    EXPECT_EQ(p[0].kind, A::AudioFilterValueKind::Number);
    EXPECT_EQ(p[0].numberValue, 4.0);
    EXPECT_EQ(p[1].numberValue, -18.5);
    EXPECT_EQ(p[2].kind, A::AudioFilterValueKind::Boolean);
    EXPECT_TRUE(p[2].booleanValue);
    EXPECT_EQ(p[3].kind, A::AudioFilterValueKind::Text);
    EXPECT_EQ(p[3].textValue, L"desk");
    // A secret reference arrives as text holding the reference "s1" itself, and its number field
    // stays 0.
    EXPECT_EQ(p[4].kind, A::AudioFilterValueKind::Text);
    EXPECT_EQ(p[4].textValue, L"s1");
    EXPECT_EQ(p[4].numberValue, 0.0);
}

} // namespace
