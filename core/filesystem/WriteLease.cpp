/*
 * Takes a write lease on a descriptor, setting SIGIO to be ignored first only when its handling is
 * still the default; release lets the lease go and puts back the saved handling.
 */
#include "WriteLease.h"

#include <fcntl.h>

namespace tovik {

void WriteLease::take(int fd)
{
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) != 0)
        return;
    if (current.sa_handler == SIG_DFL && (current.sa_flags & SA_SIGINFO) == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (::sigaction(SIGIO, &ignore, &m_previous) != 0)
            return;
        m_signalIgnored = true;
    }
    // When refused, release() undoes the SIGIO change, so nothing is left held.
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
        m_fd = fd;
    else
        release();
}

void WriteLease::release()
{
    if (m_fd >= 0)
        ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
    m_fd = -1;
    if (m_signalIgnored)
        ::sigaction(SIGIO, &m_previous, nullptr);
    m_signalIgnored = false;
}

} // namespace tovik
