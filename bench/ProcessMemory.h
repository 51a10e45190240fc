#pragma once
// Private memory (what this process alone holds) and the resident set, in kB, from the kernel.
// Of the private pages the dirty ones are this process's own; the clean ones are library code
// that counts as private only while no other process maps the same file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

inline void print_memory() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    long rss = 0, clean_kb = 0, dirty_kb = 0;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string key;
        long kb = 0;
        if (!(fields >> key >> kb)) continue;
        if (key == "Rss:") rss = kb;
        if (key == "Private_Clean:") clean_kb = kb;
        if (key == "Private_Dirty:") dirty_kb = kb;
    }
    std::printf("memory: resident %.1f MB, private %.1f MB (private dirty %.1f MB, private clean %.1f MB)\n",
                static_cast<double>(rss) / 1024.0, static_cast<double>(clean_kb + dirty_kb) / 1024.0,
                static_cast<double>(dirty_kb) / 1024.0, static_cast<double>(clean_kb) / 1024.0);
}
