#pragma once
// File permissions that bind the calling thread while the object lives, also when the tests
// run as root: the capabilities that let root read and search past them are dropped from the
// thread's effective set and given back at the end. An unprivileged thread is bound already.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ludrano::test {

class PermessiVincolanti {
public:
    PermessiVincolanti()
    {
        m_ok = syscall(SYS_capget, &m_testa, m_dati) == 0;
        if (!m_ok)
            return;
        __user_cap_data_struct ridotti[2] = {m_dati[0], m_dati[1]};
        ridotti[0].effective &= ~kScavalca;
        m_ok = syscall(SYS_capset, &m_testa, ridotti) == 0;
    }
    ~PermessiVincolanti()
    {
        if (m_ok)
            syscall(SYS_capset, &m_testa, m_dati);
    }
    PermessiVincolanti(const PermessiVincolanti&) = delete;
    PermessiVincolanti& operator=(const PermessiVincolanti&) = delete;

    // False when the capabilities could not be dropped.
    bool attivi() const { return m_ok; }

private:
    static constexpr unsigned kScavalca = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    __user_cap_header_struct m_testa{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_dati[2]{};
    bool m_ok = false;
};

} // namespace ludrano::test
