# Run after JUCE has written the LV2 bundle's dsp.ttl (cmake -DTTL=<file> -P this script).
# JUCE 7.0.5 declares every effect as a plain lv2:Plugin; hosts sort plug-ins by class, so the
# reverb also declares itself an lv2:ReverbPlugin. Running it twice changes nothing.
if(NOT EXISTS "${TTL}")
    message(FATAL_ERROR "no LV2 description at ${TTL}")
endif()
file(READ "${TTL}" description)
string(REPLACE "\ta lv2:Plugin ;\n\tdoap:name" "\ta lv2:Plugin , lv2:ReverbPlugin ;\n\tdoap:name"
    updated "${description}")
if(NOT updated STREQUAL description)
    file(WRITE "${TTL}" "${updated}")
endif()
