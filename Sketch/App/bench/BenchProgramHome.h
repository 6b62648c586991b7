#pragma once
// The environment a benchmarked run of the program gets: a home, user data, caches, settings and
// runtime folder of its own under home, so that runs neither read nor leave anything elsewhere.

#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> benchProgramHome(const std::filesystem::path& home)
{
    return {
        "HOME=" + home.string(),
        "XDG_DATA_HOME=" + (home / ".data").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_RUNTIME_DIR=" + (home / ".run").string(),
    };
}
