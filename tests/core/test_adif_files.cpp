// Real log files from other loggers, and the bad files an operator may try to open.

#include "core/adif.h"
#include "core/lettori_log.h"
#include "core/unione.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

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
            {"recent files", adif::leggi_adif_sicuro(adif::fix_adif(adif::leggi_file_testo(path)))},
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

// The other readers of outside files decode UTF-16 as the log roads do, in either byte order,
// with or without a BOM: the merge and the log editor's reader (ADIF, and Cabrillo by its
// extension or its text), and the first characters that the import's preview reads.
TEST_F(HomeTest, Utf16FilesReadAsTheirUtf8TwinsByEveryReader)
{
    const QString adi = QStringLiteral("<ADIF_VER:5>3.1.4 <EOH>\n<CALL:5>QA1AA <NAME:6>José \U0001F600 <EOR>\n"
                                       "<CALL:5>QA2BB <NAME:3>Udo <EOR>\n");
    const QString cbr = QStringLiteral("START-OF-LOG: 3.0\nCALLSIGN: QA8CLB\n"
                                       "QSO: 14230 CW 2024-03-15 0930 QA8CLB 599 001 QA1AA 599 002\nEND-OF-LOG:\n");
    const QStringList attesi_adi{u"call=QA1AA|name=José \U0001F600"_qs, "call=QA2BB|name=Udo"};
    const auto come_campi = [](const QsoList& l) {
        QStringList out;
        for (const QsoPtr& q : l)
            out << campi(*q).join(u'|');
        return out;
    };
    const QStringList attesi_cbr = come_campi(lettori::leggi_cabrillo(scrivi(home.file(QStringLiteral("u8.cbr")), cbr.toUtf8())));
    ASSERT_EQ(attesi_cbr.size(), 1);
    unione::Domande domande;
    domande.scegli_callsign = [](const QList<unione::CallsignFile>&) { return std::optional<QString>(); };
    for (const auto ordine : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        for (const bool bom : {true, false}) {
            SCOPED_TRACE(std::string(ordine == QStringConverter::Utf16LE ? "LE" : "BE") + (bom ? " with BOM" : ""));
            const auto in_utf16 = [&](const QString& t) -> QByteArray {
                return QStringEncoder(ordine, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default)
                    .encode(t);
            };
            const QString log = scrivi(home.file(QStringLiteral("u.adi")), in_utf16(adi));
            EXPECT_EQ(come_campi(lettori::leggi_adif(log)), attesi_adi) << "log editor";
            EXPECT_EQ(come_campi(unione::unisci({log}, {}, domande).qsos), attesi_adi) << "merge";
            EXPECT_EQ(lettori::primi_caratteri(log, 17), "<ADIF_VER:5>3.1.4");
            for (const char* nome : {"u.cbr", "u.txt"}) {
                const QString path = scrivi(home.file(QString::fromLatin1(nome)), in_utf16(cbr));
                EXPECT_EQ(come_campi(lettori::leggi_adif(path)), attesi_cbr) << nome;
            }
        }
    }
}

// The open road reads a usual file from its bytes; it must give what the strict parser gives
// on the decoded text: the same records in the same order, or the same error on the same line.
TEST_F(HomeTest, OpenFromTheBytesReadsWhatTheDecodedTextReads)
{
    const QByteArray casi[] = {
        "<EOH><CALL:2>K1<NAME:6>J\xfcrgen<EOR><CALL:2>K2<NAME:3>\xc3\xa9t\xc3\xa9<EOR>", // Latin-1 and UTF-8
        "<EOH><CALL:2>K1<NAME:2>\xf0\x9f\x93\xbbx<EOR>",          // a character of four bytes
        "<EOH><CALL:2>K1<NAME:2>a\xe2\x82<EOR><CALL:2>K2<EOR>",     // a sequence broken by '<'
        "<EOH><CALL:2>K1<QTH:3>\xed\xa0\x80<COMMENT:2>\xc0\xaf<EOR>", // surrogate, overlong
        "<EOH><CALL:2>K1<NAME:1>\xc3\xa9\xc3\xa9<EOR>",            // the length ends inside the text
        "<EOH><CALL:2>K1<NAME:1>A<call:2>K9<name:2>BB<EOR>",         // a name again, in any case
        "\xef\xbb\xbfhead <ADIF_VER:5>3.1.4<EOH>\n<ADIF_VER:5>3.1.4<EOR><CALL:3:S>K1A<EOR><CALL:2>K2",
        "<EOH>< Call :2>K1<\xc2\xa0name\xc2\xa0:1>x<N\xc3\xa4me:1>y<APP_X_EOF><EOR>", // names trimmed, non-ASCII
        "<eoh>\n<qso_date:8>20240102<time_on:4>1200<call:2>K1<eor>\n<qso_date:8>20240102<time_on:6>093000"
        "<call:2>K2<eor><qso_date:7>2024010<call:2>K3<eor><qso_date:8>20231231<time_on:6>120000<call:2>K4<eor>"
        "<qso_date:8>20240102<time_on:6>120000<call:2>K5<eor><call:2>K6<eor>", // sorted by date and time
        "<CALL:2>K1<EOR>",                                            // no header: repaired on the text
        "<EOH><CALL:2>K1<EOR<CALL:2>K2<EOR",                          // <EOR without '>': repaired
        "<EOH>\n<CALL:2>K1<EOR>\n<CALL:2>K2<EOR>\n<CALL:2K3<EOR>",    // a tag not closed, on line 3
        "<EOH>\n\xfc\n<CALL:x>K1<EOR>",                               // a length that is no number
        "<EOH><>K1<EOR>",                                             // a tag without a name
        "<EOH><CALL:9>\xc3\xa9\xc3\xa9",                              // past the end
        "<EOH><CALL:2:S K1<EOR>",                                     // a type never closed
    };
    int n = 0;
    for (const QByteArray& bytes : casi) {
        SCOPED_TRACE(bytes.toStdString());
        const QString testo = adif::fix_adif(adif::decodifica_utf8(bytes));
        adif::ErroreParse errore;
        std::optional<adif::Documento> doc = adif::parse_rigoroso(testo, &errore);
        const QString path = scrivi(home.file(QStringLiteral("caso%1.adi").arg(++n)), bytes);
        if (!doc) {
            const qsizetype riga = QStringView(testo).first(errore.posizione).count(u'\n') + 1;
            try {
                adif::apri_log(path);
                ADD_FAILURE() << "opened";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()),
                          QStringLiteral("ADIF non valido (riga %1): %2").arg(riga).arg(errore.messaggio));
            }
            continue;
        }
        ordina_per_data_ora(doc->records);
        QList<QStringList> attesi, letti;
        for (const QsoPtr& q : doc->records)
            attesi << campi(*q);
        for (const QsoPtr& q : adif::apri_log(path))
            letti << campi(*q);
        EXPECT_EQ(letti, attesi);
    }
}

// The header runs to <EOH>: an "<EOR>" in its free text ends neither the header nor a first
// contact, on the open road (from the bytes, and from the repaired text) and on the tolerant one.
TEST_F(HomeTest, AnEorInTheHeaderTextIsHeaderText)
{
    const QByteArray header = "Log export. Each contact ends with <EOR>, the header with EOH.\n"
                              "<ADIF_VER:5>3.1.4 <PROGRAMID:4>TEST <USERDEF1:3>EME <EOR>\n";
    const QByteArray corpo = "\n<CALL:4>QX1A<QSO_DATE:8>20240101<EOR>\n<CALL:4>QX2B<QSO_DATE:8>20240102<EOR>\n";
    const QList<QStringList> attesi = {{"call=QX1A", "qso_date=20240101"}, {"call=QX2B", "qso_date=20240102"}};
    // "<EOH" without '>' sends the open road through the repair and the text parser.
    for (const QByteArray& fine_header : {QByteArray("<EOH>"), QByteArray("<eoh")}) {
        const QByteArray bytes = header + fine_header + corpo;
        SCOPED_TRACE(bytes.toStdString());
        const QString testo = adif::fix_adif(adif::decodifica_utf8(bytes));
        for (const QsoList& letti : {adif::apri_log(scrivi(home.file(QStringLiteral("header.adi")), bytes)),
                                     adif::parse_rigoroso(testo).value_or(adif::Documento{}).records,
                                     adif::leggi_adif_sicuro(testo)}) {
            QList<QStringList> l;
            for (const QsoPtr& q : letti)
                l << campi(*q);
            EXPECT_EQ(l, attesi);
        }
    }
    // Without any <EOH>, <EOR> ends each record from the first character on.
    const auto senza = adif::parse_rigoroso(u"<CALL:4>QX1A<EOR><CALL:4>QX2B<EOR>");
    ASSERT_TRUE(senza);
    EXPECT_EQ(calls(senza->records), (QStringList{"QX1A", "QX2B"}));
}

// Where a header ends, on every road that reads a log: the open (from the bytes and from the
// repaired text), the recent files, the imports and the merge; and, with a damaged tail that
// the strict parser refuses, the field-by-field reading of the tolerant roads.
TEST_F(HomeTest, AHeaderEndsAtItsEohAndAFileThatStartsWithAContactHasNone)
{
    const QByteArray a = "<CALL:4>QX1A<QSO_DATE:8>20240101<EOR>\n";
    const QByteArray b = "<CALL:4>QX2B<QSO_DATE:8>20240102<EOR>\n";
    const QByteArray terzo = "<CALL:4>QX3C<QSO_DATE:8>20240103<EOR>\n";
    const QStringList ra{"call=QX1A", "qso_date=20240101"}, rb{"call=QX2B", "qso_date=20240102"},
        rc{"call=QX3C", "qso_date=20240103"};
    struct Caso {
        const char* nome;
        QByteArray bytes;
        QList<QStringList> attesi;
    };
    const Caso casi[] = {
        // A header length that runs past the only <EOH> would leave the header without an end:
        // the mark ends it there, the value cut at it, wherever the length lands.
        {"a length in a text header runs past <EOH> to a tag", "hdr <PROGRAMID:40>X\n<EOH>\n" + a + b, {ra, rb}},
        {"a length in a tag header runs past <EOH> to a tag", "<ADIF_VER:5>3.1.4 <PROGRAMID:40>X\n<EOH>\n" + a + b,
         {ra, rb}},
        {"a length in a text header runs past <EOH> into a tag", "hdr <PROGRAMID:30>X\n<EOH>\n" + a + b, {ra, rb}},
        {"a length in a tag header runs past <EOH> into a tag", "<PROGRAMID:30>X\n<EOH>\n" + a + b, {ra, rb}},
        // Logs put one after another: the second file's header does not swallow the first's contacts.
        {"a length in a text header runs past <EOH>, and a second file follows",
         "hdr <PROGRAMID:40>X\n<EOH>\n" + a + b + "Second file\n<ADIF_VER:5>3.1.4 <EOH>\n" + terzo, {ra, rb, rc}},
        {"a length in a tag header runs past <EOH>, and a second file follows",
         "<PROGRAMID:40>X\n<EOH>\n" + a + b + "Second file\n<ADIF_VER:5>3.1.4 <EOH>\n" + terzo, {ra, rb, rc}},
        {"a length runs past <EOH> after a user field's definition",
         "hdr <USERDEF1:3>EPC <PROGRAMID:40>X\n<EOH>\n" + a + b, {ra, rb}},
        // A contact's value is data, whatever starts the file.
        {"text, then a contact with <EOH> in a value",
         "Log\n<CALL:4>QX1A<QSO_DATE:8>20240101<COMMENT:14>tag <EOH> seen (note) <EOR>\n" + b,
         {{"call=QX1A", "qso_date=20240101", "comment=tag <EOH> seen"}, rb}},
        // A length that runs past an <EOH> to text between fields is data as well.
        {"a length in a text header runs past <EOH> to text",
         "hdr <PROGRAMID:7>A<EOH>B text <USERDEF1:3>EPC <EOH>\n" + a + b, {ra, rb}},
        {"a length in a tag header runs past <EOH> to text",
         "<ADIF_VER:5>3.1.4 <PROGRAMID:7>A<EOH>B text <USERDEF1:3>EPC <EOH>\n" + a + b, {ra, rb}},
        {"a contact first, with <EOH> in a value that text follows",
         "<CALL:4>QX1A<QSO_DATE:8>20240101<COMMENT:14>tag <EOH> seen (note) <EOR>\n" + b,
         {{"call=QX1A", "qso_date=20240101", "comment=tag <EOH> seen"}, rb}},
        {"<EOH without '>', then <EOH> in a value that text follows",
         "hdr <ADIF_VER:5>3.1.4 <EOH\n" + a + "<CALL:4>QX3C<QSO_DATE:8>20240101<COMMENT:14>tag <EOH> seen (note) <EOR>\n" + b,
         {ra, {"call=QX3C", "qso_date=20240101", "comment=tag <EOH> seen"}, rb}},
        {"a '<' in the header's text that opens no tag", "SWR <2:1 at best, <5 W\n<ADIF_VER:5>3.1.4 <EOH>\n" + a + b,
         {ra, rb}},
        {"a length runs past the end of the file", "hdr <PROGRAMID:99999999999>X\n<EOH>\n" + a, {ra}},
        {"a contact first, then a pasted header",
         a + "Exported by TEST <ADIF_VER:5>3.1.4 <PROGRAMID:4>TEST <EOH>\n" + b, {ra, rb}},
        {"a contact first after blanks and a byte-order mark", "\xef\xbb\xbf\n  " + a + "<EOH>\n" + b, {ra, rb}},
        {"an <EOR> in the header's text", "Each contact ends with <EOR>.\n<ADIF_VER:5>3.1.4 <EOH>\n" + a + b,
         {ra, rb}},
        {"header fields before an <EOR> in a text header", "hdr <ADIF_VER:5>3.1.4 <EOR>\n<EOH>\n" + a, {ra}},
        {"a second <EOH> after a text header", "hdr <EOH>\n" + a + "<PROGRAMID:4>TEST\n<eoh>\n" + b, {ra, rb}},
        {"tag header, lower case", "<adif_ver:5>3.1.4\n<eoh>\n" + a + b, {ra, rb}},
        {"no <EOH> at all", a + b, {ra, rb}},
    };
    const auto campi_di = [](const QsoList& l) {
        QList<QStringList> out;
        for (const QsoPtr& q : l)
            out << campi(*q);
        return out;
    };
    unione::Domande domande;
    domande.scegli_callsign = [](const QList<unione::CallsignFile>&) { return std::optional<QString>(); };
    int n = 0;
    for (const Caso& c : casi) {
        for (const bool danneggiato : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (danneggiato ? ", damaged" : ""));
            const QByteArray bytes = danneggiato ? c.bytes + "<X:99>" : c.bytes;
            const QString path = scrivi(home.file(QStringLiteral("h%1.adi").arg(++n)), bytes);
            const QString testo = adif::fix_adif(adif::decodifica_utf8(bytes));
            QList<std::pair<const char*, QsoList>> strade = {
                {"recent files", adif::leggi_adif_sicuro(testo)},
                {"import", lettori::leggi_adif_puro(path)},
                {"merge", unione::unisci({path}, {}, domande).qsos},
            };
            if (!danneggiato) {
                strade.append({"open", adif::apri_log(path)});
                strade.append({"open, text", adif::parse_rigoroso(testo).value_or(adif::Documento{}).records});
            } else {
                EXPECT_FALSE(adif::parse_rigoroso(testo));
            }
            for (const auto& [strada, letti] : strade)
                EXPECT_EQ(campi_di(letti), c.attesi) << strada;
        }
    }
    // The header's own fields are read up to its <EOH>, a length past it or past the text cut there.
    for (const char16_t* testo : {u"hdr <ADIF_VER:5>3.1.4 <PROGRAMID:40>X\n<EOH>\n<CALL:4>QX1A<EOR>",
                                  u"hdr <ADIF_VER:5>3.1.4 <PROGRAMID:20>X\n<EOH>\n<CALL:4>QX1A<QSO_DATE:8>20240101<EOR>"}) {
        const auto doc = adif::parse_rigoroso(testo);
        ASSERT_TRUE(doc);
        EXPECT_EQ(campi(doc->header), (QStringList{"adif_ver=3.1.4", "programid=X\n"}));
        EXPECT_EQ(calls(doc->records), QStringList{"QX1A"});
    }
}

// A length too big for any file is named as the file writes it.
TEST_F(HomeTest, AHugeLengthIsNamedAsWritten)
{
    for (const QByteArray& bytes : {QByteArray("<EOH><CALL:99999999999999999999>QX1A<EOR>"),
                                    QByteArray("<EOH><CALL:99999999999999999999>QX1A<EOR")}) {
        SCOPED_TRACE(bytes.toStdString());
        try {
            adif::apri_log(scrivi(home.file(QStringLiteral("lungo.adi")), bytes));
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"<CALL> declares 99999999999999999999 characters"))
                << e.what();
        }
    }
}

// A reason names a tag as the file writes it when that reads as a name: the bytes of a binary
// stretch never reach it, on the road from the bytes and on the one through the repaired text.
TEST_F(HomeTest, AReasonNamesATagOnlyWhenItReadsAsAName)
{
    const struct {
        QByteArray bytes;
        const char* motivo;
    } casi[] = {
        {"<EOH><CALL:2>K1<EOR>\n<MODE:3 SSB<EOR>", "ADIF non valido (riga 2): tag <MODE> not closed by '>'"},
        {"<EOH><CALL:2>K1<EOR>\n<\xe9\xdf\xe5);\xbfO\xb1:3 x<EOR>", "ADIF non valido (riga 2): tag not closed by '>'"},
        {"hdr <EOH\n<CALL:2>K1<EOR>\n<\xe9\xdf\xe5);\xbfO\xb1:3 x<EOR>", "ADIF non valido (riga 3): tag not closed by '>'"},
        {"<EOH><CALL:2>K1<EOR>\n<\x01\x02:99>x",
         "ADIF non valido (riga 2): field declares 99 characters past the end of the text"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.bytes.toStdString());
        try {
            adif::apri_log(scrivi(home.file(QStringLiteral("motivo.adi")), c.bytes));
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.motivo);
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
        // The binary file's '<' open no tag: it is no ADIF text, refused as the damaged ones.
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
