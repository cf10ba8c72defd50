// The reverb's LV2 entry points: the plug-in and its editor, both in this one library. Only
// these two symbols leave it (cmake/Tz5Lv2.cmake's version script), so other plug-ins built on
// JUCE that a host loads beside it never share its JUCE.

#include "framework/lv2/Lv2Plugin.h"
#include "framework/lv2/Lv2Ui.h"
#include "product/TZ5Lv2Bundle.h"

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? vantrel::lv2::describePlugin(TZ5Lv2Bundle::plugin) : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? vantrel::lv2::describeUi(TZ5Lv2Bundle::plugin) : nullptr;
}
