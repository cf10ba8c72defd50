/*
 * Looks up LV2 host features by URI and reads integer options through them. HostFeatures keeps the
 * urid:map and options pointers. integerOption maps a key URI to a URID and scans the options for
 * it. maximumBlockLength tries the maximum and then the nominal block length, capping the result.
 */
#include "framework/lv2/Lv2Features.h"

#include <lv2/buf-size/buf-size.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vantrel::lv2
{
void* findFeature(const LV2_Feature* const* features, const char* uri) noexcept
{
    if (features != nullptr)
        for (auto* const* f = features; *f != nullptr; ++f)
            if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0)
                return (*f)->data;
    return nullptr;
}

HostFeatures::HostFeatures(const LV2_Feature* const* features) noexcept
    : uridMap(static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map))),
      options(static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options)))
{
}

std::optional<long long> HostFeatures::integerOption(const char* keyUri) const noexcept
{
    if (uridMap == nullptr || options == nullptr)
        return std::nullopt;
    const LV2_URID key = uridMap->map(uridMap->handle, keyUri);
    // The options array ends at an entry whose key is 0 and whose value is null.
    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        if (option->key != key || option->value == nullptr)
            continue;
        // The width is taken from the size alone; an entry of any other size is skipped and the
        // scan goes on.
        if (option->size == sizeof(int32_t))
        {
            int32_t value;
            std::memcpy(&value, option->value, sizeof value);
            return value;
        }
        if (option->size == sizeof(int64_t))
        {
            int64_t value;
            std::memcpy(&value, option->value, sizeof value);
            return value;
        }
    }
    return std::nullopt;
}

std::optional<int> HostFeatures::maximumBlockLength() const noexcept
{
    for (const char* key : { LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
        if (const auto length = integerOption(key); length && *length > 0)
            return (int) std::min<long long>(*length, largestBlockPrepared);
    return std::nullopt;
}
} // namespace vantrel::lv2
