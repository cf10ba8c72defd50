#include "tools/render/OutputFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** What a name on disk is, the name itself (not followed). */
enum class Kind
{
    nothing,
    regularFile,
    folder,
    stream, ///< a pipe or a device: written front to back, never replaced
    other   ///< a socket, or a link still after followLinks
};

Kind kindOf(const juce::File& file)
{
    struct stat status {};
    if (lstat(file.getFullPathName().toRawUTF8(), &status) != 0)
        return Kind::nothing;
    if (S_ISREG(status.st_mode))
        return Kind::regularFile;
    if (S_ISDIR(status.st_mode))
        return Kind::folder;
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return Kind::stream;
    return Kind::other;
}

/** Where writing `file` lands: the end of its chain of symbolic links, as open() follows it;
    the file itself when it is no link. */
juce::File followLinks(const juce::File& file)
{
    constexpr int maximumHops = 40; // the kernel's own limit
    auto target = file;
    for (int hop = 0; hop < maximumHops && target.isSymbolicLink(); ++hop)
        target = target.getLinkedTarget();
    return target;
}

/** Writes into a pipe or a device through its descriptor, buffered; any failed write (a full
    device, a reader gone) is kept and reported by failed(). */
class StreamOutput final : public juce::OutputStream
{
public:
    explicit StreamOutput(const juce::File& file)
        : fd(::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC))
    {
    }

    ~StreamOutput() override
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool openedOk() const { return fd >= 0; }
    bool failed() const { return failure; }

    void flush() override
    {
        writeOut(buffer.getData(), buffer.getDataSize());
        buffer.reset();
    }

    bool setPosition(juce::int64) override { return false; }
    juce::int64 getPosition() override { return written + (juce::int64) buffer.getDataSize(); }

    bool write(const void* data, size_t numBytes) override
    {
        buffer.write(data, numBytes);
        if (buffer.getDataSize() >= bufferBytes)
            flush();
        return ! failure;
    }

private:
    void writeOut(const void* data, size_t numBytes)
    {
        auto* bytes = static_cast<const char*>(data);
        while (numBytes > 0 && ! failure)
        {
            const auto n = ::write(fd, bytes, numBytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                failure = true;
                break;
            }
            bytes += n;
            numBytes -= (size_t) n;
            written += n;
        }
    }

    static constexpr size_t bufferBytes = 1 << 16;
    const int fd;
    juce::MemoryOutputStream buffer;
    juce::int64 written = 0;
    bool failure = false;
};

/** Why nothing can be written to `target` (links already followed): a folder, a socket, a folder
    that does not exist above it; empty when it can be tried. */
juce::String whyNotWritable(const juce::File& target)
{
    switch (kindOf(target))
    {
        case Kind::folder:
            return "it is a folder";
        case Kind::other:
            return "it is neither a file nor a device or pipe";
        case Kind::stream:
            return access(target.getFullPathName().toRawUTF8(), W_OK) == 0 ? juce::String()
                                                                             : juce::String("it is not writable");
        case Kind::nothing:
        case Kind::regularFile:
            break;
    }
    auto existing = target.getParentDirectory();
    while (! existing.exists() && existing != existing.getParentDirectory())
        existing = existing.getParentDirectory();
    if (! existing.isDirectory())
        return existing.getFullPathName() + " is not a folder";
    if (existing != target.getParentDirectory())
        return "the folder " + target.getParentDirectory().getFullPathName() + " does not exist";
    return {};
}
/** What refuses to write `file`: sets error to the reason and gives false. */
auto refusalFor(const juce::File& file, juce::String& error)
{
    return [&file, &error](const juce::String& why)
    {
        error = "cannot write " + file.getFullPathName() + ": " + why;
        return false;
    };
}
} // namespace

bool canWriteFile(const juce::File& file, juce::String& error)
{
    const auto refuse = refusalFor(file, error);
    const auto target = followLinks(file);
    if (const auto why = whyNotWritable(target); why.isNotEmpty())
        return refuse(why);
    if (kindOf(target) == Kind::stream)
        return true;
    // Trying is the only sure test (permissions, read-only disks, root's rights).
    const auto folder = target.getParentDirectory();
    juce::TemporaryFile probe(folder.getChildFile(target.getFileName()));
    if (! probe.getFile().create().wasOk())
        return refuse("the folder " + folder.getFullPathName() + " is not writable");
    return true;
}

bool writeThroughTemporaryFile(const juce::File& file, const std::function<void(juce::OutputStream&)>& write,
                               juce::String& error)
{
    const auto refuse = refusalFor(file, error);
    const auto target = followLinks(file);
    if (const auto why = whyNotWritable(target); why.isNotEmpty())
        return refuse(why);

    if (kindOf(target) == Kind::stream)
    {
        StreamOutput stream(target);
        if (! stream.openedOk())
            return refuse("it cannot be opened for writing");
        write(stream);
        stream.flush();
        return stream.failed() ? refuse("the device or pipe refused the data") : true;
    }

    juce::TemporaryFile temporary(target);
    {
        juce::FileOutputStream stream(temporary.getFile());
        if (! stream.openedOk())
            return refuse("the folder is not writable");
        write(stream);
        stream.flush();
        if (stream.getStatus().failed())
            return refuse("the disk refused the data");
    }
    // Only a regular file, or nothing, is ever replaced; something else may have taken the name
    // while the file was written.
    if (const auto now = kindOf(target); now != Kind::nothing && now != Kind::regularFile)
        return refuse("it is no longer a regular file");
    if (! temporary.overwriteTargetFileWithTemporary())
        return refuse("cannot replace the file");
    return true;
}

bool writePng(const juce::File& file, const juce::Image& image, juce::String& error)
{
    return writeThroughTemporaryFile(
        file, [&image](juce::OutputStream& stream) { juce::PNGImageFormat().writeImageToStream(image, stream); },
        error);
}

bool isSameFileOnDisk(const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    if (stat(a.getFullPathName().toRawUTF8(), &sa) != 0 || stat(b.getFullPathName().toRawUTF8(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
