// The test helpers that are the same on every system; harness_posix.cpp and
// harness_win32.cpp hold scratch directories and starting programs.
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string ScratchDir::write(const std::string &name, const Bytes &bytes) const
{
    std::string p = path(name);
    if (!fixture::write_file(p, bytes)) {
        perror(p.c_str());
        abort();
    }
    return p;
}

bool file_exists(const std::string &path)
{
    std::error_code ignored;  // a symbolic link counts, wherever it points
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::string as_string(const Bytes &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
