/*
 * Builds typed key/value settings: each typed helper gets the key and kind from SettingOf, then
 * writes the one value field that goes with that kind. The remaining value fields keep the
 * record's defaults.
 */
#pragma once

#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstdint>
#include <string>
#include <utility>

// Typed source settings for planner tests.
namespace Orvex::Tests::Graphics
{

// Writes no value field, so a setting taken straight from here carries its kind with a default
// value.
inline Orvex::Native::Graphics::SceneRenderSourceSetting SettingOf(std::wstring key, std::int32_t kind)
{
    Orvex::Native::Graphics::SceneRenderSourceSetting setting;
    setting.key = std::move(key);
    setting.kind = kind;
    return setting;
}

inline Orvex::Native::Graphics::SceneRenderSourceSetting Int(std::wstring key, std::int64_t value)
{
    // The kind and the field written next form a pair; change both together, or the kind would
    // announce a value that was never set.
    auto setting = SettingOf(std::move(key), Orvex::Native::Graphics::SceneRenderValueInt64);
    setting.int64Value = value;
    return setting;
}

inline Orvex::Native::Graphics::SceneRenderSourceSetting Real(std::wstring key, double value)
{
    auto setting = SettingOf(std::move(key), Orvex::Native::Graphics::SceneRenderValueDouble);
    setting.doubleValue = value;
    return setting;
}

inline Orvex::Native::Graphics::SceneRenderSourceSetting Text(std::wstring key, std::wstring value)
{
    auto setting = SettingOf(std::move(key), Orvex::Native::Graphics::SceneRenderValueText);
    setting.textValue = std::move(value);
    return setting;
}

inline Orvex::Native::Graphics::SceneRenderSourceSetting Flag(std::wstring key, bool value)
{
    auto setting = SettingOf(std::move(key), Orvex::Native::Graphics::SceneRenderValueBoolean);
    setting.boolValue = value;
    return setting;
}

} // namespace Orvex::Tests::Graphics
