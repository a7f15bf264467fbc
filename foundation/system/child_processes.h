#pragma once
// A child program on two pipes: the caller writes to its standard input and reads its
// standard output. The program and its arguments are passed as an argument vector, so
// blanks and quotes inside an argument reach the child unchanged.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"

using ChildProcess = platform::ChildProcess;

// Starts `program` (searched on PATH when it holds no "/") with `arguments`. Null when the
// pipes or the process cannot be made.
std::unique_ptr<ChildProcess> StartChildProcess(const std::string& program, const std::vector<std::string>& arguments);

// Reads until n bytes arrived; n, or 0 when the output ends first or the n bytes take
// longer than a minute. n = 0 returns 0 at once.
std::size_t ReadChildProcess(ChildProcess& process, void* buffer, std::size_t n);

// One write to the child's input; the bytes written, or 0 on failure.
std::size_t WriteChildProcess(ChildProcess& process, const void* buffer, std::size_t n);

// Closes the child's input, then its output, then ends the child and reaps it; the
// record stays with the caller.
void CloseChildProcess(ChildProcess& process);
