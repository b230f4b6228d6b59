// The satellite-contact checker: rules, cards, apply by identity and the export.

#include "core/adif.h"
#include "gui/dialogs/dottore_sat.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace ludrano;
using namespace ludrano::test;

namespace {

struct Atteso {
    const char* campo;
    const char* proposto; // nullptr: manual
    bool sicuro;
};

DottoreSatDialog* aperto()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<DottoreSatDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

class Dottore : public HomeTest {
protected:
    PromptsScope p;
    Finestra w;
};

} // namespace

TEST(DottoreSatRules, EachContactGetsTheProblemsOfItsRules)
{
    struct Caso {
        std::initializer_list<std::pair<QString, QString>> campi;
        std::vector<Atteso> attesi;
    };
    const Caso casi[] = {
        {{{"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "13cm"}}, {}},
        {{{"sat_name", "qo100"}, {"freq", "2400.0"}},
         {{"prop_mode", "SAT", true}, {"sat_name", "QO-100", true}, {"band", "13CM", true}}},
        {{{"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "3CM"}, {"freq", "10500"}}, {{"band", nullptr, false}}},
        {{{"sat_name", "QO-100"}, {"prop_mode", "SAT"}}, {{"band", "13CM", false}}},
        {{{"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "2m"}, {"freq", "abc"}}, {{"band", "13CM", false}}},
        {{{"sat_name", "ES-HAIL-2"}, {"prop_mode", "SAT"}}, {}},
        {{{"prop_mode", "sat"}}, {{"sat_name", nullptr, false}}},
        {{{"sat_name", "RS-44"}, {"prop_mode", "SAT"}, {"band", "70cm"}}, {}},
        {{{"sat_name", "AO-91"}, {"prop_mode", "ES"}}, {{"prop_mode", "SAT", true}}},
    };
    for (const Caso& c : casi) {
        const QList<ProblemaSat> p = _analizza_qso_sat(Qso(c.campi));
        ASSERT_EQ(p.size(), qsizetype(c.attesi.size())) << Qso(c.campi).get(u"sat_name").toStdString();
        for (size_t i = 0; i < c.attesi.size(); ++i) {
            EXPECT_EQ(p[i].campo, c.attesi[i].campo);
            EXPECT_EQ(p[i].valore_proposto.has_value(), c.attesi[i].proposto != nullptr);
            if (c.attesi[i].proposto) {
                EXPECT_EQ(*p[i].valore_proposto, c.attesi[i].proposto);
            }
            EXPECT_EQ(p[i].sicuro, c.attesi[i].sicuro);
        }
    }
    const auto p = _analizza_qso_sat(Qso{{"sat_name", "qo100"}, {"freq", "2400.0"}});
    EXPECT_EQ(p[0].testo, "PROP_MODE manca o errato (attuale: '(vuoto)'). LoTW richiede PROP_MODE=SAT quando è "
                          "presente SAT_NAME.");
    EXPECT_EQ(p[2].testo, "Banda '(vuota)' non coerente con la frequenza TX (2400.0 MHz, banda 13cm). LoTW richiede "
                          "BAND=13CM per QO-100.");
    EXPECT_EQ(p[2].valore_attuale, "(vuoto)");
    const auto giu = _analizza_qso_sat(Qso{{"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "3CM"}, {"freq", "10489.55"}});
    EXPECT_TRUE(giu[0].testo.startsWith("Frequenza 10489.55 MHz e banda '3CM' sembrano riferirsi al downlink (RX, 3cm)."));
}

TEST_F(Dottore, CleanLogShowsOnlyTheCountAndEmptyLogRefuses)
{
    EXPECT_FALSE(w->apri_dottore_sat());
    EXPECT_EQ(p->calls().back().text, "Carica prima un file ADIF.");
    for (int i = 0; i < 4; ++i)
        w->qsos_caricati.append(make_qso({{"call", "K1AA"}, {"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "13cm"}}));
    w->qsos_caricati.append(make_qso({{"call", "K1AB"}, {"band", "20m"}}));
    ASSERT_TRUE(w->apri_dottore_sat());
    DottoreSatDialog* d = aperto();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "🛰️ Dazerod UDO — Compatibilità LoTW");
    EXPECT_EQ(trova<QLabel>(*d, "lbl_esito")->text(), "Analizzati 4 QSO satellite — nessun problema rilevato. ✅");
    EXPECT_FALSE(d->findChild<QWidget*>("btn_applica"));
    clic(*d, "btn_chiudi");
    QTRY_VERIFY(!aperto());
}

TEST_F(Dottore, ApplyWritesTickedAndTypedValuesIntoTheSameRecords)
{
    const QsoPtr a = make_qso({{"call", "k1aa"}, {"qso_date", "20240102"}, {"sat_name", "qo100"}, {"freq", "2400.0"}});
    const QsoPtr b = make_qso({{"call", "K1AB"}, {"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "3CM"}, {"freq", "10500"}});
    const QsoPtr c = make_qso({{"call", "K1AC"}, {"sat_name", "QO-100"}, {"prop_mode", "SAT"}});
    w->qsos_caricati = {make_qso({{"call", "X"}}), a, b, c};
    w->_log_modificato = false;
    ASSERT_TRUE(w->apri_dottore_sat());
    DottoreSatDialog* d = aperto();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->voci().size(), 3);
    EXPECT_TRUE(trova<QLabel>(*d, "lbl_esito")->text().startsWith("Trovati 3 QSO con possibili problemi su 3 QSO satellite totali."));
    EXPECT_TRUE(d->findChild<QWidget*>("btn_esporta"));
    const auto titoli = d->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(titoli.begin(), titoli.end(), [](QLabel* l) {
        return l->text() == "QSO #2 — K1AA  02/01/2024  —  SAT: qo100";
    }));
    // The unsafe band proposal comes unticked; the downlink case has an entry.
    EXPECT_FALSE(d->voci()[2].caselle[0]->isChecked());
    EXPECT_TRUE(d->voci()[0].caselle[2]->isChecked());
    QLineEdit* e = d->voci()[1].campi[0];
    ASSERT_TRUE(e);
    EXPECT_EQ(e->placeholderText(), "inserisci il valore corretto");
    e->setText("13cm");

    // The log is re-sorted meanwhile: fixes follow the records, not the positions.
    std::reverse(w->qsos_caricati.begin(), w->qsos_caricati.end());
    clic(*d, "btn_applica");
    EXPECT_EQ(a->get(u"prop_mode"), "SAT");
    EXPECT_EQ(a->get(u"sat_name"), "QO-100");
    EXPECT_EQ(a->get(u"band"), "13CM");
    EXPECT_EQ(b->get(u"band"), "13cm");
    EXPECT_EQ(c->get(u"band"), "");
    EXPECT_TRUE(w->_log_modificato);
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].title, "Dazerod UDO");
    EXPECT_EQ(p->calls()[0].text, "3 correzioni automatiche applicate, 1 valori inseriti manualmente.\n"
                                  "Ricorda di salvare il file ADIF per renderle definitive.");
    QTRY_VERIFY(!aperto());
}

TEST_F(Dottore, ExportWritesTheUnresolvedContactsAndStaysOpen)
{
    const QsoPtr a = make_qso({{"call", "K1AA"}, {"prop_mode", "SAT"}});
    const QsoPtr b = make_qso({{"call", "K1AB"}, {"sat_name", "qo-100"}, {"prop_mode", "SAT"}, {"band", "13cm"}});
    w->qsos_caricati = {a, b};
    ASSERT_TRUE(w->apri_dottore_sat());
    DottoreSatDialog* d = aperto();
    ASSERT_TRUE(d);
    p->queue(Prompts::OutputFolder::StandardDialog);
    p->queue(home.file("fuori.adif").toUtf8().constData());
    clic(*d, "btn_esporta");
    EXPECT_EQ(p->last_default_name, "dottore_sat_da_correggere.adif");
    ASSERT_EQ(p->kinds().last(), "info");
    EXPECT_EQ(p->calls().back().text, "Esportati 1 QSO non risolti in:\n" + home.file("fuori.adif"));
    QFile f(home.file("fuori.adif"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray testo = f.readAll();
    EXPECT_TRUE(testo.contains("<CALL:4>K1AA")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("K1AB"));
    EXPECT_TRUE(aperto());

    // Nothing ticked and nothing typed: Apply closes without a word.
    p->clear();
    d->voci()[1].caselle[0]->setChecked(false);
    clic(*d, "btn_applica");
    EXPECT_TRUE(p->calls().empty());
    EXPECT_EQ(b->get(u"sat_name"), "qo-100");
    QTRY_VERIFY(!aperto());
}
