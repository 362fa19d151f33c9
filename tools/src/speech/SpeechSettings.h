#pragma once

#include "tools/plan/ToolStatus.h"
#include "tools/src/speech/SpeechCatalog.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

// The speech tool's user settings: one record in memory and one small text file,
// A/"Tools"/"Speech"/"speech-settings-current.oxstt". The file is read once when the
// tool starts and rewritten, through a staging file and an atomic replace, by every
// accepted change. A file of another format is replaced by the defaults; a damaged one
// is left alone (with the defaults in memory) so that a user can repair it.
namespace Orvex::Native::Tools::Speech
{

enum class SpeechLanguage : std::uint32_t
{
    Auto = 0,
    English = 1,
    Hindi = 2,
    Hinglish = 3,
    Custom = 4,
};

enum class SpeechSubtitleMode : std::uint32_t
{
    LiveCaption = 1,
    TranscriptTest = 2,
    TranslationTest = 3,
};

struct SpeechSettingsSnapshot
{
    // Fast or Smart, and enabled: a transcription that names no model uses this
    // engine's default model.
    SpeechEngine defaultEngine = SpeechEngine::Smart;
    SpeechLanguage defaultLanguage = SpeechLanguage::Auto;
    SpeechSubtitleMode defaultSubtitleMode = SpeechSubtitleMode::LiveCaption;
    // 1 to 30: age after which temporary transcription files are removed.
    std::uint32_t maxTempFileAgeDays = 7;
    bool enableFast = false;
    bool enableSmart = true;
    // Stored and reported; the tool itself does not act on the next two.
    bool enableLogs = false;
    bool enableGpuAcceleration = false;
    std::wstring defaultFastModelId = L"fast-small-en-us-0-15";
    std::wstring defaultSmartModelId = L"smart-bundled-tiny-en";
    // Never written to the file.
    std::wstring message = L"Speech-to-text settings are ready.";
    std::wstring messageKey = L"native.SpeechTranscriptionTool.6cb6242c18fb";
};

// The first line of a settings file of the current format.
inline constexpr std::string_view kSpeechSettingsHeader = "ORVEX_SPEECH_SETTINGS_CURRENT_V2";

// The file's grammar. Each parser writes `out` and answers true only on success; the
// words are compared exactly.
bool ParseLanguage(std::string_view text, SpeechLanguage& out);
bool ParseSubtitleMode(std::string_view text, SpeechSubtitleMode& out);
// Decimal, as strtoul reads it in the C locale (leading white space and a sign
// included); the whole text must be consumed and the value must fit 32 bits.
bool ParseUnsigned(std::string_view text, std::uint32_t& out);
// "1" or "0"; nothing else ("true" neither).
bool ParseBool(std::string_view text, bool& out);
// Backslash, line feed, carriage return and tab as \\, \n, \r and \t.
std::string EscapeSettingValue(std::string_view text);
// The exact inverse; false for a backslash before any other character or at the end.
bool UnescapeSettingValue(std::string_view text, std::string& out);
// The eleven lines the writer produces for `settings`, each ended by a line feed.
std::string FormatSpeechSettingsFile(const SpeechSettingsSnapshot& settings);

// Holds the settings record under its own mutex, loads the file and writes it. The
// catalog is asked only by updates, before the lock is taken (its first load may wait
// for the catalog service).
class SpeechSettingsStore
{
public:
    // `settingsPath` empty means there is no storage: loads and saves then fail.
    explicit SpeechSettingsStore(std::filesystem::path settingsPath,
                                 SpeechCatalogSource catalog = ProcessSpeechCatalog());

    SpeechSettingsStore(const SpeechSettingsStore&) = delete;
    SpeechSettingsStore& operator=(const SpeechSettingsStore&) = delete;

    static SpeechSettingsSnapshot DefaultSettings();

    // Reads the file once (at the tool's start). A missing file keeps the defaults and
    // writes nothing; another format is replaced by the defaults; a valid file goes
    // through UpdateSettings and is written back in the writer's form. A failure leaves
    // the settings and the file as they were.
    ToolStatus LoadSettings();
    // Validates, stores and saves; a refused record changes nothing.
    ToolStatus UpdateSettings(const SpeechSettingsSnapshot& record);
    SpeechSettingsSnapshot SnapshotSettings() const;

    // The status text the tool shows for its settings (a failed load, a watcher that
    // could not start).
    void SetMessage(std::wstring message, std::wstring messageKey);
    // Changes the record under the lock and writes the file (model removal resets the
    // default model ids this way); returns the write's status.
    template <typename Edit> ToolStatus EditAndSave(Edit&& edit)
    {
        std::lock_guard lock(mutex_);
        edit(settings_);
        return SaveSettingsLocked();
    }

    const std::filesystem::path& SettingsPath() const noexcept { return settingsPath_; }

private:
    // The caller holds `mutex_`.
    ToolStatus SaveSettingsLocked() const;

    const std::filesystem::path settingsPath_;
    const SpeechCatalogSource catalog_;
    mutable std::mutex mutex_;
    SpeechSettingsSnapshot settings_;
};

} // namespace Orvex::Native::Tools::Speech
