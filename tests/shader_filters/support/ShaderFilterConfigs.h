/*
 * Builds the C-style configuration record that a filter provider reads, from ids and values given
 * one at a time. The setters append parameter entries and return the builder for chaining, and
 * Config then links the id and the entry array into the record. The record holds raw pointers into
 * the builder, so the builder must outlive its use, and Config must be called again after further
 * setters.
 */
#pragma once

// Instance configurations as the host fills them, with the texts they point at kept
// alive by the builder.
#include "orvex/filter_provider/filter_provider.h"

#include <deque>
#include <string>
#include <vector>

namespace Orvex::Tests::ShaderFilters
{

class ConfigBuilder
{
public:
    explicit ConfigBuilder(std::u16string filterId, std::uint32_t width = 64, std::uint32_t height = 36)
        : filterId_(std::move(filterId))
    {
        config_.size = sizeof(OrvexFilterProviderVisualInstanceConfig);
        config_.inputWidth = width;
        config_.inputHeight = height;
        config_.pixelFormat = 1;
        config_.resourceGeneration = 1;
        config_.gpu.size = sizeof(OrvexNativeGpuContext);
        config_.gpu.backend = ORVEX_GPU_BACKEND_VULKAN;
    }

    ConfigBuilder& Number(std::u16string id, double value)
    {
        OrvexFilterProviderParameterValue& entry = Add(std::move(id));
        entry.valueKind = ORVEX_FILTER_PROVIDER_VALUE_NUMBER;
        entry.numberValue = value;
        return *this;
    }

    ConfigBuilder& Flag(std::u16string id, bool value)
    {
        OrvexFilterProviderParameterValue& entry = Add(std::move(id));
        entry.valueKind = ORVEX_FILTER_PROVIDER_VALUE_BOOLEAN;
        entry.booleanValue = value ? 1 : 0;
        return *this;
    }

    ConfigBuilder& Text(std::u16string id, std::u16string value)
    {
        OrvexFilterProviderParameterValue& entry = Add(std::move(id));
        entry.valueKind = ORVEX_FILTER_PROVIDER_VALUE_TEXT;
        // Add has already stored the id in texts_; appending the text leaves that id's pointer
        // valid, and values_ does not grow here, so entry still refers to the right element.
        entry.textValue = texts_.emplace_back(std::move(value)).c_str();
        return *this;
    }

    ConfigBuilder& Gpu(const OrvexNativeGpuContext& gpu)
    {
        // Replaces the whole context, including the size and backend set by the constructor.
        config_.gpu = gpu;
        return *this;
    }

    // The record, pointing into this builder.
    OrvexFilterProviderVisualInstanceConfig& Config()
    {
        // The array address is taken only now because values_ may have moved while it grew.
        config_.filterId = filterId_.c_str();
        config_.values = values_.empty() ? nullptr : values_.data();
        config_.valueCount = values_.size();
        return config_;
    }

private:
    // The returned reference holds only until the next Add, which can reallocate values_.
    OrvexFilterProviderParameterValue& Add(std::u16string id)
    {
        OrvexFilterProviderParameterValue& entry = values_.emplace_back();
        entry.size = sizeof(OrvexFilterProviderParameterValue);
        entry.parameterId = texts_.emplace_back(std::move(id)).c_str();
        return entry;
    }

    std::u16string filterId_;
    // A deque keeps its elements in place when appended to. In a vector, growth would move short
    // strings and leave the c_str pointers in the entries dangling.
    std::deque<std::u16string> texts_;
    std::vector<OrvexFilterProviderParameterValue> values_;
    OrvexFilterProviderVisualInstanceConfig config_{};
};

} // namespace Orvex::Tests::ShaderFilters
