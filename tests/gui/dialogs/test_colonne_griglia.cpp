// The grid columns window, driven on the real main window and a real profiles file.

#include "core/griglia.h"
#include "gui/dialogs/colonne_griglia.h"
#include "scripted_prompts.h"
#include "test_env.h"
#include "widget_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace ludrano;
using namespace ludrano::test;

namespace {

QStringList tutte()
{
    QStringList out;
    for (const griglia::Colonna& c : griglia::COLONNE_DEF)
        out << QString::fromLatin1(c.id);
    return out;
}

class ColonneGriglia : public HomeTest {
protected:
    QString profili() const { return home.file(QStringLiteral(".adif_vek_profili.json")); }
    QByteArray contenuto() const
    {
        QFile f(profili());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(contenuto().toStdString()); }
    static QStringList ids(const nlohmann::ordered_json& a)
    {
        QStringList out;
        for (const auto& v : a)
            out << QString::fromStdString(v.get<std::string>());
        return out;
    }
    // The columns the grid shows, in screen order.
    QStringList mostrate(Finestra& w)
    {
        QHeaderView* h = w->tree->header();
        QStringList out;
        for (int v = 0; v < griglia::kNumColonne; ++v) {
            const int l = h->logicalIndex(v);
            if (!h->isSectionHidden(l))
                out << QString::fromLatin1(griglia::COLONNE_DEF[l].id);
        }
        return out;
    }
    // Opens the window and runs `azioni` on it while it is open.
    void con_finestra(Finestra& w, const std::function<void(ColonneGrigliaDialog*)>& azioni)
    {
        bool fatto = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<ColonneGrigliaDialog*>(QApplication::activeModalWidget());
            if (d) {
                azioni(d);
                fatto = true;
                if (d->isVisible()) // a failed assertion must not leave the loop running
                    d->reject();
            }
        });
        w->apri_personalizza_colonne();
        ASSERT_TRUE(fatto) << "the window did not open modal";
    }
    static void premi(ColonneGrigliaDialog* d, const char* nome)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // rows of earlier redraws
        auto* b = d->findChild<QPushButton*>(QString::fromLatin1(nome));
        ASSERT_NE(b, nullptr) << nome;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static QCheckBox* box(ColonneGrigliaDialog* d, const char* id)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return trova<QCheckBox>(d, QStringLiteral("spunta_") + QString::fromLatin1(id)); // a stand-in when missing
    }
    PromptsScope p;
};

} // namespace

TEST_F(ColonneGriglia, ApplyStoresTheWholeOrderAndKeepsOtherWritersKeys)
{
    scrivi(profili(), R"({"Casa":{"callsign":"QX0AB","colonne_ordine":["call","n"],"colonne_nascoste":["freq"]},)"
                      R"("Altro":{"callsign":"QX9ZZ"}})");
    Finestra w;
    w->profilo_attivo = QStringLiteral("Casa");
    con_finestra(w, [&](ColonneGrigliaDialog* d) {
        EXPECT_EQ(d->windowTitle(), "📋 Personalizza colonne griglia");
        QStringList atteso = {QStringLiteral("call"), QStringLiteral("n")};
        for (const QString& id : tutte())
            if (!atteso.contains(id))
                atteso << id;
        EXPECT_EQ(d->ordine(), atteso); // missing ids appended in table order
        EXPECT_FALSE(box(d, "freq")->isChecked());
        EXPECT_EQ(box(d, "data")->text(), "Data");

        // Another writer changes the file while the window is open.
        auto j = json();
        j["Casa"]["lingua"] = "en";
        j["Nuovo"] = {{"callsign", "QX1CD"}};
        scrivi(profili(), QByteArray::fromStdString(j.dump(2)));

        box(d, "freq")->click();
        box(d, "modo")->click();
        premi(d, "giu_call"); // call, n → n, call
        premi(d, "applica");
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_TRUE(p->kinds().isEmpty());
    const auto j = json();
    QStringList atteso = {QStringLiteral("n"), QStringLiteral("call")};
    for (const QString& id : tutte())
        if (!atteso.contains(id))
            atteso << id;
    EXPECT_EQ(ids(j["Casa"]["colonne_ordine"]), atteso);
    // The empty grid shows none of the optional columns, so they open unticked and stay hidden.
    EXPECT_EQ(ids(j["Casa"]["colonne_nascoste"]), (QStringList{"sat", "prop", "modo", "contest", "state"}));
    EXPECT_EQ(j["Casa"]["callsign"], "QX0AB");
    EXPECT_EQ(j["Casa"]["lingua"], "en");
    EXPECT_EQ(j["Nuovo"]["callsign"], "QX1CD");
    EXPECT_FALSE(j["Altro"].contains("colonne_ordine"));
    EXPECT_TRUE(contenuto().startsWith("{\n  \"Casa\"")); // indented by 2, order kept
    EXPECT_EQ(mostrate(w).mid(0, 3), (QStringList{"n", "call", "data"}));
    EXPECT_FALSE(mostrate(w).contains("modo"));
    EXPECT_TRUE(mostrate(w).contains("freq"));
}

TEST_F(ColonneGriglia, MovesSwapNeighboursAndTicksFollowTheirColumn)
{
    Finestra w;
    con_finestra(w, [&](ColonneGrigliaDialog* d) {
        const QStringList prima = d->ordine();
        premi(d, "su_n"); // first row up
        const QByteArray ultima = QStringLiteral("giu_%1").arg(prima.last()).toLatin1();
        premi(d, ultima.constData()); // last row down
        EXPECT_EQ(d->ordine(), prima);

        box(d, "utc")->click(); // untick, then move the column two places up
        premi(d, "su_utc");
        premi(d, "su_utc");
        EXPECT_EQ(d->ordine().mid(0, 3), (QStringList{"utc", "n", "data"}));
        EXPECT_FALSE(box(d, "utc")->isChecked());
        EXPECT_TRUE(box(d, "n")->isChecked());
        EXPECT_TRUE(d->nascoste().contains("utc"));
        EXPECT_FALSE(d->nascoste().contains("n"));
    });
}

TEST_F(ColonneGriglia, EveryColumnButTheNumberCanBeHidden)
{
    scrivi(profili(), R"({"Casa":{}})");
    Finestra w;
    w->profilo_attivo = QStringLiteral("Casa");
    con_finestra(w, [&](ColonneGrigliaDialog* d) {
        EXPECT_FALSE(box(d, "n")->isEnabled());
        for (const QString& id : tutte()) {
            QCheckBox* b = box(d, id.toLatin1().constData());
            b->setChecked(false); // the disabled "#" box is unticked too: Apply must still keep it
        }
        premi(d, "applica");
    });
    const QStringList nascoste = ids(json()["Casa"]["colonne_nascoste"]);
    EXPECT_EQ(nascoste.size(), 17);
    EXPECT_FALSE(nascoste.contains("n"));
    EXPECT_EQ(mostrate(w), QStringList{"n"});
}

TEST_F(ColonneGriglia, NumberMovedLastShowsLastInTheGrid)
{
    scrivi(profili(), R"({"Casa":{}})");
    Finestra w;
    w->profilo_attivo = QStringLiteral("Casa");
    w->qsos_caricati = {make_qso({{"call", "QX0AB"}, {"band", "20m"}})};
    w->qsos_filtrati = w->qsos_caricati;
    w->_aggiorna_tree();
    con_finestra(w, [&](ColonneGrigliaDialog* d) {
        for (int r = 0; r < griglia::kNumColonne - 1; ++r)
            premi(d, "giu_n");
        EXPECT_EQ(d->ordine().last(), "n");
        premi(d, "applica");
    });
    EXPECT_EQ(mostrate(w).last(), "n");
    EXPECT_EQ(ids(json()["Casa"]["colonne_ordine"]).last(), "n");
    w->_aggiorna_tree(); // the next refresh reads the same layout back
    EXPECT_EQ(mostrate(w).last(), "n");
}

TEST_F(ColonneGriglia, CancelAfterMovesChangesNothing)
{
    scrivi(profili(), R"({"Casa": {"callsign": "QX0AB", "colonne_ordine": ["call"]}})");
    const QByteArray prima = contenuto();
    Finestra w;
    w->profilo_attivo = QStringLiteral("Casa");
    w->_applica_colonne();
    const QStringList griglia_prima = mostrate(w);
    con_finestra(w, [&](ColonneGrigliaDialog* d) {
        premi(d, "giu_call");
        premi(d, "giu_call");
        box(d, "freq")->click();
        premi(d, "annulla");
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(contenuto(), prima);
    EXPECT_EQ(mostrate(w), griglia_prima);
    EXPECT_TRUE(p->kinds().isEmpty());
}

TEST_F(ColonneGriglia, UnreadableProfilesFileKeepsTheWindowOpenAndTheGridAsItWas)
{
    const char* danneggiato = R"({"Casa": {"colonne_ordine": ["call"]})"; // truncated JSON
    scrivi(profili(), danneggiato);
    Finestra w;
    w->profilo_attivo = QStringLiteral("Casa");
    w->_applica_colonne();
    const QStringList griglia_prima = mostrate(w);
    con_finestra(w, [&](ColonneGrigliaDialog* d) {
        premi(d, "su_freq");
        box(d, "call")->click();
        premi(d, "applica");
        ASSERT_EQ(p->kinds(), QStringList{"error"});
        EXPECT_EQ(p->calls()[0].title, "Errore");
        EXPECT_FALSE(p->calls()[0].text.isEmpty());
        EXPECT_EQ(QApplication::activeModalWidget(), d); // still open, choices kept
        EXPECT_FALSE(box(d, "call")->isChecked());
    });
    EXPECT_EQ(contenuto(), QByteArray(danneggiato));
    EXPECT_EQ(mostrate(w), griglia_prima);
}

TEST_F(ColonneGriglia, WithoutAnActiveProfileNothingIsStoredAndTheGridKeepsTheDefaults)
{
    Finestra w;
    w->qsos_caricati = {make_qso({{"call", "QX0AB"}, {"sat_name", "QO-100"}})};
    w->qsos_filtrati = w->qsos_caricati;
    w->_aggiorna_tree();
    ASSERT_TRUE(mostrate(w).contains("sat"));
    con_finestra(w, [&](ColonneGrigliaDialog* d) {
        EXPECT_TRUE(box(d, "sat")->isChecked()); // hidden by default, yet shown by the grid
        box(d, "locator")->click();
        premi(d, "applica");
    });
    // The choice cannot be kept, and the window says so.
    ASSERT_EQ(p->kinds(), QStringList{"info"});
    EXPECT_EQ(p->calls()[0].title, "Nessun profilo attivo");
    EXPECT_FALSE(QFile::exists(profili()));
    // The grid reads its layout back from the profile, so it shows the defaults, with sat
    // (hidden by default) kept while satellite records show, now and at the next refresh.
    EXPECT_TRUE(mostrate(w).contains("sat"));
    EXPECT_TRUE(mostrate(w).contains("locator"));
    w->_aggiorna_tree();
    EXPECT_TRUE(mostrate(w).contains("sat"));
}
