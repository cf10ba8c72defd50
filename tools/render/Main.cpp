// tz5-render: plays a WAV (or the built-in demo) through the reverb exactly as a host does and
// writes the result. Usage: tz5-render --help.

#include "tools/render/RenderCommand.h"
#include "tools/render/Snapshot.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    // The processor's parameters and meter expect a message manager, as in any host.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
    if (isSnapshotRequest(arguments))
        return runSnapshotCommand(arguments, juce::File::getCurrentWorkingDirectory(), std::cout, std::cerr);
    return runRenderCommand(arguments, juce::File::getCurrentWorkingDirectory(), std::cout, std::cerr,
                            isatty(STDERR_FILENO) != 0);
}
