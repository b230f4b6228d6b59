// The atomic writer: a write the kernel takes only in part names its reason and leaves the
// earlier file whole.

#include "core/file_atomico.h"

#include "limite_file.h"
#include "test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ludrano;
using ludrano::test::LimiteFile;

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
