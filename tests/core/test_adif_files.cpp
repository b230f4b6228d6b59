// Real log files from other loggers, and the bad files an operator may try to open.

#include "core/adif.h"
#include "core/lettori_log.h"
#include "core/unione.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

using namespace ludrano;
using namespace ludrano::test;

namespace {

struct FileReale {
    const char* nome;
    int record;
};
const FileReale kFile[] = {
    {"ADIF_316_test_QSOs_2025_08_27.adi", 6191}, {"Log4OM.adi", 122}, {"N3FJP-AClogAdif.adi", 438},
    {"lotwreport.adi", 438},                    {"qrz.adi", 931},    {"skcc-logger.adi", 15},
};

// What the writer keeps of a record: non-blank values, header fields left out.
QStringList scrivibili(const Qso& q)
{
    QStringList out;
    for (int i = 0; i < q.size(); ++i)
        if (!q.value_at(i).trimmed().isEmpty() && !adif::is_campo_header(q.name_at(i)))
            out << q.name_at(i) + u'=' + q.value_at(i).toString();
    return out;
}

} // namespace

TEST_F(HomeTest, RealFilesOpenWithTheirRecordCountAndSurviveARoundTrip)
{
    for (const FileReale& f : kFile) {
        SCOPED_TRACE(f.nome);
        const QsoList letti = adif::apri_log(QDir(dati_adif()).filePath(QString::fromLatin1(f.nome)));
        ASSERT_EQ(letti.size(), f.record);
        EXPECT_EQ(adif::leggi_adif_sicuro(adif::fix_adif(QString::fromUtf8([&] {
                      QFile in(QDir(dati_adif()).filePath(QString::fromLatin1(f.nome)));
                      EXPECT_TRUE(in.open(QIODevice::ReadOnly));
                      return in.readAll();
                  }()))).size(),
                  f.record);

        const QString out = home.file(QStringLiteral("copia.adi"));
        adif::scrivi_adif(out, letti);
        const QsoList riletti = adif::apri_log(out);
        ASSERT_EQ(riletti.size(), letti.size());
        for (qsizetype i = 0; i < letti.size(); ++i)
            ASSERT_EQ(scrivibili(*riletti[i]), scrivibili(*letti[i])) << "record " << i;
    }
}

// A log of an older logger writing Latin-1: the 0xFC of "Jürgen" is one character on every road
// that reads a log, so the declared length 6 ends before <EOR> and both contacts stay apart.
TEST_F(HomeTest, LatinOneByteCountsAsOneCharacterOnEveryRoad)
{
    const QByteArray latin1 = "<EOH>\n<CALL:5>DL1AB<QSO_DATE:8>20240310<TIME_ON:4>1000<NAME:6>J\xfcrgen<EOR>\n"
                              "<CALL:5>DL2CD<QSO_DATE:8>20240311<TIME_ON:4>1100<NAME:3>Udo<EOR>\n";
    QByteArray utf8 = latin1;
    utf8.replace("<NAME:6>J\xfcrgen", "<NAME:6>J\xc3\xbcrgen");
    for (const auto& [nome, bytes] : {std::pair{"latin1.adi", latin1}, std::pair{"utf8.adi", utf8}}) {
        const QString path = scrivi(home.file(QString::fromLatin1(nome)), bytes);
        unione::Domande domande;
        domande.scegli_callsign = [](const QList<unione::CallsignFile>&) { return std::optional<QString>(); };
        const std::pair<const char*, QsoList> strade[] = {
            {"open", adif::apri_log(path)},
            {"recent files", adif::leggi_adif_sicuro(adif::fix_adif(adif::leggi_file_utf8(path)))},
            {"import", lettori::leggi_adif_puro(path)},
            {"merge", unione::unisci({path}, {}, domande).qsos},
        };
        for (const auto& [strada, letti] : strade) {
            SCOPED_TRACE(std::string(nome) + " " + strada);
            ASSERT_EQ(letti.size(), 2);
            QStringList nomi;
            for (const QsoPtr& q : letti)
                nomi << q->get(u"call") + u'=' + q->get(u"name");
            nomi.sort();
            EXPECT_EQ(nomi, (QStringList{u"DL1AB=Jürgen"_qs, u"DL2CD=Udo"_qs}));
        }
    }
}

TEST_F(HomeTest, BadFilesFailWithAReasonAndNeverCrash)
{
    QByteArray binario;
    for (int i = 0; i < 300000; ++i)
        binario.append(static_cast<char>((i * 2654435761u) >> 24));
    struct Case {
        const char* nome;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"binario.adi", binario},
        {"troncato.adi", "<EOH><CALL:5>QX0AB<QSO_DATE:8>2024"},
        {"lunghezza.adi", "<EOH><call:999999999>QX0AB<EOR>"},
        {"tag_aperto.adi", "<EOH><CALL:5>QX0AB<EOR><CALL:5"},
    };
    for (const Case& c : cases) {
        const QString p = scrivi(home.file(QString::fromLatin1(c.nome)), c.bytes);
        EXPECT_THROW(adif::apri_log(p), std::runtime_error) << c.nome;
    }
    EXPECT_THROW(adif::apri_log(home.path()), std::runtime_error);                       // a folder
    EXPECT_THROW(adif::apri_log(home.file(QStringLiteral("assente.adi"))), std::runtime_error);
    // An empty file is an empty log, and a byte that is not UTF-8 is a Latin-1 character, not fatal.
    EXPECT_TRUE(adif::apri_log(scrivi(home.file(QStringLiteral("vuoto.adi")), {})).isEmpty());
    const QsoList l = adif::apri_log(scrivi(home.file(QStringLiteral("latin1.adi")),
                                            "<EOH><CALL:2>K1<NAME:6>M\xc3\xbc\xffller<EOR>"));
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]->get(u"name"), u"Müÿlle"_qs);
}

TEST_F(HomeTest, FiftyMegabyteLogOpens)
{
    QByteArray rec = "<CALL:6>QX0ABC <QSO_DATE:8>20240101 <TIME_ON:4>1200 <BAND:3>20m <MODE:3>FT8 "
                     "<COMMENT:40>0123456789012345678901234567890123456789 <EOR>\n";
    QByteArray big = "<ADIF_VER:5>3.1.4\n<EOH>\n";
    const int n = 50 * 1024 * 1024 / rec.size();
    big.reserve(n * rec.size() + 64);
    for (int i = 0; i < n; ++i)
        big.append(rec);
    const QString p = scrivi(home.file(QStringLiteral("grande.adi")), big);
    big.clear();
    EXPECT_EQ(adif::apri_log(p).size(), n);
}

TEST_F(HomeTest, WriteIntoAMissingFolderReportsTheError)
{
    EXPECT_THROW(adif::scrivi_adif(home.file(QStringLiteral("manca/log.adi")), {make_qso({{"call", "K1"}})}),
                 std::runtime_error);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("manca"))));
}
