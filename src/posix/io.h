#pragma once

#include <sys/types.h>

#include <cstddef>

namespace morvin {

// The system's reads and writes, tried again when a signal cuts them short before any byte
// moved; any other result, a short count among them, is the caller's.
ssize_t ReadRetrying(int fd, void* bytes, std::size_t count);
ssize_t ReadAtRetrying(int fd, void* bytes, std::size_t count, off_t at);
ssize_t WriteRetrying(int fd, const void* bytes, std::size_t count);
ssize_t WriteAtRetrying(int fd, const void* bytes, std::size_t count, off_t at);

// Standard output as the programs want it, set before anything is written: into a pipe or a
// file in one piece where it fits 64 KiB (a help, a version), and a reader that has gone (a
// closed pipe, `| head -1`) ends nothing: SIGPIPE is ignored and the writes fail quietly.
void PrepareStandardOutput();

// The mode a new file gets, as the process's umask makes it.
mode_t NewFileMode();

}  // namespace morvin
