// A write lease on an open file for as long as it lives, where the system
// grants one: another program's open of the file for writing, or its
// truncation, then waits until the lease is let go. None is granted while
// another program has the file open, on file systems without leases, or on
// another user's file; the caller then goes on without.
//
// The kernel tells the holder of another program's open by a signal, SIGIO,
// whose default action ends the program: while the lease is held, SIGIO is
// ignored, unless the program has chosen its own handling.
#pragma once

#include <signal.h>

namespace tovik {

class WriteLease {
public:
    WriteLease() = default;
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;
    ~WriteLease() { release(); }

    void take(int fd);
    void release();

private:
    int m_fd = -1;
    bool m_signalIgnored = false;
    struct sigaction m_previous {};
};

} // namespace tovik
