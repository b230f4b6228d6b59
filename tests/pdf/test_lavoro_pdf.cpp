// A PDF build on its own thread: pages counted as they are made, the file written whole
// at the end, a failure reported with no file left behind, a cancel that writes nothing.

#include "pdf/lavoro_pdf.h"

#include "cancello.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace ludrano::pdf;
using ludrano::test::Cancello;

namespace {

Documento righe(int n)
{
    Documento d;
    d.pagina = A4_ORIZZONTALE;
    d.margini = {25, 25, 25, 50};
    Tabella t;
    t.larghezze = {200, 200};
    t.righe << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    for (int i = 0; i < n; ++i)
        t.righe << QStringList{QString::number(i), QStringLiteral("x &amp; y")};
    d.elementi.push_back(t);
    return d;
}

void aspetta(const LavoroPdf& l)
{
    for (int i = 0; i < 3000 && !l.fatto(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(l.fatto());
}

} // namespace

TEST(LavoroPdf, ScriveIlFileEContaLePagine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.pdf"));
    LavoroPdf l(righe(200), path, {QStringLiteral("IK1ABC"), QString(), QStringLiteral("#1A365D")});
    aspetta(l);
    EXPECT_TRUE(l.errore().isEmpty()) << l.errore().toStdString();
    EXPECT_GT(l.pagine(), 3);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
}

TEST(LavoroPdf, UnFallimentoSiLeggeDopoLaFineENonLasciaFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("manca/log.pdf"));
    LavoroPdf l(righe(10), path, {});
    aspetta(l);
    EXPECT_FALSE(l.errore().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));

    // A markup error of a cell ends the build too, with its reason.
    Documento rotto = righe(1);
    std::get<Tabella>(rotto.elementi[0]).righe[1][1] = QStringLiteral("<script>");
    const QString altro = dir.filePath(QStringLiteral("rotto.pdf"));
    LavoroPdf m(std::move(rotto), altro, {});
    aspetta(m);
    EXPECT_FALSE(m.errore().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(altro));
}

// Any build given as a function: a cancel stops it at its next look with no file and no
// error, and what it holds is freed on its own thread.
TEST(LavoroPdf, UnaCostruzioneAnnullataNonScriveNullaELiberaSulSuoThread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etichette.pdf"));
    ludrano::test::scrivi(path, "OLD");
    auto cancello = std::make_shared<Cancello>();
    LavoroPdf::passo_avvio = [cancello] { cancello->attendi_al_piu(std::chrono::seconds(60)); };
    const auto ripristina = qScopeGuard([] { LavoroPdf::passo_avvio = {}; });
    const auto ui = std::this_thread::get_id();
    std::atomic<bool> liberato_altrove{false};
    const auto segna = [&](void*) { liberato_altrove = std::this_thread::get_id() != ui; };
    LavoroPdf l(path, [tenuto = std::shared_ptr<void>(nullptr, segna), d = righe(3000)](const QString& file,
                                                                                        Avanzamento& a) {
        ElegantNumberedCanvas canvas(file, d.pagina);
        scrivi_pdf(d, canvas, &a);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->trattiene(); }, 30000));
    l.annulla();
    cancello->apri();
    aspetta(l);
    EXPECT_TRUE(l.annullato());
    EXPECT_TRUE(l.errore().isEmpty()) << l.errore().toStdString();
    EXPECT_EQ(l.pagine(), 0);
    EXPECT_TRUE(liberato_altrove);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("OLD"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("etichette.pdf")});
}

// The object of a build still running goes at once: the build is cancelled and left to end on
// its own, no file is written, and the program is not aborted.
TEST(LavoroPdf, LaDistruzioneFermaIlLavoroSenzaAttenderlo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.pdf"));
    auto cancello = std::make_shared<Cancello>();
    LavoroPdf::passo_avvio = [cancello] { cancello->attendi_al_piu(std::chrono::seconds(60)); };
    const auto ripristina = qScopeGuard([] { LavoroPdf::passo_avvio = {}; });
    {
        LavoroPdf l(righe(3000), path, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancello->trattiene(); }, 30000));
    }
    EXPECT_TRUE(cancello->trattiene()); // gone while its thread is still held
    cancello->apri();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
