#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/core/Export.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The user-facing texts of the engine, addressed by localization keys and looked up
// in the language catalogs compiled into the library. Every key has an English
// (United States) text; the other catalogs hold translations of any subset of the
// keys and fall back to English for the rest. Catalogs are decompressed lazily, once
// each, on first use. Every function may be called from any thread.
namespace Orvex::Native::Core::Localization
{

// The settings key under which the user's language choice is saved.
inline constexpr std::wstring_view LanguageSettingKey = L"ui.language";

// "system" first, then every catalog's language id in catalog order ("en-US" first).
ORVEX_EXPORT std::vector<std::wstring> SupportedLanguageIds();

// The language ids of the catalogs decoded so far, in catalog order.
ORVEX_EXPORT std::vector<std::wstring> LoadedLanguageIds();

// Finds the catalog of `languageId` ("_" and "-" alike, ASCII case ignored; no
// partial matches) or, for exactly "system", the catalog that best fits the
// system's preferred languages (English (United States) when none fits), and
// writes its canonical id ("en-US") to `resolvedId`. An unknown id returns
// InvalidArgument with "The saved application language is unavailable." and leaves
// `resolvedId` unchanged. For "system", the std::runtime_error of an unreadable
// system preference passes through.
ORVEX_EXPORT CoreResult ResolveLanguage(std::wstring_view languageId, std::wstring& resolvedId);

// The text of `key` (exact, case-sensitive) in the catalog of `languageId` (exact
// lookup as above; "system" is not accepted), with the English text where that
// catalog has no translation. Throws std::runtime_error("Application text is
// unavailable.") for an unknown language or key, or catalog data that fails its
// checks.
ORVEX_EXPORT std::wstring Text(std::wstring_view languageId, std::wstring_view key);

// The whole catalog of a language (chosen as ResolveLanguage does) as one JSON
// object for the user-interface host: "culture", "direction", "fontFamily",
// "formats", "languages", "optionGroups", "propertyLabels" and "messages" (every
// key in key order with its text, English where untranslated). `json` is cleared
// first. An unknown id returns InvalidArgument with "This language is unavailable.
// Choose another language." and leaves `json` empty; bad catalog data throws as
// Text does.
ORVEX_EXPORT CoreResult CopyCatalog(std::wstring_view languageId, std::wstring& json);

// A core failure whose message is the English text of `key`: CoreFailure(code,
// text, detail, nativeCode), with `messageKey` set to `key` when the text was kept
// (it had no technical wording) and the generic sentence's key otherwise. An
// unknown key throws as Text does.
ORVEX_EXPORT CoreResult Failure(CoreErrorCode code, std::wstring_view key, std::wstring detail = {},
                                std::uint32_t nativeCode = 0);

} // namespace Orvex::Native::Core::Localization
