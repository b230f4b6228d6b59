/*
 * Exercises the credential stores behind one interface: the system store in a round trip through a
 * running Secret Service, the in-memory store with refusals and held calls, and the slot that
 * decides which store is in use. Results come back through callbacks. For the system store,
 * helpers run the event loop until the callback has filled an optional, so a test can read the
 * answer like a return value. The in-memory store answers inside the call unless it is held, so
 * its test collects answers in a list and compares their order.
 */
#include "platform/credenziali.h"
#include "test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <optional>
#include <vector>

using namespace ludrano::platform;
using EsitoLettura = LetturaCredenziale::Esito;

namespace {

// The files below `cartella` whose bytes hold `testo`.
QStringList file_che_contengono(const QString& cartella, const QString& testo)
{
    QStringList trovati;
    // Hidden entries are included so that dot folders, where desktop programs keep their data, are
    // searched too. Links to folders are not followed.
    QDirIterator it(cartella, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // A file that cannot be opened is passed over, so an empty result speaks only for the
        // readable files.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(testo.toUtf8()))
            trovati << f.fileName();
    }
    return trovati;
}

// The answer of one call, waited for (nothing when none came).
std::optional<LetturaCredenziale> letta(Credenziali& store, const QString& profilo, const QString& chiave)
{
    std::optional<LetturaCredenziale> r;
    // The wait runs the event loop, which delivers the answer. Its own result is dropped because
    // an empty optional already tells that 30 seconds passed without one.
    store.leggi(profilo, chiave, [&](const LetturaCredenziale& x) { r = x; });
    (void)QTest::qWaitFor([&] { return r.has_value(); }, 30000);
    return r;
}

// Takes a callable that starts the operation with the callback it is given, so writes and
// deletions share one wait.
template <typename Chiamata>
std::optional<EsitoCredenziale> fatta(Chiamata chiamata)
{
    std::optional<EsitoCredenziale> r;
    chiamata([&](const EsitoCredenziale& x) { r = x; });
    (void)QTest::qWaitFor([&] { return r.has_value(); }, 30000);
    return r;
}

} // namespace

// CI runs the tests inside a private D-Bus session with an unlocked gnome-keyring, so a
// missing Secret Service is a broken set-up, never a reason to pass.
TEST(CredenzialiDiSistema, SecretServiceRoundTrip)
{
    CredenzialiDiSistema store;
    // A fresh profile name per run keeps entries left by an earlier run from answering for this
    // one. The accented letter takes non-ASCII text through the store.
    const QString profilo = QStringLiteral("Città ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The random part keeps the file search at the end from matching unrelated text. The later
    // value, this text plus a 2, contains it and would be found as well.
    const QString segreto = QStringLiteral("s3gr€to-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString chiave = QStringLiteral("eqsl_password");
    const auto scrivi = [&](const QString& k, const QString& v) {
        return fatta([&](Credenziali::Fatto f) { store.scrivi(profilo, k, v, std::move(f)); });
    };
    const auto elimina = [&](const QString& k) {
        return fatta([&](Credenziali::Fatto f) { store.elimina(profilo, k, std::move(f)); });
    };

    // The call returns before the store has answered; the answer comes from the event loop.
    bool risposto = false;
    store.scrivi(profilo, chiave, segreto, [&](const EsitoCredenziale&) { risposto = true; });
    EXPECT_FALSE(risposto);
    // Waiting for this second write also runs the loop for the first one, whose answer must have
    // arrived by the check of risposto below.
    const auto w = scrivi(chiave, segreto);
    ASSERT_TRUE(w && w->ok) << "No Secret Service took the entry. Run the tests inside a D-Bus session with an "
                               "unlocked gnome-keyring: dbus-run-session -- bash -c 'printf ci | "
                               "gnome-keyring-daemon --unlock --components=secrets >/dev/null; tests/core_tests'. "
                               "The store said: "
                            << (w ? w->errore.toStdString() : std::string("nothing"));
    EXPECT_TRUE(risposto);
    auto r = letta(store, profilo, chiave);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->esito, EsitoLettura::Trovata) << r->errore.toStdString();
    EXPECT_EQ(r->valore, segreto);

    // Entries are per profile and key.
    ASSERT_TRUE(scrivi(QStringLiteral("lotw_password"), QStringLiteral("altro")).value_or(EsitoCredenziale{}).ok);
    EXPECT_EQ(letta(store, profilo + u'x', chiave).value_or(LetturaCredenziale{}).esito, EsitoLettura::Assente);
    // Writing to an existing key replaces its value, while the other key of the same profile keeps
    // "altro".
    ASSERT_TRUE(scrivi(chiave, segreto + u'2').value_or(EsitoCredenziale{}).ok);
    EXPECT_EQ(letta(store, profilo, chiave).value_or(LetturaCredenziale{}).valore, segreto + u'2');
    EXPECT_EQ(letta(store, profilo, QStringLiteral("lotw_password")).value_or(LetturaCredenziale{}).valore,
              QStringLiteral("altro"));

    EXPECT_TRUE(elimina(chiave).value_or(EsitoCredenziale{}).ok);
    EXPECT_EQ(letta(store, profilo, chiave).value_or(LetturaCredenziale{}).esito, EsitoLettura::Assente);
    EXPECT_TRUE(elimina(chiave).value_or(EsitoCredenziale{}).ok) << "deleting a missing entry is no failure";
    EXPECT_TRUE(elimina(QStringLiteral("lotw_password")).value_or(EsitoCredenziale{}).ok);

    // No plain-text fallback: nothing under the home folder holds the secret.
    EXPECT_EQ(file_che_contengono(QDir::homePath(), segreto), QStringList());
}

TEST(CredenzialiInMemoria, RefusalsAreFailuresAndHeldCallsAnswerInOrderWhenReleased)
{
    CredenzialiInMemoria store;
    std::vector<QString> risposte;
    const auto leggi = [&] {
        store.leggi(QStringLiteral("A"), QStringLiteral("k"), [&](const LetturaCredenziale& r) {
            risposte.push_back(r.esito == EsitoLettura::Errore ? QStringLiteral("errore")
                                                               : r.esito == EsitoLettura::Assente ? QStringLiteral("assente")
                                                                                                  : r.valore);
        });
    };
    const auto scrivi = [&](const char* v) {
        store.scrivi(QStringLiteral("A"), QStringLiteral("k"), QString::fromLatin1(v),
                     [&](const EsitoCredenziale& e) { risposte.push_back(e.ok ? QStringLiteral("ok") : QStringLiteral("no")); });
    };
    // No event loop is needed here: the three answers are in the list as soon as the calls return.
    leggi();
    scrivi("v");
    leggi();
    EXPECT_EQ(risposte, (std::vector<QString>{"assente", "ok", "v"}));

    risposte.clear();
    // The first flag refuses reads, the second refuses writes and deletions.
    store.rifiuta(true, false);
    leggi();
    store.rifiuta(false, true);
    scrivi("w");
    store.elimina(QStringLiteral("A"), QStringLiteral("k"), [&](const EsitoCredenziale& e) { risposte.push_back(e.ok ? "ok" : "no"); });
    EXPECT_EQ(risposte, (std::vector<QString>{"errore", "no", "no"}));
    // Neither the refused write of "w" nor the refused deletion touched the stored value.
    EXPECT_EQ(store.voci().at({QStringLiteral("A"), QStringLiteral("k")}), QStringLiteral("v"));

    // Held: taken, neither done nor answered until released, then in order.
    risposte.clear();
    store.rifiuta(false, false);
    store.trattieni();
    scrivi("x");
    leggi();
    EXPECT_TRUE(risposte.empty());
    EXPECT_EQ(store.in_attesa(), 2);
    EXPECT_EQ(store.voci().at({QStringLiteral("A"), QStringLiteral("k")}), QStringLiteral("v"));
    // The write runs before the read that was queued after it, so the read answers "x" and not
    // "v".
    store.rilascia();
    EXPECT_EQ(risposte, (std::vector<QString>{"ok", "x"}));
    // Refused and held calls count too: three before the refusals, three during them and two held.
    EXPECT_EQ(store.chiamate(), 8);
}

TEST(Credenziali, InstalledStoreIsTheOneInUse)
{
    auto finta = std::make_shared<CredenzialiInMemoria>();
    imposta_credenziali(finta);
    EXPECT_EQ(&credenziali(), finta.get());
    // A null store brings the system store back, which also keeps the fake from leaking into later
    // tests.
    imposta_credenziali(nullptr);
    EXPECT_NE(dynamic_cast<CredenzialiDiSistema*>(&credenziali()), nullptr);
}
