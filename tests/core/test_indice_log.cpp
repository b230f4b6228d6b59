// The index the search box and the grid refresh read instead of the records: it must give
// what reading the records gives, also after records change under it.

#include "core/indice_log.h"

#include "core/ricerca.h"
#include "core/statistiche.h"

#include "test_env.h"

using namespace ludrano;
using namespace ludrano::test;

TEST(IndiceLog, CercaComeLaRicercaSuiRecord)
{
    const QsoList log = {
        make_qso({{"call", "DL1A"}, {"name", "Müller"}}),
        make_qso({{"call", "DL1B"}, {"comment", "\u212A1ABC"}}), // Kelvin sign, folds to "k"
        make_qso({{"call", "SV1C"}, {"qth", "Αθήνας"}}),          // a final sigma
        make_qso({{"call", "DL1D"}, {"qth", "Straße"}}),
        make_qso({{"call", "TA1E"}, {"qth", "İzmir"}}),
        make_qso({{"call", "K1F"}, {"notes", "\U00010400x"}}), // a surrogate pair
        make_qso({{"call", "K1G"}, {"name", "ab"}, {"qth", "cd"}}),
        make_qso({{"call", "K1H"}, {"rst_sent", "kk"}}), // not a search field
        make_qso({{"call", "K1I"}, {"comment", QString::fromUtf16(u"x\0y", 3)}}),
    };
    IndiceLog indice;
    indice.aggiorna(log);
    for (const char* testo : {"dl1", "MÜ", "k1a", "ΑΘΉΝΑΣ", "σ", "ς", "STRASSE", "ß", "izm", "i̇", "İ", "\U00010428",
                              "\U00010400", "bc", "abcd", "kk", "x", "k"}) {
        const QString t = QString::fromUtf8(testo);
        EXPECT_EQ(calls(indice.cerca(t)), calls(cerca_qso(log, t))) << testo;
    }
    // A NUL in the text: inside one value it matches, across two fields it must not.
    EXPECT_EQ(calls(indice.cerca(QString::fromUtf16(u"x\0y", 3))), QStringList{"K1I"});
    EXPECT_TRUE(indice.cerca(QString::fromUtf16(u"b\0c", 3)).isEmpty());
    EXPECT_EQ(indice.cerca(QString()).size(), log.size());
}

TEST(IndiceLog, SegueIRecordCambiatiDopoLaRicerca)
{
    QsoList log = {make_qso({{"call", "IK1AAA"}, {"name", "Mario"}}), make_qso({{"call", "IK1BBB"}, {"qth", "Roma"}}),
                   make_qso({{"call", "DL1CCC"}})};
    IndiceLog indice;
    indice.aggiorna(log);
    ASSERT_EQ(calls(indice.cerca(QStringLiteral("mario"))), QStringList{"IK1AAA"});

    struct Passo {
        const char* nome;
        std::function<void()> cambia;
        const char* testo;
        QStringList attesi;
    };
    const Passo passi[] = {
        {"a value rewritten in place", [&] { log[0]->set(u"name", u"Luca"); }, "mario", {}},
        {"the new value", [] {}, "luca", {"IK1AAA"}},
        {"a field added", [&] { log[2]->set(u"comment", u"Mario"); }, "mario", {"DL1CCC"}},
        {"a field removed", [&] { log[1]->remove(u"qth"); }, "roma", {}},
        {"a record assigned over", [&] { *log[1] = Qso{{"call", "IK1BBB"}, {"qth", "Napoli"}}; }, "napoli", {"IK1BBB"}},
        {"a record moved from", [&] { Qso preso = std::move(*log[1]); }, "napoli", {}},
        {"a record replaced", [&] { log[0] = make_qso({{"call", "F1ZZZ"}}); }, "luca", {}},
        {"a record added", [&] { log.append(make_qso({{"call", "F2YYY"}})); }, "f", {"F1ZZZ", "F2YYY"}},
        {"a record dropped", [&] { log.removeFirst(); }, "f", {"F2YYY"}},
    };
    for (const Passo& p : passi) {
        p.cambia();
        indice.aggiorna(log);
        EXPECT_EQ(calls(indice.cerca(QString::fromLatin1(p.testo))), p.attesi) << p.nome;
    }
}

TEST(IndiceLog, ConteggiCampiEListeDelLog)
{
    const QsoList log = {
        make_qso({{"call", "A1"}, {"country", "Italy"}, {"band", "20m"}, {"mode", "ssb"}}),
        make_qso({{"call", "A2"}, {"country", " ITALY "}, {"band", "20M"}, {"state", "  "}}),
        make_qso({{"call", "A3"}, {"country", "Japan"}, {"band", "2m"}, {"prop_mode", "SAT"}, {"sat_name", "AO-73"}}),
        make_qso({{"call", "A4"}, {"band", "40m"}, {"contest_id", "CQ-WW"}, {"sat_name", "XY-1"}}),
    };
    IndiceLog indice;
    indice.aggiorna(log);

    const auto tutto = indice.conteggi(log);
    ASSERT_TRUE(tutto);
    const StatisticheLog s = calcola_statistiche(log);
    EXPECT_EQ(tutto->dxcc, s.dxcc);
    EXPECT_EQ(tutto->bande, s.bande);
    EXPECT_EQ(tutto->opzionali, (QSet<QString>{"sat", "prop", "contest"}));

    const auto parte = indice.conteggi({log[0], log[1]});
    ASSERT_TRUE(parte);
    EXPECT_EQ(parte->dxcc, 1);
    EXPECT_EQ(parte->bande, 1);
    EXPECT_TRUE(parte->opzionali.isEmpty()); // a blank state fills no column
    // Out of log order, or a record of another list: the caller reads the records.
    EXPECT_FALSE(indice.conteggi({log[1], log[0]}));
    EXPECT_FALSE(indice.conteggi({make_qso({{"call", "A1"}})}));

    EXPECT_EQ(indice.campi_presenti(),
              (QSet<QString>{"call", "country", "band", "mode", "prop_mode", "sat_name", "contest_id"}));
    const griglia::ListeSidebar attese = griglia::liste_sidebar(log, QStringLiteral("Tutte"), QStringLiteral("Tutti"));
    const griglia::ListeSidebar liste = indice.liste_sidebar(QStringLiteral("Tutte"), QStringLiteral("Tutti"));
    EXPECT_EQ(liste.bande, attese.bande);
    EXPECT_EQ(liste.modi, attese.modi);
    EXPECT_EQ(liste.satelliti, attese.satelliti);
}
