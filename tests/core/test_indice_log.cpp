// The index the search box and the grid refresh read instead of the records: it must give
// what reading the records gives, also after records change under it.

#include "core/indice_log.h"

#include "core/ricerca.h"
#include "core/statistiche.h"

#include "test_env.h"

#include <memory>

using namespace ludrano;
using namespace ludrano::test;

// Compares a search and statistics index with a direct reading of the same log. The tests fill the
// index with aggiorna, query it, and take the expected values from cerca_qso, calcola_statistiche
// and griglia::liste_sidebar, from literals, or from a second index built on the same records. The
// lists hold pointers to records, so an edit through a pointer changes a record the index has
// already seen while the list stays the same. The step tables run in order on one log and one
// index: each step starts from what the one before left, and aggiorna runs between a change and
// the next query.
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
    // "bc" and "abcd" run over the end of K1G's name "ab" into its qth "cd", so an index that
    // joins fields without a separator would find them where the record search does not. The loop
    // asserts only that both searches agree; no hit list is written down here.
    for (const char* testo : {"dl1", "MÜ", "k1a", "ΑΘΉΝΑΣ", "σ", "ς", "STRASSE", "ß", "izm", "i̇", "İ", "\U00010428",
                              "\U00010400", "bc", "abcd", "kk", "x", "k"}) {
        const QString t = QString::fromUtf8(testo);
        EXPECT_EQ(calls(indice.cerca(log, t)), calls(cerca_qso(log, t))) << testo;
    }
    // A NUL in the text: inside one value it matches, across two fields it must not.
    EXPECT_EQ(calls(indice.cerca(log, QString::fromUtf16(u"x\0y", 3))), QStringList{"K1I"});
    // K1G holds "ab" and "cd" in neighbouring search fields. Joined with a NUL they would read
    // "ab\0cd", which contains "b\0c", so a NUL separator alone is not enough to keep fields
    // apart. The explicit length 3 is needed because a NUL would otherwise end the string.
    EXPECT_TRUE(indice.cerca(log, QString::fromUtf16(u"b\0c", 3)).isEmpty());
    // A null text filters nothing: the whole log comes back.
    EXPECT_EQ(indice.cerca(log, QString()).size(), log.size());
    // Another list than the one indexed is read record by record.
    const QsoList altro = {log.back(), make_qso({{"call", "W1K"}, {"name", "Kix"}})};
    // K1I is the same record object as in the indexed log, W1K is unknown to the index and matches
    // through "Kix". Both must come back, in the order of the list passed in.
    EXPECT_EQ(calls(indice.cerca(altro, QStringLiteral("x"))), (QStringList{"K1I", "W1K"}));
}

TEST(IndiceLog, SegueIRecordCambiatiDopoLaRicerca)
{
    QsoList log = {make_qso({{"call", "IK1AAA"}, {"name", "Mario"}}), make_qso({{"call", "IK1BBB"}, {"qth", "Roma"}}),
                   make_qso({{"call", "DL1CCC"}})};
    IndiceLog indice;
    indice.aggiorna(log);
    // This search proves that "mario" is found before anything changes, so the empty result in the
    // first step can only come from the edit.
    ASSERT_EQ(calls(indice.cerca(log, QStringLiteral("mario"))), QStringList{"IK1AAA"});

    // One change to the log, then the text to search and the calls it must give, in log order.
    struct Passo {
        const char* nome;
        std::function<void()> cambia;
        const char* testo;
        QStringList attesi;
    };
    // The rows build on each other and cannot be reordered. The second changes nothing and only
    // asks for the value the first one wrote; the third puts "Mario" into DL1CCC, which the row on
    // the reused address needs in order to show that the old text is gone.
    const Passo passi[] = {
        {"a value rewritten in place", [&] { log[0]->set(u"name", u"Luca"); }, "mario", {}},
        {"the new value", [] {}, "luca", {"IK1AAA"}},
        {"a field added", [&] { log[2]->set(u"comment", u"Mario"); }, "mario", {"DL1CCC"}},
        {"a field removed", [&] { log[1]->remove(u"qth"); }, "roma", {}},
        {"a record assigned over", [&] { *log[1] = Qso{{"call", "IK1BBB"}, {"qth", "Napoli"}}; }, "napoli", {"IK1BBB"}},
        {"a record moved from", [&] { Qso preso = std::move(*log[1]); }, "napoli", {}},
        {"another record at the same address",
         [&] {
             // Destroying and constructing in place keeps both the address and the shared pointer,
             // so comparing pointers cannot reveal that this is a different record.
             Qso* q = log[2].get();
             std::destroy_at(q);
             std::construct_at(q, Qso{{"call", "DL1CCC"}, {"qth", "Bari"}});
         },
         "mario", {}},
        {"a record replaced", [&] { log[0] = make_qso({{"call", "F1ZZZ"}}); }, "luca", {}},
        {"a record added", [&] { log.append(make_qso({{"call", "F2YYY"}})); }, "f", {"F1ZZZ", "F2YYY"}},
        {"a record dropped", [&] { log.removeFirst(); }, "f", {"F2YYY"}},
    };
    for (const Passo& p : passi) {
        p.cambia();
        indice.aggiorna(log);
        EXPECT_EQ(calls(indice.cerca(log, QString::fromLatin1(p.testo))), p.attesi) << p.nome;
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
    // An ASSERT, because the result is dereferenced below; conteggi gives an empty result when it
    // cannot answer for the list.
    ASSERT_TRUE(tutto);
    const StatisticheLog s = calcola_statistiche(log);
    EXPECT_EQ(tutto->dxcc, s.dxcc);
    EXPECT_EQ(tutto->bande, s.bande);
    // "sat" and "prop" come from A3 and "contest" from A4.
    EXPECT_EQ(tutto->opzionali, (QSet<QString>{"sat", "prop", "contest"}));

    const auto parte = indice.conteggi({log[0], log[1]});
    ASSERT_TRUE(parte);
    // "Italy" and " ITALY " count as one country, and "20m" and "20M" as one band: blanks around
    // the value and letter case do not make a new key.
    EXPECT_EQ(parte->dxcc, 1);
    EXPECT_EQ(parte->bande, 1);
    EXPECT_TRUE(parte->opzionali.isEmpty()); // a blank state fills no column
    // Out of log order, or a record of another list: the caller reads the records.
    EXPECT_FALSE(indice.conteggi({log[1], log[0]}));
    // The call equals that of an indexed record, but the object is new. Records are recognised by
    // identity, not by content.
    EXPECT_FALSE(indice.conteggi({make_qso({{"call", "A1"}})}));

    // "state" is missing from the set because its single value in the log is blank.
    EXPECT_EQ(indice.campi_presenti(),
              (QSet<QString>{"call", "country", "band", "mode", "prop_mode", "sat_name", "contest_id"}));
    const griglia::ListeSidebar attese = griglia::liste_sidebar(log, QStringLiteral("Tutte"), QStringLiteral("Tutti"));
    const griglia::ListeSidebar liste = indice.liste_sidebar(QStringLiteral("Tutte"), QStringLiteral("Tutti"));
    EXPECT_EQ(liste.bande, attese.bande);
    EXPECT_EQ(liste.modi, attese.modi);
    EXPECT_EQ(liste.satelliti, attese.satelliti);
}

// A refresh reads again only the records that changed: after every kind of change the index
// must hold what an index built afresh on the same log holds, keys and fields of records gone
// included.
TEST(IndiceLog, IlRinnovoParzialeDaCioCheDaUnIndiceNuovo)
{
    QsoList log;
    for (int i = 0; i < 12; ++i)
        log << make_qso({{"call", QStringLiteral("K%1AA").arg(i)}, {"band", i % 2 ? "20m" : "40m"}, {"mode", "CW"},
                         {"country", i % 3 ? "Italy" : "Japan"}, {"qso_date", QStringLiteral("2024%1").arg(1001 + i)}});
    IndiceLog indice;
    indice.aggiorna(log);

    // Kept outside the log so that later steps can edit it in place and remove it by pointer,
    // wherever sorting has moved it. Its band, mode and satellite occur in no other starting
    // record, so they must vanish from the lists when it changes or goes.
    const QsoPtr unico = make_qso({{"call", "Z1SAT"}, {"band", "2m"}, {"mode", "FM"}, {"prop_mode", "SAT"},
                                   {"sat_name", "ZZ-9"}, {"state", "TX"}, {"qth", "Rômà"}});
    struct Passo {
        const char* nome;
        std::function<void()> cambia;
    };
    const Passo passi[] = {
        {"a new contact with keys of its own", [&] { log.insert(5, unico); }},
        {"its band and mode edited", [&] { unico->set(u"band", u"70cm"), unico->set(u"mode", u"SSB"); }},
        {"a field emptied and one removed", [&] { unico->set(u"state", u" "), unico->remove(u"qth"); }},
        {"records sorted into another order", [&] { std::reverse(log.begin(), log.end()); }},
        {"an import in between", [&] {
             // The positions are 1, 3 and 5, so new records alternate with known ones instead of
             // forming one block.
             for (int i = 0; i < 3; ++i)
                 log.insert(2 * i + 1, make_qso({{"call", QStringLiteral("IMP%1").arg(i)}, {"band", "6m"},
                                                 {"mode", "FT8"}, {"contest_id", "X"}}));
         }},
        {"the contact that held the satellite dropped", [&] { log.removeOne(unico); }},
        {"a record assigned over", [&] { *log[0] = Qso{{"call", "R1NEW"}, {"band", "160m"}, {"notes", "𐐀"}}; }},
        {"new contacts before and after one that needs Qt's own comparison", [&] {
             log.insert(0, make_qso({{"call", "S1AB"}, {"band", "2m"}, {"notes", "x𐐀"}}));
             log.insert(3, make_qso({{"call", "S2AB"}, {"mode", "RTTY"}}));
         }},
        {"every 6m record gone", [&] {
             log.removeIf([](const QsoPtr& q) { return q->get(u"band") == u"6m"; });
         }},
        {"a burst of new contacts all over the log, one that needs Qt's own comparison among them", [&] {
             // The modulus is size + 1 because inserting at size, the end, is allowed. The list
             // grows on each turn, so the modulus is computed again every time.
             for (int i = 0; i < 40; ++i)
                 log.insert((i * 7) % (log.size() + 1),
                            make_qso({{"call", QStringLiteral("B%1UR").arg(i)}, {"band", i % 5 ? "17m" : "12m"},
                                      {"mode", "FT4"}, {"notes", i == 20 ? "𐐀" : ""}}));
         }},
        {"another log", [&] { log = {make_qso({{"call", "NEW1"}, {"band", "10m"}})}; }},
    };
    for (const Passo& p : passi) {
        SCOPED_TRACE(p.nome);
        p.cambia();
        indice.aggiorna(log);
        // The reference is built after the change and has never seen an earlier state, so a key or
        // field left behind in the long-lived index shows up as a difference.
        IndiceLog nuovo;
        nuovo.aggiorna(log);
        EXPECT_EQ(indice.campi_presenti(), nuovo.campi_presenti());
        const auto liste = indice.liste_sidebar(QStringLiteral("T"), QStringLiteral("T"));
        const auto attese = nuovo.liste_sidebar(QStringLiteral("T"), QStringLiteral("T"));
        EXPECT_EQ(liste.bande, attese.bande);
        EXPECT_EQ(liste.modi, attese.modi);
        EXPECT_EQ(liste.satelliti, attese.satelliti);
        // The whole log and its first half, both in log order as conteggi requires. In the last
        // step the log has one record, so the half is an empty list, and that too must give a
        // result.
        for (const QsoList& parte : {log, log.mid(0, log.size() / 2)}) {
            const auto c = indice.conteggi(parte), a = nuovo.conteggi(parte);
            ASSERT_TRUE(c && a);
            EXPECT_EQ(c->dxcc, a->dxcc);
            EXPECT_EQ(c->bande, a->bande);
            EXPECT_EQ(c->opzionali, a->opzionali);
        }
        for (const char* testo : {"k1", "imp", "z1", "rômà", "𐐀", "r1", "new", "b3", "ur"})
            EXPECT_EQ(calls(indice.cerca(log, QString::fromUtf8(testo))), calls(nuovo.cerca(log, QString::fromUtf8(testo))))
                << testo;
    }
}
