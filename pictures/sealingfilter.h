#ifndef QUORVIX_SEALINGFILTER_H
#define QUORVIX_SEALINGFILTER_H

#include <QByteArray>

#include <sys/types.h>
#include <vector>

// The system call filter that seals a picture reader off from the system: no
// file opened by name, no socket, no process started or traced, no limit
// raised; a reader that does not fork may signal itself alone. Compiling it
// takes libseccomp a few milliseconds, which every forked reader would spend
// again: the first reader compiles its children's once, for a process id to
// be put in, and each child only puts its own in and loads it.
class RvSealingFilter
{
public:
    // The filter for process `self`; null where libseccomp cannot give it.
    static RvSealingFilter compile(bool forks, pid_t self);
    // The filter of the readers the first one forks, with their process id
    // left to put in; null where it cannot be told where that goes.
    static RvSealingFilter forChildren();

    bool isNull() const { return program.isEmpty(); }
    // Whether every rule was taken: a filter with a rule missing still
    // refuses what the others name.
    bool isComplete() const { return complete; }
    // This filter of the readers' for process `self`.
    RvSealingFilter forProcess(pid_t self) const;
    // The filter's instructions, as the system takes them.
    QByteArray instructions() const { return program; }
    // Sets it for every thread of this process and those it starts; false
    // where the system refuses it.
    bool load() const;

private:
    QByteArray program;
    // The instructions that compare with the process id.
    std::vector<int> selfAt;
    bool complete = false;
};

#endif
