/*
 * Tests the file of station profiles and the credential store beside it, mostly through
 * ArchivioProfili and a store kept in memory. A typical test writes the file as raw bytes, calls
 * the archive, then compares the file's bytes and the store's entries with what they should be. A
 * secret passed to an ordinary write goes to the store while the other keys go to the file, and a
 * read joins the two again. The store can be told to refuse, hold back or time out its answers,
 * which has to be done before the call being tested. A second archive on the same path plays the
 * part of a program restart. The last two tests work on parsed profiles alone, choosing the
 * default one and working out what the main window shows.
 */
#include "core/avvio_profilo.h"
#include "core/profili.h"
#include "platform/credenziali.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <chrono>
#include <vector>

// File contents in assertion messages as text.
static void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '\n' << b.toStdString();
}

using namespace ludrano;
using Stato = FileProfili::Stato;

namespace {

// A file as this program writes it: entries out of alphabetical order, non-ASCII text,
// a number written 51.0, keys no version knows, and an entry that is not a profile.
const char* const kFileProfili = R"({
  "Stazione Città": {
    "nome": "Stazione Città",
    "callsign": "QX0VEK",
    "qth": "Città di Castello",
    "altezza_antenna": 51.0,
    "dxc_server_custom": {
      "Nodo": [
        "dx.example.org",
        7300
      ]
    },
    "toolbar1_ordine": [],
    "chiave_futura": {}
  },
  "B": 5,
  "Portatile": {
    "callsign": "QX0VEK/P",
    "default": true
  }
})";

class Profili : public test::HomeTest {
protected:
    // The store is installed before a test body builds its archive. The fixture keeps its own
    // pointer to the same object, so a test can count the calls made to it and look at its
    // entries.
    void SetUp() override { platform::imposta_credenziali(store); }
    void TearDown() override { platform::imposta_credenziali(nullptr); }

    QString path() const { return home.file(QStringLiteral(".adif_vek_profili.json")); }
    void metti(const QByteArray& bytes) const { test::scrivi(path(), bytes); }
    // A file that cannot be opened reads as empty, so a test that cares about the difference has
    // to check that the file exists.
    QByteArray bytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The value the store holds, or "(none)".
    QString nello_store(const char* profilo, const char* chiave) const
    {
        // Entries are found by profile name and key together. The text "(none)" tells a missing
        // entry apart from one that holds empty text.
        const auto it = store->voci().find({QString::fromUtf8(profilo), QString::fromUtf8(chiave)});
        return it == store->voci().end() ? QStringLiteral("(none)") : it->second;
    }
    // Lists the names in the order the map holds them, so comparing the list also checks that
    // order.
    static QStringList nomi(const json::Ordered& profili)
    {
        QStringList out;
        for (const auto& [nome, p] : profili.items())
            out << QString::fromStdString(nome);
        return out;
    }

    // GoogleTest builds a new fixture for each test, so every test starts with an empty store and
    // a call count of its own.
    std::shared_ptr<platform::CredenzialiInMemoria> store = std::make_shared<platform::CredenzialiInMemoria>();
};

json::Ordered oggetto(std::initializer_list<std::pair<const char*, json::Ordered>> voci)
{
    // Starting from an object makes an empty list give {} and not null. The keys keep the order
    // they are listed in, which matters where whole files are compared byte for byte.
    json::Ordered o = json::Ordered::object();
    for (const auto& [k, v] : voci)
        o[k] = v;
    return o;
}

} // namespace

TEST_F(Profili, RewritesKeepTheFileByteForByte)
{
    metti(kFileProfili);
    ArchivioProfili archivio(path());
    // The change function alters nothing and returns true, which still causes a write. Comparing
    // bytes afterwards covers key order, the number written 51.0, the unescaped accents and the
    // missing line break at the end.
    EXPECT_EQ(archivio.modifica([](json::Ordered&) { return true; }).stato, EsitoScrittura::Stato::Scritto);
    EXPECT_EQ(bytes(), QByteArray(kFileProfili));

    // A null value removes the key and does not store a null. "default" was the last key of its
    // profile, so taking it out and adding the new key at the end comes to a plain replacement of
    // one line in the expected text.
    const auto e = archivio.imposta_chiavi(QStringLiteral("Portatile"),
                                           oggetto({{"ultimo_log_path", "/home/op/log è.adi"}, {"default", nullptr}}));
    ASSERT_EQ(e.stato, EsitoScrittura::Stato::Scritto) << e.errore.toStdString();
    QByteArray atteso(kFileProfili);
    atteso.replace("\"default\": true", "\"ultimo_log_path\": \"/home/op/log è.adi\"");
    EXPECT_EQ(bytes(), atteso);

    // The whole map as read goes back as it was; the entry that is not a profile stays.
    const LetturaProfili letti = archivio.carica();
    EXPECT_EQ(letti.stato, Stato::Letto);
    EXPECT_EQ(nomi(letti.profili), QStringList({"Stazione Città", "Portatile"}));
    ASSERT_TRUE(archivio.salva_profili(letti.profili).ok());
    // Saving a whole map writes its profiles first and puts the entry that is not a profile after
    // them. The expected text is changed in the same way: the "B" line goes, the last two
    // characters (a line break and the closing brace) are cut, and "B" is added again at the end.
    atteso.replace("  \"B\": 5,\n", "");
    atteso.chop(2);
    atteso += ",\n  \"B\": 5\n}";
    EXPECT_EQ(bytes(), atteso);
}

TEST_F(Profili, CredentialsLiveOnlyInTheStore)
{
    metti(kFileProfili);
    ArchivioProfili archivio(path());
    // Every credential key gets a value that contains its own name, so a mix-up between keys would
    // show. The common prefix lets one search of the file find any that leaked, and the euro sign
    // checks text outside ASCII.
    json::Ordered segreti = json::Ordered::object();
    for (const std::string_view k : CHIAVI_CREDENZIALI)
        segreti[std::string(k)] = "segreto-" + std::string(k) + "-€";
    // The user name is not among the credential keys, so it belongs in the file and must be found
    // there.
    segreti["eqsl_username"] = "qx0vek";
    ASSERT_EQ(archivio.imposta_chiavi(QStringLiteral("Portatile"), segreti).stato, EsitoScrittura::Stato::Scritto);

    const QByteArray scritto = bytes();
    EXPECT_FALSE(scritto.contains("segreto-")) << scritto.toStdString();
    EXPECT_TRUE(scritto.contains("\"eqsl_username\": \"qx0vek\""));
    EXPECT_EQ(nello_store("Portatile", "qo100_api_key"), QStringLiteral("segreto-qo100_api_key-€"));

    // Readers see them as ordinary keys, also after a restart; writers keep them out.
    ArchivioProfili dopo_riavvio(path());
    const json::Ordered p = dopo_riavvio.carica().profili["Portatile"];
    for (const std::string_view k : CHIAVI_CREDENZIALI)
        EXPECT_EQ(testo_profilo(p, k), QString::fromStdString("segreto-" + std::string(k) + "-€"));
    EXPECT_EQ(testo_profilo(dopo_riavvio.carica_profilo(QStringLiteral("Portatile")), "lotw_password"),
              QStringLiteral("segreto-lotw_password-€"));
    // The map just read has the secrets joined in, so writing it back as it is shows that the
    // writer takes them out again.
    ASSERT_TRUE(dopo_riavvio.salva_profili(dopo_riavvio.carica().profili).ok());
    EXPECT_FALSE(bytes().contains("segreto-"));
    EXPECT_TRUE(bytes().contains("\"eqsl_username\": \"qx0vek\""));
}

TEST_F(Profili, ReadsOfLayoutKeysAndRepeatedReadsLeaveTheStoreAlone)
{
    metti(kFileProfili);
    ArchivioProfili archivio(path());
    // This reader goes straight to the file, for keys that need no secrets. The call count of zero
    // shows that it does not wake the store, and "B" gives nothing because its value is a number.
    ASSERT_TRUE(profilo_dal_file(path(), QStringLiteral("Stazione Città")));
    EXPECT_FALSE(profilo_dal_file(path(), QStringLiteral("B")));
    EXPECT_EQ(store->chiamate(), 0);

    archivio.carica();
    const int dopo_la_prima = store->chiamate();
    // Two entries of the file are profiles, and each is asked for every credential key. The number
    // stored under "B" adds no calls.
    EXPECT_EQ(dopo_la_prima, 2 * int(CHIAVI_CREDENZIALI.size()));
    archivio.carica();
    archivio.carica_profilo(QStringLiteral("Portatile"));
    // Neither reading again nor writing a key that is not a credential goes back to the store;
    // what the first read brought is still in use.
    archivio.imposta_chiavi(QStringLiteral("Portatile"), oggetto({{"qth", "Roma"}}));
    EXPECT_EQ(store->chiamate(), dopo_la_prima);
}

TEST_F(Profili, ClearSecretsOfAnOldFileMoveOnlyOnceTheStoreTakesThem)
{
    const QByteArray vecchio = R"({
  "A": {
    "callsign": "QX0VEK",
    "eqsl_password": "pw",
    "qth": "Città"
  },
  "Z": {
    "altro": 1
  }
})";
    metti(vecchio);
    // Reads are answered and writes refused, so the archive learns that there is no entry yet and
    // then fails to move the secret.
    store->rifiuta(false, true);
    {
        // The block ends this archive's life before the store starts to accept writes, so the
        // second half of the test is a new start of the program.
        ArchivioProfili archivio(path());
        EXPECT_EQ(testo_profilo(archivio.carica().profili["A"], "eqsl_password"), QStringLiteral("pw"));
        // Marking the default has nothing to do with passwords, yet it is a write, and any write
        // tries to move the secrets still in the file.
        const auto e = archivio.imposta_default(QStringLiteral("A"));
        ASSERT_EQ(e.stato, EsitoScrittura::Stato::Scritto);
        // The secret stays in the clear, and the first write says so, once.
        EXPECT_TRUE(e.avviso_credenziali);
        EXPECT_TRUE(e.segreti_in_chiaro);
        // The two flags tell different outcomes apart. This secret is still in the file and
        // survives a restart, so it is not one that lasts for this run alone.
        EXPECT_FALSE(e.credenziali_di_sessione);
        EXPECT_FALSE(e.errore_credenziali.isEmpty());
        EXPECT_FALSE(archivio.imposta_default(QStringLiteral("A")).avviso_credenziali);
        EXPECT_TRUE(archivio.guasto_credenziali());
        EXPECT_TRUE(bytes().contains("\"eqsl_password\": \"pw\""));
        EXPECT_TRUE(bytes().contains("\"default\": true"));
    }

    store->rifiuta(false, false);
    ArchivioProfili archivio(path());
    // The same write as before now also moves the password: it leaves the file and "default" is
    // added after the remaining keys. The other profile gets an explicit false.
    ASSERT_EQ(archivio.imposta_default(QStringLiteral("A")).stato, EsitoScrittura::Stato::Scritto);
    EXPECT_EQ(bytes(), QByteArray(R"({
  "A": {
    "callsign": "QX0VEK",
    "qth": "Città",
    "default": true
  },
  "Z": {
    "altro": 1,
    "default": false
  }
})"));
    EXPECT_EQ(nello_store("A", "eqsl_password"), QStringLiteral("pw"));
    // With the file no longer holding the password, a further new archive can get it from the
    // store alone.
    EXPECT_EQ(testo_profilo(ArchivioProfili(path()).carica().profili["A"], "eqsl_password"), QStringLiteral("pw"));
}

TEST_F(Profili, WithoutAStoreNewSecretsLastThisRunOnlyAndEachSaveSaysSo)
{
    metti(kFileProfili);
    // Both reads and writes are refused, as on a system that has no keyring at all.
    store->rifiuta(true, true);
    {
        ArchivioProfili archivio(path());
        archivio.carica();
        const int chiamate = store->chiamate();
        EXPECT_EQ(chiamate, 1); // the first refusal ends the asking for this run

        // The two keys meet different fates in one call. The place name reaches the file, while
        // the password is kept in memory and reported, so a missing store does not stop the rest
        // from being saved.
        const auto primo = archivio.imposta_chiavi(QStringLiteral("Portatile"),
                                                   oggetto({{"clublog_password", "nuova"}, {"qth", "Roma"}}));
        ASSERT_EQ(primo.stato, EsitoScrittura::Stato::Scritto);
        EXPECT_TRUE(primo.avviso_credenziali);
        EXPECT_FALSE(primo.errore_credenziali.isEmpty());
        EXPECT_FALSE(bytes().contains("nuova"));
        EXPECT_TRUE(bytes().contains("\"qth\": \"Roma\""));
        // The password is in force for this run although neither the file nor the store has it.
        EXPECT_EQ(testo_profilo(archivio.carica_profilo(QStringLiteral("Portatile")), "clublog_password"),
                  QStringLiteral("nuova"));

        // Another secret kept for this run only: said at the save that enters it.
        const auto secondo = archivio.imposta_chiavi(QStringLiteral("Portatile"), oggetto({{"hamqth_password", "h"}}));
        EXPECT_EQ(secondo.stato, EsitoScrittura::Stato::Scritto);
        EXPECT_TRUE(secondo.avviso_credenziali);
        EXPECT_TRUE(secondo.credenziali_di_sessione);
        // A write that enters no secret says nothing more.
        EXPECT_FALSE(archivio.imposta_chiavi(QStringLiteral("Portatile"), oggetto({{"qth", "Bari"}})).avviso_credenziali);
        EXPECT_FALSE(bytes().contains("\"h\""));
        // The count is still one: after the first refusal the later writes do not ask the store
        // again, even for a new secret.
        EXPECT_EQ(store->chiamate(), chiamate);
    }
    // The store works again, but the password was held by the archive destroyed at the end of the
    // block, so nothing is left to hand over.
    store->rifiuta(false, false);
    ArchivioProfili dopo_riavvio(path());
    EXPECT_EQ(testo_profilo(dopo_riavvio.carica_profilo(QStringLiteral("Portatile")), "clublog_password"), QString());
    EXPECT_TRUE(store->voci().empty());
}

// Without a store, a profile that holds no secret (the first-start wizard's, a deleted one)
// keeps nothing for this run only: no warning, until a secret really is entered.
TEST_F(Profili, WithoutAStoreOnlyAnEnteredSecretIsWarnedAbout)
{
    store->rifiuta(true, true);
    ArchivioProfili archivio(path());
    // The wizard's answers give just a name and a call sign, so the profile built from them holds
    // no secret.
    const auto profilo = profilo_wizard({QStringLiteral("Casa"), QStringLiteral("qx0vek"), {}, {}, {}, {}, {}});
    ASSERT_TRUE(profilo);
    // No file exists yet, so this write creates it. Adding profiles makes the archive deal with
    // their credential keys too, and with none filled in there is nothing to warn about.
    const auto creato = archivio.modifica([&](json::Ordered& profili) {
        aggiungi_profilo_wizard(profili, *profilo);
        profili["Vecchio"] = json::Ordered::object();
        return true;
    });
    ASSERT_EQ(creato.stato, EsitoScrittura::Stato::Scritto);
    EXPECT_FALSE(creato.avviso_credenziali);
    const auto tolto = archivio.modifica([](json::Ordered& profili) {
        profili.erase("Vecchio");
        return true;
    });
    EXPECT_FALSE(tolto.avviso_credenziali);

    // The same archive with the same refusing store now gives the warning, so it is the entered
    // secret that causes it and not the state of the store.
    const auto segreto = archivio.imposta_chiavi(QStringLiteral("Casa"), oggetto({{"lotw_password", "pw"}}));
    EXPECT_TRUE(segreto.avviso_credenziali);
    EXPECT_TRUE(segreto.credenziali_di_sessione);
    EXPECT_FALSE(bytes().contains("pw"));
}

TEST_F(Profili, AClearedSecretStaysClearedAfterARestart)
{
    metti(R"({"A": {"callsign": "QX0VEK", "lotw_password": "in chiaro"}})");
    {
        ArchivioProfili archivio(path());
        // Setting one secret also moves another that was in the file in the clear, so after this
        // call both are in the store.
        ASSERT_TRUE(archivio.imposta_chiavi(QStringLiteral("A"), oggetto({{"clublog_api_key", "k"}})).ok());
        EXPECT_EQ(nello_store("A", "clublog_api_key"), QStringLiteral("k"));
        EXPECT_EQ(nello_store("A", "lotw_password"), QStringLiteral("in chiaro"));
        EXPECT_FALSE(bytes().contains("in chiaro"));
    }
    {
        ArchivioProfili archivio(path());
        // Empty text and null both mean that a secret is cleared. The entries must go from the
        // store itself, because a value removed in memory alone would come back at the next start.
        ASSERT_TRUE(archivio.imposta_chiavi(QStringLiteral("A"), oggetto({{"clublog_api_key", ""}, {"lotw_password", nullptr}})).ok());
    }
    ArchivioProfili archivio(path());
    const json::Ordered a = archivio.carica().profili["A"];
    EXPECT_FALSE(a.contains("clublog_api_key"));
    EXPECT_FALSE(a.contains("lotw_password"));
    EXPECT_TRUE(store->voci().empty());
}

// A store that holds its answers (a keyring waiting for its unlock prompt): the write
// returns at once, the value is in force, the silence is said once after the wait, and the
// store's later acceptance counts, with no failure reported.
TEST_F(Profili, ASilentStoreNeverHoldsTheWriteAndItsLateAcceptanceCounts)
{
    metti(kFileProfili);
    store->trattieni();
    // Declared outside the block, so it outlives the archive whose callback adds to it.
    std::vector<EsitoScrittura> avvisi;
    {
        // The one-second wait is how long the store may stay silent before the archive says so. It
        // is short here so that the test does not take long.
        ArchivioProfili archivio(path(), std::chrono::seconds(1));
        archivio.al_avviso([&](const EsitoScrittura& e) { avvisi.push_back(e); });
        // The store holds this request without an answer. There is no warning yet, since silence
        // within the wait is neither a refusal nor an acceptance.
        const auto e = archivio.imposta_chiavi(QStringLiteral("Portatile"), oggetto({{"clublog_password", "nuova"}}));
        ASSERT_EQ(e.stato, EsitoScrittura::Stato::Scritto);
        EXPECT_FALSE(e.avviso_credenziali);
        EXPECT_TRUE(archivio.letture_in_corso());
        EXPECT_FALSE(bytes().contains("nuova"));
        EXPECT_EQ(testo_profilo(archivio.carica_profilo(QStringLiteral("Portatile")), "clublog_password"),
                  QStringLiteral("nuova"));
        EXPECT_TRUE(store->voci().empty());

        // Held past the wait: said once, as a silence with the value kept for this run.
        QTRY_COMPARE_WITH_TIMEOUT(avvisi.size(), std::size_t(1), 30000);
        EXPECT_TRUE(avvisi[0].avviso_credenziali);
        // A silent store is told apart from one that refuses: the flag for silence is set and
        // there is no error text, because nothing has failed so far.
        EXPECT_TRUE(avvisi[0].portachiavi_muto);
        EXPECT_TRUE(avvisi[0].credenziali_di_sessione);
        EXPECT_TRUE(avvisi[0].errore_credenziali.isEmpty());
        // After the wait the archive stops counting the request as in progress, although the store
        // still holds it. The value stays readable.
        QTRY_VERIFY_WITH_TIMEOUT(!archivio.letture_in_corso(), 30000);
        EXPECT_EQ(testo_profilo(archivio.carica_profilo(QStringLiteral("Portatile")), "clublog_password"),
                  QStringLiteral("nuova"));

        // The store answers at last and takes the value: nothing more is said.
        store->rilascia();
        EXPECT_EQ(nello_store("Portatile", "clublog_password"), QStringLiteral("nuova"));
        // Gives any queued notice the chance to arrive; without it the count of one could merely
        // mean that a second notice had not been delivered yet.
        QCoreApplication::processEvents();
        EXPECT_EQ(avvisi.size(), 1u);
    }
    EXPECT_FALSE(bytes().contains("nuova"));
    EXPECT_EQ(testo_profilo(ArchivioProfili(path()).carica_profilo(QStringLiteral("Portatile")), "clublog_password"),
              QStringLiteral("nuova"));
}

// The system's library stops waiting for a sleeping keyring after 25 s and answers "Timeout
// was reached", while the keyring, once awake, does what it was asked. That is a silence: the
// key is not said to be lost, the store is asked again until it answers, and from then on it
// takes the next key as usual.
TEST_F(Profili, AStoreThatTimesOutItselfIsSilentAndAskedAgain)
{
    metti(kFileProfili);
    std::vector<EsitoScrittura> avvisi;
    ArchivioProfili archivio(path());
    archivio.al_avviso([&](const EsitoScrittura& e) { avvisi.push_back(e); });
    // Reading first gets the store's read calls out of the way, so the single timeout set next
    // falls on the write of the new key.
    archivio.carica();
    store->scadi(1);
    const auto e = archivio.imposta_chiavi(QStringLiteral("Portatile"), oggetto({{"cloudlog_api_key", "k1"}}));
    ASSERT_EQ(e.stato, EsitoScrittura::Stato::Scritto);
    // Told as a silence: held for this run, taken when the keyring answers; never "not saved".
    EXPECT_TRUE(e.avviso_credenziali);
    // The timeout is treated as silence: the flag is set and the error text stays empty, as for a
    // store that holds its answer.
    EXPECT_TRUE(e.portachiavi_muto);
    EXPECT_TRUE(e.errore_credenziali.isEmpty());
    EXPECT_EQ(testo_profilo(archivio.carica_profilo(QStringLiteral("Portatile")), "cloudlog_api_key"),
              QStringLiteral("k1"));
    // Asked again, it answers.
    const int prima = store->chiamate();
    QTRY_VERIFY_WITH_TIMEOUT(store->chiamate() > prima, 30000);
    EXPECT_EQ(nello_store("Portatile", "cloudlog_api_key"), QStringLiteral("k1"));
    EXPECT_FALSE(archivio.guasto_credenziali());

    // One timeout must not leave the archive in the state of having no store. The next secret is
    // written at once, with no warning.
    const auto dopo = archivio.imposta_chiavi(QStringLiteral("Portatile"), oggetto({{"clublog_password", "k2"}}));
    EXPECT_FALSE(dopo.avviso_credenziali);
    EXPECT_EQ(nello_store("Portatile", "clublog_password"), QStringLiteral("k2"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(avvisi.empty());
    EXPECT_FALSE(bytes().contains("k1"));
    EXPECT_FALSE(bytes().contains("k2"));
}

// A start with the keyring asleep: the read times out in the library, readers get what the
// file holds meanwhile, and the stored key is read as soon as the keyring answers.
TEST_F(Profili, AReadThatTimesOutIsMadeAgainUntilTheStoreAnswers)
{
    metti(kFileProfili);
    // The entry is put in the store directly, as if an earlier run had saved it, so the file does
    // not hold it and a reader depends on the store.
    store->scrivi(QStringLiteral("Portatile"), QStringLiteral("lotw_password"), QStringLiteral("custodita"), {});
    // Sets as many timeouts as there are credential keys, which is enough for all the secrets of
    // one profile.
    store->scadi(int(CHIAVI_CREDENZIALI.size()));
    ArchivioProfili archivio(path());
    EXPECT_EQ(testo_profilo(archivio.carica_profilo(QStringLiteral("Portatile")), "lotw_password"), QString());
    EXPECT_FALSE(archivio.letture_in_corso()); // nobody waits on a silent store
    // The expression is read again on each try. The value changes from empty to the stored text
    // without a new archive and without any write.
    QTRY_COMPARE_WITH_TIMEOUT(testo_profilo(archivio.carica_profilo(QStringLiteral("Portatile")), "lotw_password"),
                              QStringLiteral("custodita"), 30000);
    EXPECT_FALSE(archivio.guasto_credenziali());
}

// A secret of an older file written to a store that answers later leaves the file then,
// at a rewrite of its own; a refusal later keeps it there and says so.
TEST_F(Profili, AClearSecretLeavesTheFileWhenTheStoreAnswersLater)
{
    for (const bool accetta : {true, false}) {
        SCOPED_TRACE(accetta ? "accepted" : "refused");
        metti(R"({"A": {"callsign": "QX0VEK", "eqsl_password": "pw"}})");
        // Each pass needs a new store, since the first pass leaves the password in it. It is
        // installed before the archive is built.
        store = std::make_shared<platform::CredenzialiInMemoria>();
        platform::imposta_credenziali(store);
        std::vector<EsitoScrittura> avvisi;
        ArchivioProfili archivio(path());
        archivio.al_avviso([&](const EsitoScrittura& e) { avvisi.push_back(e); });
        // The read is made while the store still answers, so the later hold applies to the write
        // that moves the secret and not to the reads.
        EXPECT_EQ(testo_profilo(archivio.carica().profili["A"], "eqsl_password"), QStringLiteral("pw"));
        store->trattieni();
        const auto e = archivio.imposta_default(QStringLiteral("A"));
        ASSERT_EQ(e.stato, EsitoScrittura::Stato::Scritto);
        EXPECT_FALSE(e.avviso_credenziali);
        EXPECT_TRUE(bytes().contains("\"eqsl_password\": \"pw\"")); // until the store has it
        // The answer has to be chosen before the held requests are released, because releasing
        // them is what delivers it.
        store->rifiuta(false, !accetta);
        store->rilascia();
        if (accetta) {
            // The secret leaves the file in a second write, made from the event loop after the
            // store has accepted it, hence the wait. That write must also keep the default mark
            // set by the first one.
            QTRY_VERIFY_WITH_TIMEOUT(!bytes().contains("pw"), 30000);
            EXPECT_TRUE(bytes().contains("\"default\": true"));
            EXPECT_EQ(nello_store("A", "eqsl_password"), QStringLiteral("pw"));
            EXPECT_TRUE(avvisi.empty());
        } else {
            // The refusal is reported while the requests are being released, so there is no wait
            // here. The secret stays in the file and will survive a restart, which is why the flag
            // for this run alone is not set.
            ASSERT_EQ(avvisi.size(), 1u);
            EXPECT_TRUE(avvisi[0].segreti_in_chiaro);
            EXPECT_FALSE(avvisi[0].credenziali_di_sessione);
            EXPECT_FALSE(avvisi[0].errore_credenziali.isEmpty());
            EXPECT_TRUE(bytes().contains("\"eqsl_password\": \"pw\""));
        }
        EXPECT_EQ(testo_profilo(archivio.carica().profili["A"], "eqsl_password"), QStringLiteral("pw"));
    }
}

TEST_F(Profili, RenameCarriesTheEntriesAndDeleteRemovesThem)
{
    metti(R"({"A": {"eqsl_password": "e"}, "B": {"hamqth_password": "h"}, "C": {}})");
    ArchivioProfili archivio(path());
    ASSERT_TRUE(archivio.modifica([](json::Ordered& profili) {
        // The copy is taken before the erase. It holds the secret as an ordinary key, and that is
        // how the password follows the profile to its new name.
        json::Ordered a = profili["A"];
        profili.erase("A");
        profili.erase("B");
        profili["A nuovo"] = a;
        return true;
    }).ok());
    // The untouched profile comes first and the renamed one goes to the end. Both are empty in the
    // file, because the clear password went to the store with the same write.
    EXPECT_EQ(bytes(), QByteArray("{\n  \"C\": {},\n  \"A nuovo\": {}\n}"));
    EXPECT_EQ(nello_store("A nuovo", "eqsl_password"), QStringLiteral("e"));
    // One entry in all means that nothing is left under the old name or for the deleted profile.
    EXPECT_EQ(store->voci().size(), 1u);

    // A profile recreated under a name whose entries were left behind does not inherit them.
    store->scrivi(QStringLiteral("D"), QStringLiteral("qo100_api_key"), QStringLiteral("vecchia"), {});
    // The new profile says nothing about this key. For a name the file did not hold before, the
    // write therefore removes the stored entry instead of keeping it.
    ArchivioProfili(path()).modifica([](json::Ordered& profili) {
        profili["D"] = json::Ordered::object();
        return true;
    });
    EXPECT_EQ(nello_store("D", "qo100_api_key"), QStringLiteral("(none)"));
}

TEST_F(Profili, WritersOfAProfileTheFileDoesNotHoldWriteNothing)
{
    metti(kFileProfili);
    ArchivioProfili archivio(path());
    const json::Ordered chiave = oggetto({{"ultimo_log_path", "/x.adi"}});
    // The three names are an empty one, one the file does not hold, and one whose entry is a
    // number. None of them is created or turned into a profile by writing a key to it.
    for (const QString& nome : {QString(), QStringLiteral("Z"), QStringLiteral("B")})
        EXPECT_EQ(archivio.imposta_chiavi(nome, chiave).stato, EsitoScrittura::Stato::NienteDaScrivere) << nome.toStdString();
    EXPECT_EQ(bytes(), QByteArray(kFileProfili));

    ArchivioProfili senza_file(home.file(QStringLiteral("nessuno.json")));
    EXPECT_EQ(senza_file.imposta_chiavi(QStringLiteral("A"), chiave).stato, EsitoScrittura::Stato::NienteDaScrivere);
    // Having nothing to write also means that no empty file is left behind.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("nessuno.json"))));
}

TEST_F(Profili, DefaultMarksExactlyOneProfile)
{
    metti(kFileProfili);
    ArchivioProfili archivio(path());
    // A name the file does not hold is accepted and still clears the marks of the others. With no
    // profile marked, the first one in the file becomes the default.
    ASSERT_TRUE(archivio.imposta_default(QStringLiteral("Z")).ok());
    json::Ordered letti = archivio.carica().profili;
    EXPECT_FALSE(flag_profilo(letti["Portatile"], "default", true));
    EXPECT_FALSE(flag_profilo(letti["Stazione Città"], "default", true));
    EXPECT_EQ(nome_profilo_predefinito(letti), QStringLiteral("Stazione Città"));

    ASSERT_TRUE(archivio.imposta_default(QStringLiteral("Portatile")).ok());
    letti = archivio.carica().profili;
    EXPECT_EQ(nome_profilo_predefinito(letti), QStringLiteral("Portatile"));
    EXPECT_FALSE(flag_profilo(letti["Stazione Città"], "default", true));
    EXPECT_TRUE(bytes().contains("\"B\": 5"));
    EXPECT_TRUE(bytes().contains("Città di Castello"));
}

TEST_F(Profili, BadFilesReadAsEmptyAndAreNeverWiped)
{
    // A hundred thousand nested arrays would use up the stack in code that goes down one call per
    // level, so the depth has to be refused before any such walk.
    const QByteArray profondo = "{\"A\": {\"x\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}}";
    // The content is valid JSON followed by spaces, so its size alone is the reason for refusing
    // it.
    const QByteArray enorme = "{\"A\": {}}" + QByteArray(33 * 1024 * 1024, ' ');
    struct Caso {
        const char* nome;
        QByteArray contenuto;
        Stato stato;
        QStringList profili;
    };
    // An empty or blank file counts as missing and may be written to, while one with content that
    // cannot be understood is refused. A readable file with odd entries is still read, and those
    // entries are passed over or taken as having no text.
    const Caso casi[] = {
        {"empty", "", Stato::Mancante, {}},
        {"blank", " \n\t", Stato::Mancante, {}},
        {"not JSON", "not json", Stato::Illeggibile, {}},
        {"truncated", "{\"A\": {\"callsign\": \"X\"", Stato::Illeggibile, {}},
        {"array", "[1,2]", Stato::Illeggibile, {}},
        {"text", "\"A\"", Stato::Illeggibile, {}},
        {"bad UTF-8", "{\"A\": {\"qth\": \"\xff\"}}", Stato::Illeggibile, {}},
        {"too deep", profondo, Stato::Illeggibile, {}},
        {"10 MB of junk", "{\"A\": " + QByteArray(10 * 1024 * 1024, 'x'), Stato::Illeggibile, {}},
        {"over 32 MB", enorme, Stato::Illeggibile, {}},
        {"profile not an object", "{\"A\": 5, \"B\": {\"callsign\": \"X\"}, \"C\": [1]}", Stato::Letto, {"B"}},
        {"wrong types", "{\"A\": {\"callsign\": 5, \"default\": \"yes\", \"eqsl_password\": 7, \"lingua\": []}}",
         Stato::Letto, {"A"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        metti(c.contenuto);
        const FileProfili prima = leggi_file_profili(path());
        // The count is taken before the archive exists, so for an unreadable file the check below
        // covers its reading as well as its three writes.
        const int chiamate = store->chiamate();
        ArchivioProfili archivio(path());
        const LetturaProfili letti = archivio.carica();
        EXPECT_EQ(letti.stato, c.stato);
        EXPECT_EQ(nomi(letti.profili), c.profili);
        EXPECT_EQ(letti.errore.isEmpty(), c.stato != Stato::Illeggibile);
        for (const auto& [nome, p] : letti.profili.items()) {
            EXPECT_EQ(testo_profilo(p, "callsign"), c.stato == Stato::Letto && nome == "B" ? "X" : "");
            EXPECT_FALSE(da_applicare(p, QStringLiteral("Light")).lingua);
            EXPECT_EQ(testo_profilo(p, "eqsl_password"), QString());
        }

        json::Ordered nuovi = letti.profili;
        nuovi["N"] = oggetto({{"callsign", "QX0N"}});
        // The elements of a braced list are evaluated from left to right, so the three writes run
        // in this order on the same file.
        const EsitoScrittura scritture[] = {
            archivio.imposta_chiavi(QStringLiteral("A"), oggetto({{"qth", "Q"}})),
            archivio.imposta_default(QStringLiteral("A")),
            archivio.salva_profili(nuovi),
        };
        if (c.stato == Stato::Illeggibile) {
            for (const EsitoScrittura& e : scritture) {
                EXPECT_EQ(e.stato, EsitoScrittura::Stato::Fallito);
                // The message names the file so that the user can find and repair it; overwriting
                // it would destroy whatever can still be saved.
                EXPECT_TRUE(e.errore.contains(path())) << e.errore.toStdString();
            }
            // Compared as a plain condition, so that a failure does not print tens of megabytes of
            // content.
            EXPECT_TRUE(bytes() == c.contenuto);
            EXPECT_EQ(store->chiamate(), chiamate);
            continue;
        }
        for (const EsitoScrittura& e : scritture)
            EXPECT_TRUE(e.ok()) << e.errore.toStdString();
        const FileProfili dopo = leggi_file_profili(path());
        ASSERT_EQ(dopo.stato, Stato::Letto);
        // Entries that are not objects must come back exactly as they were. Profiles may have
        // gained keys from the writes above, so they are not compared here.
        for (const auto& [nome, voce] : prima.contenuto.items())
            EXPECT_EQ(dopo.contenuto[nome], voce.is_object() ? dopo.contenuto[nome] : voce) << nome;
        EXPECT_TRUE(dopo.contenuto.contains("N"));
    }
    // Wrong types are kept as written, the credential among them: there is no text to move.
    EXPECT_TRUE(bytes().contains("\"callsign\": 5"));
    EXPECT_TRUE(bytes().contains("\"eqsl_password\": 7"));
}

TEST_F(Profili, ATenMegabyteFileRoundTrips)
{
    json::Ordered doc = json::Ordered::object();
    doc["Grande"] = oggetto({{"note", std::string(10 * 1024 * 1024, 'x') + "Città"}, {"altezza", 51.0}});
    doc["Piccolo"] = oggetto({{"callsign", "QX0VEK"}});
    // This is the layout the archive itself writes: two spaces of indent and no escapes for
    // accented letters. The file can therefore be compared in full after one key is added.
    const QByteArray testo = QByteArray::fromStdString(doc.dump(2, ' ', false));
    metti(testo);
    ArchivioProfili archivio(path());
    ASSERT_TRUE(archivio.imposta_chiavi(QStringLiteral("Piccolo"), oggetto({{"qth", "Roma"}})).ok());
    doc["Piccolo"]["qth"] = "Roma";
    EXPECT_TRUE(bytes() == QByteArray::fromStdString(doc.dump(2, ' ', false)));
}

TEST_F(Profili, AFailedWriteIsReported)
{
    // The folder "manca" does not exist, so the file cannot be created there. The result says so
    // with an error text, and nothing is thrown.
    ArchivioProfili archivio(home.file(QStringLiteral("manca/.adif_vek_profili.json")));
    const EsitoScrittura e = archivio.salva_profili(oggetto({{"A", json::Ordered::object()}}));
    EXPECT_EQ(e.stato, EsitoScrittura::Stato::Fallito);
    EXPECT_FALSE(e.errore.isEmpty());
}

TEST(ProfiloPredefinito, FirstMarkedElseFirst)
{
    struct Caso {
        const char* file;
        std::optional<QString> atteso;
    };
    // The number under "A" is not a profile, so that file has no default. Of two marked profiles
    // the first wins, and with none marked the first profile is taken, passing over "X". In the
    // last case the text "true" does not count as a mark while the number 1 does, so "B" is
    // chosen.
    const Caso casi[] = {
        {"{}", std::nullopt},
        {R"({"A": 1})", std::nullopt},
        {R"({"A": {}, "B": {"default": true}, "C": {"default": true}})", QStringLiteral("B")},
        {R"({"X": 3, "A": {"default": false}, "B": {}})", QStringLiteral("A")},
        {R"({"A": {"default": "true"}, "B": {"default": 1}})", QStringLiteral("B")},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(nome_profilo_predefinito(json::Ordered::parse(c.file)), c.atteso) << c.file;
}

TEST(ApplicaProfilo, WhatTheMainWindowShows)
{
    // The second argument is the theme now in force. Language and theme come back empty when the
    // profile does not name them, which leaves the current ones as they are, while row colouring
    // is on unless it is turned off.
    const auto base = da_applicare(json::Ordered::parse(R"({"nome":"A","callsign":"QX0VEK","locator":"KM28VE"})"),
                                   QStringLiteral("Light"));
    EXPECT_EQ(base.callsign, QStringLiteral("QX0VEK"));
    EXPECT_EQ(base.locator, QStringLiteral("KM28VE"));
    EXPECT_EQ(base.nome, QStringLiteral("A"));
    EXPECT_EQ(base.testo_btn_profili, QStringLiteral("A"));
    EXPECT_FALSE(base.lingua);
    EXPECT_FALSE(base.tema);
    EXPECT_TRUE(base.colora_righe);

    struct Caso {
        const char* profilo;
        const char* in_vigore;
        std::optional<QString> tema;
    };
    // A theme is returned when there is something to change. The first case has remembering turned
    // off, the third asks for the theme already in force, and the last has empty text. The second
    // shows that a missing preference counts as on.
    const Caso casi[] = {
        {R"({"tema":"Dark","pref_ricorda_tema":false})", "Light", std::nullopt},
        {R"({"tema":"Dark"})", "Light", QStringLiteral("Dark")},
        {R"({"tema":"Dark","pref_ricorda_tema":true})", "Dark", std::nullopt},
        {R"({"tema":""})", "Light", std::nullopt},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(da_applicare(json::Ordered::parse(c.profilo), QString::fromLatin1(c.in_vigore)).tema, c.tema)
            << c.profilo;

    const auto altro = da_applicare(json::Ordered::parse(R"({"lingua":"EN","pref_colora_righe":false,"nome":""})"),
                                    QStringLiteral("Light"));
    EXPECT_EQ(altro.lingua, QStringLiteral("EN"));
    EXPECT_FALSE(altro.colora_righe);
    // A profile with an empty name shows a dash on the button, so that it does not look blank,
    // while the name itself stays empty for the rest of the program.
    EXPECT_EQ(altro.testo_btn_profili, QStringLiteral("—"));
    EXPECT_EQ(altro.nome, QString());
}
