#include "tools/render/OutputFiles.h"

#include <sys/stat.h>

bool canWriteFile(const juce::File& file, juce::String& error)
{
    const auto refuse = [&](const juce::String& why)
    {
        error = "cannot write " + file.getFullPathName() + ": " + why;
        return false;
    };
    if (file.isDirectory())
        return refuse("it is a folder");
    auto folder = file.getParentDirectory();
    while (! folder.exists() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();
    if (! folder.isDirectory())
        return refuse(folder.getFullPathName() + " is not a folder");
    // Trying is the only sure test (permissions, read-only disks, root's rights).
    juce::TemporaryFile probe(folder.getChildFile(file.getFileName()));
    if (! probe.getFile().create().wasOk())
        return refuse("the folder " + folder.getFullPathName() + " is not writable");
    return true;
}

bool writeThroughTemporaryFile(const juce::File& file, const std::function<juce::String(const juce::File&)>& write,
                               juce::String& error)
{
    const auto refuse = [&](const juce::String& why)
    {
        error = "cannot write " + file.getFullPathName() + ": " + why;
        return false;
    };
    if (! file.getParentDirectory().createDirectory())
        return refuse("cannot create its folder");
    juce::TemporaryFile temporary(file);
    if (const auto why = write(temporary.getFile()); why.isNotEmpty())
        return refuse(why);
    if (! temporary.overwriteTargetFileWithTemporary())
        return refuse("cannot replace the file");
    return true;
}

bool writePng(const juce::File& file, const juce::Image& image, juce::String& error)
{
    return writeThroughTemporaryFile(
        file,
        [&image](const juce::File& temporary)
        {
            auto stream = temporary.createOutputStream();
            juce::PNGImageFormat png;
            if (stream == nullptr || ! png.writeImageToStream(image, *stream))
                return juce::String("the folder is not writable");
            return juce::String();
        },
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
