// Random evenings at the logbook: open, edit, add, delete, undo, search, queue, save by every
// road, write part of the log or records that are not the log by every road (most often just
// after a whole save), add SWL reports to a file, quit and start again (also while downloaded
// records are being written on a worker), append an import, reopen a file from the recent
// files, put another station profile in use; every question answered at random, and now and
// then a WSJT-X contact logged while a question is up. After each step a clear flag must mean
// that the log on screen stands whole in its own file (the file the next start opens, while
// the log is that file's), a quit that asked nothing must bring back at the next start exactly
// what was on screen when the next start opens the log's file, a quit during a write tells the
// write's outcome before anything else, and no file loses contacts that the log lacked
// without a question that counted them.

#include "core/adif.h"
#include "core/duplicati.h"
#include "gui/dialogs/eqsl_unconfirmed.h"
#include "gui/dialogs/gestione_profili.h"
#include "gui/dialogs/import_preview.h"
#include "gui/dialogs/log_editor.h"
#include "gui/dialogs/qsl_master.h"
#include "gui/prompts.h"
#include "gui/qso_table_model.h"
#include "gui/scrittura_lavoratore.h"
#include "cancello.h"
#include "prossimo_avvio.h"
#include "test_env.h"
#include "widget_test.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <random>

using namespace ludrano;
using namespace ludrano::test;
using Json = nlohmann::ordered_json;

namespace {

// An operator who answers every box at random; while a question or dialog is up, a contact
// may come in from WSJT-X, as the dialog's own event loop lets it.
class OperatoreCasuale : public Prompts {
public:
    explicit OperatoreCasuale(std::mt19937& rng) : m_rng(rng) {}

    std::function<void()> nel_frattempo;
    QString da_aprire;
    QStringList dove_salvare;
    QString preferito; // the file a save dialog mostly picks, when set
    QString cartella;
    QStringList visti; // kind and title of each box, for the trace of a failure

    void info(QWidget*, const QString& t, const QString&) override { visti << "info " + t; }
    void warning(QWidget*, const QString& t, const QString&) override { visti << "warning " + t; }
    void error(QWidget*, const QString& t, const QString& x) override { visti << "error " + t + ": " + x; }
    QStringList testi; // the text of each question, for the counts it gives
    bool ask_yes_no(QWidget*, const QString& t, const QString& x) override
    {
        testi << x;
        return domanda("yes_no", t) % 4 != 0;
    }
    bool ask_yes_no_default_no(QWidget*, const QString& t, const QString& x) override
    {
        testi << x;
        const bool si = domanda("yes_no_default_no", t) % 2 == 0;
        if (si)
            visti << QStringLiteral("si, sopra un file del log");
        return si;
    }
    std::optional<bool> ask_yes_no_cancel(QWidget*, const QString& t, const QString& x) override
    {
        testi << x;
        switch (domanda("yes_no_cancel", t) % 5) {
        case 0: return std::nullopt;
        case 1: return false;
        default: return true;
        }
    }
    std::optional<bool> ask_yes_no_cancel_default_no(QWidget* w, const QString& t, const QString& x) override
    {
        return ask_yes_no_cancel(w, t, x);
    }
    QString open_file(QWidget*, const QString& t, const QString&) override
    {
        domanda("open_file", t);
        return da_aprire;
    }
    QStringList open_files(QWidget*, const QString& t, const QString& f) override { return {open_file(nullptr, t, f)}; }
    QString save_file(QWidget*, const QString& t, const QString&, const QString&, const QString&) override
    {
        const unsigned r = domanda("save_file", t);
        if (!preferito.isEmpty() && r % 4 != 0)
            return preferito;
        return r % 6 == 0 ? QString() : dove_salvare[static_cast<qsizetype>(r % dove_salvare.size())];
    }
    QString choose_folder(QWidget*, const QString& t) override
    {
        domanda("folder", t);
        return cartella;
    }
    std::optional<QColor> choose_color(QWidget*, const QString&, const QColor&) override { return std::nullopt; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    OutputFolder ask_output_folder(QWidget*) override
    {
        switch (domanda("output_folder", {}) % 8) {
        case 0: return OutputFolder::Closed;
        case 1:
        case 2: return OutputFolder::StandardDialog;
        case 3: return OutputFolder::Choose;
        default: return OutputFolder::Create;
        }
    }

private:
    unsigned domanda(const char* tipo, const QString& titolo)
    {
        visti << QString::fromLatin1(tipo) + u' ' + titolo;
        if (nel_frattempo && m_rng() % 5 == 0)
            nel_frattempo();
        return static_cast<unsigned>(m_rng());
    }
    std::mt19937& m_rng;
};

const QByteArray kLogModello = "<EOH>\n"
                        "<CALL:4>K1AA<QSO_DATE:8>20240101<TIME_ON:4>0900<BAND:3>20m<MODE:2>CW<EOR>\n"
                        "<CALL:4>K1BB<QSO_DATE:8>20240102<TIME_ON:4>1000<BAND:3>40m<MODE:3>SSB<EOR>\n"
                        "<CALL:4>K1CC<QSO_DATE:8>20240103<TIME_ON:4>1100<BAND:3>15m<MODE:3>FT8<EOR>\n"
                        "<CALL:4>K2DD<QSO_DATE:8>20240104<TIME_ON:4>1200<BAND:3>20m<MODE:2>CW<EOR>\n";
const QByteArray kAltroModello = "<EOH>\n<CALL:4>W9XX<QSO_DATE:8>20230101<TIME_ON:4>0800<BAND:3>80m<MODE:2>CW<EOR>\n";

class ModelloSalvataggi : public HomeTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("radio"))));
        originale = scrivi(home.file(QStringLiteral("radio/log.adi")), kLogModello);
        altro = scrivi(home.file(QStringLiteral("radio/altro.adi")), kAltroModello);
        const Json profili = {{"Stazione",
                               {{"callsign", "QX0AA"},
                                {"default", true},
                                {"pref_apri_ultimo_log", true},
                                {"omnirig_avvio_auto", false},
                                {"ultimo_log_path", originale.toStdString()}}},
                              {"Seconda",
                               {{"callsign", "QX0BB"},
                                {"default", false},
                                {"pref_apri_ultimo_log", true},
                                {"omnirig_avvio_auto", false},
                                {"ultimo_log_path", altro.toStdString()}}}};
        scrivi(home.file(QStringLiteral(".adif_vek_profili.json")), QByteArray::fromStdString(profili.dump(2)));
        op = std::make_shared<OperatoreCasuale>(rng);
        op->cartella = home.file(QStringLiteral("radio"));
        op->dove_salvare = {originale, altro, home.file(QStringLiteral("radio/scelto.adif")),
                            home.file(QStringLiteral("radio/ADIF_Output/log_QSL.adif"))};
        gara = scrivi(home.file(QStringLiteral("radio/gara.cbr")),
                      "START-OF-LOG: 3.0\nCALLSIGN: QX0AA\n"
                      "QSO: 14000 CW 2024-01-01 1200 QX0AA 599 001 QA1AA 599 002\nEND-OF-LOG:\n");
        set_prompts(op);
    }
    void TearDown() override { set_prompts(nullptr); }

    QString file_del_prossimo_avvio() const
    {
        return test::file_del_prossimo_avvio(home.file(QStringLiteral(".adif_vek_profili.json")));
    }
    LudranoApp* w() { return finestra ? finestra->get() : nullptr; }
    void avvia()
    {
        finestra.emplace(true);
        const QString atteso = file_del_prossimo_avvio();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return w()->profilo_attivo && (atteso.isEmpty() || w()->lbl_status->text().startsWith(u"Caricato")); },
            30000));
        op->nel_frattempo = [this] { nuovo_contatto(); };
    }
    void nuovo_contatto()
    {
        ++n_contatti;
        w()->_add_al_log({make_qso({{"call", QStringLiteral("W%1N").arg(n_contatti)},
                                    {"qso_date", "20240301"},
                                    {"time_on", QStringLiteral("%1").arg(1000 + n_contatti, 4, 10, QChar(u'0'))},
                                    {"band", "20m"},
                                    {"mode", "FT8"}})});
    }
    QsoPtr a_caso(const QsoList& l) { return l.isEmpty() ? QsoPtr() : l[static_cast<qsizetype>(rng() % l.size())]; }

    // The steps; each is a road an operator takes.
    void modifica()
    {
        const QsoList& attivi = w()->_qsos_attivi();
        if (attivi.isEmpty())
            return;
        const int pos = static_cast<int>(rng() % attivi.size());
        const int riga = w()->modello_griglia()->riga_di(pos);
        w()->tree->selectionModel()->setCurrentIndex(w()->modello_griglia()->index(riga, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // A field the panel always shows.
        auto* rst = w()->findChild<QLineEdit*>(QStringLiteral("ep_rst_sent"));
        ASSERT_NE(rst, nullptr);
        rst->setText(QString::number(51 + rng() % 9));
        premi(*w(), QStringLiteral("ep_applica"));
    }
    void importa_in_coda()
    {
        ++n_contatti;
        op->da_aprire = scrivi(home.file(QStringLiteral("radio/import%1.adi").arg(n_contatti)),
                               QStringLiteral("<EOH>\n<CALL:4>I%1M<QSO_DATE:8>20240401<TIME_ON:4>0900<EOR>\n")
                                   .arg(n_contatti % 100, 2, 10, QChar(u'0'))
                                   .toUtf8());
        w()->importa_adif_intelligente();
        if (auto* d = w()->findChild<AnteprimaImportDialog*>())
            premi(*d, QStringLiteral("btn_importa"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void etichette()
    {
        if (!w()->apri_qsl_card() || !w()->_qsl_master_dlg)
            return;
        QSLMasterDialog* d = w()->_qsl_master_dlg;
        const int righe = d->tree->model()->rowCount();
        d->_selected = {righe > 0 ? static_cast<int>(rng() % righe) : 0};
        d->_aggiorna_sent();
        d->_chiudi();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void esporta_coda()
    {
        if (w()->_coda_export.isEmpty())
            return;
        const std::unique_ptr<QMenu> m(w()->_crea_menu_esporta(w()->_coda_export));
        if (QAction* a = m->findChild<QAction*>(QStringLiteral("esporta_adif")))
            a->trigger();
    }
    // The roads that write part of the log, or records that are not the log, through a save
    // dialog: the log editor's export of its selection and its Cabrillo file saved as ADIF,
    // the downloads' unmatched save, the eQSL review's save; and the review's SWL save,
    // which adds its reports to the file in its path box.
    void nell_editor(const QString& file, const std::function<void(LogEditor*)>& fai)
    {
        QPointer<LogEditor> ed = w()->apri_preview();
        ASSERT_TRUE(ed);
        if (!file.isEmpty())
            ed->apri_file(file);
        fai(ed);
        delete ed.data();
    }
    void editor_esporta_selezionati()
    {
        nell_editor({}, [&](LogEditor* ed) {
            const int righe = ed->tabella()->model()->rowCount();
            if (righe == 0)
                return;
            ed->tabella()->selectionModel()->select(ed->tabella()->model()->index(static_cast<int>(rng() % righe), 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
            ed->esporta_selezionati();
        });
    }
    QsoList scaricati() const
    {
        return {make_qso({{"call", "QZ9ZZ"}, {"qso_date", "20240101"}, {"band", "20m"}, {"mode", "CW"}})};
    }
    void parte_o_estranei(unsigned quale)
    {
        switch (quale % 7) {
        case 0: w()->entry_search->setText(QStringLiteral("K1"));
                w()->_esegui_ricerca();
                w()->salva_adif();
                break;
        case 1: if (const QsoPtr q = a_caso(w()->_qsos_attivi())) w()->_aggiungi_coda_export(q);
                esporta_coda();
                break;
        case 2: editor_esporta_selezionati(); break;
        case 3: nell_editor(gara, [](LogEditor* ed) { ed->salva_file(); }); break;
        case 4: w()->_salva_non_match(w(), scaricati(), QStringLiteral("lotw")); break;
        case 5: {
            EqslUnconfirmedDialog d(w(), scaricati(), QStringLiteral("u"), QStringLiteral("p"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return d.pronta(); }, 30000));
            d._salva_non_swl();
            break;
        }
        default: {
            const QsoList rapporto = {make_qso({{"call", QStringLiteral("SWL%1").arg(++n_contatti)},
                                                {"qso_date", "20240101"},
                                                {"band", "20m"},
                                                {"mode", "CW"}})};
            EqslUnconfirmedDialog d(w(), rapporto, QStringLiteral("u"), QStringLiteral("p"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return d.pronta(); }, 30000));
            d.entry_path->setText(op->preferito.isEmpty() ? op->dove_salvare[static_cast<qsizetype>(rng() % 4)]
                                                          : op->preferito);
            d._salva_swl();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !d.in_salvataggio(); }, 30000));
            break;
        }
        }
        // Downloaded records are written on a worker: the step ends with the write.
        ASSERT_TRUE(QTest::qWaitFor([&] { return scritture_in_corso(w()) == 0; }, 30000));
    }

    // The file the log on screen stands in: the one it was last saved to whole, else the one it
    // was read from.
    QString file_proprio()
    {
        return w()->salvato_in().isEmpty() ? w()->filepath : w()->salvato_in();
    }
    static bool stesso_file(const QString& a, const QString& b)
    {
        return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
    }

    // A reopen from the recent files, or the other profile put in use: the file the next start
    // opens is then not the log's own.
    void riapri_dai_recenti()
    {
        QStringList esistenti;
        for (const QString& f : op->dove_salvare)
            if (QFileInfo::exists(f))
                esistenti << f;
        if (!esistenti.isEmpty())
            w()->carica_da_storico(esistenti[static_cast<qsizetype>(rng() % esistenti.size())]);
    }
    void usa_altro_profilo()
    {
        const QString nome = w()->profilo_attivo == QStringLiteral("Stazione") ? QStringLiteral("Seconda")
                                                                                : QStringLiteral("Stazione");
        GestioneProfiliDialog g(*w());
        g.usa(nome, w()->_carica_profili()[nome.toStdString()]);
    }

    // What each file a save may pick holds, before a step.
    struct Istantanea {
        QString path;
        QByteArray byte;
        QSet<quint64> chiavi;
    };
    std::vector<Istantanea> fotografa() const
    {
        std::vector<Istantanea> out;
        for (const QString& f : op->dove_salvare) {
            QFile file(f);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            out.push_back({f, file.readAll(), chiavi_del_file(f)});
        }
        return out;
    }
    static QSet<quint64> chiavi_del_file(const QString& f)
    {
        try {
            return duplicati::chiavi_contatti(adif::apri_log(f));
        } catch (const std::exception&) {
            return {};
        }
    }
    // After a step: a file that lost contacts the log lacked before it did so only after a
    // question that counted them, unless the whole log was saved over its own file (the one it
    // was read from or last saved to whole).
    void nessuna_perdita_muta(const std::vector<Istantanea>& prima, const QSet<quint64>& log_prima,
                              const QStringList& propri_prima, const QString& trace)
    {
        for (const Istantanea& i : prima) {
            QFile file(i.path);
            if (file.open(QIODevice::ReadOnly) && file.readAll() == i.byte)
                continue;
            const QSet<quint64> ora = chiavi_del_file(i.path);
            const QSet<quint64> persi = QSet<quint64>(i.chiavi).subtract(log_prima).subtract(ora);
            if (persi.isEmpty())
                continue;
            const bool proprio = std::any_of(propri_prima.begin(), propri_prima.end(),
                                             [&](const QString& f) { return stesso_file(i.path, f); });
            if (proprio && ora.contains(log_prima))
                continue;
            const QString nome = QFileInfo(i.path).fileName();
            const bool contati = std::any_of(op->testi.begin(), op->testi.end(), [&](const QString& t) {
                return t.contains(nome) && t.contains(u"QSO che non sono nel log sullo schermo");
            });
            ASSERT_TRUE(contati) << nome.toStdString() << " lost " << persi.size()
                                 << " contacts the log lacked, with no question counting them; " << trace.toStdString();
            ++perdite_contate;
        }
    }

    // Quit; a quit that asked nothing must be followed by a start that shows the same log,
    // when the next start opens the log's own file.
    void esci_e_riavvia()
    {
        const bool muto = !w()->_log_modificato && !w()->qsos_caricati.isEmpty()
                          && stesso_file(file_del_prossimo_avvio(), file_proprio());
        const QStringList sullo_schermo = come_testi(w()->qsos_caricati);
        op->nel_frattempo = nullptr;
        if (!w()->close()) {
            op->nel_frattempo = [this] { nuovo_contatto(); };
            return;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return w() == nullptr; }, 30000));
        finestra.reset();
        avvia();
        if (muto) {
            ASSERT_EQ(come_testi(w()->qsos_caricati), sullo_schermo) << "the start lost what the quit did not ask about";
            ++riavvii_muti;
        }
    }

    // Downloaded records written on a worker, which stands at its first look, and Exit then.
    void esci_durante_scrittura()
    {
        auto cancello = std::make_shared<Cancello>();
        passo_scrittura = [cancello] { cancello->attendi(); };
        w()->_salva_non_match(w(), scaricati(), QStringLiteral("lotw"));
        const bool in_corso = scritture_in_corso(w()) > 0;
        // The gate holds only that write: the closing save, on this thread, must not meet it.
        const auto via = qScopeGuard([cancello] {
            passo_scrittura = {};
            cancello->apri();
        });
        if (!in_corso)
            passo_scrittura = {};
        else
            ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->raggiunto(); }, 30000));
        const qsizetype da = op->visti.size();
        QTimer::singleShot(0, [cancello] {
            passo_scrittura = {};
            cancello->apri();
        });
        esci_e_riavvia();
        if (in_corso) {
            ASSERT_GT(op->visti.size(), da) << "a write under way was dropped without a word";
            const QString primo = op->visti[da];
            ASSERT_TRUE(primo.startsWith(u"info ") || primo.startsWith(u"error ")) << primo.toStdString();
            ++uscite_durante_scritture;
        }
    }

    void passo(unsigned scelta)
    {
        switch (scelta % kStrade) {
        case 0: op->da_aprire = std::array{originale, altro, op->dove_salvare[2], op->dove_salvare[3]}[rng() % 4];
                if (QFileInfo::exists(op->da_aprire))
                    w()->sfoglia_file();
                break;
        case 1: case 2: case 3: modifica(); break;
        case 4: case 5: nuovo_contatto(); break;
        case 6: case 7: if (const QsoPtr q = a_caso(w()->qsos_caricati)) w()->_elimina_qsos({q}); break;
        case 8: w()->_undo_main(); break;
        case 9: w()->entry_search->setText(QString::fromLatin1(std::array{"K1", "K2DD", "W", ""}[rng() % 4]));
                w()->_esegui_ricerca();
                break;
        case 10: if (const QsoPtr q = a_caso(w()->_qsos_attivi())) w()->_toggle_coda_export(q); break;
        case 11: case 12: case 13: w()->salva_adif(); break;
        case 14: esporta_coda(); break;
        case 15: etichette(); break;
        case 16: importa_in_coda(); break;
        case 17: parte_o_estranei(static_cast<unsigned>(rng())); break;
        case 18: esci_durante_scrittura(); break;
        case 20: riapri_dai_recenti(); break;
        case 21: usa_altro_profilo(); break;
        default: esci_e_riavvia(); break;
        }
    }
    static constexpr unsigned kStrade = 22;

    std::mt19937 rng;
    std::shared_ptr<OperatoreCasuale> op;
    std::optional<Finestra> finestra;
    AvvioImmediato avvio_immediato;
    QString originale, altro, gara;
    int n_contatti = 0;
    int controlli = 0, riavvii_muti = 0; // the steps the run could check: it must not pass by saving nothing
    int salvati_interi = 0, sopra_il_salvato = 0; // whole saves; part or foreign writes over them, answered Yes
    int uscite_durante_scritture = 0;
    int perdite_contate = 0; // files that lost contacts the log lacked, after a question counting them
    int altrove = 0;         // steps the log on screen stood in a file other than the next start's
};

} // namespace

TEST_F(ModelloSalvataggi, AClearFlagMeansTheScreenStandsWholeInTheFileTheNextStartOpens)
{
    for (const unsigned seme : {1u, 7u, 56u, 2026u}) {
        SCOPED_TRACE("seed " + std::to_string(seme));
        rng.seed(seme);
        finestra.reset();
        avvia();
        bool appena_salvato = false; // the last step saved the whole log
        bool altro_file = false;     // the last step made the next start's file another than the log's
        for (int i = 0; i < 120 && !HasFatalFailure(); ++i) {
            op->visti.clear();
            op->testi.clear();
            // Just after a whole save, a part or foreign write over the file just written is
            // the road where a clear flag is most easily wrong: it comes often. So does one over
            // the next start's file just after it stopped being the log's own.
            unsigned scelta = static_cast<unsigned>(rng());
            // The operator then mostly picks the file just written.
            op->preferito.clear();
            if ((appena_salvato || altro_file) && rng() % 4 != 0) {
                scelta = 17;
                op->preferito = file_del_prossimo_avvio();
            }
            const bool era_da_salvare = w()->_log_modificato;
            const std::vector<Istantanea> prima = fotografa();
            const QSet<quint64> log_prima = duplicati::chiavi_contatti(w()->qsos_caricati);
            const QStringList propri_prima = {w()->filepath, w()->salvato_in()};
            passo(scelta);
            if (HasFatalFailure())
                break;
            const unsigned strada = scelta % kStrade;
            appena_salvato = era_da_salvare && !w()->_log_modificato && strada >= 11 && strada <= 13;
            altro_file = (strada == 20 || strada == 21) && !stesso_file(file_del_prossimo_avvio(), file_proprio());
            if (appena_salvato)
                ++salvati_interi;
            const QString trace = QStringLiteral("step %1 (road %2): ").arg(i).arg(strada) + op->visti.join(u"; ");
            nessuna_perdita_muta(prima, log_prima, propri_prima, trace);
            if (HasFatalFailure())
                break;
            if (strada == 17 && !era_da_salvare && op->visti.contains(QStringLiteral("si, sopra un file del log")))
                ++sopra_il_salvato;
            if (w()->_log_modificato || w()->qsos_caricati.isEmpty())
                continue;
            const QString proprio = file_proprio();
            ASSERT_FALSE(proprio.isEmpty()) << trace.toStdString();
            ASSERT_EQ(come_testi(adif::apri_log(proprio)), come_testi(w()->qsos_caricati)) << trace.toStdString();
            if (!stesso_file(file_del_prossimo_avvio(), proprio))
                ++altrove;
            ++controlli;
        }
        if (HasFatalFailure())
            break;
    }
    finestra.reset();
    EXPECT_GT(controlli, 40);
    EXPECT_GT(riavvii_muti, 3);
    EXPECT_GT(salvati_interi, 5);
    EXPECT_GT(sopra_il_salvato, 2);
    EXPECT_GT(uscite_durante_scritture, 3);
    EXPECT_GT(perdite_contate, 2);
    EXPECT_GT(altrove, 3);
}
