/*
 * Keeps the speech settings in memory under a mutex and mirrors them to a text file with a header
 * line followed by escaped key=value lines. Loading parses into a separate record and hands it to
 * UpdateSettings, so values from disk pass the same checks as values from a caller. Only an
 * accepted record replaces the shared settings, and it is then written through a staging file that
 * replaces the real one. The parse and format helpers are two halves of one format and have to
 * change together.
 */
#include "tools/src/speech/SpeechSettings.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/CLocale.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <span>
#include <system_error>
#include <thread>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;

constexpr std::wstring_view kStorageUnavailableKey = L"native.fc3df3b859bf6df4";
constexpr std::wstring_view kNotLoadedKey = L"native.SpeechTranscriptionTool.8ae2c4fcf8b8";
constexpr std::wstring_view kLineWithoutEqualsKey = L"native.SpeechTranscriptionTool.68f0ec33d814";
constexpr std::wstring_view kInvalidEscapeKey = L"native.SpeechTranscriptionTool.95e12d31150e";
constexpr std::wstring_view kUnknownKeyKey = L"native.SpeechTranscriptionTool.be3f324f8156";

struct WordValue
{
    std::string_view word;
    std::uint32_t value;
};

// The numbers are cast straight to SpeechLanguage by ParseLanguage, so they must equal that enum's
// values. UpdateSettings separately limits the language to 4, which has to grow with this table.
constexpr WordValue kLanguageWords[] = {
    {"auto", 0}, {"english", 1}, {"hindi", 2}, {"hinglish", 3}, {"custom", 4},
};
// Cast to SpeechSubtitleMode in the same way. Numbering starts at 1, and UpdateSettings refuses 0.
constexpr WordValue kSubtitleModeWords[] = {
    {"live-caption", 1},
    {"transcript-test", 2},
    {"translation-test", 3},
};

// The match is exact and case-sensitive, and value is left untouched when no word fits.
bool FindWord(std::span<const WordValue> words, std::string_view text, std::uint32_t& value)
{
    for (const WordValue& entry : words)
    {
        if (entry.word == text)
        {
            value = entry.value;
            return true;
        }
    }
    return false;
}

std::string_view EngineWord(SpeechEngine engine)
{
    return engine == SpeechEngine::Smart ? "smart" : "fast";
}

// The words must match kLanguageWords, or a saved file would be refused on the next load. English
// shares the default branch with values outside the enum, so some readable word is always written.
std::string_view LanguageWord(SpeechLanguage language)
{
    switch (language)
    {
    case SpeechLanguage::Auto:
        return "auto";
    case SpeechLanguage::Hindi:
        return "hindi";
    case SpeechLanguage::Hinglish:
        return "hinglish";
    case SpeechLanguage::Custom:
        return "custom";
    default:
        return "english";
    }
}

std::string_view SubtitleModeWord(SpeechSubtitleMode mode)
{
    switch (mode)
    {
    case SpeechSubtitleMode::TranscriptTest:
        return "transcript-test";
    case SpeechSubtitleMode::TranslationTest:
        return "translation-test";
    default:
        return "live-caption";
    }
}

// Model ids are stored as UTF-8; a text that is not Unicode cannot be written.
std::string Utf8OrEmpty(std::wstring_view text)
{
    // An id that cannot be converted is saved as empty, and LoadSettings later replaces an empty
    // id with a built-in one.
    std::string utf8;
    return Core::Text::TryWideToUtf8(text, utf8) ? utf8 : std::string();
}

ToolStatus Failed(std::wstring_view key, std::wstring_view detail = {})
{
    return MakeLocalizedToolStatus(ToolStatusCode::Failed, key, detail);
}

// Serves error reporting: if the path cannot be turned into text, the status goes out without
// detail instead of an exception replacing the original failure.
std::wstring PathDetail(const fs::path& path)
{
    try
    {
        return Core::Paths::ToWideText(path);
    }
    catch (...)
    {
        return {};
    }
}

// Applies one "key=value" line (value already unescaped) to `record`.
ToolStatus ApplySetting(std::string_view key, const std::string& value, SpeechSettingsSnapshot& record)
{
    // Keys not found in the file keep their defaults, and a repeated key takes its last value. An
    // unknown key is an error, so a file with a key this build does not know is not loaded at all.
    std::uint32_t number = 0;
    bool flag = false;
    if (key == "defaultEngine")
    {
        if (value != "fast" && value != "smart")
        {
            return Failed(L"native.SpeechTranscriptionTool.5cfa60b761f2");
        }
        record.defaultEngine = value == "fast" ? SpeechEngine::Fast : SpeechEngine::Smart;
    }
    else if (key == "defaultLanguage")
    {
        SpeechLanguage language{};
        if (!ParseLanguage(value, language))
        {
            return Failed(L"native.SpeechTranscriptionTool.9f7c7ebe517f");
        }
        record.defaultLanguage = language;
    }
    else if (key == "defaultSubtitleMode")
    {
        SpeechSubtitleMode mode{};
        if (!ParseSubtitleMode(value, mode))
        {
            return Failed(L"native.SpeechTranscriptionTool.3d97f0ef50c8");
        }
        record.defaultSubtitleMode = mode;
    }
    else if (key == "maxTempFileAgeDays")
    {
        // Only the number format is checked here; the allowed range of 1 to 30 is enforced by
        // UpdateSettings.
        if (!ParseUnsigned(value, number))
        {
            return Failed(L"native.SpeechTranscriptionTool.4055b4fd6962");
        }
        record.maxTempFileAgeDays = number;
    }
    else if (key == "enableFast" || key == "enableSmart" || key == "enableLogs" || key == "enableGpuAcceleration")
    {
        // Ties each key to its member and its own error key. A new flag has to be added to the
        // condition above as well as to this table: in the condition alone it would be accepted
        // and ignored, in the table alone it would be an unknown key.
        struct FlagField
        {
            std::string_view key;
            bool SpeechSettingsSnapshot::*field;
            std::wstring_view rejectedKey;
        };
        static constexpr FlagField kFlags[] = {
            {"enableFast", &SpeechSettingsSnapshot::enableFast, L"native.SpeechTranscriptionTool.13c42b306514"},
            {"enableSmart", &SpeechSettingsSnapshot::enableSmart, L"native.SpeechTranscriptionTool.94d1cfafd261"},
            {"enableLogs", &SpeechSettingsSnapshot::enableLogs, L"native.SpeechTranscriptionTool.fb11960b6008"},
            {"enableGpuAcceleration", &SpeechSettingsSnapshot::enableGpuAcceleration,
             L"native.SpeechTranscriptionTool.38fedf22f341"},
        };
        for (const FlagField& entry : kFlags)
        {
            if (entry.key == key)
            {
                if (!ParseBool(value, flag))
                {
                    return Failed(entry.rejectedKey);
                }
                record.*entry.field = flag;
            }
        }
    }
    else if (key == "defaultFastModelId" || key == "defaultSmartModelId")
    {
        std::wstring id;
        if (!Core::Text::TryUtf8ToWide(value, id))
        {
            return Failed(kInvalidEscapeKey);
        }
        (key == "defaultFastModelId" ? record.defaultFastModelId : record.defaultSmartModelId) = std::move(id);
    }
    else
    {
        return Failed(kUnknownKeyKey);
    }
    return {};
}

// Reads the lines after the header into `record`, which starts as the defaults.
ToolStatus ReadSettingLines(std::istream& input, SpeechSettingsSnapshot& record)
{
    std::string line;
    std::string value;
    while (std::getline(input, line))
    {
        if (line.empty())
        {
            continue;
        }
        // Splits at the first '=', so a value may contain more of them: "a=b=c" has the key "a"
        // and the value "b=c". Unescaping comes after the split and cannot move it. Nothing is
        // trimmed, so a carriage return at the end of a line becomes part of the value, and "1"
        // followed by one is refused by ParseBool.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            return Failed(kLineWithoutEqualsKey);
        }
        if (!UnescapeSettingValue(std::string_view(line).substr(equals + 1), value))
        {
            return Failed(kInvalidEscapeKey);
        }
        ToolStatus applied = ApplySetting(std::string_view(line).substr(0, equals), value, record);
        if (!ToolStatusSucceeded(applied))
        {
            return applied;
        }
    }
    return {};
}

// Unique among the threads of all processes that write the same settings folder.
std::wstring StagingSuffix()
{
    return L"." + std::to_wstring(Platform::Foundation::CurrentProcessId()) + L"." +
           std::to_wstring(std::hash<std::thread::id>{}(std::this_thread::get_id())) + L".tmp";
}

} // namespace

bool ParseLanguage(std::string_view text, SpeechLanguage& out)
{
    std::uint32_t value = 0;
    if (!FindWord(kLanguageWords, text, value))
    {
        return false;
    }
    out = static_cast<SpeechLanguage>(value);
    return true;
}

bool ParseSubtitleMode(std::string_view text, SpeechSubtitleMode& out)
{
    std::uint32_t value = 0;
    if (!FindWord(kSubtitleModeWords, text, value))
    {
        return false;
    }
    out = static_cast<SpeechSubtitleMode>(value);
    return true;
}

// Reads decimal digits regardless of the user's locale and leaves out unchanged on failure.
bool ParseUnsigned(std::string_view text, std::uint32_t& out)
{
    const std::string copy(text);
    // strtoul_l stops at a NUL, so without this test "7", a NUL and more text would pass as 7.
    if (copy.empty() || copy.find('\0') != std::string::npos)
    {
        return false;
    }
    char* end = nullptr;
    // strtoul_l sets errno on overflow but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    const unsigned long value = ::strtoul_l(copy.c_str(), &end, 10, Core::Text::CLocale());
    // An end pointer still at the start means no number was found, and one short of the terminator
    // means trailing text, as in "7d". The last test matters where unsigned long has 64 bits:
    // 4294967296 parses there but does not fit the result.
    if (errno != 0 || end == copy.c_str() || *end != '\0' || value > 0xFFFFFFFFUL)
    {
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

bool ParseBool(std::string_view text, bool& out)
{
    if (text != "1" && text != "0")
    {
        return false;
    }
    out = text == "1";
    return true;
}

// Line breaks must not reach the file raw, because the reader takes one setting per line. Doubling
// the backslash keeps the mapping reversible: a real newline is stored as a backslash and 'n',
// while a backslash followed by 'n' in the text is stored with two backslashes.
std::string EscapeSettingValue(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Reverses EscapeSettingValue and accepts only the four escapes it produces. The output is cleared
// first, so text must not be a view of the same string, and after a failure it holds the part
// decoded so far.
bool UnescapeSettingValue(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            out += text[i];
            continue;
        }
        // Steps on to the character after the backslash; a backslash at the very end has none and
        // makes the value invalid.
        if (++i == text.size())
        {
            return false;
        }
        switch (text[i])
        {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        default:
            return false;
        }
    }
    return true;
}

// The key names must be the ones ApplySetting knows, and the first line must equal the header
// LoadSettings compares with. The message and its key are left out, as they describe the running
// state rather than a setting.
std::string FormatSpeechSettingsFile(const SpeechSettingsSnapshot& settings)
{
    auto flag = [](bool value) { return value ? "1" : "0"; };
    std::string file;
    file.append(kSpeechSettingsHeader).append("\n");
    file.append("defaultEngine=").append(EscapeSettingValue(EngineWord(settings.defaultEngine))).append("\n");
    file.append("defaultLanguage=").append(EscapeSettingValue(LanguageWord(settings.defaultLanguage))).append("\n");
    file.append("defaultSubtitleMode=")
        .append(EscapeSettingValue(SubtitleModeWord(settings.defaultSubtitleMode)))
        .append("\n");
    file.append("maxTempFileAgeDays=").append(std::to_string(settings.maxTempFileAgeDays)).append("\n");
    file.append("enableFast=").append(flag(settings.enableFast)).append("\n");
    file.append("enableSmart=").append(flag(settings.enableSmart)).append("\n");
    file.append("enableLogs=").append(flag(settings.enableLogs)).append("\n");
    file.append("enableGpuAcceleration=").append(flag(settings.enableGpuAcceleration)).append("\n");
    file.append("defaultFastModelId=")
        .append(EscapeSettingValue(Utf8OrEmpty(settings.defaultFastModelId)))
        .append("\n");
    file.append("defaultSmartModelId=")
        .append(EscapeSettingValue(Utf8OrEmpty(settings.defaultSmartModelId)))
        .append("\n");
    return file;
}

// Starts with the defaults and does not touch the disk; stored values arrive only through
// LoadSettings.
SpeechSettingsStore::SpeechSettingsStore(fs::path settingsPath, SpeechCatalogSource catalog)
    : settingsPath_(std::move(settingsPath)), catalog_(std::move(catalog)), settings_(DefaultSettings())
{
}

SpeechSettingsSnapshot SpeechSettingsStore::DefaultSettings()
{
    return SpeechSettingsSnapshot{};
}

// There are three outcomes besides a good file. A missing file gives defaults in memory and writes
// nothing, a wrong or absent header gives defaults and overwrites the file, and a bad line under a
// correct header returns the error with both the file and the current settings left as they were.
ToolStatus SpeechSettingsStore::LoadSettings()
{
    if (settingsPath_.empty())
    {
        return Failed(kStorageUnavailableKey);
    }
    std::error_code error;
    const fs::file_status status = fs::status(settingsPath_, error);
    // A missing file may also set the error code, so it is excluded here and handled as a normal
    // first start below.
    if (error && status.type() != fs::file_type::not_found)
    {
        return Failed(kNotLoadedKey);
    }
    if (status.type() == fs::file_type::not_found)
    {
        std::lock_guard lock(mutex_);
        settings_ = DefaultSettings();
        settings_.message = L"Speech-to-text settings initialized from current defaults.";
        settings_.messageKey = L"native.17d2acb9da2535d8";
        return {};
    }

    // Anything but a file (a folder in its place) is not opened: it would read as a file
    // of another format and be replaced.
    std::ifstream input;
    if (fs::is_regular_file(status))
    {
        input.open(settingsPath_, std::ios::binary);
    }
    if (!input.is_open())
    {
        return Failed(L"native.6845f2191a1cc601", PathDetail(settingsPath_));
    }
    std::string header;
    if (!std::getline(input, header) || header != kSpeechSettingsHeader)
    {
        // The stream is closed before saving because the save replaces this same file.
        input.close();
        std::lock_guard lock(mutex_);
        settings_ = DefaultSettings();
        settings_.message = L"Speech-to-text settings reset to the current settings format.";
        settings_.messageKey = L"native.962c22981d477e8d";
        return SaveSettingsLocked();
    }

    // Lines are applied to a local record without holding the mutex, so a file that fails halfway
    // never shows in the shared settings.
    SpeechSettingsSnapshot record = DefaultSettings();
    ToolStatus read = ReadSettingLines(input, record);
    input.close();
    if (!ToolStatusSucceeded(read))
    {
        return read;
    }
    // An id is empty here when its line is absent or has no value.
    if (record.defaultFastModelId.empty())
    {
        record.defaultFastModelId = L"fast-small-en-us-0-15";
    }
    if (record.defaultSmartModelId.empty())
    {
        record.defaultSmartModelId = L"smart-bundled-tiny-en";
    }
    // UpdateSettings takes the mutex itself, so it is not held here. A successful load therefore
    // also rewrites the file and leaves the saved message in the settings.
    ToolStatus updated = UpdateSettings(record);
    return ToolStatusSucceeded(updated) ? ToolStatus{} : updated;
}

// All checks come before the lock and before any change, so a refused record leaves memory and
// file as they were. The default engine must also be enabled: Fast as default with enableFast off
// is refused.
ToolStatus SpeechSettingsStore::UpdateSettings(const SpeechSettingsSnapshot& record)
{
    if (record.maxTempFileAgeDays < 1 || record.maxTempFileAgeDays > 30)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.82c6fb8f9e90122a");
    }
    if ((record.defaultEngine == SpeechEngine::Fast && !record.enableFast) ||
        (record.defaultEngine == SpeechEngine::Smart && !record.enableSmart))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.d985955677a31539");
    }
    if (record.defaultEngine != SpeechEngine::Fast && record.defaultEngine != SpeechEngine::Smart)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.e1442d6d2973665d");
    }
    const auto mode = static_cast<std::uint32_t>(record.defaultSubtitleMode);
    if (mode < 1 || mode > 3)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.24fa47b5e3d14fb5");
    }
    if (static_cast<std::uint32_t>(record.defaultLanguage) > 4)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.d556c041023055ea");
    }

    const SpeechCatalogModels& catalog = catalog_();
    // Replaces an empty id with the catalog's default for the engine, then requires the id to be
    // in the catalog under that same engine. A Smart model's id given as the Fast default is found
    // but still refused. The resolved id is also what the error status names.
    auto resolve = [&catalog](const std::wstring& id, SpeechEngine engine, std::wstring& resolved) {
        resolved = id;
        if (resolved.empty())
        {
            const SpeechCatalogModel* fallback = DefaultCatalogModel(catalog, engine);
            resolved = fallback != nullptr ? fallback->id : std::wstring();
        }
        const SpeechCatalogModel* model = FindCatalogModel(catalog, resolved);
        return model != nullptr && model->engine == engine;
    };
    std::wstring fastId;
    if (!resolve(record.defaultFastModelId, SpeechEngine::Fast, fastId))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.7b69f0e5bb1662d2", fastId);
    }
    std::wstring smartId;
    if (!resolve(record.defaultSmartModelId, SpeechEngine::Smart, smartId))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.12b6d288d4e8d20f", smartId);
    }

    std::lock_guard lock(mutex_);
    // Copies the whole record and then overwrites what must not come from the caller as it stands:
    // the ids become the resolved ones and the message becomes the saved notice. The lock stays
    // held through the save, so the file receives exactly these values.
    settings_ = record;
    settings_.defaultFastModelId = std::move(fastId);
    settings_.defaultSmartModelId = std::move(smartId);
    settings_.message = L"Speech-to-text settings saved.";
    settings_.messageKey = L"native.6eb0ed20ddf5993b";
    return SaveSettingsLocked();
}

// Returns a copy, so callers can read it without the mutex. The ready message is filled in on the
// copy alone and the stored message stays empty.
SpeechSettingsSnapshot SpeechSettingsStore::SnapshotSettings() const
{
    SpeechSettingsSnapshot copy;
    {
        std::lock_guard lock(mutex_);
        copy = settings_;
    }
    if (copy.message.empty())
    {
        copy.message = L"Speech-to-text settings are ready.";
        copy.messageKey = L"native.ce7d0d8ea98948d7";
    }
    return copy;
}

// Changes both parts under one lock, so a snapshot cannot pair the text of one message with the
// key of another. Nothing is saved.
void SpeechSettingsStore::SetMessage(std::wstring message, std::wstring messageKey)
{
    std::lock_guard lock(mutex_);
    settings_.message = std::move(message);
    settings_.messageKey = std::move(messageKey);
}

// The caller must hold mutex_, because settings_ is read here without locking. The content goes to
// a staging file first, so the real file is not touched until everything has been written.
ToolStatus SpeechSettingsStore::SaveSettingsLocked() const
{
    if (settingsPath_.empty())
    {
        return Failed(L"native.SpeechTranscriptionTool.098b4acb5609");
    }
    const fs::path folder = settingsPath_.parent_path();
    if (!folder.empty())
    {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
        {
            return Failed(L"native.ea64d0eff11f2a49", PathDetail(folder));
        }
    }
    fs::path staging;
    try
    {
        // The suffix is added to the full settings path, so the staging file lies in the same
        // folder as the file it replaces.
        staging = Core::Paths::AppendWideSuffix(settingsPath_, StagingSuffix());
    }
    catch (...)
    {
        return Failed(L"native.918a0dc8ca1b3484");
    }
    {
        // The enclosing block closes the stream before the replacement below, so the file is not
        // moved while still open for writing.
        std::ofstream output(staging, std::ios::binary | std::ios::trunc);
        if (!output)
        {
            return Failed(L"native.918a0dc8ca1b3484", PathDetail(staging));
        }
        const std::string content = FormatSpeechSettingsFile(settings_);
        output.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Without the flush, an error such as a full disk could stay hidden in the buffer and the
        // test below would pass.
        output.flush();
        if (!output)
        {
            output.close();
            std::error_code ignored;
            fs::remove(staging, ignored);
            return Failed(L"native.b12fac3be8882a96", PathDetail(staging));
        }
    }
    // A failed replacement removes the staging file, so no leftover with this process's suffix
    // stays behind if that removal succeeds.
    if (!Platform::Foundation::ReplaceFileAtomically(staging, settingsPath_).succeeded)
    {
        std::error_code ignored;
        fs::remove(staging, ignored);
        return MakeToolStatus(ToolStatusCode::Failed, L"Speech settings file could not be updated.");
    }
    return {};
}

} // namespace Orvex::Native::Tools::Speech
