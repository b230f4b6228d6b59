#include "platform/credenziali.h"
#include "test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <QUuid>

using namespace ludrano::platform;
using EsitoLettura = LetturaCredenziale::Esito;

namespace {

// The files below `cartella` whose bytes hold `testo`.
QStringList file_che_contengono(const QString& cartella, const QString& testo)
{
    QStringList trovati;
    QDirIterator it(cartella, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(testo.toUtf8()))
            trovati << f.fileName();
    }
    return trovati;
}

} // namespace

// CI runs the tests inside a private D-Bus session with an unlocked gnome-keyring, so a
// missing Secret Service is a broken set-up, never a reason to pass.
TEST(CredenzialiDiSistema, SecretServiceRoundTrip)
{
    CredenzialiDiSistema store(std::chrono::seconds(10));
    const QString profilo = QStringLiteral("Città ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString segreto = QStringLiteral("s3gr€to-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString chiave = QStringLiteral("eqsl_password");

    // A timer due at once must not fire while the caller waits for the store.
    bool scattato = false;
    QObject contesto;
    QTimer::singleShot(0, &contesto, [&] { scattato = true; });

    const EsitoCredenziale w = store.scrivi(profilo, chiave, segreto);
    ASSERT_TRUE(w.ok) << "No Secret Service took the entry. Run the tests inside a D-Bus session with an "
                         "unlocked gnome-keyring: dbus-run-session -- bash -c 'printf ci | "
                         "gnome-keyring-daemon --unlock --components=secrets >/dev/null; tests/core_tests'. "
                         "The store said: "
                      << w.errore.toStdString();
    LetturaCredenziale r = store.leggi(profilo, chiave);
    EXPECT_EQ(r.esito, EsitoLettura::Trovata) << r.errore.toStdString();
    EXPECT_EQ(r.valore, segreto);

    // Entries are per profile and key.
    ASSERT_TRUE(store.scrivi(profilo, QStringLiteral("lotw_password"), QStringLiteral("altro")).ok);
    EXPECT_EQ(store.leggi(profilo + u'x', chiave).esito, EsitoLettura::Assente);
    ASSERT_TRUE(store.scrivi(profilo, chiave, segreto + u'2').ok);
    EXPECT_EQ(store.leggi(profilo, chiave).valore, segreto + u'2');
    EXPECT_EQ(store.leggi(profilo, QStringLiteral("lotw_password")).valore, QStringLiteral("altro"));

    EXPECT_TRUE(store.elimina(profilo, chiave).ok);
    EXPECT_EQ(store.leggi(profilo, chiave).esito, EsitoLettura::Assente);
    EXPECT_TRUE(store.elimina(profilo, chiave).ok) << "deleting a missing entry is no failure";
    EXPECT_TRUE(store.elimina(profilo, QStringLiteral("lotw_password")).ok);

    EXPECT_FALSE(scattato);
    // No plain-text fallback: nothing under the home folder holds the secret.
    EXPECT_EQ(file_che_contengono(QDir::homePath(), segreto), QStringList());
}

TEST(CredenzialiInMemoria, RefusalsAreFailuresNotMissingEntries)
{
    CredenzialiInMemoria store;
    EXPECT_EQ(store.leggi(QStringLiteral("A"), QStringLiteral("k")).esito, EsitoLettura::Assente);
    ASSERT_TRUE(store.scrivi(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v")).ok);

    store.rifiuta(true, false);
    const LetturaCredenziale r = store.leggi(QStringLiteral("A"), QStringLiteral("k"));
    EXPECT_EQ(r.esito, EsitoLettura::Errore);
    EXPECT_FALSE(r.errore.isEmpty());

    store.rifiuta(false, true);
    EXPECT_FALSE(store.scrivi(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("w")).ok);
    EXPECT_FALSE(store.elimina(QStringLiteral("A"), QStringLiteral("k")).ok);
    EXPECT_EQ(store.leggi(QStringLiteral("A"), QStringLiteral("k")).valore, QStringLiteral("v"));
    EXPECT_EQ(store.chiamate(), 6);
}

TEST(Credenziali, InstalledStoreIsTheOneInUse)
{
    auto finta = std::make_shared<CredenzialiInMemoria>();
    imposta_credenziali(finta);
    EXPECT_EQ(&credenziali(), finta.get());
    imposta_credenziali(nullptr);
    EXPECT_NE(dynamic_cast<CredenzialiDiSistema*>(&credenziali()), nullptr);
}

