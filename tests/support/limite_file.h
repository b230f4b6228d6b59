#pragma once
// A file size limit for the test process while the object lives: the kernel takes the bytes
// up to the limit and refuses the rest, as on a nearly full disk (unprivileged, and as root).

#include <csignal>

#include <sys/resource.h>

namespace ludrano::test {

class LimiteFile {
public:
    explicit LimiteFile(rlim_t byte)
    {
        m_segnale = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_prima);
        rlimit r = m_prima;
        r.rlim_cur = byte;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LimiteFile()
    {
        setrlimit(RLIMIT_FSIZE, &m_prima);
        std::signal(SIGXFSZ, m_segnale);
    }
    LimiteFile(const LimiteFile&) = delete;
    LimiteFile& operator=(const LimiteFile&) = delete;

private:
    rlimit m_prima{};
    void (*m_segnale)(int);
};

} // namespace ludrano::test
