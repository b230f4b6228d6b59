// A PDF build on its own thread: pages counted as they are made, the file written whole
// at the end, a failure reported with no file left behind.

#include "pdf/lavoro_pdf.h"

#include "test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace ludrano::pdf;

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

TEST(LavoroPdf, LaDistruzioneAttendeIlLavoro)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.pdf"));
    {
        LavoroPdf l(righe(3000), path, {});
    } // must wait here, not abort the program
    EXPECT_TRUE(QFileInfo::exists(path));
}
