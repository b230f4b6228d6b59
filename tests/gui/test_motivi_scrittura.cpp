// A write refused by a read-only folder is told with our own reason in the interface's
// language, never with the file device's English text, whichever road wrote it.

#include "config.h"
#include "gui/dialogs/qsl_designer.h"
#include "permessi_vincolanti.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

const QByteArray kLog = "<ADIF_VER:5>3.1.4<EOH>\n"
                        "<CALL:4>K1AA<QSO_DATE:8>20240102<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<EOR>\n"
                        "<CALL:4>K1BB<QSO_DATE:8>20240103<TIME_ON:4>0900<BAND:3>40m<MODE:2>CW<EOR>\n";

using OF = Prompts::OutputFolder;

// The log lies in the home folder, outside the folder that gets locked, so loading it never
// depends on the permissions under test. The prompts are declared before the window and so are
// destroyed after it, which keeps them in place while the window goes away.
class MotiviScrittura : public HomeTest {
protected:
    void SetUp() override
    {
        w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("mylog.adi")), kLog));
        ASSERT_EQ(w->qsos_caricati.size(), 2);
        ASSERT_TRUE(QDir().mkpath(cartella()));
    }
    QString cartella() const { return home.file(QStringLiteral("sola_lettura")); }
    // Returns void because ASSERT_EQ can only be used in such a function.
    static void permessi(const QString& percorso, mode_t modo)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(percorso).constData(), modo), 0);
    }
    // The first call opens the designer and adds one field to print; later calls find the same
    // dialog among the window's children and reuse it.
    void card(const QString& path)
    {
        auto* d = w->findChild<QSLCardDesignerDialog*>();
        if (!d) {
            ASSERT_TRUE(w->apri_qsl_card_designer());
            d = w->findChild<QSLCardDesignerDialog*>();
            ASSERT_NE(d, nullptr);
            d->_aggiungi_campo(QStringLiteral("call"), QStringLiteral("Callsign DX"));
        }
        p->queue(path);
        d->_genera_pdf();
        // Printing goes on after _genera_pdf() returns. The caller unlocks the folder as soon as
        // this function ends, so without the wait the file could be written to a folder that is
        // writable again. The limit is two minutes.
        ASSERT_TRUE(QTest::qWaitFor([d] { return !d->stampa_in_corso(); }, 120000));
    }

    PromptsScope p;
    Finestra w;
};

} // namespace

// Runs twelve cases: two languages, three ways of writing, and a new or an existing file for each.
TEST_F(MotiviScrittura, AReadOnlyFolderIsToldInTheInterfacesLanguage)
{
    PermessiVincolanti vincoli;
    // Mode bits do not stop a privileged process, so where the refusal cannot be provoked the test
    // is skipped instead of failing.
    if (!vincoli.attivi())
        GTEST_SKIP() << "the permissions cannot be made to bind";
    const auto di_nuovo_italiano = qScopeGuard([] { imposta_lingua(QStringLiteral("IT")); });
    struct Strada {
        const char* nome;
        const char* file;
        std::function<void(const QString&)> scrivi;
    };
    const Strada strade[] = {
        {"ADIF save", "log.adif",
         [this](const QString& f) {
             // Saving asks two things, so two answers are queued in that order: the standard
             // dialog, then the path. The CSV export asks only for the path.
             p->queue(OF::StandardDialog);
             p->queue(f);
             w->salva_adif();
         }},
        {"CSV export", "log.csv",
         [this](const QString& f) {
             p->queue(f);
             w->esporta_csv();
         }},
        {"card PDF", "cards.pdf", [this](const QString& f) { card(f); }},
    };
    // What Qt's file devices and the system say, in English.
    const QStringList testi_di_qt = {QStringLiteral("not writable"), QStringLiteral("Permission denied"),
                                     QStringLiteral("Existing file"), QStringLiteral("Unknown error"),
                                     QStringLiteral("denied"), QStringLiteral("Read-only")};
    for (const char* codice : {"IT", "EN"}) {
        imposta_lingua(QString::fromLatin1(codice));
        for (const Strada& s : strade) {
            // A new file, and last time's file kept read-only.
            for (const bool esistente : {false, true}) {
                SCOPED_TRACE(std::string(codice) + " " + s.nome + (esistente ? ", over a read-only file" : ""));
                const QString path = QDir(cartella()).filePath(QString::fromLatin1(s.file));
                // Removing a file needs write permission on its folder, not on the file, so the
                // 0444 file of an earlier round goes away because the folder is back at 0755.
                QFile::remove(path);
                if (esistente) {
                    scrivi(path, "ieri");
                    permessi(path, 0444);
                }
                // The folder is locked last, since the old file has to be created in it first.
                // 0555 still lets it be entered and listed, but no entry can be added or removed.
                permessi(cartella(), 0555);
                p->clear();
                s.scrivi(path);
                // Unlocked before any check, so a failed ASSERT cannot leave a locked folder
                // behind for the cleanup.
                permessi(cartella(), 0755);
                ASSERT_FALSE(p->calls().empty());
                // Only the last prompt counts, as the questions about folder and path come before
                // the error.
                const auto ultima = p->calls().back();
                ASSERT_EQ(ultima.kind, "error") << p->kinds().join(u' ').toStdString();
                // Unprivileged, the read-only file is refused first; as root, the folder.
                EXPECT_TRUE(ultima.text.contains(T("motivo_permesso"))
                            || (esistente && ultima.text.contains(T("motivo_file_sola_lettura"))))
                    << ultima.text.toStdString();
                // Checked in Italian only: in English our own reason may share words with the
                // system's text.
                if (lingua() == u"IT") {
                    for (const QString& inglese : testi_di_qt)
                        EXPECT_FALSE(ultima.text.contains(inglese, Qt::CaseInsensitive)) << ultima.text.toStdString();
                }
                // A refused write must leave yesterday's content untouched, and no empty or
                // partial file where there was none.
                if (esistente)
                    EXPECT_EQ(leggi(path), "ieri");
                else
                    EXPECT_FALSE(QFile::exists(path));
            }
        }
    }
}
