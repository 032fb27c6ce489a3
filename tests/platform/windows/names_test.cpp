// Pipes, devices and verbatim paths told from their names, against a table
// of DOS device links that stands in for the running system's.
#include "names.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

using platform::object_path;

// The links a Windows 10 system has, in the case it gives them.
std::wstring link_of(const std::wstring& name)
{
    // Keys must be in folded case, because link_of folds the name before it looks it up. The entry
    // for aux needs a second link to reach its device, loop leads back to itself, and the target
    // of relative does not start at the root.
    static const std::map<std::wstring, std::wstring> links = {
        {L"nul", L"\\Device\\Null"},
        {L"aux", L"\\DosDevices\\COM1"},
        {L"com1", L"\\Device\\Serial0"},
        {L"con", L"\\Device\\ConDrv\\Console"},
        {L"c:", L"\\Device\\HarddiskVolume3"},
        {L"loop", L"\\??\\LOOP"},
        {L"relative", L"Serial0"},
    };
    const auto found = links.find(platform::folded(name));
    // A name without a link gives an empty string, which is how the resolver learns that there is
    // nothing to follow.
    return found == links.end() ? std::wstring() : found->second;
}

object_path resolved(const std::wstring& name)
{
    // Passing link_of in place of a system query keeps the results the same on any machine.
    return platform::resolved(name, link_of);
}

std::optional<std::wstring> pipe_of(const std::wstring& name)
{
    return platform::pipe_named(resolved(name));
}

std::optional<std::wstring> device_of(const std::wstring& name)
{
    return platform::device_named(resolved(name));
}

TEST(PipeNamesTest, EveryLocalRootLeadsToTheOnePipe)
{
    for (const wchar_t* name : {
             L"\\??\\pipe\\p",
             L"\\??\\PIPE\\p",
             L"\\??\\Global\\pipe\\p",
             L"\\??\\global\\GLOBAL\\pipe\\p",
             L"\\??\\GLOBALROOT\\??\\pipe\\p",
             L"\\??\\GLOBALROOT\\DosDevices\\pipe\\p",
             L"\\??\\GLOBALROOT\\GLOBAL??\\pipe\\p",
             L"\\??\\GLOBALROOT\\Device\\NamedPipe\\p",
             L"\\??\\GLOBALROOT\\\\Device\\NamedPipe\\p",
             L"\\??\\Global\\GLOBALROOT\\Device\\NamedPipe\\p",
             L"\\??\\GLOBALROOT\\GLOBAL??\\Global\\GLOBALROOT\\??\\pipe\\p",
             L"\\??\\pipe\\\\p",
         }) {
        EXPECT_EQ(pipe_of(name), std::optional<std::wstring>(L"\\\\.\\pipe\\p")) << name;
    }
}

TEST(PipeNamesTest, ThePipesNameIsKeptWhole)
{
    // Everything after the pipe root is the name, further backslashes and capitals included. Only
    // the root is rewritten, so PIPE below becomes pipe.
    EXPECT_EQ(pipe_of(L"\\??\\pipe\\a\\B.c"), std::optional<std::wstring>(L"\\\\.\\pipe\\a\\B.c"));
    EXPECT_EQ(pipe_of(L"\\??\\UNC\\host\\pipe\\a\\b"), std::optional<std::wstring>(L"\\\\host\\pipe\\a\\b"));
    EXPECT_EQ(pipe_of(L"\\??\\GLOBALROOT\\Device\\Mup\\host\\PIPE\\a"),
              std::optional<std::wstring>(L"\\\\host\\pipe\\a"));
}

TEST(PipeNamesTest, NamesThatLeadElsewhereAreNoPipes)
{
    // These are near misses: a longer word than pipe, pipe directly under GLOBALROOT where no such
    // root exists, a share in place of pipe, and a root with no name after it. The loop entry also
    // requires that following links comes to an end.
    for (const wchar_t* name : {
             L"\\??\\C:\\pipe\\p",
             L"\\??\\pipes\\p",
             L"\\??\\GLOBALROOT\\Device\\NamedPipes\\p",
             L"\\??\\GLOBALROOT\\pipe\\p",
             L"\\??\\GLOBALROOT\\Sessions\\1\\pipe\\p",
             L"\\??\\UNC\\host\\share\\p",
             L"\\??\\UNC\\host\\pipe",
             L"\\??\\pipe",
             L"\\??\\loop\\pipe\\p",
             L"",
         }) {
        EXPECT_EQ(pipe_of(name), std::nullopt) << name;
    }
}

TEST(PipeNamesTest, OnePipeHasOneIdentityInAnyCase)
{
    // The named-pipe file system compares names without regard to case, as
    // the network does host names.
    const auto identity = [](const wchar_t* name) { return platform::pipe_identity(pipe_of(name).value()); };
    EXPECT_TRUE(platform::same_file(identity(L"\\??\\pipe\\Palconv"), identity(L"\\??\\PIPE\\pALCONV")));
    // Identity is taken from the resolved pipe, so the DOS name and the device path meet even
    // though their spellings share little.
    EXPECT_TRUE(
        platform::same_file(identity(L"\\??\\pipe\\p"), identity(L"\\??\\GLOBALROOT\\Device\\NamedPipe\\P")));
    EXPECT_TRUE(
        platform::same_file(identity(L"\\??\\UNC\\Host\\pipe\\p"), identity(L"\\??\\UNC\\HOST\\PIPE\\p")));
    // Folding case must not merge more than case: another name, a longer name and the same name on
    // another host each stay apart.
    EXPECT_FALSE(platform::same_file(identity(L"\\??\\pipe\\p"), identity(L"\\??\\pipe\\q")));
    EXPECT_FALSE(platform::same_file(identity(L"\\??\\pipe\\p"), identity(L"\\??\\pipe\\p\\q")));
    EXPECT_FALSE(platform::same_file(identity(L"\\??\\pipe\\p"), identity(L"\\??\\UNC\\host\\pipe\\p")));
}

TEST(DeviceNamesTest, EverySpellingOfOneDeviceHasOneName)
{
    // The expected name is in lower case because device_named folds its result, which lets two
    // spellings be compared as plain strings. One trailing backslash after NUL makes no
    // difference.
    const std::optional<std::wstring> null(L"\\device\\null");
    for (const wchar_t* name : {
             L"\\??\\NUL",
             L"\\??\\nul\\",
             L"\\??\\Global\\NUL",
             L"\\??\\GLOBALROOT\\??\\NUL",
             L"\\??\\GLOBALROOT\\DosDevices\\nul",
             L"\\??\\GLOBALROOT\\GLOBAL??\\NUL",
             L"\\??\\GLOBALROOT\\Device\\Null",
             L"\\??\\GLOBALROOT\\Device\\NULL\\",
             L"\\??\\Global\\Global\\nul",
         }) {
        EXPECT_EQ(device_of(name), null) << name;
    }
}

TEST(DeviceNamesTest, DeviceLinksAreFollowedToTheDevice)
{
    const std::optional<std::wstring> serial(L"\\device\\serial0");
    EXPECT_EQ(device_of(L"\\??\\COM1"), serial);
    // Two links are followed here: AUX leads to \DosDevices\COM1, and COM1 leads to
    // \Device\Serial0.
    EXPECT_EQ(device_of(L"\\??\\AUX"), serial);
    EXPECT_EQ(device_of(L"\\??\\GLOBALROOT\\Device\\Serial0"), serial);
    // The whole target of CON names it, though it has a name below its device.
    EXPECT_EQ(device_of(L"\\??\\CON"), std::optional<std::wstring>(L"\\device\\condrv\\console"));
    // Without a link that can be read, the DOS device's own name stands in.
    EXPECT_EQ(device_of(L"\\??\\CONIN$"), std::optional<std::wstring>(L"\\global??\\conin$"));
    // The target Serial0 has no leading backslash and so names no place to go on from; the result
    // is the same as for CONIN$, which has no link at all.
    EXPECT_EQ(device_of(L"\\??\\relative"), std::optional<std::wstring>(L"\\global??\\relative"));
    // Without a trailing backslash this names the volume itself; with one it is the root
    // directory, which the next test expects to be no device.
    EXPECT_EQ(device_of(L"\\??\\C:"), std::optional<std::wstring>(L"\\device\\harddiskvolume3"));
}

TEST(DeviceNamesTest, FilesAndPipesAreNoDevices)
{
    // A name below a device, as in NUL\x, is not the device. A link that only leads to itself
    // gives no device either, rather than falling back to its own name.
    for (const wchar_t* name : {
             L"\\??\\C:\\",
             L"\\??\\C:\\out.pal",
             L"\\??\\NUL\\x",
             L"\\??\\COM1\\x",
             L"\\??\\pipe\\p",
             L"\\??\\GLOBALROOT\\Device\\Null\\x",
             L"\\??\\GLOBALROOT\\Sessions",
             L"\\??\\loop",
             L"",
         }) {
        EXPECT_EQ(device_of(name), std::nullopt) << name;
    }
}

TEST(DeviceNamesTest, DriveLettersAreNotReadBelowTheVolume)
{
    // The lambda counts by reference and otherwise answers as link_of does, so the count shows
    // whether the drive's link was asked for.
    int reads = 0;
    const auto counting = [&](const std::wstring& name) {
        ++reads;
        return link_of(name);
    };
    const object_path path = platform::resolved(L"\\??\\C:\\dir\\out.pal", counting);
    // A path with names below a drive letter can be neither pipe nor device, so it stays among the
    // DOS devices with its three parts, C:, dir and out.pal, and costs no link query.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(path.in, object_path::directory::dos_devices);
    EXPECT_EQ(path.parts.size(), 3U);
}

// What CreateFileW opens, from paths that need no working directory.
TEST(ObjectNamesTest, PathsAreReadAsCreateFileReadsThem)
{
    const std::map<std::wstring, std::wstring> names = {
        {L"C:\\dir\\out.pal", L"\\??\\C:\\dir\\out.pal"},
        {L"C:\\dir\\..\\out.pal", L"\\??\\C:\\out.pal"},
        {L"C:/dir/./out.pal", L"\\??\\C:\\dir\\out.pal"},
        {L"\\\\?\\C:\\dir\\..\\x", L"\\??\\C:\\dir\\..\\x"},
        {L"\\??\\C:\\dir\\..\\x", L"\\??\\C:\\dir\\..\\x"},
        {L"\\\\.\\pipe\\p", L"\\??\\pipe\\p"},
        {L"\\\\.\\.\\pipe\\p", L"\\??\\pipe\\p"},
        {L"//./pipe/p", L"\\??\\pipe\\p"},
        {L"\\\\host\\share\\x", L"\\??\\UNC\\host\\share\\x"},
        {L"\\\\?\\UNC\\host\\share\\x", L"\\??\\UNC\\host\\share\\x"},
    };
    for (const auto& [path, name] : names) {
        EXPECT_EQ(platform::object_name_of(path), name) << path.c_str();
    }
}

TEST(ObjectNamesTest, DosDeviceNamesAreDevicesAnywhere)
{
    for (const wchar_t* path : {L"NUL", L"nul"}) {
        // Folding lets the check hold whichever case the device name comes back in; what matters
        // is that no directory is put before it.
        EXPECT_EQ(platform::folded(platform::object_name_of(path)), L"\\??\\nul") << path;
    }
}

TEST(VerbatimPathsTest, RenamesNameTheTargetVerbatim)
{
    const std::map<std::wstring, std::wstring> names = {
        {L"C:\\dir\\..\\out.pal", L"\\\\?\\C:\\out.pal"},
        {L"\\\\?\\C:\\dir\\..\\x", L"\\\\?\\C:\\dir\\..\\x"},
        {L"\\??\\C:\\x", L"\\??\\C:\\x"},
        {L"\\\\host\\share\\x", L"\\\\?\\UNC\\host\\share\\x"},
    };
    for (const auto& [path, name] : names) {
        EXPECT_EQ(platform::verbatim_path(path), name) << path.c_str();
    }
    EXPECT_TRUE(platform::is_verbatim(L"\\\\?\\C:\\x"));
    EXPECT_TRUE(platform::is_verbatim(L"\\??\\C:\\x"));
    EXPECT_FALSE(platform::is_verbatim(L"//?/C:/x"));
    EXPECT_FALSE(platform::is_verbatim(L"\\\\.\\C:\\x"));
}

} // namespace
