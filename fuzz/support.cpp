/*
 * Runs a command-line program's main inside the fuzzer's own process, over files in a private
 * directory, and gives the targets the means to judge what it left. init() must come first, since
 * it sets the directories and the file limit the rest relies on. A target then writes its input
 * with put_file(), calls run_in_scratch() and compares the outcome through file_holds() and
 * listing(). directory() and names_agree() work out separately what an archive holds.
 */
#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

namespace {

std::string scratch_dir;
std::string home_dir;  // the fuzzer's own working directory
// init() leaves *argv pointing into this, so it must outlive that call.
std::vector<char *> arguments;

void remove_scratch()
{
    clear();
    rmdir(scratch_dir.c_str());
}

unsigned char tolower_ascii(unsigned char c)
{
    // Bytes above 127 stay as they are, so 0xE9 and 0xC9 count as different letters.
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

bool has_flag(int argc, char **argv, const char *flag)
{
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], flag, strlen(flag)) == 0)
            return true;
    return false;
}

}  // namespace

void fail(const char *what)
{
    fprintf(stderr, "kvfuzz: %s\n", what);
    // abort() skips atexit handlers, so the scratch files stay after a failed check.
    abort();
}

namespace {

rlimit normal_file_limit;
struct sigaction fuzzer_xfsz;

}  // namespace

void limit_file_size(uint64_t limit)
{
    // Only the soft limit is lowered, so the old value can be set again. It is never raised: with
    // a normal limit of 4096, asking for 65536 leaves 4096.
    rlimit r = normal_file_limit;
    if (limit != 0 && (r.rlim_cur == RLIM_INFINITY || r.rlim_cur > limit))
        r.rlim_cur = static_cast<rlim_t>(limit);
    // The signal is ignored before the limit drops, and its handler returns after the limit rises.
    // Calls must alternate: a second nonzero one would save SIG_IGN over the fuzzer's handler.
    if (limit != 0) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        check(sigaction(SIGXFSZ, &ignore, &fuzzer_xfsz) == 0, "can't ignore SIGXFSZ");
    }
    check(setrlimit(RLIMIT_FSIZE, &r) == 0, "can't set the file size limit");
    if (limit == 0)
        check(sigaction(SIGXFSZ, &fuzzer_xfsz, nullptr) == 0, "can't restore SIGXFSZ");
}

void init(int *argc, char ***argv)
{
    char here[4096];
    check(getcwd(here, sizeof here) != nullptr, "no working directory");
    home_dir = here;
    check(getrlimit(RLIMIT_FSIZE, &normal_file_limit) == 0, "can't read the file size limit");
    char name[] = "/tmp/kvfuzz.XXXXXX";
    check(mkdtemp(name) != nullptr, "can't make the scratch directory");
    scratch_dir = name;
    atexit(remove_scratch);
    int null = open("/dev/null", O_WRONLY);
    check(null >= 0 && dup2(null, 1) == 1, "can't send standard output to /dev/null");
    close(null);
    if (has_flag(*argc, *argv, "-artifact_prefix=") ||
        has_flag(*argc, *argv, "-exact_artifact_path="))
        return;
    // Static because arguments keeps only a pointer to its characters.
    static std::string prefix = "-artifact_prefix=" + home_dir + "/";
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + 1, prefix.data());
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
}

std::string path(const char *name)
{
    return scratch_dir + "/" + name;
}

void put_file(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path(name).c_str(), "wb");
    check(f != nullptr, "can't write the input file");
    bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    // fclose() flushes the buffer, so a failed write may show only here.
    check(fclose(f) == 0 && ok, "can't write the input file");
}

std::vector<uint8_t> file_bytes(const char *name)
{
    // A file that can't be opened gives the same result as an empty one; listing() tells them
    // apart.
    std::vector<uint8_t> out;
    FILE *f = fopen(path(name).c_str(), "rb");
    if (f == nullptr)
        return out;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return out;
}

bool file_holds(const char *name, const uint8_t *data, size_t size)
{
    std::vector<uint8_t> got = file_bytes(name);
    return got.size() == size && (size == 0 || memcmp(got.data(), data, size) == 0);
}

std::vector<std::string> listing()
{
    std::vector<std::string> names;
    DIR *dir = opendir(scratch_dir.c_str());
    check(dir != nullptr, "can't read the scratch directory");
    while (dirent *e = readdir(dir))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void clear(const char *keep)
{
    for (const std::string &n : listing())
        if (keep == nullptr || n != keep)
            check(unlink(path(n.c_str()).c_str()) == 0, "can't clean the scratch directory");
}

int run_in_scratch(int (*main)(int, char **), std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    check(chdir(scratch_dir.c_str()) == 0, "can't enter the scratch directory");
    int status = main(static_cast<int>(args.size()), argv.data());
    check(chdir(home_dir.c_str()) == 0, "can't leave the scratch directory");
    return status;
}

int32_t entry_count(const uint8_t *data, size_t size)
{
    uint32_t count = 0;
    for (int i = 0; i < 4; i++)
        if (12u + i < size)
            count |= static_cast<uint32_t>(data[12 + i]) << (8 * i);
    return static_cast<int32_t>(count);  // bytes the file does not have read as zero
}

std::vector<Entry> directory(const uint8_t *data, size_t size)
{
    std::vector<Entry> entries;
    int32_t count = entry_count(data, size);
    // Items start after the 16-byte header and the claimed number of 16-byte entries, even those
    // the file lacks: count 3 gives 64, and 0x7FFFFFFF wraps to 0.
    uint32_t offset = (static_cast<uint32_t>(count) + 1u) * 16u;  // 32-bit wrap
    // A 39-byte file holds one entry, ending at 32; a second would need 48. A negative count gives
    // none.
    for (int64_t k = 0; k < count && 16 + 16 * k + 16 <= static_cast<int64_t>(size); k++) {
        const uint8_t *e = data + 16 + 16 * k;
        Entry entry;
        memcpy(entry.name, e, 12);
        entry.size = static_cast<int32_t>(e[12] | e[13] << 8 | e[14] << 16 |
                                          static_cast<uint32_t>(e[15]) << 24);
        entry.offset = static_cast<int32_t>(offset);
        // Unsigned, so a size of -2 moves the offset from 64 back to 62.
        offset += static_cast<uint32_t>(entry.size);
        entries.push_back(entry);
    }
    return entries;
}

bool names_agree(const unsigned char *stored, const char *wanted)
{
    size_t wanted_length = strlen(wanted);
    // Twelve stored characters need no terminator, and anything wanted past the twelfth is
    // ignored: TWELVE.CHARS~more agrees with TWELVE.CHARS, but palette.dat~more does not agree
    // with palette.dat.
    for (size_t i = 0; i < 12; i++) {
        unsigned char a = stored[i];
        unsigned char b = i < wanted_length ? static_cast<unsigned char>(wanted[i]) : 0;
        if (a == 0 || b == 0)
            return a == 0 && b == 0;
        if (tolower_ascii(a) != tolower_ascii(b))
            return false;
    }
    return true;
}

}  // namespace fuzz

// An ASan report must not meet the file size limit when standard error is a file.
extern "C" void __asan_on_error()
{
    // The programs run in this process, so the lowered limit can still be in force here.
    setrlimit(RLIMIT_FSIZE, &fuzz::normal_file_limit);
}
