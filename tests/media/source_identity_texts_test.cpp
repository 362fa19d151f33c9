/*
 * Pins the exact strings behind source identities and setting keys, so that a change in hashing,
 * trimming or case folding shows up as a failed literal. The guest identity builders trim their
 * input, hash it and append the sixteen hex digits to a fixed prefix; the first test fixes the
 * hash values the later ones rely on. Blank input gives an empty string instead of an identity.
 */
#include "runtime/media/providers/SourceIdentityTexts.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime;

TEST(SourceIdentityTextsTest, HashTextsAreFnv1aOverCodeUnits)
{
    // With no code units to mix in, the result is the 64-bit FNV-1a offset basis itself, not an
    // empty string.
    EXPECT_EQ(StableCaseSensitiveIdentityHashText(L""), L"cbf29ce484222325");
    EXPECT_EQ(StableDynamicCameraGridCameraHashText(L""), L"cbf29ce484222325");
    EXPECT_EQ(StableCaseSensitiveIdentityHashText(L"abc"), L"e71fa2190541574b");
    // The camera hash folds to upper case first: its value for "abc" is the case-sensitive hash of
    // "ABC".
    EXPECT_EQ(StableDynamicCameraGridCameraHashText(L"abc"), L"fa2fe219a07442eb");
    EXPECT_EQ(StableDynamicCameraGridCameraHashText(L"ABC"), L"fa2fe219a07442eb");
    EXPECT_EQ(StableCaseSensitiveIdentityHashText(L"ABC"), L"fa2fe219a07442eb");
    // Whole code units: a character beyond one byte is one step, not several.
    EXPECT_NE(StableCaseSensitiveIdentityHashText(L"\u00e9"), StableCaseSensitiveIdentityHashText(L"\u00c9"));
    // Folding leaves this accented letter alone, so both hashes agree on it.
    EXPECT_EQ(StableDynamicCameraGridCameraHashText(L"\u00e9"), StableCaseSensitiveIdentityHashText(L"\u00e9"));
    EXPECT_EQ(StableCaseSensitiveIdentityHashText(L"a").size(), 16u);
}

TEST(SourceIdentityTextsTest, PolicyTextsAndInvariantComparison)
{
    for (const wchar_t* text : {L"Keep-Active", L"keep_active", L"  KEEPACTIVE \t", L"keep active"})
    {
        EXPECT_EQ(NormalizeSourcePolicyText(text), L"keepactive");
    }
    EXPECT_EQ(NormalizeSourcePolicyText(L"\u00c9t\u00e9"), L"\u00c9t\u00e9");
    EXPECT_TRUE(TextEqualsInvariant(L"  Camera ", L"camera"));
    EXPECT_FALSE(TextEqualsInvariant(L"Camer", L"camera"));
    EXPECT_FALSE(TextEqualsInvariant(L"cameras", L"camera"));
    // Trimming touches the outer blanks only; a blank inside the word still counts.
    EXPECT_FALSE(TextEqualsInvariant(L"ca mera", L"camera"));

    const Core::SourceSettingRecord setting = TextSourceSetting(L"k", L"v");
    EXPECT_EQ(setting.key, L"k");
    EXPECT_EQ(setting.value.kind, Core::SettingValueKind::Text);
    EXPECT_EQ(setting.value.textValue, L"v");
}

TEST(SourceIdentityTextsTest, GuestIdentities)
{
    const std::wstring participant = GuestParticipantAudioSourceId(L"room", L"guest");
    EXPECT_EQ(participant, L"__orvex_guest_participant_audio__5fc4d4f91d84ab21");
    // 33 characters of prefix plus 16 hash digits.
    EXPECT_EQ(participant.size(), 49u);
    EXPECT_EQ(GuestParticipantAudioSourceId(L" room ", L"\tguest"), participant);
    // Unlike the endpoint and camera identities below, this one is case-sensitive.
    EXPECT_NE(GuestParticipantAudioSourceId(L"Room", L"guest"), participant);
    EXPECT_TRUE(GuestParticipantAudioSourceId(L"  ", L"guest").empty());
    EXPECT_TRUE(GuestParticipantAudioSourceId(L"room", L"").empty());

    const std::wstring key = GuestHostAudioEndpointBindingKey(L" USB Mic ");
    EXPECT_EQ(key, GuestHostAudioEndpointBindingKey(L"usb mic"));
    EXPECT_EQ(key, L"__orvex_guest_host_audio_input__" + StableDynamicCameraGridCameraHashText(L"usb mic"));
    // 32 characters of prefix plus 16 hash digits.
    EXPECT_EQ(key.size(), 48u);
    EXPECT_NE(key, GuestHostAudioEndpointBindingKey(L"usb mix"));
    EXPECT_TRUE(GuestHostAudioEndpointBindingKey(L" ").empty());
    EXPECT_EQ(NormalizeGuestHostAudioEndpointId(L" AbC "), L"abc");

    const std::wstring camera = GuestHostRawCameraSourceId(L" Cam-1 ");
    EXPECT_EQ(camera, L"__orvex_guest_host_raw_camera__" + StableDynamicCameraGridCameraHashText(L"Cam-1"));
    EXPECT_EQ(camera, GuestHostRawCameraSourceId(L"cam-1"));
    EXPECT_EQ(camera.size(), 47u);
    EXPECT_TRUE(GuestHostRawCameraSourceId(L"").empty());

    // Blank text and the word "default", whatever its case here, name no particular device, so no
    // input id comes back.
    EXPECT_TRUE(ExplicitCapturePhysicalInputId(L" DEFAULT ").empty());
    EXPECT_TRUE(ExplicitCapturePhysicalInputId(L"Default").empty());
    EXPECT_TRUE(ExplicitCapturePhysicalInputId(L"  ").empty());
    EXPECT_EQ(ExplicitCapturePhysicalInputId(L"  USB Mic "), L"capture:0|usb mic");

    // Numbers 1 to 3 choose the middle part of the key; 0 and 4, just outside that range, give an
    // empty key.
    EXPECT_EQ(GuestReturnFeedSettingKey(1, L"enabled"), L"guest.returnFeed.backstage.enabled");
    EXPECT_EQ(GuestReturnFeedSettingKey(2, L"x"), L"guest.returnFeed.onScreen.x");
    EXPECT_EQ(GuestReturnFeedSettingKey(3, L"x"), L"guest.returnFeed.coordinator.x");
    EXPECT_TRUE(GuestReturnFeedSettingKey(0, L"x").empty());
    EXPECT_TRUE(GuestReturnFeedSettingKey(4, L"x").empty());
}

} // namespace
