/*
 * Parses a command line against a table of options. Each argument is matched by name, gets its
 * value either attached after '=' or from the next argument, and is handed to that option's take
 * callback. Arguments that match no option go to `other`. The first non-empty problem text stops
 * parsing and is returned; an empty result means every argument was taken. readNumber separately
 * checks number texts by allowed characters and then by a complete strtod parse.
 */
#include "tools/render/CommandLine.h"

#include <cstdlib>

namespace
{
const CommandOption* findOption(const std::vector<CommandOption>& options, const juce::String& name)
{
    for (const auto& option : options)
        if (option.names.contains(name))
            return &option;
    return nullptr;
}
} // namespace

CommandOption flagOption(const juce::StringArray& names, bool& set)
{
    // The callback holds `set` by reference, so that bool must outlive the option table.
    return { names, false,
             [&set](const juce::String&, const juce::String&)
             {
                 set = true;
                 return juce::String();
             } };
}

juce::String readCommandLine(const juce::StringArray& arguments, const std::vector<CommandOption>& options,
                             const std::function<juce::String(const juce::String& argument)>& other)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto argument = arguments[i];
        // Only names starting with "--" can attach a value with '='; "--rate=48000" is looked up
        // as "--rate".
        const bool attachesValue = argument.startsWith("--") && argument.containsChar('=');
        const auto name = attachesValue ? argument.upToFirstOccurrenceOf("=", false, false) : argument;
        const auto* option = findOption(options, name);

        juce::String problem;
        if (option == nullptr)
            problem = other(argument);
        else if (! option->takesValue)
            problem = option->take(name, {});
        else
        {
            juce::String value;
            if (attachesValue)
                value = argument.fromFirstOccurrenceOf("=", false, false);
            else if (i + 1 < arguments.size() && ! arguments[i + 1].startsWith("--"))
                value = arguments[++i];
            // "--rate=" or a value-taking option at the end both leave the value empty and are
            // refused.
            problem = value.isEmpty() ? name + " needs a value" : option->take(name, value);
        }
        if (problem.isNotEmpty())
            return problem;
    }
    return {};
}

std::optional<double> readNumber(const juce::String& text, NumberForm form)
{
    const char* characters = form == NumberForm::whole     ? "0123456789"
                             : form == NumberForm::decimal ? "0123456789."
                                                           : "0123456789.+-eE";
    // The filter sets what each form allows: whole refuses "-3" and "1.5", decimal refuses "1e3".
    if (text.isEmpty() || ! text.containsOnly(characters))
        return std::nullopt;
    // strtod decides what a number is; a text it reads only in part ("1.2.3", ".", "1e") is none.
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double value = std::strtod(utf8.c_str(), &end);
    // For example, "1.2.3" stops strtod at the second '.', so the text is refused.
    if (end != utf8.c_str() + utf8.size())
        return std::nullopt;
    return value;
}
