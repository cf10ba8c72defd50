#pragma once

namespace vantrel
{
class ObloAudioProcessor;
} // namespace vantrel

namespace vantrel::lv2
{
/** What a product declares of its LV2 plug-in, once: the entry points serve it, and the bundle's
    description (BundleDescription) reads its URIs from it. The rest is generic. */
struct Product
{
    const char* uri;
    /** The editor's URI (the plug-in's with "#ui"). */
    const char* uiUri;
    ObloAudioProcessor* (*createProcessor)();
};
} // namespace vantrel::lv2
