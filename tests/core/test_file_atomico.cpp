// The atomic writer: a write the kernel takes only in part, or a file that does not end as its
// format ends, is refused with our own reason and leaves the earlier file whole.

#include "core/file_atomico.h"

#include "config.h"
#include "limite_file.h"
#include "test_env.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace ludrano;
using ludrano::test::LimiteFile;

TEST(FileAtomico, AWriteTakenInPartOrLeftWithoutItsEndIsRefusedAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registro.pdf"));
    const QByteArray fine("%%EOF");
    // What the device answered to a small write made after its refusal.
    qint64 dopo = 0;
    struct Caso {
        const char* nome;
        rlim_t limite; // 0: none
        std::function<void()> scrivi;
        const char* motivo;
    };
    const Caso casi[] = {
        // Large enough to go past the file buffer, and a small one that only the last flush writes.
        {"bytes past the buffer", 4096, [&] { scrivi_file_atomico(path, QByteArray(100000, 'x')); }, "motivo_parziale"},
        {"bytes flushed at the end", 4096, [&] { scrivi_file_atomico(path, QByteArray(6000, 'x')); },
         "motivo_parziale"},
        // A PDF engine's stream: one write taken in part, after which the stream falls silent.
        {"a stream that stops", 40000,
         [&] {
             scrivi_file_atomico(
                 path,
                 [](QIODevice& d) {
                     QDataStream s(&d);
                     s.writeRawData(QByteArray(100000, 'x').constData(), 100000);
                     s.writeRawData("trailer %%EOF\n", 14);
                 },
                 fine);
         },
         "motivo_parziale"},
        {"a write after a refusal", 40000,
         [&] {
             scrivi_file_atomico(path, [&](QIODevice& d) {
                 d.write(QByteArray(100000, 'x'));
                 dopo = d.write("%%EOF\n");
             });
         },
         "motivo_parziale"},
        {"a stream without its end", 0,
         [&] { scrivi_file_atomico(path, [](QIODevice& d) { d.write(QByteArray(100000, 'x')); }, fine); },
         "motivo_fine_assente"},
    };
    for (const char* lingua : {"IT", "EN"}) {
        imposta_lingua(QString::fromLatin1(lingua));
        for (const Caso& c : casi) {
            SCOPED_TRACE(std::string(lingua) + " " + c.nome);
            scrivi_file_atomico(path, "vecchio");
            QString errore;
            {
                std::optional<LimiteFile> limite;
                if (c.limite)
                    limite.emplace(c.limite);
                try {
                    c.scrivi();
                } catch (const std::runtime_error& e) {
                    errore = QString::fromUtf8(e.what());
                }
            }
            EXPECT_EQ(errore, T(c.motivo));
            EXPECT_EQ(test::leggi(path), "vecchio");
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("registro.pdf")});
        }
    }
    imposta_lingua(QStringLiteral("IT"));
    EXPECT_EQ(dopo, -1);

    // Whole and ending as its format ends: written.
    scrivi_file_atomico(path, [](QIODevice& d) { d.write("%PDF-1.4\n...\n%%EOF\n"); }, fine);
    EXPECT_EQ(test::leggi(path), "%PDF-1.4\n...\n%%EOF\n");
}
