#pragma once
// Figures of the machine and the user, and the console the debug log writes to.

#include <cstdint>
#include <string>

// Total and free bytes of the file system that holds the current folder; either output
// may be null. Both stay untouched when the file system cannot be asked.
void GetDiskSpace(std::uint64_t* totalBytes, std::uint64_t* freeBytes);

// Total and available physical memory, total and available swap space, in bytes; any
// output may be null.
void GetMemoryStatus(std::uint64_t* totalPhysical, std::uint64_t* availablePhysical, std::uint64_t* totalSwap,
                     std::uint64_t* availableSwap);

// The processors this process may run on (its affinity mask, which taskset or a cgroup's
// cpuset narrows), at least 1; the machine's online processors when the mask cannot be read.
unsigned UsableProcessorCount();

// The user's login name, asked from the system once and then kept.
const std::string& GetLoginName();

// Makes the process's standard output the console that ConsolePrintf writes to.
void OpenConsole();

// Formats like printf (at most 255 bytes) and writes the text to the console opened by
// OpenConsole; nothing before that.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
