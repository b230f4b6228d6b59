// The atomic writer: a write the kernel takes only in part names its reason and leaves the
// earlier file whole.

#include "core/file_atomico.h"

#include "test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include <sys/resource.h>

using namespace ludrano;

namespace {

// A file size limit for the process while the object lives: the kernel takes the bytes up
// to the limit and refuses the rest, as on a nearly full disk.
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

private:
    rlimit m_prima{};
    void (*m_segnale)(int);
};

} // namespace

TEST(FileAtomico, AWriteTakenInPartNamesItsReasonAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.adi"));
    scrivi_file_atomico(path, "vecchio");
    // Large enough to go past the file buffer, and a small one that only the commit writes.
    for (const qsizetype quanti : {qsizetype(100000), qsizetype(6000)}) {
        SCOPED_TRACE(quanti);
        QString errore;
        {
            LimiteFile limite(4096);
            try {
                scrivi_file_atomico(path, QByteArray(quanti, 'x'));
            } catch (const std::runtime_error& e) {
                errore = QString::fromUtf8(e.what());
            }
        }
        EXPECT_FALSE(errore.isEmpty());
        EXPECT_FALSE(errore.contains(u"Unknown error")) << errore.toStdString();
        EXPECT_TRUE(errore.contains(u"File too large") || errore.contains(u"bytes written")) << errore.toStdString();
        EXPECT_EQ(test::leggi(path), "vecchio");
    }
}
