#pragma once

#include "foundation/core/CoreResult.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

namespace Security
{
// True for exactly "none", "low", "medium" or "high".
bool IsValidLiveAdsMode(std::wstring_view mode) noexcept;
} // namespace Security

// The details of one broadcast creation form.
struct BroadcastCreateDefaultsRecord
{
    // Set by Load: the key was found. Never written to the file.
    bool hasSavedDetails = false;
    // The user asked to keep these details as the form's defaults.
    bool rememberForNext = false;
    // Set by Load: the form was submitted for the key and no broadcast was created yet.
    // Never written to the file.
    bool hasPendingForm = false;
    std::wstring title;
    std::wstring description;
    std::wstring tagsOrKeywords;
    std::wstring privacyStatus = L"unlisted";
    std::wstring categoryId;
    bool madeForKids = false;
    std::wstring latency = L"normal";
    std::wstring liveAds = L"none";
    bool enableDvr = true;
    bool is360Video = false;
    std::wstring scheduledStartUtc;
    std::wstring thumbnailFilePath;

    bool operator==(const BroadcastCreateDefaultsRecord&) const = default;
};

// The broadcast creation details kept between sessions in one small XML file: per
// output profile the details last used, the form defaults the user asked to remember
// ("form-defaults:" keys) and markers of submitted forms whose broadcast is not
// created yet ("form-pending:" keys). Every operation reads the whole file, changes
// the map and writes the whole file back (temporary file, then an atomic replace); a
// file that does not read is never overwritten. Writing an empty map removes the file.
//
// Every public operation holds the store's own (non-recursive) lock for its whole run.
class BroadcastCreateDraftStore
{
public:
    // Remembers the path; touches no file.
    CoreResult Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const;

    // Resets `record` to the defaults, then fills it from the entry of `key`.
    CoreResult Load(std::wstring_view key, BroadcastCreateDefaultsRecord& record);
    // The remembered form defaults of an output, or of the whole form for an empty key.
    CoreResult LoadFormDefaults(std::wstring_view key, BroadcastCreateDefaultsRecord& record);
    // Stores the details of an output and clears its pending marker.
    CoreResult Save(std::wstring_view key, const BroadcastCreateDefaultsRecord& record);
    // Records a form submitted for 1 to 128 outputs: their details, their pending
    // markers and, when the form asks for it, the remembered defaults (which otherwise
    // are all removed).
    CoreResult SaveForm(const std::map<std::wstring, BroadcastCreateDefaultsRecord>& forms,
                        const BroadcastCreateDefaultsRecord& form);
    // Removes an output's details and pending marker.
    CoreResult Delete(std::wstring_view key);
    // Removes every entry of an output not in `keep` (the whole-form defaults stay).
    CoreResult RetainProfiles(const std::set<std::wstring>& keep);

private:
    using DraftMap = std::map<std::wstring, BroadcastCreateDefaultsRecord>;

    CoreResult ReadAllUnlocked(DraftMap& drafts) const;
    CoreResult WriteAllUnlocked(const DraftMap& drafts) const;

    mutable std::mutex lock_;
    std::filesystem::path path_;
};

} // namespace Orvex::Native::Core
