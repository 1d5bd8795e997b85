#ifndef QUORVIX_READERPROCESS_H
#define QUORVIX_READERPROCESS_H

#include <cstdint>

// The picture readers' processes. The first, which the program starts, loads
// every decoder they will need and then only forks the others, one for each
// socket the program hands it. Each of those seals itself off from the system
// (no file opened, no socket, no process started or traced, no limit raised),
// then reads the pictures whose descriptors the program hands it over its
// socket on descriptor 3, one at a time, and answers each. They all end when
// the program does.
class RvReaderProcess
{
public:
    // What the test build's reader does to a file before reading it; returns
    // the errno of a call it tried and was refused, or 0.
    using Fault = int (*)(int descriptor);

    // The reader's main(): `--parent PID` names the program.
    static int run(int argc, char** argv, Fault fault = nullptr);

    // Refuses the calls that reach beyond the handed descriptors, for every
    // thread of the process and those it starts. False where it cannot be set.
    // The first reader, which starts the others, may still fork and end them.
    static bool seal(bool forks = false);
};

#endif
