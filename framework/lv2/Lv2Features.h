#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <optional>

namespace vantrel::lv2
{
/** The data of the feature with this URI in a host's null-terminated list, or null. */
void* findFeature(const LV2_Feature* const* features, const char* uri) noexcept;

/** What a plug-in instance may take from the host; everything is optional. */
struct HostFeatures
{
    explicit HostFeatures(const LV2_Feature* const* features) noexcept;

    /** The largest block the host announces (buf-size's maxBlockLength, else its
        nominalBlockLength), or none. Integers of any width are read, whatever atom type the host
        names: hosts send 4- and 8-byte ones. Needs urid:map to read the options. */
    std::optional<int> maximumBlockLength() const noexcept;

    /** Blocks longer than this are cut, however large a block the host announces. */
    static constexpr int largestBlockPrepared = 65536;

    const LV2_URID_Map* uridMap = nullptr;
    const LV2_Options_Option* options = nullptr;

private:
    std::optional<long long> integerOption(const char* keyUri) const noexcept;
};
} // namespace vantrel::lv2
