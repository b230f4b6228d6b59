// The PDFs of the label window, the card designer and the logbook on a disk with some room
// but not enough: the disk takes part of the file and refuses the rest. Each is told, last
// time's file stays byte for byte, nothing claims success and no contact is marked sent. Each
// log is large enough for a PDF past the largest room tried: 6,000 contacts on 2,000 labels,
// 3,000 cards, and 20,000 logbook rows (whose pages are small).

#include "config.h"
#include "core/etichette_qsl.h"
#include "gui/dialogs/anno_pdf.h"
#include "gui/dialogs/genera_pdf.h"
#include "gui/dialogs/progresso_pdf.h"
#include "gui/dialogs/qsl_designer.h"
#include "gui/dialogs/qsl_master.h"
#include "lettore_pdf.h"
#include "limite_file.h"
#include "platform/opener.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

// n contacts of one year, three to a station: one label of three rows for each station, one
// card and one logbook row for each contact.
QByteArray log_di(int n)
{
    QByteArray out = "<ADIF_VER:5>3.1.4<EOH>\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray call = "QA" + QByteArray::number(i / 3) + "XYZ";
        out += "<CALL:" + QByteArray::number(call.size()) + ">" + call + "<QSO_DATE:8>202403"
               + QByteArray::number(10 + i % 19) + "<TIME_ON:4>1" + QByteArray::number(100 + i % 800)
               + "<BAND:3>20m<MODE:3>SSB<COUNTRY:5>Italy<GRIDSQUARE:6>JN45AB<EOR>\n";
    }
    return out;
}

class PdfDiscoPieno : public HomeTest {
protected:
    void SetUp() override
    {
        if (!poppler_presente())
            GTEST_SKIP() << "poppler-utils is not installed";
        w->entry_owner->setText(QStringLiteral("qx0vek"));
        w->pdf_poll_ms = 5;
        w->pdf_chiusura_ms = 5;
        platform::imposta_opener([this](const QString& url) {
            aperti << url;
            return true;
        });
    }
    void TearDown() override { platform::imposta_opener({}); }

    // The label window's PDF of every contact, answering the folder and file questions.
    void etichette(const QString& pdf)
    {
        if (!w->_qsl_master_dlg) {
            ASSERT_TRUE(w->apri_qsl_card());
        }
        QSLMasterDialog* d = w->_qsl_master_dlg;
        for (int i = 0; i < d->qsos_tutti.size(); ++i)
            d->_selected.insert(i);
        p->queue(Prompts::OutputFolder::StandardDialog);
        p->queue(pdf);
        p->queue(false); // the file is not opened
        d->_genera();
        ASSERT_TRUE(QTest::qWaitFor([d] { return !d->stampa_in_corso(); }, 120000));
    }
    void card(const QString& pdf)
    {
        auto* d = w->findChild<QSLCardDesignerDialog*>();
        if (!d) {
            ASSERT_TRUE(w->apri_qsl_card_designer());
            d = w->findChild<QSLCardDesignerDialog*>();
            ASSERT_NE(d, nullptr);
            d->_aggiungi_campo(QStringLiteral("call"), QStringLiteral("Callsign DX"));
            d->_aggiungi_campo(QStringLiteral("qso_date"), QStringLiteral("Data"));
        }
        p->queue(pdf);
        d->_genera_pdf();
        ASSERT_TRUE(QTest::qWaitFor([d] { return !d->stampa_in_corso(); }, 120000));
    }
    // The logbook of the whole log, built on its worker: back once the build has ended. Its
    // rows are small, so its log is large enough to ask which year first.
    void registro(const QString& pdf)
    {
        p->queue(pdf);
        p->queue(false); // the file is not opened
        w->processa_e_salva();
        ASSERT_TRUE(w->_genera_pdf_dlg);
        auto* anno = new QTimer(w.get());
        anno->setInterval(5);
        QObject::connect(anno, &QTimer::timeout, anno, [anno] {
            if (auto* d = qobject_cast<AnnoPdfDialog*>(QApplication::activeModalWidget())) {
                anno->deleteLater();
                premi(*d, QStringLiteral("tutto"));
            }
        });
        anno->start();
        premi(*w->_genera_pdf_dlg, QStringLiteral("genera"));
        QDeadlineTimer limite(120000);
        while ((w->pdf_in_corso() || w->_progress_dlg) && !limite.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(w->pdf_in_corso());
    }
    bool nessuno_inviato()
    {
        for (const QsoPtr& q : w->qsos_caricati)
            if (qsl::inviato(*q))
                return false;
        return true;
    }

    PromptsScope p;
    Finestra w;
    QStringList aperti;
};

} // namespace

TEST_F(PdfDiscoPieno, APdfThatDoesNotFitIsToldAndKeepsLastTimesFile)
{
    struct Strada {
        const char* nome;
        int contatti;
        std::function<void(const QString&)> genera;
        QStringList domande; // asked before the outcome
    };
    const Strada strade[] = {
        {"logbook", 20000, [this](const QString& f) { registro(f); }, {"save_file"}},
        {"cards", 3000, [this](const QString& f) { card(f); }, {"save_file"}},
        {"labels", 6000, [this](const QString& f) { etichette(f); }, {"output_folder", "save_file"}},
    };
    for (const Strada& s : strade) {
        SCOPED_TRACE(s.nome);
        if (w->qsos_caricati.size() != s.contatti) {
            w->_carica_adif_da_path(scrivi(home.file(QStringLiteral("mylog.adi")), log_di(s.contatti)));
            ASSERT_EQ(w->qsos_caricati.size(), s.contatti);
        }
        const QString nome = QString::fromLatin1(s.nome) + QStringLiteral(".pdf");
        const QString pdf = home.file(nome);
        p->clear();
        s.genera(pdf);
        ASSERT_EQ(p->calls().size(), s.domande.size() + 1) << p->kinds().join(u' ').toStdString();
        ASSERT_NE(p->kinds().last(), "error") << p->calls().back().text.toStdString();
        const QByteArray prima = leggi(pdf);
        ASSERT_TRUE(prima.trimmed().endsWith("%%EOF"));
        // Last time's marks are taken back: the same labels are printed again.
        if (!nessuno_inviato()) {
            p->queue(true);
            w->_qsl_master_dlg->_reset_qsl_sent();
            w->_qsl_master_dlg->_modifiche_pendenti = false;
        }
        w->_log_modificato = false;
        aperti.clear();

        for (const rlim_t libero : {rlim_t(40'000), rlim_t(500'000), rlim_t(2'000'000)}) {
            SCOPED_TRACE(libero);
            ASSERT_GT(rlim_t(prima.size()), libero);
            p->clear();
            {
                LimiteFile limite(libero);
                s.genera(pdf);
            }
            ASSERT_EQ(p->kinds(), s.domande + QStringList{"error"});
            const QString errore = p->calls().back().text;
            EXPECT_TRUE(errore.contains(pdf)) << errore.toStdString();
            EXPECT_TRUE(errore.contains(T("motivo_parziale"))) << errore.toStdString();
            EXPECT_TRUE(leggi(pdf) == prima);
            EXPECT_TRUE(nessuno_inviato());
            EXPECT_FALSE(w->_log_modificato);
            EXPECT_TRUE(aperti.isEmpty());
        }
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(home.path()).entryList({nome + u'*'}, QDir::Files | QDir::Hidden), QStringList{nome});
    }
}
