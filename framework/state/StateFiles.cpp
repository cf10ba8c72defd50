#include "framework/state/StateFiles.h"

#include "framework/state/XmlWellFormed.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel
{
namespace StateFiles
{

namespace
{
/** Closes the descriptor when it goes. */
struct OpenFile
{
    explicit OpenFile(const juce::File& file)
        // Non-blocking: a pipe must not hold the open until a writer comes.
        : fd(::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const int fd;
};

/** "a device, " for a device, and so on; empty for what has no everyday name. */
juce::String whatItIs(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder, ";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, ";
    if (S_ISFIFO(mode))
        return "a pipe, ";
    return {};
}

/** Up to `limit` + 1 bytes, so that a file grown since it was measured is still caught. */
std::optional<juce::MemoryBlock> readAtMost(int fd, juce::int64 limit)
{
    juce::MemoryBlock bytes;
    char buffer[65536];
    for (;;)
    {
        const auto got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, (size_t) got);
        if ((juce::int64) bytes.getSize() > limit)
            return bytes;
    }
}
} // namespace

std::optional<juce::String> readText(const juce::File& file, juce::String& problem, juce::int64 limit)
{
    // The checks are made on the opened file itself, so nothing can be swapped in between.
    const OpenFile opened(file);
    struct stat status {};
    if (opened.fd < 0 || ::fstat(opened.fd, &status) != 0)
    {
        problem = "The file cannot be opened.";
        return std::nullopt;
    }
    if (! S_ISREG(status.st_mode))
    {
        problem = "It is " + whatItIs(status.st_mode) + "not a regular file.";
        return std::nullopt;
    }
    const auto tooLarge = [&]
    {
        problem = "It is larger than the " + juce::String(limit >> 20) + " MB a state file may hold.";
        return std::nullopt;
    };
    if ((juce::int64) status.st_size > limit)
        return tooLarge();

    const auto bytes = readAtMost(opened.fd, limit);
    if (! bytes)
    {
        problem = "The file cannot be read.";
        return std::nullopt;
    }
    if ((juce::int64) bytes->getSize() > limit)
        return tooLarge();
    juce::MemoryInputStream in(*bytes, false);
    return in.readEntireStreamAsString();
}

std::unique_ptr<juce::XmlElement> readXml(const juce::File& file, juce::String& problem)
{
    const auto text = readText(file, problem);
    return text ? parseWholeXml(*text, problem) : nullptr;
}

} // namespace StateFiles
} // namespace vantrel
