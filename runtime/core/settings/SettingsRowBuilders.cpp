/*
 * Builds setting descriptors by two routes that end in the same type. MakeDescriptor turns a table
 * row into a descriptor and takes what a static table cannot hold, the Pictures folder and the
 * language ids, from the context passed in. The Core and Audio builders take keys, labels and
 * defaults as arguments, which suits rows composed in loops. The Audio builders fix the category
 * to "Audio", and those for text and booleans pass through to their Core counterparts. No state is
 * kept between calls, so the order of calls does not matter.
 */
#include "runtime/core/settings/SettingsCatalogRows.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

namespace Orvex::Native::Core::SettingsRows
{

// The row's kind decides which of its fields count, and fields of other kinds are ignored. Text is
// copied into the descriptor, so the result does not depend on the row or the context staying
// alive.
SettingDescriptor MakeDescriptor(const StaticSettingRow& row, const StaticRowContext& context)
{
    SettingDescriptor descriptor;
    descriptor.key.assign(row.key);
    descriptor.label.assign(row.label);
    descriptor.category.assign(row.category);
    descriptor.kind = row.kind;
    descriptor.requiresRestart = row.requiresRestart;
    // There is no default label, so a new kind needs a case here. Without one the descriptor would
    // keep its initial default value and range.
    switch (row.kind)
    {
    case SettingValueKind::Boolean:
        descriptor.defaultValue = SettingValue::Boolean(row.booleanDefault);
        break;
    case SettingValueKind::Int64:
        descriptor.defaultValue = SettingValue::Int64(row.integerDefault);
        descriptor.minimumInteger = row.minimumInteger;
        descriptor.maximumInteger = row.maximumInteger;
        break;
    case SettingValueKind::Double:
        descriptor.defaultValue = SettingValue::Double(row.numberDefault);
        descriptor.minimumNumber = row.minimumNumber;
        descriptor.maximumNumber = row.maximumNumber;
        break;
    case SettingValueKind::Text:
        // Rules are read for Text rows only. The two checks are independent: a Pictures folder row
        // still takes its options from the table, and a language row still takes its default from
        // textDefault.
        if (row.rule == RowRule::PicturesFolderDefault)
        {
            descriptor.defaultValue = SettingValue::Text(context.picturesFolder);
        }
        else
        {
            descriptor.defaultValue = SettingValue::Text(std::wstring(row.textDefault));
        }
        if (row.rule == RowRule::SupportedLanguageOptions)
        {
            descriptor.options = context.languageIds;
        }
        else
        {
            descriptor.options.assign(row.options.begin(), row.options.end());
        }
        break;
    case SettingValueKind::SecretReference:
        // No default is read from the row for a secret. The flag is set together with the kind so
        // that the two agree, as in CoreSecretSetting.
        descriptor.defaultValue = SettingValue::SecretReference(std::wstring());
        descriptor.isSecret = true;
        break;
    }
    return descriptor;
}

// Only exceptions derived from std::exception are turned into an empty result; anything else
// passes on to the caller.
std::wstring ResolveScreenshotFolderDefault()
{
    // The screenshot export falls back to the Pictures folder itself when the setting is
    // empty, so an unresolvable home folder costs only the default, never the catalog.
    try
    {
        return Paths::ToWideText(::Orvex::Platform::Foundation::ResolvePicturesDirectory());
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "Orvex settings: the default screenshot folder is unavailable (%s); it is left empty.\n",
                     error.what());
    }
    return {};
}

// The strings come in by value and are moved on, so temporaries are not copied again. The first
// four parameters share one type, so the compiler cannot catch a swapped key and label. The
// default is not compared with the options.
SettingDescriptor CoreTextSetting(std::wstring key, std::wstring label, std::wstring category,
                                  std::wstring defaultValue, std::vector<std::wstring> options, bool requiresRestart)
{
    SettingDescriptor descriptor;
    descriptor.key = std::move(key);
    descriptor.label = std::move(label);
    descriptor.category = std::move(category);
    descriptor.kind = SettingValueKind::Text;
    descriptor.defaultValue = SettingValue::Text(std::move(defaultValue));
    descriptor.options = std::move(options);
    descriptor.requiresRestart = requiresRestart;
    return descriptor;
}

// Takes no default parameter, so a caller cannot place secret text in the descriptor through this
// builder.
SettingDescriptor CoreSecretSetting(std::wstring key, std::wstring label, std::wstring category)
{
    SettingDescriptor descriptor;
    descriptor.key = std::move(key);
    descriptor.label = std::move(label);
    descriptor.category = std::move(category);
    descriptor.kind = SettingValueKind::SecretReference;
    descriptor.defaultValue = SettingValue::SecretReference(std::wstring());
    descriptor.isSecret = true;
    return descriptor;
}

SettingDescriptor CoreBooleanSetting(std::wstring key, std::wstring label, std::wstring category, bool defaultValue,
                                     bool requiresRestart)
{
    SettingDescriptor descriptor;
    descriptor.key = std::move(key);
    descriptor.label = std::move(label);
    descriptor.category = std::move(category);
    descriptor.kind = SettingValueKind::Boolean;
    descriptor.defaultValue = SettingValue::Boolean(defaultValue);
    descriptor.requiresRestart = requiresRestart;
    return descriptor;
}

SettingDescriptor AudioTextSetting(std::wstring key, std::wstring label, std::wstring defaultValue,
                                   std::vector<std::wstring> options)
{
    return CoreTextSetting(std::move(key), std::move(label), L"Audio", std::move(defaultValue), std::move(options),
                           false);
}

SettingDescriptor AudioBooleanSetting(std::wstring key, std::wstring label, bool defaultValue)
{
    return CoreBooleanSetting(std::move(key), std::move(label), L"Audio", defaultValue, false);
}

namespace
{

// Has to stay above the gain and balance builders, which differ only in the numbers they pass to
// it.
SettingDescriptor AudioNumberSetting(std::wstring key, std::wstring label, double defaultValue, double minimum,
                                     double maximum)
{
    SettingDescriptor descriptor;
    descriptor.key = std::move(key);
    descriptor.label = std::move(label);
    descriptor.category = L"Audio";
    descriptor.kind = SettingValueKind::Double;
    descriptor.defaultValue = SettingValue::Double(defaultValue);
    descriptor.minimumNumber = minimum;
    descriptor.maximumNumber = maximum;
    return descriptor;
}

} // namespace

// One range for every gain row: default 1.0, from 0.0 to 4.0. A change here reaches slots, sends,
// buses, monitors and the master alike.
SettingDescriptor AudioGainSetting(std::wstring key, std::wstring label)
{
    return AudioNumberSetting(std::move(key), std::move(label), 1.0, 0.0, 4.0);
}

// The default 0.0 is the midpoint of -1.0 to 1.0.
SettingDescriptor AudioBalanceSetting(std::wstring key, std::wstring label)
{
    return AudioNumberSetting(std::move(key), std::move(label), 0.0, -1.0, 1.0);
}

// The numbers go default first, then minimum and maximum. All three have the same type, so a wrong
// order still compiles: 1, 1, 2 means default 1 in the range 1 to 2.
SettingDescriptor AudioIntegerSetting(std::wstring key, std::wstring label, std::int64_t defaultValue,
                                      std::int64_t minimum, std::int64_t maximum)
{
    SettingDescriptor descriptor;
    descriptor.key = std::move(key);
    descriptor.label = std::move(label);
    descriptor.category = L"Audio";
    descriptor.kind = SettingValueKind::Int64;
    descriptor.defaultValue = SettingValue::Int64(defaultValue);
    descriptor.minimumInteger = minimum;
    descriptor.maximumInteger = maximum;
    return descriptor;
}

} // namespace Orvex::Native::Core::SettingsRows
